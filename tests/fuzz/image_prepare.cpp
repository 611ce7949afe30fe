// The whole preparation of one clip's picture from arbitrary bytes: decoding
// (as the given format, then by detection), cutting, sizing, resampling and
// encoding of the pages, row by row as the export makes them, checked
// against the pages made from the whole decoded picture. The first two
// bytes choose the clip's format and the settings; the rest is the picture
// file.

#include "image/PagePreparer.h"
#include "image/PictureDecoder.h"
#include "tests/image/WholePicturePages.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Checksums would stop nearly every mutated PNG at its first chunk.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    pagrin::setPngChecksumsChecked(false);
    return 0;
}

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

    constexpr int64_t maxPixels = int64_t(1) << 20;
    static pagrin::PagePreparer preparer;
    static std::vector<uint8_t> jpeg;
    preparer.setMaxDecodePixels(maxPixels);
    preparer.setKeepPageImages(true);
    const bool made = preparer.preparePages(data + 2, size - 2, format, options);
    const pagrin::testing::WholePicturePages whole =
        pagrin::testing::wholePicturePages(data + 2, size - 2, format, options, maxPixels);
    if (made != whole.made)
        __builtin_trap();
    if (!made) {
        if (preparer.lastError().empty() || preparer.pageCount() != 0 || preparer.lastError() != whole.error)
            __builtin_trap();
        return 0;
    }
    if (preparer.pageCount() != whole.layout.pageCount)
        __builtin_trap();
    for (int i = 0; i < preparer.pageCount(); ++i) {
        const pagrin::PageImage& page = preparer.page(i);
        if (page.width < 1 || page.width > preparer.displayWidth() || page.width < preparer.displayWidth() - 1
            || page.height != preparer.displayHeight())
            __builtin_trap();
        if (page.width != whole.pages[i].width || page.height != whole.pages[i].height)
            __builtin_trap();
        for (int32_t y = 0; y < page.height; ++y) {
            if (std::memcmp(page.row(y), whole.pages[i].row(y), size_t(page.width) * 3) != 0)
                __builtin_trap();
        }
        jpeg.clear();
        if (!preparer.encodePage(i, jpeg) || jpeg != whole.jpegs[i])
            __builtin_trap();
    }
    return 0;
}
