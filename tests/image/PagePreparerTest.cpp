// The whole preparation of a clip's picture: reading, decoding, cutting,
// sizing, and the encoded pages.

#include "image/PageJpeg.h"
#include "image/PagePreparer.h"
#include "tests/image/ImageFixtures.h"
#include "tests/image/JpegTestUtil.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace pagrin {
namespace {

using namespace pagrin::testing;

// Runs generated and fixture pictures through PagePreparer and checks how the pages are cut,
// sized, filled and encoded. A typical test turns a picture into BMP bytes, prepares them with
// options(), and compares page(i) with columns of the same picture, resampled separately where the
// page is scaled. The page getters and encodePage describe the latest preparePages call, so that
// call comes first. The expected numbers rest on the defaults here: a limit of 355, sizing on and
// the left page first.
ExportOptions options(int32_t maxWidth = 355, int32_t autoSizing = 1, int32_t leftFirst = 1)
{
    ExportOptions o;
    o.imageMaxWidth = maxWidth;
    o.imageAutoSizing = autoSizing;
    o.imageLeftPageFirst = leftFirst;
    return o;
}

// Compares page with the page.width columns of picture that start at column left, three bytes a
// pixel. Going row by row keeps stride padding out of it. Sizes are not compared: picture needs at
// least page.height rows and left + page.width columns, or the reads run past its pixels.
bool sameColumns(const PageImage& page, const PageImage& picture, int left)
{
    for (int y = 0; y < page.height; ++y) {
        if (std::memcmp(page.row(y), picture.row(y) + 3 * left, size_t(page.width) * 3) != 0)
            return false;
    }
    return true;
}

// The limit sets the width and the height follows in proportion, rounded down: 1200 * 355 / 800 =
// 532.5 gives 532.
TEST(PagePreparer, PortraitPictureIsScaledToTheLimit)
{
    const PageImage picture = coordinatePicture(800, 1200);
    const std::vector<uint8_t> bmp = bmpOf(picture);
    PagePreparer preparer;
    // Without this page(i) stays empty, with width 0, and there would be no pixels to compare.
    preparer.setKeepPageImages(true);
    ASSERT_TRUE(preparer.preparePages(bmp.data(), bmp.size(), ImageFormat::Bmp, options())) << preparer.lastError();
    ASSERT_EQ(preparer.pageCount(), 1);
    EXPECT_EQ(preparer.displayWidth(), 355);
    EXPECT_EQ(preparer.displayHeight(), 532);
    EXPECT_EQ(preparer.page(0).width, 355);
    EXPECT_EQ(preparer.page(0).height, 532);
    BSplineResampler resampler;
    PageImage want;
    ASSERT_TRUE(resampler.resample(columnsOf(picture, 0, 800), 355, 532, want));
    EXPECT_TRUE(sameColumns(preparer.page(0), want, 0));
}

// Column 800 is dropped, so the left page takes columns 0 to 799 and the right one 801 to 1599.
// Both come out 532 high because the height follows the 800 wide page; the 799 columns taken alone
// would give 533.
TEST(PagePreparer, DoublePageIsCutIntoTwoScaledPages)
{
    const PageImage picture = coordinatePicture(1600, 1200);
    const std::vector<uint8_t> bmp = bmpOf(picture);
    PagePreparer preparer;
    preparer.setKeepPageImages(true);
    ASSERT_TRUE(preparer.preparePages(bmp.data(), bmp.size(), ImageFormat::Bmp, options()));
    ASSERT_EQ(preparer.pageCount(), 2);
    EXPECT_EQ(preparer.displayWidth(), 355);
    EXPECT_EQ(preparer.displayHeight(), 532);
    BSplineResampler resampler;
    PageImage left, right;
    ASSERT_TRUE(resampler.resample(columnsOf(picture, 0, 800), 355, 532, left));
    ASSERT_TRUE(resampler.resample(columnsOf(picture, 801, 799), 355, 532, right));
    EXPECT_TRUE(sameColumns(preparer.page(0), left, 0));
    EXPECT_TRUE(sameColumns(preparer.page(1), right, 0));
}

// One cut to try. The first and second fields follow the order of the finished pages, not the
// sides of the picture, so with leftFirst = 0 firstLeft and firstWidth describe the right half.
struct CutCase {
    int w;
    int32_t leftFirst;
    int firstLeft, firstWidth, secondLeft, secondWidth;
};

// Without sizing the pages are the picture's own columns: column w / 2 is
// dropped, and for an even width the right page is one column narrower.
TEST(PagePreparer, CutPagesAreTheColumnsEitherSideOfTheMiddle)
{
    // 1001 / 2 = 500 leaves columns 0 to 499 and 501 to 1000, 500 on either side. 1000 / 2 = 500
    // leaves 0 to 499 and 501 to 999, which is 499 on the right. The last row is that same cut
    // with the pages swapped.
    const CutCase cases[] = {
        {1001, 1, 0, 500, 501, 500},
        {1000, 1, 0, 500, 501, 499},
        {1000, 0, 501, 499, 0, 500},
    };
    PagePreparer preparer;
    preparer.setKeepPageImages(true);
    for (const CutCase& c : cases) {
        const PageImage picture = coordinatePicture(c.w, 300);
        const std::vector<uint8_t> bmp = bmpOf(picture);
        ASSERT_TRUE(preparer.preparePages(bmp.data(), bmp.size(), ImageFormat::Bmp, options(355, 0, c.leftFirst)));
        ASSERT_EQ(preparer.pageCount(), 2);
        // The display width is the wider page's, not the first page's: in the last case page 0 has
        // 499 columns and the answer is still 500.
        EXPECT_EQ(preparer.displayWidth(), 500) << c.w;
        EXPECT_EQ(preparer.displayHeight(), 300) << c.w;
        EXPECT_EQ(preparer.page(0).width, c.firstWidth) << c.w;
        EXPECT_EQ(preparer.page(1).width, c.secondWidth) << c.w;
        EXPECT_TRUE(sameColumns(preparer.page(0), picture, c.firstLeft)) << c.w;
        EXPECT_TRUE(sameColumns(preparer.page(1), picture, c.secondLeft)) << c.w;
    }
}

TEST(PagePreparer, SmallPictureIsKeptAsItIs)
{
    const PageImage picture = coordinatePicture(300, 400);
    const std::vector<uint8_t> bmp = bmpOf(picture);
    PagePreparer preparer;
    preparer.setKeepPageImages(true);
    ASSERT_TRUE(preparer.preparePages(bmp.data(), bmp.size(), ImageFormat::Bmp, options()));
    ASSERT_EQ(preparer.pageCount(), 1);
    EXPECT_EQ(preparer.displayWidth(), 300);
    EXPECT_EQ(preparer.displayHeight(), 400);
    EXPECT_EQ(preparer.page(0).width, 300);
    EXPECT_TRUE(sameColumns(preparer.page(0), picture, 0));
}

// One preparer serves clip after clip: results never leak from one clip to
// the next, and a failed clip leaves no pages.
TEST(PagePreparer, ReusedClipAfterClip)
{
    const PageImage wide = coordinatePicture(1600, 1200), small = coordinatePicture(300, 400);
    const std::vector<uint8_t> wideBmp = bmpOf(wide), smallBmp = bmpOf(small);
    const std::vector<uint8_t> broken(wideBmp.begin(), wideBmp.begin() + 1000);
    PagePreparer preparer;
    preparer.setKeepPageImages(true);
    // From the second round on, the wide clip too is prepared on top of what another clip left
    // behind.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(preparer.preparePages(wideBmp.data(), wideBmp.size(), ImageFormat::Bmp, options(355, 0)));
        EXPECT_EQ(preparer.pageCount(), 2);
        EXPECT_TRUE(sameColumns(preparer.page(1), wide, 801));
        EXPECT_FALSE(preparer.preparePages(broken.data(), broken.size(), ImageFormat::Bmp, options()));
        EXPECT_EQ(preparer.pageCount(), 0);
        EXPECT_FALSE(preparer.lastError().empty());
        ASSERT_TRUE(preparer.preparePages(smallBmp.data(), smallBmp.size(), ImageFormat::Bmp, options()));
        EXPECT_EQ(preparer.pageCount(), 1);
        EXPECT_EQ(preparer.page(0).width, 300);
        EXPECT_TRUE(sameColumns(preparer.page(0), small, 0));
        // A success has to clear the message left by the broken clip, or a caller would read an
        // old error beside good pages.
        EXPECT_TRUE(preparer.lastError().empty());
    }
}

// Two runs of the same size must leave both pixel buffers at the same addresses, which shows that
// the second run did not reallocate them. The saved pointers are compared but not read through, so
// a moved buffer fails the check without a bad read.
TEST(PagePreparer, PagesKeepTheirMemoryFromClipToClip)
{
    const std::vector<uint8_t> bmp = bmpOf(coordinatePicture(1600, 1200));
    PagePreparer preparer;
    preparer.setKeepPageImages(true);
    ASSERT_TRUE(preparer.preparePages(bmp.data(), bmp.size(), ImageFormat::Bmp, options()));
    const uint8_t* first = preparer.page(0).pixels.data();
    const uint8_t* second = preparer.page(1).pixels.data();
    ASSERT_TRUE(preparer.preparePages(bmp.data(), bmp.size(), ImageFormat::Bmp, options()));
    EXPECT_EQ(preparer.page(0).pixels.data(), first);
    EXPECT_EQ(preparer.page(1).pixels.data(), second);
}

// imageMaxWidth is read from the settings file unchecked.
TEST(PagePreparer, OddPageWidthLimits)
{
    const std::vector<uint8_t> bmp = bmpOf(coordinatePicture(1600, 1200));
    PagePreparer preparer;
    preparer.setKeepPageImages(true);
    // INT32_MIN is included because its negation does not fit in 32 bits.
    for (int32_t m : {0, -5, INT32_MIN}) {
        EXPECT_FALSE(preparer.preparePages(bmp.data(), bmp.size(), ImageFormat::Bmp, options(m))) << m;
        EXPECT_EQ(preparer.pageCount(), 0) << m;
        EXPECT_NE(preparer.lastError().find("cannot be made"), std::string::npos) << preparer.lastError();
    }
    // A limit above the picture's width means neither a cut nor scaling, so the 1600 columns stay
    // one page. Even doubling such a limit in 32 bits would overflow.
    for (int32_t m : {1 << 30, INT32_MAX}) {
        ASSERT_TRUE(preparer.preparePages(bmp.data(), bmp.size(), ImageFormat::Bmp, options(m))) << m;
        EXPECT_EQ(preparer.pageCount(), 1) << m;
        EXPECT_EQ(preparer.displayWidth(), 1600) << m;
        EXPECT_EQ(preparer.page(0).width, 1600) << m;
    }
    // Half the picture is 800 x 1200, so at width 1 the height is 1200 / 800 = 1.5, rounded down
    // to 1.
    ASSERT_TRUE(preparer.preparePages(bmp.data(), bmp.size(), ImageFormat::Bmp, options(1)));
    EXPECT_EQ(preparer.displayWidth(), 1);
    EXPECT_EQ(preparer.displayHeight(), 1);
}

// A long strip beyond the JPEG limit gives no page instead of a broken one.
TEST(PagePreparer, PageTallerThanTheJpegLimitIsRefused)
{
    // 65501 is one row more than the 65500 libjpeg accepts. Two columns are far below the page
    // limit, so no scaling brings the height down first.
    const std::vector<uint8_t> bmp = bmpOf(uniformPicture(2, 65501, {200, 200, 200}));
    PagePreparer preparer;
    preparer.setKeepPageImages(true);
    EXPECT_FALSE(preparer.preparePages(bmp.data(), bmp.size(), ImageFormat::Bmp, options()));
    EXPECT_NE(preparer.lastError().find("cannot be made"), std::string::npos) << preparer.lastError();
}

TEST(PagePreparer, ReadsFilesAndDetectsTheirTrueFormat)
{
    const test::TempFolder dir;
    const std::vector<uint8_t> png = readFixture("png_rgb.png");
    PagePreparer preparer;
    preparer.setKeepPageImages(true);
    const ImageFormat wrong[] = {ImageFormat::Bmp, ImageFormat::Jpeg, ImageFormat::Tga, ImageFormat::Pcx};
    // The format passed in is only a hint: the file's content decides, so a PNG announced as any
    // of these four must still decode.
    for (ImageFormat f : wrong) {
        const std::string path = dir.write("really-a-png." + std::to_string(int(f)), png);
        ASSERT_TRUE(preparer.preparePages(path, f, options())) << preparer.lastError();
        EXPECT_EQ(preparer.page(0).width, fixtureWidth);
        EXPECT_EQ(pixelAt(preparer.page(0), 5, 3).g, rgbPixel(5, 3).g);
    }
    const std::string utf8 = dir.write("\xed\x95\x9c\xea\xb8\x80 page.png", png);
    EXPECT_TRUE(preparer.preparePages(utf8, ImageFormat::Png, options())) << preparer.lastError();
}

TEST(PagePreparer, UnreadableFilesGiveNoPages)
{
    const test::TempFolder dir;
    PagePreparer preparer;
    preparer.setKeepPageImages(true);
    EXPECT_FALSE(preparer.preparePages(dir.write("empty.png", std::vector<uint8_t>{}), ImageFormat::Png, options()));
    EXPECT_FALSE(preparer.lastError().empty());
    EXPECT_FALSE(preparer.preparePages("/nonexistent/pagrin/x.png", ImageFormat::Png, options()));
    EXPECT_FALSE(preparer.lastError().empty());
    const std::vector<uint8_t> png = readFixture("png_rgb.png");
    EXPECT_FALSE(preparer.preparePages(dir.write("cut.png", {png.begin(), png.begin() + 100}), ImageFormat::Png,
                                       options()));
    EXPECT_EQ(preparer.pageCount(), 0);
    EXPECT_FALSE(preparer.preparePages(dir.write("huge.gif", readFixture("huge.gif")), ImageFormat::Gif, options()));
}

// The pages' streams, appended to one buffer, decode with the part
// template's tables back to the pages, within JPEG's error.
TEST(PagePreparer, EncodedPagesDecodeWithTheTables)
{
    // A flat colour loses little in JPEG, so a tolerance of 3 levels is enough and wrong tables
    // would show as a shifted colour.
    const std::vector<uint8_t> bmp = bmpOf(uniformPicture(1600, 1200, {250, 240, 230}));
    PagePreparer preparer;
    preparer.setKeepPageImages(true);
    ASSERT_TRUE(preparer.preparePages(bmp.data(), bmp.size(), ImageFormat::Bmp, options()));
    std::vector<uint8_t> out;
    ASSERT_TRUE(preparer.encodePage(0, out)) << preparer.lastError();
    // encodePage appends, so the size after page 0 is also the offset at which page 1's stream
    // begins.
    const size_t first = out.size();
    ASSERT_TRUE(preparer.encodePage(1, out)) << preparer.lastError();
    EXPECT_GT(out.size(), first);
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_EQ(out[1], 0xD8);
    EXPECT_EQ(out[first], 0xFF);
    EXPECT_EQ(out[first + 1], 0xD8);
    EXPECT_FALSE(preparer.encodePage(2, out));
    const std::vector<uint8_t> tables = jpegTablesStream();
    for (auto [offset, size] : {std::pair{size_t(0), first}, std::pair{first, out.size() - first}}) {
        PageImage decoded;
        ASSERT_TRUE(decodeWithTables(tables, out.data() + offset, size, decoded));
        ASSERT_EQ(decoded.width, 355);
        ASSERT_EQ(decoded.height, 532);
        // Steps of 37 and 29 sample 15 x 13 = 195 pixels; as both are odd, the samples fall on
        // varying positions within the 8 x 8 blocks.
        for (int y = 0; y < decoded.height; y += 37) {
            for (int x = 0; x < decoded.width; x += 29) {
                const Rgb c = pixelAt(decoded, x, y);
                EXPECT_NEAR(c.r, 250, 3);
                EXPECT_NEAR(c.g, 240, 3);
                EXPECT_NEAR(c.b, 230, 3);
            }
        }
    }
}

} // namespace
} // namespace pagrin
