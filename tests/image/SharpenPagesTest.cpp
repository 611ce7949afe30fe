// Sharpening and the JPEG quality in the page path: the scaled rows are
// sharpened on their way to the encoder exactly as a whole page would be,
// pages that are not scaled and flat pages come out as without it, and the
// streams are at the quality asked for.

#include "image/PageJpeg.h"
#include "image/PagePreparer.h"
#include "image/Sharpen.h"
#include "tests/image/ImageFixtures.h"
#include "tests/image/JpegTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace pagrin {
namespace {

using namespace pagrin::testing;

// Black strokes and dots on white paper, like lettering.
PageImage letteringPicture(int w, int h)
{
    PageImage p = uniformPicture(w, h, Rgb{250, 250, 245});
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Upright strokes are 3 columns wide, one in 37 columns, and run for 40 of every 50
            // rows; level strokes are 2 rows thick, one in 29 rows, and run for 45 of every 60
            // columns. The gaps leave stroke ends and corners to sharpen too.
            const bool stroke = (x % 37 < 3 && y % 50 < 40) || (y % 29 < 2 && x % 60 < 45);
            if (stroke)
                setPixel(p, x, y, Rgb{10, 10, 10});
        }
    }
    return p;
}

// Copies of what one run produced, so two runs can be compared after their preparers are gone.
struct Prepared {
    bool ok = false;
    std::vector<PageImage> pages;
    std::vector<std::vector<uint8_t>> streams;
};

// Prepares the picture with a fresh preparer, so runs share no state. Width limit, paging and
// sizing stay at the ExportOptions defaults. A failed run is reported here but still returned, so
// callers check the number of pages before indexing.
Prepared prepare(const PageImage& picture, bool sharpen, int32_t quality = 75)
{
    const std::vector<uint8_t> bmp = bmpOf(picture);
    ExportOptions options;
    options.sharpen = sharpen;
    options.jpegQuality = quality;
    PagePreparer preparer;
    preparer.setKeepPageImages(true);
    Prepared out;
    out.ok = preparer.preparePages(bmp.data(), bmp.size(), ImageFormat::Bmp, options);
    EXPECT_TRUE(out.ok) << preparer.lastError();
    for (int i = 0; i < preparer.pageCount(); ++i) {
        out.pages.push_back(preparer.page(i));
        out.streams.push_back(preparer.pageJpeg(i));
    }
    return out;
}

// The whole page through the sharpener.
PageImage sharpenedWhole(const PageImage& page)
{
    PageImage out;
    out.reset(page.width, page.height);
    RowSharpener sharpener;
    sharpener.start(page.width);
    // The sharpener runs one row behind, as a row needs the one below it: push(row y) hands back
    // row y - 1. The first push gives null, which keeps row -1 from being written, and finish()
    // supplies the last row. The page therefore needs at least one row.
    for (int32_t y = 0; y < page.height; ++y) {
        if (const uint8_t* row = sharpener.push(page.row(y)))
            std::memcpy(out.row(y - 1), row, size_t(page.width) * 3);
    }
    std::memcpy(out.row(page.height - 1), sharpener.finish(), size_t(page.width) * 3);
    return out;
}

bool samePixels(const PageImage& a, const PageImage& b)
{
    if (a.width != b.width || a.height != b.height)
        return false;
    for (int32_t y = 0; y < a.height; ++y) {
        if (std::memcmp(a.row(y), b.row(y), size_t(a.width) * 3) != 0)
            return false;
    }
    return true;
}

TEST(SharpenedPages, ScaledPagesAreTheScaledPagesSharpened)
{
    // One page and a double page: each page of its own.
    for (const auto& [w, h] : {std::pair{800, 1200}, std::pair{1600, 1100}}) {
        SCOPED_TRACE(w);
        const PageImage picture = letteringPicture(w, h);
        const Prepared plain = prepare(picture, false);
        const Prepared sharp = prepare(picture, true);
        ASSERT_EQ(sharp.pages.size(), plain.pages.size());
        for (size_t i = 0; i < plain.pages.size(); ++i) {
            EXPECT_EQ(sharp.pages[i].width, 355);
            // Guards the next check: a sharpener that changed nothing would pass that one, as both
            // sides would equal the plain page.
            EXPECT_FALSE(samePixels(sharp.pages[i], plain.pages[i])) << i;
            EXPECT_TRUE(samePixels(sharp.pages[i], sharpenedWhole(plain.pages[i]))) << i;
            EXPECT_NE(sharp.streams[i], plain.streams[i]) << i;
        }
    }
}

// Two separate reasons for equal bytes: a flat page has no edges to strengthen, and a picture 300
// wide is not scaled, so its lettering bypasses the sharpener despite its edges.
TEST(SharpenedPages, FlatPagesAndPagesThatAreNotScaledKeepTheirBytes)
{
    const struct {
        const char* what;
        PageImage picture;
    } cases[] = {
        {"flat, scaled", uniformPicture(800, 1200, Rgb{200, 190, 170})},
        {"flat double page, scaled", uniformPicture(1600, 1100, Rgb{255, 255, 255})},
        {"lettering, narrower than the limit", letteringPicture(300, 400)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Prepared plain = prepare(c.picture, false);
        const Prepared sharp = prepare(c.picture, true);
        EXPECT_EQ(sharp.streams, plain.streams);
    }
}

TEST(SharpenedPages, StreamsAreAtTheQualityAskedForAndDecodeWithItsTables)
{
    const PageImage picture = letteringPicture(800, 1200);
    for (const int32_t quality : {30, 95}) {
        SCOPED_TRACE(quality);
        const Prepared made = prepare(picture, true, quality);
        ASSERT_EQ(made.streams.size(), 1u);
        std::vector<uint8_t> expected;
        // Encoding the kept page again must give the same bytes, which shows that the kept page is
        // the sharpened one the encoder received.
        ASSERT_TRUE(encodeAbbreviatedJpeg(made.pages[0], expected, nullptr, quality));
        EXPECT_EQ(made.streams[0], expected);
        PageImage decoded;
        // The tables must be made for the same quality, because the quantisation steps depend on
        // it and the stream does not carry them.
        EXPECT_TRUE(
            decodeWithTables(jpegTablesStream(quality), made.streams[0].data(), made.streams[0].size(), decoded));
        EXPECT_EQ(decoded.width, 355);
    }
}

}  // namespace
}  // namespace pagrin
