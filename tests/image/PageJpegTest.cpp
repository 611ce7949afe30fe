// The page encoder and the tables stream that the part template carries.

#include "image/PageJpeg.h"
#include "tests/image/JpegTestUtil.h"
#include "tests/support/PictureWriters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace pagrin {
namespace {

using namespace pagrin::testing;

struct Segment {
    uint8_t marker;
    size_t offset;  // of the 0xFF
    size_t length;  // whole segment, marker included
};

// Walks the marker segments of a JPEG stream up to SOS (whose scan is then
// skipped up to the next marker that is not a stuffed byte or RST).
std::vector<Segment> segmentsOf(const std::vector<uint8_t>& s)
{
    std::vector<Segment> out;
    size_t i = 0;
    while (i + 1 < s.size()) {
        if (s[i] != 0xFF)
            return out;
        const uint8_t m = s[i + 1];
        if (m == 0xD8 || m == 0xD9) {
            out.push_back({m, i, 2});
            i += 2;
            continue;
        }
        if (i + 3 >= s.size())
            return out;
        const size_t len = size_t(s[i + 2]) << 8 | s[i + 3];
        out.push_back({m, i, len + 2});
        i += len + 2;
        if (m == 0xDA) {
            while (i + 1 < s.size() && !(s[i] == 0xFF && s[i + 1] != 0 && (s[i + 1] & 0xF8) != 0xD0))
                ++i;
        }
    }
    return out;
}

// The ordinary, self-contained stream libjpeg makes of the page at its
// defaults: the reference the abbreviated stream must decode the same as.
std::vector<uint8_t> fullJpeg(const PageImage& page)
{
    return test::encodeJpeg(page.width, page.height, test::JpegSettings{}, [&page](int y, uint8_t* rgb) {
        std::memcpy(rgb, page.row(y), size_t(page.width) * 3);
    });
}

// Smooth colour ramps with a few edges: what a JPEG keeps well.
PageImage testPage(int w, int h)
{
    PageImage page;
    page.reset(w, h);
    for (int y = 0; y < h; ++y) {
        uint8_t* p = page.row(y);
        for (int x = 0; x < w; ++x) {
            p[3 * x] = uint8_t(128 + 100 * std::sin(x / 9.0));
            p[3 * x + 1] = uint8_t(128 + 100 * std::cos(y / 7.0));
            p[3 * x + 2] = (x / 16 + y / 16) % 2 ? 200 : 60;
        }
    }
    return page;
}

TEST(JpegTablesStream, IsTheDefaultQuality75TablesInSegmentOrder)
{
    const std::vector<uint8_t> t = jpegTablesStream();
    ASSERT_EQ(t.size(), 574u);
    const std::vector<Segment> segs = segmentsOf(t);
    ASSERT_EQ(segs.size(), 8u);
    const uint8_t markers[8] = {0xD8, 0xDB, 0xDB, 0xC4, 0xC4, 0xC4, 0xC4, 0xD9};
    const size_t lengths[8] = {2, 69, 69, 33, 183, 33, 183, 2};
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(segs[i].marker, markers[i]) << "segment " << i;
        EXPECT_EQ(segs[i].length, lengths[i]) << "segment " << i;
    }
    // DQT: Pq/Tq byte, then the table in zigzag order.
    EXPECT_EQ(t[segs[1].offset + 4], 0x00);
    EXPECT_EQ(t[segs[2].offset + 4], 0x01);
    const uint8_t lum[8] = {8, 6, 6, 7, 6, 5, 8, 7};
    const uint8_t chr[8] = {9, 9, 9, 12, 11, 12, 24, 13};
    EXPECT_EQ(0, std::memcmp(&t[segs[1].offset + 5], lum, 8));
    EXPECT_EQ(0, std::memcmp(&t[segs[2].offset + 5], chr, 8));
    // DHT: Tc/Th byte: DC 0, AC 0, DC 1, AC 1.
    EXPECT_EQ(t[segs[3].offset + 4], 0x00);
    EXPECT_EQ(t[segs[4].offset + 4], 0x10);
    EXPECT_EQ(t[segs[5].offset + 4], 0x01);
    EXPECT_EQ(t[segs[6].offset + 4], 0x11);
}

TEST(EncodeAbbreviatedJpeg, StreamHoldsNoTables)
{
    const PageImage page = testPage(64, 48);
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(encodeAbbreviatedJpeg(page, out, &error)) << error;
    const std::vector<Segment> segs = segmentsOf(out);
    ASSERT_EQ(segs.size(), 5u);
    EXPECT_EQ(segs[0].marker, 0xD8);
    EXPECT_EQ(segs[1].marker, 0xE0);
    EXPECT_EQ(0, std::memcmp(&out[segs[1].offset + 4], "JFIF\0", 5));
    EXPECT_EQ(segs[2].marker, 0xC0);
    // SOF0: precision 8, height, width, 3 components, Y 2x2, Cb and Cr 1x1.
    const uint8_t* sof = &out[segs[2].offset + 4];
    EXPECT_EQ(sof[0], 8);
    EXPECT_EQ(sof[1] << 8 | sof[2], 48);
    EXPECT_EQ(sof[3] << 8 | sof[4], 64);
    EXPECT_EQ(sof[5], 3);
    EXPECT_EQ(sof[7], 0x22);
    EXPECT_EQ(sof[10], 0x11);
    EXPECT_EQ(sof[13], 0x11);
    EXPECT_EQ(segs[3].marker, 0xDA);
    EXPECT_EQ(segs[4].marker, 0xD9);
    EXPECT_EQ(segs[4].offset + 2, out.size());
}

TEST(EncodeAbbreviatedJpeg, AppendsToTheBuffer)
{
    const PageImage page = testPage(40, 30);
    std::vector<uint8_t> out = {1, 2, 3};
    ASSERT_TRUE(encodeAbbreviatedJpeg(page, out, nullptr));
    ASSERT_GT(out.size(), 5u);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(out[3], 0xFF);
    EXPECT_EQ(out[4], 0xD8);
    const size_t first = out.size() - 3;
    ASSERT_TRUE(encodeAbbreviatedJpeg(page, out, nullptr));
    EXPECT_EQ(out.size(), 3 + 2 * first);
}

TEST(EncodeAbbreviatedJpeg, StreamWithoutTablesCannotBeDecodedAlone)
{
    const PageImage page = testPage(32, 32);
    std::vector<uint8_t> out;
    ASSERT_TRUE(encodeAbbreviatedJpeg(page, out, nullptr));
    PageImage decoded;
    EXPECT_FALSE(decodeRgb(out, decoded));
}

// What a player does with DefineBits and the part's JPEGTables: the tables
// stream without its EOI, then the page stream without its SOI.
TEST(EncodeAbbreviatedJpeg, DecodesWithTheTablesBackToThePage)
{
    for (auto [w, h] : {std::pair{64, 48}, std::pair{355, 532}, std::pair{17, 3}}) {
        const PageImage page = testPage(w, h);
        std::vector<uint8_t> bits;
        std::string error;
        ASSERT_TRUE(encodeAbbreviatedJpeg(page, bits, &error)) << error;
        std::vector<uint8_t> stream = jpegTablesStream();
        stream.resize(stream.size() - 2);
        stream.insert(stream.end(), bits.begin() + 2, bits.end());
        PageImage decoded;
        ASSERT_TRUE(decodeRgb(stream, decoded));
        decoded.pixels.resize(decoded.stride * size_t(decoded.height));
        ASSERT_EQ(decoded.width, page.width);
        ASSERT_EQ(decoded.height, page.height);
        long sum = 0;
        int worst = 0;
        for (size_t i = 0; i < size_t(page.width) * page.height * 3; ++i) {
            const int d = std::abs(int(decoded.pixels[i]) - int(page.pixels[i]));
            sum += d;
            worst = std::max(worst, d);
        }
        const double mean = double(sum) / (double(page.width) * page.height * 3);
        EXPECT_LT(mean, 6.0) << w << "x" << h;
        EXPECT_LT(worst, 100) << w << "x" << h;
        // Same tables, same coder: exactly the pixels of a complete stream.
        PageImage reference;
        ASSERT_TRUE(decodeRgb(fullJpeg(page), reference));
        EXPECT_EQ(decoded.pixels, reference.pixels) << w << "x" << h;
    }
}

TEST(EncodeAbbreviatedJpeg, OnePixelPageDecodes)
{
    PageImage page;
    ASSERT_TRUE(page.reset(1, 1));
    page.pixels[0] = 200, page.pixels[1] = 100, page.pixels[2] = 50;
    std::vector<uint8_t> bits;
    ASSERT_TRUE(encodeAbbreviatedJpeg(page, bits, nullptr));
    std::vector<uint8_t> stream = jpegTablesStream();
    stream.resize(stream.size() - 2);
    stream.insert(stream.end(), bits.begin() + 2, bits.end());
    PageImage decoded;
    ASSERT_TRUE(decodeRgb(stream, decoded));
    ASSERT_EQ(decoded.width, 1);
    ASSERT_EQ(decoded.height, 1);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(decoded.pixels[c], page.pixels[c], 4) << c;
}

TEST(EncodeAbbreviatedJpeg, PageBeyondTheLibraryLimitFailsWithItsMessage)
{
    PageImage page;
    ASSERT_TRUE(page.reset(65501, 1));
    std::memset(page.pixels.data(), 128, page.stride);
    std::vector<uint8_t> out = {7};
    std::string error;
    EXPECT_FALSE(encodeAbbreviatedJpeg(page, out, &error));
    EXPECT_NE(error.find("65500"), std::string::npos) << error;
    EXPECT_EQ(out, std::vector<uint8_t>{7});
}

TEST(EncodeAbbreviatedJpeg, EmptyPageFails)
{
    PageImage page;
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(encodeAbbreviatedJpeg(page, out, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(out.empty());
}

} // namespace
} // namespace pagrin
