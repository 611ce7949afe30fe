// Splits arbitrary bytes as a tag-record stream and parses them as a whole
// SWF file; neither may read outside the bytes. A split stream written back
// must split again into the same records.

#include "swf/SwfFileParser.h"
#include "swf/SwfTagStream.h"
#include "swf/SwfWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

using namespace pagrin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    SwfMovie movie;
    const SwfTagStreamResult result = swfReadTagStream(bytes, movie);
    if (result.bytesRead > size || result.tagCount != movie.tagCount())
        std::abort();

    SwfWriter writer(SwfProfile::flashLite11());
    for (size_t i = 0; i < movie.tagCount(); ++i)
        movie.tagAt(i)->accept(writer);
    SwfMovie again;
    const SwfTagStreamResult second = swfReadTagStream(writer.output().bytes(), again);
    if (!second.complete || again.tagCount() != movie.tagCount())
        std::abort();
    for (size_t i = 0; i < movie.tagCount(); ++i) {
        if (again.tagAt(i)->code != movie.tagAt(i)->code)
            std::abort();
    }

    std::string reason;
    if (auto file = swfParseFile(bytes, &reason)) {
        if (file->fileLength != size || file->tags.empty())
            std::abort();
    }
    return 0;
}
