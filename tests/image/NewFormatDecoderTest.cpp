// The WebP, AVIF, JPEG XL and HEIF decoders on pictures that each format's
// own library writes in the test: the picture its library decodes, close to
// what was encoded; damaged, cut and oversized files refused with a reason.

#include "image/Decoders.h"
#include "image/PictureDecoder.h"
#include "tests/image/ImageFixtures.h"
#include "tests/image/NewFormatPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <thread>

namespace pagrin {
namespace {

using namespace pagrin::testing;

ImageFormat imageFormat(NewFormat f)
{
    switch (f) {
    case NewFormat::Webp:
        return ImageFormat::Webp;
    case NewFormat::Avif:
        return ImageFormat::Avif;
    case NewFormat::Jxl:
        return ImageFormat::Jxl;
    case NewFormat::Heif:
        return ImageFormat::Heif;
    }
    return ImageFormat::None;
}

struct Case {
    const char* name;
    NewFormat format;
    Encoding encoding;
    bool deepSource = false;
    // How far a pixel of the decoded picture may be from the encoded one:
    // the largest difference of a channel (the one-pixel frame lines blur
    // under lossy coding), and of the mean over all.
    int maxError = 0;
    double meanError = 0;
    bool animated = false;  // WebP: a second, different frame follows
};

std::ostream& operator<<(std::ostream& os, const Case& c)
{
    return os << c.name;
}

const Case cases[] = {
    {"webp_lossy", NewFormat::Webp, {}, false, 140, 8},
    {"webp_lossless", NewFormat::Webp, {true}, false, 0, 0},
    {"webp_lossless_alpha", NewFormat::Webp, {true, 8, true}, false, 0, 0},
    {"webp_lossy_alpha", NewFormat::Webp, {false, 8, true}, false, 140, 8},
    {"webp_animated_first_frame", NewFormat::Webp, {true}, false, 0, 0, true},
    {"avif_lossy_420", NewFormat::Avif, {}, false, 140, 8},
    {"avif_lossless_444", NewFormat::Avif, {true}, false, 0, 0},
    {"avif_10bit", NewFormat::Avif, {false, 10}, true, 140, 8},
    {"avif_12bit_lossless", NewFormat::Avif, {true, 12}, true, 1, 0.5},
    {"avif_alpha", NewFormat::Avif, {false, 8, true}, false, 140, 8},
    {"jxl_lossless", NewFormat::Jxl, {true}, false, 0, 0},
    {"jxl_lossy", NewFormat::Jxl, {}, false, 140, 8},
    {"jxl_16bit_lossless", NewFormat::Jxl, {true}, true, 1, 0.5},
    {"jxl_grey_lossless", NewFormat::Jxl, {true, 8, false, true}, false, 0, 0},
    {"jxl_lossless_alpha", NewFormat::Jxl, {true, 8, true}, false, 0, 0},
    {"heic_lossy", NewFormat::Heif, {}, false, 140, 8},
    {"heic_10bit", NewFormat::Heif, {false, 10}, true, 140, 8},
    {"heic_alpha", NewFormat::Heif, {false, 8, true}, false, 140, 8},
};

// Odd sizes, so that chroma subsampling and padding show at the edges.
constexpr int caseWidth = 45;
constexpr int caseHeight = 27;

RgbPicture source(const Case& c)
{
    return testPicture(caseWidth, caseHeight, c.deepSource);
}

std::vector<uint8_t> encode(const Case& c)
{
    if (c.animated)
        return encodeWebpAnimation({source(c), testPicture(caseWidth, caseHeight, false, 3)});
    return encodePicture(c.format, source(c), c.encoding);
}

// What the encoded picture is as 8-bit RGB: grey pictures keep the green
// channel, deep ones are rounded.
std::vector<uint8_t> expectedPixels(const Case& c)
{
    const RgbPicture p = source(c);
    std::vector<uint8_t> out(size_t(p.width) * p.height * 3);
    for (size_t i = 0; i < out.size(); ++i) {
        if (p.deep) {
            uint16_t v;
            std::memcpy(&v, p.bytes.data() + 2 * i, 2);
            out[i] = uint8_t((v * 255u + 32767u) / 65535u);
        } else {
            out[i] = p.bytes[i];
        }
    }
    if (c.encoding.grey) {
        for (size_t i = 0; i < out.size(); i += 3)
            out[i] = out[i + 2] = out[i + 1];
    }
    return out;
}

std::vector<uint8_t> pixelsOf(const PageImage& p)
{
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < p.height; ++y)
        out.insert(out.end(), p.row(y), p.row(y) + size_t(p.width) * 3);
    return out;
}

// Empty when `got` is the library's picture, else the first difference.
// Deep pictures may be rounded to 8 bits a step or two apart on another
// path (libavif, for one, converts to RGB and to RGBA on different paths).
std::string differenceFrom(const RgbPicture& want, const PageImage& got, int tolerance = 0)
{
    if (got.width != want.width || got.height != want.height)
        return "size " + std::to_string(got.width) + " x " + std::to_string(got.height) + ", expected "
               + std::to_string(want.width) + " x " + std::to_string(want.height);
    const std::vector<uint8_t> pixels = pixelsOf(got);
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (std::abs(int(pixels[i]) - int(want.bytes[i])) > tolerance) {
            const size_t px = i / 3;
            return "pixel (" + std::to_string(px % size_t(want.width)) + ", " + std::to_string(px / size_t(want.width))
                   + ") channel " + std::to_string(i % 3) + " is " + std::to_string(pixels[i]) + ", library gives "
                   + std::to_string(want.bytes[i]);
        }
    }
    return {};
}

class NewFormatDecoder : public ::testing::TestWithParam<Case> {
protected:
    static const PictureDecoder& decoder() { return *decoderFor(imageFormat(GetParam().format)); }
};

TEST_P(NewFormatDecoder, GivesTheSamePictureAsItsLibrary)
{
    const Case& c = GetParam();
    const std::vector<uint8_t> file = encode(c);
    PageImage out;
    std::string error;
    ASSERT_TRUE(decoder().decode(file.data(), file.size(), out, error)) << error;
    EXPECT_EQ(differenceFrom(libraryDecode(c.format, file), out, c.deepSource ? 2 : 0), "");
}

TEST_P(NewFormatDecoder, IsCloseToTheEncodedPicture)
{
    const Case& c = GetParam();
    const std::vector<uint8_t> file = encode(c);
    PageImage out;
    std::string error;
    ASSERT_TRUE(decoder().decode(file.data(), file.size(), out, error)) << error;
    ASSERT_EQ(out.width, caseWidth);
    ASSERT_EQ(out.height, caseHeight);
    const std::vector<uint8_t> want = expectedPixels(c), got = pixelsOf(out);
    int worst = 0;
    double total = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        const int d = std::abs(int(want[i]) - int(got[i]));
        worst = std::max(worst, d);
        total += d;
    }
    EXPECT_LE(worst, c.maxError);
    EXPECT_LE(total / double(want.size()), c.meanError);
}

TEST_P(NewFormatDecoder, NoOtherDecoderTakesIt)
{
    const Case& c = GetParam();
    const std::vector<uint8_t> file = encode(c);
    for (const PictureDecoder* d : allDecoders()) {
        if (d->format() == imageFormat(c.format))
            continue;
        PageImage out;
        std::string error;
        EXPECT_FALSE(d->decode(file.data(), file.size(), out, error)) << d->name();
        EXPECT_FALSE(error.empty()) << d->name();
    }
}

TEST_P(NewFormatDecoder, IsFoundByDetectionUnderAnotherFormat)
{
    const Case& c = GetParam();
    const std::vector<uint8_t> file = encode(c);
    const RgbPicture want = libraryDecode(c.format, file);
    for (ImageFormat wrong : {ImageFormat::None, ImageFormat::Png, ImageFormat::Tga, ImageFormat::Webp,
                              ImageFormat::Heif}) {
        if (wrong == imageFormat(c.format))
            continue;
        PageImage out;
        std::string error;
        ASSERT_TRUE(decodePicture(file.data(), file.size(), wrong, out, error)) << error;
        EXPECT_EQ(differenceFrom(want, out, c.deepSource ? 2 : 0), "");
    }
}

// Refused with a reason, or (when only bytes after the picture are gone)
// the whole picture; never a read past the end or a damaged picture.
TEST_P(NewFormatDecoder, CutFileIsRefusedOrWhole)
{
    const Case& c = GetParam();
    const std::vector<uint8_t> file = encode(c);
    const RgbPicture want = libraryDecode(c.format, file);
    std::set<size_t> cuts;
    for (size_t n = 0; n < std::min<size_t>(file.size(), 48); ++n)
        cuts.insert(n);
    for (size_t n = 0; n < file.size(); n += std::max<size_t>(1, file.size() / 40))
        cuts.insert(n);
    for (size_t k = 1; k <= 8 && k <= file.size(); ++k)
        cuts.insert(file.size() - k);
    PageImage out;
    for (size_t n : cuts) {
        // Exactly n bytes, so that the sanitizers see any read beyond them.
        const std::vector<uint8_t> cut(file.begin(), file.begin() + std::ptrdiff_t(n));
        std::string error;
        if (decoder().decode(cut.data(), cut.size(), out, error))
            EXPECT_EQ(differenceFrom(want, out, c.deepSource ? 2 : 0), "") << "cut at " << n << " of " << file.size();
        else
            EXPECT_FALSE(error.empty()) << "cut at " << n;
    }
}

// The signature and header kept, the data behind them overwritten.
TEST_P(NewFormatDecoder, GarbageBehindTheHeaderIsRefused)
{
    const Case& c = GetParam();
    std::vector<uint8_t> file = encode(c);
    uint32_t s = 2024;
    for (size_t i = file.size() / 3; i < file.size(); ++i) {
        s = s * 1103515245 + 12345;
        file[i] = uint8_t(s >> 24);
    }
    PageImage out;
    std::string error;
    if (decoder().decode(file.data(), file.size(), out, error)) {
        // Entropy-coded data may decode to some picture; it has the size.
        EXPECT_EQ(out.width, caseWidth);
        EXPECT_EQ(out.height, caseHeight);
    } else {
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(out.empty());
    }
}

TEST_P(NewFormatDecoder, PixelLimitIsTheCallersChoice)
{
    const Case& c = GetParam();
    const std::vector<uint8_t> file = encode(c);
    const int64_t pixels = int64_t(caseWidth) * caseHeight;
    PageImage out;
    std::string error;
    EXPECT_TRUE(decoder().decode(file.data(), file.size(), out, error, pixels)) << error;
    EXPECT_FALSE(decoder().decode(file.data(), file.size(), out, error, pixels - 1));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    EXPECT_TRUE(out.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, NewFormatDecoder, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Each file's header claims far more pixels than the limit, over a small or
// no coded picture: refused on the header, before pixel memory is taken.
TEST(NewFormatDecoders, HugeHeaderIsRefusedBeforeDecoding)
{
    for (NewFormat f : {NewFormat::Webp, NewFormat::Avif, NewFormat::Jxl, NewFormat::Heif}) {
        // A WebP canvas is at most 2^24 pixels on a side.
        for (auto [w, h] : {std::pair<uint32_t, uint32_t>{65535, 65535}, {1u << 30, 1}, {20000, 20000}}) {
            if (f == NewFormat::Webp && w > (1u << 24))
                continue;
            const std::vector<uint8_t> file = claimingSize(f, w, h);
            PageImage out;
            std::string error;
            EXPECT_FALSE(decoderFor(imageFormat(f))->decode(file.data(), file.size(), out, error))
                << formatName(f) << " " << w << " x " << h;
            EXPECT_TRUE(error.find("too large") != std::string::npos || error.find("limit") != std::string::npos)
                << formatName(f) << " " << w << " x " << h << ": " << error;
            EXPECT_TRUE(out.empty());
            EXPECT_EQ(out.pixels.capacity(), 0u) << formatName(f);
        }
    }
}

// libheif hands over a coded picture of another size than the header's
// as it is; the decoder refuses it.
TEST(NewFormatDecoders, HeifWithAnotherSizeThanItsCodedPictureIsRefused)
{
    for (auto [w, h] : {std::pair<uint32_t, uint32_t>{64, 48}, {16, 12}, {32, 4000}}) {
        const std::vector<uint8_t> file = claimingSize(NewFormat::Heif, w, h);
        PageImage out;
        std::string error;
        EXPECT_FALSE(heifDecoder().decode(file.data(), file.size(), out, error)) << w << " x " << h;
        EXPECT_NE(error.find("header says"), std::string::npos) << error;
        EXPECT_TRUE(out.empty());
    }
}

// A grid of 16 x 12 pixels whose one tile's HEVC stream claims 8208 x 25088
// (found by the fuzzer): libheif would take over 2 GiB for the tile before
// cropping it to the grid. Refused before that memory is taken.
TEST(NewFormatDecoders, HeifTileLargerThanAnyPictureNeedsIsRefused)
{
    const std::vector<uint8_t> file = readFixture("heif_grid_tile_claims_8208x25088.heic");
    ASSERT_FALSE(file.empty());
    PageImage out;
    std::string error;
    EXPECT_FALSE(heifDecoder().decode(file.data(), file.size(), out, error));
    EXPECT_NE(error.find("8208x25088"), std::string::npos) << error;
    EXPECT_TRUE(out.empty());
}

TEST(NewFormatDecoders, SignatureAloneIsRefused)
{
    const std::vector<std::vector<uint8_t>> heads = {
        {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'E', 'B', 'P'},
        {0, 0, 0, 0x1c, 'f', 't', 'y', 'p', 'a', 'v', 'i', 'f', 0, 0, 0, 0, 'm', 'i', 'f', '1', 'a', 'v', 'i', 'f'},
        {0xFF, 0x0A},
        {0, 0, 0, 0, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A},
        {0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c', 0, 0, 0, 0, 'm', 'i', 'f', '1', 'h', 'e', 'i', 'c'},
    };
    for (const std::vector<uint8_t>& head : heads) {
        PageImage out;
        std::string error;
        EXPECT_FALSE(decodePicture(head.data(), head.size(), ImageFormat::None, out, error));
        for (ImageFormat f : {ImageFormat::Webp, ImageFormat::Avif, ImageFormat::Jxl, ImageFormat::Heif}) {
            EXPECT_FALSE(decoderFor(f)->decode(head.data(), head.size(), out, error));
            EXPECT_FALSE(error.empty());
        }
    }
}

// The decoders keep no state: several threads decode at once.
TEST(NewFormatDecoders, RunInSeveralThreads)
{
    std::vector<std::pair<NewFormat, std::vector<uint8_t>>> files;
    for (NewFormat f : {NewFormat::Webp, NewFormat::Avif, NewFormat::Jxl, NewFormat::Heif})
        files.emplace_back(f, encodePicture(f, testPicture(caseWidth, caseHeight)));
    std::vector<RgbPicture> wants;
    for (const auto& [f, file] : files)
        wants.push_back(libraryDecode(f, file));
    std::vector<std::string> failures(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            PageImage out;
            for (size_t round = 0; round < 12; ++round) {
                const size_t i = (t + round) % files.size();
                std::string error;
                if (!decoderFor(imageFormat(files[i].first))->decode(files[i].second.data(), files[i].second.size(),
                                                                     out, error))
                    failures[t] = error;
                else if (const std::string diff = differenceFrom(wants[i], out); !diff.empty())
                    failures[t] = diff;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (const std::string& f : failures)
        EXPECT_EQ(f, "");
}

} // namespace
} // namespace pagrin
