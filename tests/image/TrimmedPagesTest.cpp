// Pages trimmed and levelled by the page preparer: the pages hold exactly
// the kept box of the picture, both halves of a double page one size, the
// tones follow the page's ink and paper, and with the options off nothing
// changes.

#include "image/ContentBox.h"
#include "image/PagePreparer.h"
#include "image/ToneCurve.h"
#include "tests/image/ImageFixtures.h"
#include "tests/support/PictureWriters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace pagrin {
namespace {

using namespace pagrin::testing;

struct Block {
    int left, top, right, bottom;
    Rgb colour;
};

PageImage pageWith(int w, int h, Rgb paper, const std::vector<Block>& blocks)
{
    PageImage p = uniformPicture(w, h, paper);
    for (const Block& b : blocks)
        for (int y = b.top; y < b.bottom; ++y)
            for (int x = b.left; x < b.right; ++x)
                setPixel(p, x, y, b.colour);
    return p;
}

std::vector<uint8_t> jpegOf(const PageImage& picture, int quality)
{
    test::JpegSettings settings;
    settings.quality = quality;
    return test::encodeJpeg(picture.width, picture.height, settings, [&](int y, uint8_t* samples) {
        std::memcpy(samples, picture.row(y), size_t(picture.width) * 3);
    });
}

ExportOptions trimming(bool autoSizing = true)
{
    ExportOptions o;
    o.trimMargins = true;
    o.imageAutoSizing = autoSizing;
    return o;
}

bool holdsCrop(const PageImage& page, const PageImage& picture, const PixelBox& box)
{
    if (page.width != box.width() || page.height != box.height())
        return false;
    for (int y = 0; y < page.height; ++y) {
        if (std::memcmp(page.row(y), picture.row(box.top + y) + 3 * size_t(box.left), size_t(page.width) * 3) != 0)
            return false;
    }
    return true;
}

const Rgb ink{10, 10, 10};
const Rgb white{250, 250, 250};

TEST(TrimmedPages, PageHoldsExactlyTheKeptBox)
{
    // Streamed (BMP rows) and unscaled, so the page is the crop itself.
    const PageImage picture = pageWith(900, 1300, white, {{140, 110, 700, 1150, ink}, {420, 1230, 430, 1250, ink}});
    const std::vector<uint8_t> bmp = bmpOf(picture);
    PageLook look;
    ASSERT_TRUE(lookAtPicture(picture, lookScaleFor(900, 1300), look));
    const PixelBox want = keptBox(look, {0, 900});
    ASSERT_LT(want.width(), 900);
    ASSERT_LT(want.height(), 1300);
    PagePreparer preparer;
    preparer.setKeepPageImages(true);
    ASSERT_TRUE(preparer.preparePages(bmp.data(), bmp.size(), ImageFormat::Bmp, trimming(false)))
        << preparer.lastError();
    ASSERT_EQ(preparer.pageCount(), 1);
    EXPECT_EQ(preparer.displayWidth(), want.width());
    EXPECT_EQ(preparer.displayHeight(), want.height());
    EXPECT_TRUE(holdsCrop(preparer.page(0), picture, want));
}

TEST(TrimmedPages, ScaledPageKeepsTheBoxsProportions)
{
    const PageImage picture = pageWith(1200, 1700, white, {{150, 90, 1000, 1580, ink}});
    const std::vector<uint8_t> jpeg = jpegOf(picture, 85);
    PageLook look;
    std::string error;
    ASSERT_TRUE(lookAtJpeg(jpeg.data(), jpeg.size(), lookScaleFor(1200, 1700), look, error)) << error;
    const PixelBox want = keptBox(look, {0, 1200});
    PagePreparer preparer;
    ASSERT_TRUE(preparer.preparePages(jpeg.data(), jpeg.size(), ImageFormat::Jpeg, trimming())) << preparer.lastError();
    EXPECT_EQ(preparer.displayWidth(), 355);
    EXPECT_EQ(preparer.displayHeight(), 355 * want.height() / want.width());
}

// Pictures too large to be held whole stream, and are judged by a look of
// their own: a DCT-scaled decode for a JPEG, an averaged read for others.
TEST(TrimmedPages, PicturesTooLargeToHoldAreLookedAtApart)
{
    const PageImage picture = pageWith(900, 1300, white, {{140, 110, 700, 1150, ink}, {420, 1230, 430, 1250, ink}});
    const std::vector<uint8_t> jpeg = jpegOf(picture, 90);
    const std::vector<uint8_t> bmp = bmpOf(picture);  // read in row order
    const int32_t scale = lookScaleFor(900, 1300);
    PageLook jpegLook, pictureLook;
    std::string error;
    ASSERT_TRUE(lookAtJpeg(jpeg.data(), jpeg.size(), scale, jpegLook, error)) << error;
    ASSERT_TRUE(lookAtPicture(picture, scale, pictureLook));
    struct Way {
        const std::vector<uint8_t>& file;
        ImageFormat format;
        PixelBox want;
    };
    for (const Way& way : {Way{jpeg, ImageFormat::Jpeg, keptBox(jpegLook, {0, 900})},
                           Way{bmp, ImageFormat::Bmp, keptBox(pictureLook, {0, 900})}}) {
        PagePreparer preparer;
        preparer.setMostHeldBytes(0);
        preparer.setKeepPageImages(true);
        ASSERT_TRUE(preparer.preparePages(way.file.data(), way.file.size(), way.format, trimming(false)))
            << preparer.lastError();
        EXPECT_EQ(preparer.page(0).width, way.want.width());
        EXPECT_EQ(preparer.page(0).height, way.want.height());
        if (way.format == ImageFormat::Bmp) {
            EXPECT_TRUE(holdsCrop(preparer.page(0), picture, way.want));
        }
    }
}

TEST(TrimmedPages, DoublePageHalvesAreShownAtOneSize)
{
    // The left half's ink is narrower and lower than the right half's.
    const PageImage picture = pageWith(2000, 1300, white, {{300, 400, 800, 1100, ink}, {1100, 100, 1900, 1200, ink}});
    const std::vector<uint8_t> bmp = bmpOf(picture);
    PagePreparer preparer;
    preparer.setKeepPageImages(true);
    ASSERT_TRUE(preparer.preparePages(bmp.data(), bmp.size(), ImageFormat::Bmp, trimming(false)));
    ASSERT_EQ(preparer.pageCount(), 2);
    const PageImage& left = preparer.page(0);
    const PageImage& right = preparer.page(1);
    EXPECT_EQ(left.width, right.width);
    EXPECT_EQ(left.height, right.height);
    EXPECT_LT(left.width, 999);
    EXPECT_LT(left.height, 1300);
    // Each page holds all of its half's ink: count the ink pixels.
    auto inkPixels = [](const PageImage& p) {
        int64_t n = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                n += pixelAt(p, x, y).r == ink.r ? 1 : 0;
        return n;
    };
    EXPECT_EQ(inkPixels(left), 500 * 700);
    EXPECT_EQ(inkPixels(right), 800 * 1100);
}

TEST(TrimmedPages, FullBleedAndBlankPagesAreMadeAsWithoutTrimming)
{
    PageImage art;
    art.reset(700, 1000);
    for (int y = 0; y < art.height; ++y)
        for (int x = 0; x < art.width; ++x)
            setPixel(art, x, y, {x * 255 / 700, y * 255 / 1000, (x + y) % 256});
    const PageImage blank = uniformPicture(700, 1000, {240, 238, 230});
    for (const PageImage* picture : {static_cast<const PageImage*>(&art), &blank}) {
        const std::vector<uint8_t> jpeg = jpegOf(*picture, 80);
        PagePreparer plain, trimmed;
        ASSERT_TRUE(plain.preparePages(jpeg.data(), jpeg.size(), ImageFormat::Jpeg, ExportOptions{}));
        ASSERT_TRUE(trimmed.preparePages(jpeg.data(), jpeg.size(), ImageFormat::Jpeg, trimming()));
        EXPECT_EQ(trimmed.displayWidth(), plain.displayWidth());
        EXPECT_EQ(trimmed.displayHeight(), plain.displayHeight());
        EXPECT_EQ(trimmed.pageJpeg(0), plain.pageJpeg(0));
    }
}

// A picture given row by row, once: trimmed as well as a file.
class OnceRows final : public RowSource {
public:
    explicit OnceRows(const PageImage& picture) : picture_(picture)
    {
        width_ = picture.width;
        height_ = picture.height;
    }
    bool readRow(uint8_t* row, std::string& error) override
    {
        if (next_ >= height_) {
            error = "read twice";
            return false;
        }
        std::memcpy(row, picture_.row(next_++), size_t(width_) * 3);
        return true;
    }

private:
    const PageImage& picture_;
    int32_t next_ = 0;
};

TEST(TrimmedPages, RowsGivenOnceAreTrimmedToo)
{
    const PageImage picture = pageWith(900, 1300, white, {{140, 110, 700, 1150, ink}});
    PageLook look;
    ASSERT_TRUE(lookAtPicture(picture, lookScaleFor(900, 1300), look));
    const PixelBox want = keptBox(look, {0, 900});
    OnceRows rows(picture);
    PagePreparer preparer;
    preparer.setKeepPageImages(true);
    ASSERT_TRUE(preparer.preparePages(rows, trimming(false))) << preparer.lastError();
    EXPECT_TRUE(holdsCrop(preparer.page(0), picture, want));
}

TEST(TonedPages, LevelsMakeTheFadedInkBlackAndThePaperWhite)
{
    // Faded: grey ink on grey paper, and a coloured mark that must keep its
    // hue (red stays the strongest channel, green and blue equal).
    const PageImage picture = pageWith(800, 1100, {200, 200, 200},
                                       {{100, 100, 700, 300, {110, 110, 110}}, {100, 400, 300, 600, {190, 150, 150}}});
    const std::vector<uint8_t> bmp = bmpOf(picture);
    ExportOptions options;
    options.autoLevels = true;
    options.imageAutoSizing = false;
    PagePreparer preparer;
    preparer.setKeepPageImages(true);
    ASSERT_TRUE(preparer.preparePages(bmp.data(), bmp.size(), ImageFormat::Bmp, options));
    const PageImage& page = preparer.page(0);
    ASSERT_EQ(page.width, 800);  // levelling alone does not trim
    const Rgb paper = pixelAt(page, 20, 20), text = pixelAt(page, 400, 200), mark = pixelAt(page, 200, 500);
    EXPECT_EQ(paper.r, 255);
    EXPECT_EQ(paper.g, 255);
    EXPECT_EQ(text.r, 0);
    EXPECT_EQ(text.b, 0);
    EXPECT_GT(mark.r, mark.g);
    EXPECT_EQ(mark.g, mark.b);
    EXPECT_GT(mark.r - mark.g, 40 * 2);  // the hue stretched with the tones, not lost
}

// Thin strokes are the darkest ink of a page, though each is lost among the
// paper in any average of a block: the black point is theirs, and a large
// mid-grey area keeps its middle tone instead of turning black.
TEST(TonedPages, LevelsTakeTheDarkestInkFromThePixelsThemselves)
{
    std::vector<Block> blocks{{100, 700, 700, 1000, {125, 125, 125}}};
    for (int y = 100; y < 600; y += 9)
        blocks.push_back({100, y, 700, y + 1, {20, 20, 20}});
    const PageImage picture = pageWith(800, 1100, {230, 230, 230}, blocks);
    const std::vector<uint8_t> bmp = bmpOf(picture);
    ExportOptions options;
    options.autoLevels = true;
    options.imageAutoSizing = false;
    PagePreparer preparer;
    preparer.setKeepPageImages(true);
    ASSERT_TRUE(preparer.preparePages(bmp.data(), bmp.size(), ImageFormat::Bmp, options));
    const PageImage& page = preparer.page(0);
    EXPECT_EQ(pixelAt(page, 400, 100).g, 0);
    EXPECT_EQ(pixelAt(page, 20, 20).g, 255);
    EXPECT_NEAR(pixelAt(page, 400, 850).g, (125 - 20) * 255 / (230 - 20), 1);
}

TEST(TonedPages, LevelsLeaveAFlatPageAlone)
{
    const PageImage picture = uniformPicture(400, 500, {128, 140, 150});
    const std::vector<uint8_t> bmp = bmpOf(picture);
    ExportOptions options;
    options.autoLevels = true;
    PagePreparer plain, levelled;
    ASSERT_TRUE(plain.preparePages(bmp.data(), bmp.size(), ImageFormat::Bmp, ExportOptions{}));
    ASSERT_TRUE(levelled.preparePages(bmp.data(), bmp.size(), ImageFormat::Bmp, options));
    EXPECT_EQ(levelled.pageJpeg(0), plain.pageJpeg(0));
}

struct GammaCase {
    double gamma;
    int in;
    int out;
};

class GammaCases : public ::testing::TestWithParam<GammaCase> {};

// out = 255 * (in / 255)^gamma, rounded: on a flat grey page, scaled or
// not, every pixel of the page is exactly that.
TEST_P(GammaCases, FlatGreyBecomesItsCurveValue)
{
    const GammaCase& c = GetParam();
    for (const bool scaled : {false, true}) {
        const PageImage picture = uniformPicture(scaled ? 800 : 300, 400, {c.in, c.in, c.in});
        const std::vector<uint8_t> bmp = bmpOf(picture);
        ExportOptions options;
        options.gamma = c.gamma;
        PagePreparer preparer;
        preparer.setKeepPageImages(true);
        ASSERT_TRUE(preparer.preparePages(bmp.data(), bmp.size(), ImageFormat::Bmp, options));
        const PageImage& page = preparer.page(0);
        ASSERT_EQ(page.width, scaled ? 355 : 300);
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x)
                ASSERT_EQ(pixelAt(page, x, y).g, c.out) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Gammas, GammaCases,
                         ::testing::Values(GammaCase{2.0, 128, 64}, GammaCase{0.5, 128, 181}, GammaCase{3.0, 200, 123},
                                           GammaCase{1.5, 0, 0}, GammaCase{1.5, 255, 255}, GammaCase{1.0, 77, 77}));

TEST(TonedPages, CurveIsTheIdentityWithBothOff)
{
    EXPECT_TRUE(ToneCurve().identity());
    EXPECT_TRUE(ToneCurve(ToneLevels{}, 1.0).identity());
    EXPECT_FALSE(ToneCurve(ToneLevels{}, 1.2).identity());
    const ToneCurve levels(ToneLevels{40, 200}, 1.0);
    EXPECT_EQ(levels[40], 0);
    EXPECT_EQ(levels[20], 0);
    EXPECT_EQ(levels[200], 255);
    EXPECT_EQ(levels[120], 128);  // 80 / 160 of the way, rounded
}

TEST(TonedPages, LevelsComeFromTheDarkestHalfPerCentAndThePaper)
{
    // 1000 pixels: 4 at 0 (fewer than half a per cent), 6 at 30, the rest
    // paper at 210 with 5 brighter specks.
    PageImage look = uniformPicture(100, 10, {210, 210, 210});
    for (int x = 0; x < 4; ++x)
        setPixel(look, x, 0, {0, 0, 0});
    for (int x = 4; x < 10; ++x)
        setPixel(look, x, 0, {30, 30, 30});
    for (int x = 10; x < 15; ++x)
        setPixel(look, x, 0, {255, 255, 255});
    const ToneLevels levels = measureLevels(columnsOf(look, 0, 100), 210);
    EXPECT_EQ(levels.black, 30);
    EXPECT_EQ(levels.white, 210);
}

} // namespace
} // namespace pagrin
