// The JPEG decoder on streams made here with libjpeg: baseline, progressive,
// grey and Adobe CMYK; damaged and hostile streams.

#include "image/PictureDecoder.h"
#include "tests/image/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

namespace pagrin {
namespace {

using namespace pagrin::testing;

// At this size the third channel of smoothPixel, x * 3 + y * 4 + 20, peaks at 39 * 3 + 23 * 4 + 20
// = 229. A larger picture could push it past 255, where the cast to a byte wraps and the picture
// stops being smooth.
constexpr int jw = 40, jh = 24;

// Smooth, so that JPEG keeps it closely.
Rgb smoothPixel(int x, int y)
{
    return {int(128 + 90 * std::sin(x / 7.0)), int(128 + 90 * std::cos(y / 5.0)), x * 3 + y * 4 + 20};
}

// Stored (Adobe, inverted) CMYK samples of the test picture.
void cmykSamples(int x, int y, int s[4])
{
    const Rgb c = smoothPixel(x, y);
    // The fourth sample stays within 176 to 255, so the picture is darkened but keeps its detail.
    s[0] = c.r, s[1] = c.g, s[2] = c.b, s[3] = 255 - (x * 2 + y) % 80;
}

Rgb cmykExpected(int x, int y)
{
    int s[4];
    cmykSamples(x, y, s);
    // Inverted samples hold 255 for no ink, so a colour is the product of its sample and the black
    // one. At (10, 0) the samples 217 and 235 give 217 * 235 / 255 = 199.
    return {s[0] * s[3] / 255, s[1] * s[3] / 255, s[2] * s[3] / 255};
}

using Kind = test::JpegColour;

std::vector<uint8_t> makeJpeg(Kind kind, bool progressive)
{
    const test::JpegSettings settings{.colour = kind, .quality = 95, .progressive = progressive};
    // Called for one row at a time; the kind decides the layout: 3 bytes a pixel for RGB, 1 for
    // grey, 4 for CMYK.
    return test::encodeJpeg(jw, jh, settings, [kind](int y, uint8_t* row) {
        for (int x = 0; x < jw; ++x) {
            const Rgb c = smoothPixel(x, y);
            if (kind == Kind::Rgb) {
                row[3 * x] = uint8_t(c.r), row[3 * x + 1] = uint8_t(c.g), row[3 * x + 2] = uint8_t(c.b);
            } else if (kind == Kind::Grey) {
                row[x] = uint8_t(c.r);
            } else {
                int s[4];
                cmykSamples(x, y, s);
                for (int k = 0; k < 4; ++k)
                    row[4 * x + k] = uint8_t(s[k]);
            }
        }
    });
}

// Largest difference of any channel from the expected picture.
int worstDifference(const PageImage& p, Kind kind)
{
    int worst = 0;
    for (int y = 0; y < jh; ++y) {
        for (int x = 0; x < jw; ++x) {
            Rgb want = kind == Kind::Cmyk ? cmykExpected(x, y) : smoothPixel(x, y);
            // makeJpeg stores just the red value for grey, so the decoder should repeat it in all
            // three channels.
            if (kind == Kind::Grey)
                want = {want.r, want.r, want.r};
            const Rgb got = pixelAt(p, x, y);
            worst = std::max({worst, std::abs(want.r - got.r), std::abs(want.g - got.g), std::abs(want.b - got.b)});
        }
    }
    return worst;
}

struct Case {
    const char* name;
    Kind kind;
    bool progressive;
};

const Case cases[] = {
    {"baseline", Kind::Rgb, false},
    {"progressive", Kind::Rgb, true},
    {"grey", Kind::Grey, false},
    {"cmyk", Kind::Cmyk, false},
    {"cmyk_progressive", Kind::Cmyk, true},
};

TEST(JpegDecoder, DecodesEveryKindOfStream)
{
    for (const Case& c : cases) {
        const std::vector<uint8_t> data = makeJpeg(c.kind, c.progressive);
        PageImage out;
        std::string error;
        ASSERT_TRUE(decoderFor(ImageFormat::Jpeg)->decode(data.data(), data.size(), out, error))
            << c.name << ": " << error;
        // These must stop the test on a mismatch, because worstDifference reads jw x jh pixels
        // whatever size the picture has.
        ASSERT_EQ(out.width, jw) << c.name;
        ASSERT_EQ(out.height, jh) << c.name;
        // Quality 95 with chroma subsampling: a few levels.
        EXPECT_LE(worstDifference(out, c.kind), 12) << c.name;
    }
}

TEST(JpegDecoder, DecodesByDetectionUnderAnotherFormat)
{
    const std::vector<uint8_t> data = makeJpeg(Kind::Rgb, true);
    PageImage out;
    std::string error;
    // The GIF format passed here is wrong on purpose: decoding succeeds only if the content
    // decides.
    ASSERT_TRUE(decodePicture(data.data(), data.size(), ImageFormat::Gif, out, error)) << error;
    EXPECT_EQ(out.width, jw);
}

TEST(JpegDecoder, TruncatedStreamIsRefused)
{
    for (const Case& c : cases) {
        const std::vector<uint8_t> data = makeJpeg(c.kind, c.progressive);
        std::set<size_t> cuts;
        // About 60 evenly spaced cuts, starting with the empty file; a 1500-byte stream is cut
        // every 25 bytes.
        for (size_t n = 0; n < data.size(); n += std::max<size_t>(1, data.size() / 60))
            cuts.insert(n);
        // The last bytes hold the EOI marker. libjpeg by itself only warns about a missing end and
        // supplies a marker, so these cuts check that the decoder is stricter.
        for (size_t k = 1; k <= 4; ++k)
            cuts.insert(data.size() - k);
        PageImage out;
        for (size_t n : cuts) {
            std::vector<uint8_t> cut(data.begin(), data.begin() + std::ptrdiff_t(n));
            std::string error;
            EXPECT_FALSE(decoderFor(ImageFormat::Jpeg)->decode(cut.data(), cut.size(), out, error))
                << c.name << " cut at " << n;
            EXPECT_FALSE(error.empty());
            EXPECT_TRUE(out.empty());
        }
    }
}

// A few bytes of scan data behind a frame header of 30000 x 30000 (within
// libjpeg's own limit of 65500, beyond the pixel limit) or 65535 x 65535.
TEST(JpegDecoder, HugeFrameHeaderIsRefusedBeforeDecoding)
{
    for (int side : {30000, 65535}) {
        std::vector<uint8_t> data = makeJpeg(Kind::Rgb, false);
        size_t sof = 0;
        // Finds the baseline frame header, SOF0; a progressive stream has another marker, hence
        // the false above. The search starts behind SOI, so 0 can mean not found, and the bound
        // keeps the size bytes inside the data.
        for (size_t i = 2; i + 9 < data.size(); ++i) {
            if (data[i] == 0xFF && data[i + 1] == 0xC0) {
                sof = i;
                break;
            }
        }
        ASSERT_NE(sof, 0u);
        // Height and then width, each with the high byte first: 30000 becomes 0x75 0x30.
        data[sof + 5] = data[sof + 7] = uint8_t(side >> 8);
        data[sof + 6] = data[sof + 8] = uint8_t(side);
        PageImage out;
        std::string error;
        EXPECT_FALSE(decoderFor(ImageFormat::Jpeg)->decode(data.data(), data.size(), out, error));
        const char* reason = side == 30000 ? "too large" : "65500";
        EXPECT_NE(error.find(reason), std::string::npos) << side << ": " << error;
    }
}

TEST(JpegDecoder, CorruptScanDataDoesNotCrash)
{
    const std::vector<uint8_t> good = makeJpeg(Kind::Rgb, true);
    // A fixed seed makes every run damage the same bytes, so a failure can be repeated.
    uint32_t s = 99;
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> data = good;
        for (int k = 0; k < 8; ++k) {
            s = s * 1103515245 + 12345;
            // The 1 keeps the mask from being zero, so each hit changes its byte. Headers can be
            // hit as well as scan data.
            data[(s >> 8) % data.size()] ^= uint8_t(s >> 24 | 1);
        }
        PageImage out;
        std::string error;
        // Damaged data may still decode, so success is accepted and only a refusal has to carry a
        // reason.
        if (!decoderFor(ImageFormat::Jpeg)->decode(data.data(), data.size(), out, error)) {
            EXPECT_FALSE(error.empty());
        }
    }
}

} // namespace
} // namespace pagrin
