// pagrin-template-builder: builds the index and part template streams at
// build time.
//   pagrin-template-builder INDEX_WARNING.png PART_WARNING.png INDEX_OUT PART_OUT
// Exits with 1 and a message when a picture cannot be read, a script does not
// assemble (a branch that misses an action boundary among others) or a file
// cannot be written; no output file is left half written.

#include "image/PageJpeg.h"
#include "swf/SwfFileSave.h"
#include "templates/PngPicture.h"
#include "templates/TemplateStreams.h"

#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

namespace {

bool save(const std::vector<uint8_t>& bytes, const std::string& path)
{
    if (bytes.empty()) {
        std::fprintf(stderr, "pagrin-template-builder: nothing to write to %s\n", path.c_str());
        return false;
    }
    if (const std::error_code error = pagrin::saveFileWhole(path, bytes)) {
        std::fprintf(stderr, "pagrin-template-builder: cannot write %s: %s\n", path.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "pagrin-template-builder: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s INDEX_WARNING.png PART_WARNING.png INDEX_OUT PART_OUT\n", argv[0]);
        return 2;
    }
    std::string error;
    const auto indexWarning = pagrin::readPngPicture(argv[1], error);
    if (!indexWarning)
        return fail(error);
    const auto partWarning = pagrin::readPngPicture(argv[2], error);
    if (!partWarning)
        return fail(error);

    const auto indexTemplate = pagrin::buildIndexTemplate(*indexWarning, error);
    if (!indexTemplate)
        return fail("index template: " + error);
    const auto partTemplate = pagrin::buildPartTemplate(*partWarning, pagrin::jpegTablesStream(), error);
    if (!partTemplate)
        return fail("part template: " + error);

    if (!save(*indexTemplate, argv[3]) || !save(*partTemplate, argv[4]))
        return 1;
    return 0;
}
