// The PDF reader over arbitrary bytes: opening, the size of every page and
// the rendering of the first few at a small scale.

#include "container/PdfReader.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

std::string scratchPath()
{
    static const std::string path = "/tmp/pagrin-fuzz-pdf-" + std::to_string(::getpid()) + ".pdf";
    return path;
}

// Small enough that a page the fuzzer invents renders quickly.
constexpr int64_t fuzzPixels = int64_t(1) << 18;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = scratchPath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    std::string error;
    const std::unique_ptr<pagrin::PdfDocument> document = pagrin::PdfDocument::open(path, error);
    if (!document) {
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    const int32_t pages = std::min(document->pageCount(), 3);
    for (int32_t page = 0; page < pages; ++page) {
        double width = 0, height = 0;
        if (!document->pageSize(page, width, height))
            continue;
        const double scale = pagrin::pdfRenderScale(width, height, 64, fuzzPixels);
        pagrin::RgbPicture picture;
        pagrin::ReadError renderError;
        if (document->render(page, scale, picture, renderError)) {
            if (picture.bytes.size() != size_t(picture.width) * size_t(picture.height) * 3)
                __builtin_trap();
        } else if (renderError.detail.empty()) {
            __builtin_trap();
        }
    }
    return 0;
}
