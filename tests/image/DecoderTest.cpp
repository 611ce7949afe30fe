// Each decoder against the fixtures of make_fixtures.py: every format and
// colour depth decodes to the reference picture; damaged, empty and hostile
// files are refused without harm.

#include "image/Decoders.h"
#include "image/PictureDecoder.h"
#include "tests/image/ImageFixtures.h"
#include "tests/support/ScopedSeam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <thread>

namespace pagrin {
namespace {

using namespace pagrin::testing;

// Checks picture decoders against small stored files whose pixels can be worked out from their
// coordinates, so no reference picture has to be loaded. An Expect value picks the formula, a
// Fixture ties a file to its format and formula, and compare() walks the decoded picture and
// reports the first pixel that differs from expected(). The parameterised tests run each row of
// the fixture table through decoding, refusal by the other decoders, detection under a wrong
// format and truncation. The plain tests after them cover decoder lookup, empty and junk input,
// size limits, state left by a failed decode, PNG checksums, TIFF band sizes and use from several
// threads.
enum class Expect { Palette, Mono, Rgb, Grey, Rgb555, Rgb565, RgbRuns, GifOffset };

struct Fixture {
    const char* file;
    ImageFormat format;
    Expect expect;
    // Only Expect::Palette reads this; Mono and GifOffset carry their own counts of 2 and 16. A
    // Palette row must set it, since the default of 0 is no usable palette size.
    int colours = 0;  // palette size for Expect::Palette
};

// GoogleTest prints a test's parameter through this operator; without it a failure would show the
// struct's raw bytes.
std::ostream& operator<<(std::ostream& os, const Fixture& f)
{
    return os << f.file;
}

// Works out the colour the file should hold at (x, y). The formulas must match those the fixture
// files were made with, so changing one here means making the files again.
Rgb expected(const Fixture& f, int x, int y)
{
    switch (f.expect) {
    case Expect::Palette:
        return paletteColour(paletteIndex(x, y, f.colours), f.colours);
    case Expect::Mono: {
        const int v = paletteIndex(x, y, 2) ? 255 : 0;
        return {v, v, v};
    }
    case Expect::Rgb:
        return rgbPixel(x, y);
    case Expect::Grey: {
        const int v = greyPixel(x, y);
        return {v, v, v};
    }
    case Expect::Rgb555: {
        const Rgb c = rgb5Pixel(x, y);
        return {expand5(c.r), expand5(c.g), expand5(c.b)};
    }
    // Green has six bits here, so the five-bit value is doubled and one is added: 10 becomes 21.
    // The low bit is then set in each pixel, and a decoder that reads green as five bits loses it.
    case Expect::Rgb565: {
        const Rgb c = rgb5Pixel(x, y);
        return {expand5(c.r), expand6(c.g * 2 + 1), expand5(c.b)};
    }
    // Whole-number division makes runs of three equal pixels: columns 3, 4 and 5 all take the
    // colour of column 3. This gives run-length packets something to repeat.
    case Expect::RgbRuns:
        return rgbPixel(x / 3 * 3, y);
    // A frame of 5 x 3 pixels placed at (4, 2) on a larger screen. Inside it the pattern counts
    // from the frame's own corner, so (6, 3) takes the index of (2, 1); outside it the screen
    // shows colour 5 of the 16.
    case Expect::GifOffset:
        if (x >= 4 && x < 9 && y >= 2 && y < 5)
            return paletteColour(paletteIndex(x - 4, y - 2, 16), 16);
        return paletteColour(5, 16);
    }
    // Each enumerator returns inside the switch; this is reached only by a value outside the enum.
    return {};
}

// 5- and 6-bit channels may be widened by a slightly different rule.
int tolerance(const Fixture& f)
{
    // Widening five bits by repeating the high bits turns 3 into 24, while scaling by 255/31 and
    // rounding gives 25. Both must pass, so these two kinds get a small allowance; the others must
    // match exactly.
    return f.expect == Expect::Rgb555 || f.expect == Expect::Rgb565 ? 2 : 0;
}

// An empty string when the picture is the fixture's reference picture,
// else the first difference.
std::string compare(const Fixture& f, const PageImage& p)
{
    // The size is checked first because the loops below run over the decoded picture's own size: a
    // picture that is too small would otherwise pass on the pixels it has.
    if (p.width != fixtureWidth || p.height != fixtureHeight)
        return "size " + std::to_string(p.width) + " x " + std::to_string(p.height);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const Rgb want = expected(f, x, y), got = pixelAt(p, x, y);
            const int t = tolerance(f);
            // The comparison is strict, so a channel that is off by exactly the tolerance still
            // passes, and with a tolerance of 0 only equal values do.
            if (std::abs(want.r - got.r) > t || std::abs(want.g - got.g) > t || std::abs(want.b - got.b) > t) {
                // Eight ints of at most 11 characters and 29 characters of fixed text need 118
                // bytes with the terminator, so the message fits.
                char text[160];
                std::snprintf(text, sizeof text, "pixel (%d, %d) is %d,%d,%d, expected %d,%d,%d", x, y, got.r,
                              got.g, got.b, want.r, want.g, want.b);
                return text;
            }
        }
    }
    return {};
}

// A new row is picked up by each of the parameterised tests below. The file name also becomes the
// test's name, so it must not appear twice.
const Fixture fixtures[] = {
    {"bmp_1bit.bmp", ImageFormat::Bmp, Expect::Palette, 2},
    {"bmp_4bit.bmp", ImageFormat::Bmp, Expect::Palette, 16},
    {"bmp_8bit.bmp", ImageFormat::Bmp, Expect::Palette, 256},
    {"bmp_8bit_topdown.bmp", ImageFormat::Bmp, Expect::Palette, 256},
    {"bmp_rle4.bmp", ImageFormat::Bmp, Expect::Palette, 16},
    {"bmp_rle8.bmp", ImageFormat::Bmp, Expect::Palette, 256},
    {"bmp_16bit.bmp", ImageFormat::Bmp, Expect::Rgb555},
    {"bmp_16bit_565.bmp", ImageFormat::Bmp, Expect::Rgb565},
    {"bmp_24bit.bmp", ImageFormat::Bmp, Expect::Rgb},
    {"bmp_24bit_topdown.bmp", ImageFormat::Bmp, Expect::Rgb},
    {"bmp_32bit.bmp", ImageFormat::Bmp, Expect::Rgb},
    {"tga_cmap.tga", ImageFormat::Tga, Expect::Palette, 256},
    {"tga_cmap_rle_top.tga", ImageFormat::Tga, Expect::Palette, 256},
    {"tga_16bit.tga", ImageFormat::Tga, Expect::Rgb555},
    {"tga_24bit.tga", ImageFormat::Tga, Expect::Rgb},
    {"tga_24bit_top.tga", ImageFormat::Tga, Expect::Rgb},
    {"tga_32bit_top.tga", ImageFormat::Tga, Expect::Rgb},
    {"tga_24bit_rle.tga", ImageFormat::Tga, Expect::RgbRuns},
    {"tga_24bit_rle_top.tga", ImageFormat::Tga, Expect::RgbRuns},
    {"tga_grey.tga", ImageFormat::Tga, Expect::Grey},
    {"tga_grey_rle.tga", ImageFormat::Tga, Expect::Grey},
    {"pcx_1bit.pcx", ImageFormat::Pcx, Expect::Mono},
    {"pcx_4plane.pcx", ImageFormat::Pcx, Expect::Palette, 16},
    {"pcx_8bit.pcx", ImageFormat::Pcx, Expect::Palette, 256},
    {"pcx_24bit.pcx", ImageFormat::Pcx, Expect::Rgb},
    {"png_1bit.png", ImageFormat::Png, Expect::Palette, 2},
    {"png_4bit.png", ImageFormat::Png, Expect::Palette, 16},
    {"png_8bit.png", ImageFormat::Png, Expect::Palette, 256},
    {"png_8bit_trns.png", ImageFormat::Png, Expect::Palette, 256},
    {"png_grey1.png", ImageFormat::Png, Expect::Mono},
    {"png_grey8.png", ImageFormat::Png, Expect::Grey},
    {"png_grey16.png", ImageFormat::Png, Expect::Grey},
    {"png_grey_alpha.png", ImageFormat::Png, Expect::Grey},
    {"png_rgb.png", ImageFormat::Png, Expect::Rgb},
    {"png_rgb_interlaced.png", ImageFormat::Png, Expect::Rgb},
    {"png_rgba.png", ImageFormat::Png, Expect::Rgb},
    {"png_rgb16.png", ImageFormat::Png, Expect::Rgb},
    {"gif_1bit.gif", ImageFormat::Gif, Expect::Palette, 2},
    {"gif_4bit.gif", ImageFormat::Gif, Expect::Palette, 16},
    {"gif_8bit.gif", ImageFormat::Gif, Expect::Palette, 256},
    {"gif_interlaced.gif", ImageFormat::Gif, Expect::Palette, 256},
    {"gif_transparent.gif", ImageFormat::Gif, Expect::Palette, 16},
    {"gif_local_table.gif", ImageFormat::Gif, Expect::Palette, 16},
    {"gif_animated.gif", ImageFormat::Gif, Expect::Palette, 16},
    {"gif_offset.gif", ImageFormat::Gif, Expect::GifOffset},
    {"tiff_rgb.tif", ImageFormat::Tiff, Expect::Rgb},
    {"tiff_rgb_packbits_be.tif", ImageFormat::Tiff, Expect::Rgb},
    {"tiff_rgb_bottom_up.tif", ImageFormat::Tiff, Expect::Rgb},
    {"tiff_multipage.tif", ImageFormat::Tiff, Expect::Rgb},
    {"tiff_tiled.tif", ImageFormat::Tiff, Expect::Rgb},
    {"tiff_rgba.tif", ImageFormat::Tiff, Expect::Rgb},
    {"tiff_grey8.tif", ImageFormat::Tiff, Expect::Grey},
    {"tiff_grey16.tif", ImageFormat::Tiff, Expect::Grey},
    {"tiff_bilevel.tif", ImageFormat::Tiff, Expect::Mono},
    {"tiff_palette4.tif", ImageFormat::Tiff, Expect::Palette, 16},
    {"tiff_palette8.tif", ImageFormat::Tiff, Expect::Palette, 256},
};

class DecoderFixture : public ::testing::TestWithParam<Fixture> {};

TEST_P(DecoderFixture, DecodesToTheReferencePicture)
{
    const Fixture& f = GetParam();
    const std::vector<uint8_t> data = readFixture(f.file);
    // An empty read is taken as a missing file and stops the test here, with the name, before a
    // decoder reports a less helpful error.
    ASSERT_FALSE(data.empty()) << "missing fixture " << f.file;
    const PictureDecoder* decoder = decoderFor(f.format);
    ASSERT_NE(decoder, nullptr);
    PageImage out;
    std::string error;
    ASSERT_TRUE(decoder->decode(data.data(), data.size(), out, error)) << error;
    // Comparing the text with an empty string, rather than testing a bool, makes GoogleTest print
    // the differing pixel.
    EXPECT_EQ(compare(f, out), "");
}

TEST_P(DecoderFixture, NoOtherDecoderTakesIt)
{
    const Fixture& f = GetParam();
    const std::vector<uint8_t> data = readFixture(f.file);
    for (const PictureDecoder* d : allDecoders()) {
        if (d->format() == f.format)
            continue;
        // Picture and message are new for each decoder, so text left by an earlier refusal cannot
        // satisfy the check that this one gave a reason.
        PageImage out;
        std::string error;
        EXPECT_FALSE(d->decode(data.data(), data.size(), out, error)) << d->name();
        EXPECT_FALSE(error.empty()) << d->name();
    }
}

TEST_P(DecoderFixture, DecodesByDetectionUnderAnyOtherFormat)
{
    const Fixture& f = GetParam();
    const std::vector<uint8_t> data = readFixture(f.file);
    // The format passed in is a claim that the bytes contradict, or None for no claim, and the
    // picture must come out the same. A GIF fixture goes through all four values, a PNG fixture
    // through three, because its true format is skipped.
    for (ImageFormat wrong : {ImageFormat::None, ImageFormat::Bmp, ImageFormat::Png, ImageFormat::Tga}) {
        if (wrong == f.format)
            continue;
        PageImage out;
        std::string error;
        ASSERT_TRUE(decodePicture(data.data(), data.size(), wrong, out, error)) << error;
        EXPECT_EQ(compare(f, out), "");
    }
}

// A file cut short is refused, or (when only bytes after the picture are
// gone, such as a TGA footer or a GIF trailer) still gives the whole picture;
// never a crash, a read past the end or a damaged picture.
TEST_P(DecoderFixture, TruncatedFileIsRefusedOrWhole)
{
    const Fixture& f = GetParam();
    const std::vector<uint8_t> data = readFixture(f.file);
    const PictureDecoder* decoder = decoderFor(f.format);
    // The three loops below overlap, above all for short files; the set drops repeated lengths and
    // yields them from shortest to longest.
    std::set<size_t> cuts;
    // Every length from 0 to 39 bytes, where the header fields lie. The bound by the file's size
    // keeps the full length out, as that would not be a cut.
    for (size_t n = 0; n < std::min<size_t>(data.size(), 40); ++n)
        cuts.insert(n);
    // About fifty cuts spread over the file: 1234 bytes give a step of 24 and 52 cuts. The minimum
    // step of 1 matters for files under 50 bytes, where the division gives 0 and the loop would
    // never end.
    for (size_t n = 0; n < data.size(); n += std::max<size_t>(1, data.size() / 50))
        cuts.insert(n);
    // The last one to eight bytes go one at a time, to catch a lost trailer or checksum. Keeping k
    // within the size stops the unsigned subtraction from wrapping round.
    for (size_t k = 1; k <= 8 && k <= data.size(); ++k)
        cuts.insert(data.size() - k);
    // Shared by all cuts on purpose or not, this picture may still hold an earlier result when the
    // next decode starts, so each success is compared afresh.
    PageImage out;
    for (size_t n : cuts) {
        // A copy of exactly n bytes, so that the sanitizers see any read
        // beyond them.
        std::vector<uint8_t> cut(data.begin(), data.begin() + std::ptrdiff_t(n));
        std::string error;
        if (decoder->decode(cut.data(), cut.size(), out, error)) {
            // A success with less than half the file cannot be just a lost trailer, so it fails
            // even before the pixels are compared.
            EXPECT_GE(n, data.size() / 2) << "cut at " << n;
            EXPECT_EQ(compare(f, out), "") << "cut at " << n;
        } else {
            EXPECT_FALSE(error.empty()) << "cut at " << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DecoderFixture, ::testing::ValuesIn(fixtures),
                         [](const ::testing::TestParamInfo<Fixture>& info) {
                             std::string name = info.param.file;
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so bmp_1bit.bmp becomes bmp_1bit_bmp. The extension stays
                             // in.
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

TEST(Decoders, EveryFormatHasItsDecoder)
{
    for (ImageFormat f : {ImageFormat::Bmp, ImageFormat::Gif, ImageFormat::Jpeg, ImageFormat::Png,
                          ImageFormat::Tiff, ImageFormat::Tga, ImageFormat::Pcx, ImageFormat::Webp,
                          ImageFormat::Avif, ImageFormat::Jxl, ImageFormat::Heif}) {
        const PictureDecoder* d = decoderFor(f);
        ASSERT_NE(d, nullptr) << int(f);
        EXPECT_EQ(d->format(), f);
    }
    EXPECT_EQ(decoderFor(ImageFormat::None), nullptr);
    // The enum's numbers have gaps: 5 and 13 belong to no decoder, and a lookup by number must
    // give null for them.
    EXPECT_EQ(decoderFor(ImageFormat(5)), nullptr);
    EXPECT_EQ(decoderFor(ImageFormat(13)), nullptr);
    // The same number as the formats listed above; a new decoder needs both a place in that list
    // and a higher count here.
    EXPECT_EQ(allDecoders().size(), 11u);
    // TGA has no signature: it comes last.
    EXPECT_EQ(allDecoders().back()->format(), ImageFormat::Tga);
}

TEST(Decoders, ZeroBytesAreRefusedByEveryDecoder)
{
    // C++ has no arrays of length zero, so one byte stands behind a valid pointer while the length
    // passed is 0. The refusal must come from the length, not from a null pointer.
    const uint8_t none[1] = {0};
    for (const PictureDecoder* d : allDecoders()) {
        PageImage out;
        std::string error;
        EXPECT_FALSE(d->decode(none, 0, out, error)) << d->name();
        EXPECT_FALSE(error.empty()) << d->name();
        EXPECT_TRUE(out.empty()) << d->name();
    }
    PageImage out;
    std::string error;
    EXPECT_FALSE(decodePicture(none, 0, ImageFormat::Png, out, error));
    EXPECT_FALSE(error.empty());
}

TEST(Decoders, GarbageIsRefusedByEveryDecoder)
{
    std::vector<uint8_t> junk(4096);
    // A fixed seed gives the same junk on each run, so a failure can be repeated. The unsigned
    // arithmetic wraps at 32 bits by definition.
    uint32_t s = 12345;
    for (uint8_t& b : junk) {
        s = s * 1103515245 + 12345;
        // The top byte is used because the low bits of such a generator repeat after very short
        // periods.
        b = uint8_t(s >> 24);
    }
    PageImage out;
    std::string error;
    EXPECT_FALSE(decodePicture(junk.data(), junk.size(), ImageFormat::Bmp, out, error));
    EXPECT_FALSE(error.empty());
}

// Each hostile file's header claims 65535 x 65535 pixels, or one row of
// 2^31 - 1 or more, behind a few bytes: refused on the header, before any
// pixel or row memory is taken.
TEST(Decoders, HugeHeaderIsRefusedBeforeDecoding)
{
    const std::pair<const char*, ImageFormat> files[] = {
        {"huge.bmp", ImageFormat::Bmp}, {"huge.png", ImageFormat::Png}, {"huge.gif", ImageFormat::Gif},
        {"huge.tif", ImageFormat::Tiff}, {"huge.tga", ImageFormat::Tga}, {"huge.pcx", ImageFormat::Pcx},
        {"wide.png", ImageFormat::Png},  {"wide.bmp", ImageFormat::Bmp}, {"wide.tif", ImageFormat::Tiff},
    };
    for (auto [file, format] : files) {
        const std::vector<uint8_t> data = readFixture(file);
        // Zero bytes are refused as well, so a missing file must stop the test instead of counting
        // as a refusal.
        ASSERT_FALSE(data.empty()) << file;
        PageImage out;
        std::string error;
        EXPECT_FALSE(decoderFor(format)->decode(data.data(), data.size(), out, error)) << file;
        // Our own check, or GraphicsMagick's limit on the header it read.
        EXPECT_TRUE(error.find("too large") != std::string::npos || error.find("limit") != std::string::npos)
            << file << ": " << error;
        // The same file again through the entry point that can fall back on detection: no other
        // route may accept what the named decoder refused.
        EXPECT_FALSE(decodePicture(data.data(), data.size(), format, out, error)) << file;
    }
}

TEST(Decoders, PixelLimitIsTheCallersChoice)
{
    const std::vector<uint8_t> data = readFixture("png_rgb.png");
    // Widened before multiplying, so the product is computed in 64 bits.
    const int64_t pixels = int64_t(fixtureWidth) * fixtureHeight;
    for (const char* file : {"png_rgb.png", "bmp_24bit.bmp", "gif_8bit.gif", "tiff_rgb.tif", "tga_24bit.tga",
                             "pcx_24bit.pcx"}) {
        const std::vector<uint8_t> bytes = readFixture(file);
        PageImage out;
        std::string error;
        // The limit is inclusive: a picture of exactly this many pixels decodes, and one pixel
        // less of allowance refuses it.
        EXPECT_TRUE(decodePicture(bytes.data(), bytes.size(), ImageFormat::None, out, error, pixels)) << file;
        EXPECT_FALSE(decodePicture(bytes.data(), bytes.size(), ImageFormat::None, out, error, pixels - 1))
            << file;
    }
}

TEST(Decoders, FailedDecodeLeavesNoPictureBehind)
{
    const std::vector<uint8_t> good = readFixture("png_rgb.png");
    PageImage out;
    std::string error;
    ASSERT_TRUE(decodePicture(good.data(), good.size(), ImageFormat::Png, out, error));
    // A PNG's signature and header chunk take 33 bytes, so 60 bytes keep the header whole and cut
    // what follows. The decoder can thus learn the size before it fails, which is when a half-made
    // picture could be left behind.
    const std::vector<uint8_t> bad(good.begin(), good.begin() + 60);
    EXPECT_FALSE(decodePicture(bad.data(), bad.size(), ImageFormat::Png, out, error));
    EXPECT_TRUE(out.empty());
    // Searching backwards from position 0 can match only at the very start, so this tests for the
    // prefix.
    EXPECT_EQ(error.rfind("PNG: ", 0), 0u) << error;
}

// A PNG whose header chunk has a wrong CRC is refused, unless the checksums
// are turned off (as the fuzz targets do); it then gives the good file's pixels.
TEST(Decoders, PngChecksumsAreCheckedUnlessTurnedOff)
{
    const std::vector<uint8_t> good = readFixture("png_rgb.png");
    std::vector<uint8_t> bad = good;
    // Signature (8), IHDR length and type (8), IHDR data (13), then its CRC.
    ASSERT_GT(bad.size(), 33u);
    // Offset 29 is the first byte of the CRC, and flipping all its bits is certain to change it.
    // The header's own data stays intact, so only the checksum gives a reason to refuse.
    bad[29] ^= 0xFF;
    PageImage reference;
    PageImage out;
    std::string error;
    ASSERT_TRUE(pngDecoder().decode(good.data(), good.size(), reference, error));
    EXPECT_FALSE(pngDecoder().decode(bad.data(), bad.size(), out, error));

    // Declared outside the block so that the result is asserted after the seam's scope has ended;
    // a failing assertion then returns with the setting already put back.
    bool decoded = false;
    {
        const test::ScopedSeam<&setPngChecksumsChecked> unchecked(false);
        decoded = pngDecoder().decode(bad.data(), bad.size(), out, error);
    }
    // Success and equal sizes must hold before the row comparison, which reads three bytes per
    // pixel of this width from both pictures.
    ASSERT_TRUE(decoded) << error;
    ASSERT_EQ(out.width, reference.width);
    ASSERT_EQ(out.height, reference.height);
    for (int32_t y = 0; y < out.height; ++y)
        EXPECT_EQ(std::memcmp(out.row(y), reference.row(y), size_t(out.width) * 3), 0) << y;
    // Shows that the end of the block turned the checks on again; otherwise the tests that follow
    // in this process would run without them.
    EXPECT_FALSE(pngDecoder().decode(bad.data(), bad.size(), out, error));
}

// Rows handed over by libtiff in bands as small as one row still land in
// their places, for either stored row order.
TEST(Decoders, TiffBandsOfSingleRows)
{
    for (const char* file : {"tiff_rgb.tif", "tiff_rgb_bottom_up.tif", "tiff_rgb_packbits_be.tif",
                             "tiff_tiled.tif", "tiff_palette4.tif"}) {
        const std::vector<uint8_t> data = readFixture(file);
        // The colour count of 16 is given to each file but read only for the palette one.
        const Fixture f{file, ImageFormat::Tiff,
                        std::strcmp(file, "tiff_palette4.tif") == 0 ? Expect::Palette : Expect::Rgb, 16};
        // The sizes are 1, 104 and 156. However the rows are split up, the finished picture must
        // be the same.
        for (size_t band : {size_t(1), size_t(13 * 4 * 2), size_t(13 * 4 * 3)}) {
            PageImage out;
            std::string error;
            ASSERT_TRUE(decodeTiffInBands(data.data(), data.size(), out, error, maxDecodePixels, band))
                << file << ": " << error;
            EXPECT_EQ(compare(f, out), "") << file << " band " << band;
        }
    }
}

// GraphicsMagick is set up by whichever thread comes first; decoding goes on
// in several threads at once.
TEST(Decoders, MagickDecodersRunInSeveralThreads)
{
    const Fixture files[] = {
        {"bmp_rle8.bmp", ImageFormat::Bmp, Expect::Palette, 256},
        {"tga_24bit_rle.tga", ImageFormat::Tga, Expect::RgbRuns},
        {"pcx_4plane.pcx", ImageFormat::Pcx, Expect::Palette, 16},
    };
    // One slot per thread, made before the threads start: each writes only its own string and the
    // vector never grows, so no lock is needed.
    std::vector<std::string> failures(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread's number is captured by value because the loop goes on changing it; what is
        // captured by reference outlives the threads, as they are joined below.
        threads.emplace_back([&, t] {
            PageImage out;
            for (int round = 0; round < 20; ++round) {
                // Threads start on different files and move on each round: thread 1 takes files 1,
                // 2, 0 and so on. Different decoders thus overlap, and so do runs of the same one,
                // as threads 0 and 3 keep step.
                const Fixture& f = files[(t + round) % 3];
                const std::vector<uint8_t> data = readFixture(f.file);
                std::string error;
                if (!decoderFor(f.format)->decode(data.data(), data.size(), out, error))
                    failures[size_t(t)] = error;
                else if (const std::string diff = compare(f, out); !diff.empty())
                    failures[size_t(t)] = diff;
            }
        });
    }
    // Joining comes before the slots are read, and a thread destroyed while still joinable would
    // end the program.
    for (std::thread& t : threads)
        t.join();
    for (const std::string& f : failures)
        EXPECT_EQ(f, "");
}

} // namespace
} // namespace pagrin
