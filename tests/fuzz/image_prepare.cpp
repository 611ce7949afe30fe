// The whole preparation of one clip's picture from arbitrary bytes: decoding
// (as the given format, then by detection), cutting, sizing, resampling and
// encoding of the pages. The first two bytes choose the clip's format and
// the settings; the rest is the picture file.

#include "image/PagePreparer.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const int32_t widths[8] = {355, 320, 1024, 0, -5, 1, 2, 1 << 30};
    const uint8_t choice = data[1];
    pagrin::ExportOptions options;
    options.imageAutoPaging = (choice & 1) != 0;
    options.imageLeftPageFirst = (choice & 4) != 0;
    options.imageAutoSizing = (choice & 8) == 0;
    options.imageMaxWidth = widths[(choice >> 4) & 7];
    const auto format = pagrin::ImageFormat(data[0] % 10);

    static pagrin::PagePreparer preparer;
    static std::vector<uint8_t> jpeg;
    preparer.setMaxDecodePixels(int64_t(1) << 20);
    if (!preparer.preparePages(data + 2, size - 2, format, options)) {
        if (preparer.lastError().empty() || preparer.pageCount() != 0)
            __builtin_trap();
        return 0;
    }
    for (int i = 0; i < preparer.pageCount(); ++i) {
        const pagrin::PageImage& page = preparer.page(i);
        if (page.width < 1 || page.width > preparer.displayWidth() || page.width < preparer.displayWidth() - 1
            || page.height != preparer.displayHeight())
            __builtin_trap();
        jpeg.clear();
        if (!preparer.encodePage(i, jpeg))
            __builtin_trap();
    }
    return 0;
}
