// Pages at another JPEG quality than 75: the tables stream of that quality
// and the page streams of that quality form one pair, and 75 stays what it
// always was.

#include "image/PageJpeg.h"
#include "tests/image/JpegTestUtil.h"
#include "tests/support/PictureWriters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace pagrin {
namespace {

using namespace pagrin::testing;

PageImage testPage(int w, int h)
{
    PageImage page;
    page.reset(w, h);
    for (int y = 0; y < h; ++y) {
        uint8_t* p = page.row(y);
        for (int x = 0; x < w; ++x) {
            p[3 * x] = uint8_t(128 + 100 * std::sin(x / 5.0));
            p[3 * x + 1] = uint8_t(128 + 100 * std::cos(y / 4.0));
            p[3 * x + 2] = (x / 8 + y / 8) % 2 ? 220 : 40;
        }
    }
    return page;
}

std::vector<uint8_t> encodedAt(const PageImage& page, int32_t quality)
{
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(encodeAbbreviatedJpeg(page, out, &error, quality)) << error;
    return out;
}

// The mean difference per byte between the page and its decoding.
double meanError(const PageImage& page, const PageImage& decoded)
{
    double sum = 0;
    for (int y = 0; y < page.height; ++y) {
        for (int i = 0; i < page.width * 3; ++i)
            sum += std::abs(int(page.row(y)[i]) - int(decoded.pixels[size_t(y) * size_t(page.width) * 3 + size_t(i)]));
    }
    return sum / (double(page.width) * page.height * 3);
}

// libjpeg's scaling of a standard table entry at a quality, kept within
// baseline's 1 to 255.
int scaledEntry(int standard, int quality)
{
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    return std::clamp((standard * scale + 50) / 100, 1, 255);
}

TEST(JpegQuality, TablesAreTheStandardTablesScaledToTheQuality)
{
    // The first three entries in zigzag order of the standard luminance and
    // chrominance tables.
    const int luminance[3] = {16, 11, 12};
    const int chrominance[3] = {17, 18, 18};
    for (const int quality : {1, 10, 30, 50, 75, 90, 95, 100}) {
        SCOPED_TRACE(quality);
        const std::vector<uint8_t> t = jpegTablesStream(quality);
        ASSERT_EQ(t.size(), 574u);
        // SOI, then DQT 0 (its table from byte 7) and DQT 1 (from 76).
        ASSERT_EQ(t[2], 0xFF);
        ASSERT_EQ(t[3], 0xDB);
        ASSERT_EQ(t[6], 0x00);
        ASSERT_EQ(t[72], 0xDB);
        ASSERT_EQ(t[75], 0x01);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(t[7 + size_t(i)], scaledEntry(luminance[i], quality)) << i;
            EXPECT_EQ(t[76 + size_t(i)], scaledEntry(chrominance[i], quality)) << i;
        }
    }
}

TEST(JpegQuality, SeventyFiveIsTheDefaultAndOtherQualitiesDiffer)
{
    EXPECT_EQ(jpegTablesStream(75), jpegTablesStream());
    EXPECT_NE(jpegTablesStream(30), jpegTablesStream());
    EXPECT_NE(jpegTablesStream(95), jpegTablesStream());
    const PageImage page = testPage(40, 24);
    std::vector<uint8_t> byDefault;
    ASSERT_TRUE(encodeAbbreviatedJpeg(page, byDefault, nullptr));
    EXPECT_EQ(encodedAt(page, 75), byDefault);
}

TEST(JpegQuality, QualitiesOutsideOneToHundredAreRefused)
{
    for (const int32_t quality : {0, -1, 101}) {
        EXPECT_TRUE(jpegTablesStream(quality).empty()) << quality;
        PageJpegWriter writer;
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_FALSE(writer.start(8, 8, out, &error, quality)) << quality;
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(out.empty());
    }
}

TEST(JpegQuality, APageDecodesWithTheTablesOfItsQualityAsAWholeStreamWould)
{
    const PageImage page = testPage(64, 48);
    double errorAt[101] = {};
    for (const int32_t quality : {10, 30, 95}) {
        SCOPED_TRACE(quality);
        const std::vector<uint8_t> bits = encodedAt(page, quality);
        PageImage decoded;
        ASSERT_TRUE(decodeWithTables(jpegTablesStream(quality), bits.data(), bits.size(), decoded));
        ASSERT_EQ(decoded.width, 64);
        ASSERT_EQ(decoded.height, 48);
        // The same pixels as a complete stream of that quality.
        test::JpegSettings settings;
        settings.quality = quality;
        const std::vector<uint8_t> whole =
            test::encodeJpeg(64, 48, settings, [&page](int y, uint8_t* rgb) { std::memcpy(rgb, page.row(y), 64 * 3); });
        PageImage reference;
        ASSERT_TRUE(decodeRgb(whole, reference));
        EXPECT_EQ(decoded.pixels, reference.pixels);
        errorAt[quality] = meanError(page, decoded);

        // With the default tables the page comes out wrong.
        PageImage mismatched;
        ASSERT_TRUE(decodeWithTables(jpegTablesStream(), bits.data(), bits.size(), mismatched));
        EXPECT_GT(meanError(page, mismatched), errorAt[quality] + 2.0);

        // As the workers decode a page for the preview.
        PagePixels pixels;
        ASSERT_TRUE(decodeAbbreviatedJpeg(bits, pixels, 1000, quality));
        EXPECT_EQ(pixels.rgb, std::vector<uint8_t>(reference.pixels.begin(), reference.pixels.begin() + 64 * 48 * 3));
    }
    EXPECT_LT(errorAt[95], errorAt[30]);
    EXPECT_LT(errorAt[30], errorAt[10]);
    EXPECT_GT(encodedAt(page, 95).size(), encodedAt(page, 30).size());
}

}  // namespace
}  // namespace pagrin
