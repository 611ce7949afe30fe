// Pictures stored turned or mirrored come out of the page path upright, in
// every format that records an orientation; upright pictures are untouched.

#include "core/ExportOptions.h"
#include "image/ExifOrientation.h"
#include "image/Orientation.h"
#include "image/PagePreparer.h"
#include "image/PictureDecoder.h"
#include "tests/support/PictureWriters.h"
#include "tests/support/TempFolder.h"

#include "ImageFixtures.h"
#include "NewFormatPictures.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <array>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace pagrin {
namespace {

using testing::Rgb;

// The quadrants of the stored picture of every fixture (see
// fixtures/orientation/make_fixtures.sh), 48 x 32 pixels.
enum Quadrant { TL, TR, BL, BR };
constexpr Rgb quadrantColour[4] = {{220, 30, 30}, {30, 200, 40}, {40, 50, 220}, {240, 240, 240}};
constexpr int storedWidth = 48, storedHeight = 32;

// For each orientation 1..8: which stored quadrant ends up at the upright
// picture's top left, top right, bottom left and bottom right.
constexpr std::array<Quadrant, 4> uprightQuadrants[9] = {
    {},
    {TL, TR, BL, BR},  // as stored
    {TR, TL, BR, BL},  // mirrored left and right
    {BR, BL, TR, TL},  // half a turn
    {BL, BR, TL, TR},  // mirrored top and bottom
    {TL, BL, TR, BR},  // mirrored across the main diagonal
    {BL, TL, BR, TR},  // a quarter turn clockwise
    {BR, TR, BL, TL},  // mirrored across the other diagonal
    {TR, BR, TL, BL},  // a quarter turn anticlockwise
};

ExportOptions options()
{
    ExportOptions o;
    o.imageAutoPaging = 1;
    o.imageAutoSizing = 1;
    o.imageMaxWidth = 355;
    return o;
}

bool near(Rgb a, Rgb b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string describe(Rgb c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Checks that picture is the quadrant picture turned by `orientation`, of
// width x height: every pixel when the file is lossless (tolerance 0), else
// the middle of each quadrant.
void expectQuadrants(const PageImage& picture, int orientation, int width, int height, int tolerance)
{
    ASSERT_EQ(picture.width, width);
    ASSERT_EQ(picture.height, height);
    const std::array<Quadrant, 4>& want = uprightQuadrants[orientation];
    auto quadrantAt = [&](int x, int y) { return want[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)]; };
    if (tolerance == 0) {
        int wrong = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (!near(testing::pixelAt(picture, x, y), quadrantColour[quadrantAt(x, y)], 0) && wrong++ < 3)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is "
                                  << describe(testing::pixelAt(picture, x, y));
            }
        }
        EXPECT_EQ(wrong, 0);
        return;
    }
    for (int q = 0; q < 4; ++q) {
        const int x = (q % 2 == 0 ? 1 : 3) * width / 4, y = (q < 2 ? 1 : 3) * height / 4;
        const Rgb got = testing::pixelAt(picture, x, y);
        EXPECT_TRUE(near(got, quadrantColour[want[q]], tolerance))
            << "quadrant " << q << " at (" << x << ", " << y << ") is " << describe(got) << ", stored quadrant "
            << want[q] << " is " << describe(quadrantColour[want[q]]);
    }
}

struct OrientedFile {
    std::string file;
    ImageFormat format;
    int orientation;
    int tolerance;              // 0: lossless, every pixel checked
    int width = 0, height = 0;  // upright size when not the stored picture's
};

void PrintTo(const OrientedFile& f, std::ostream* os)
{
    *os << f.file << ", orientation " << f.orientation;
}

std::string caseName(const ::testing::TestParamInfo<OrientedFile>& info)
{
    std::string name = info.param.file;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

std::vector<OrientedFile> orientedFiles()
{
    std::vector<OrientedFile> files;
    const struct {
        const char* stem;
        const char* extension;
        ImageFormat format;
        int tolerance;
    } formats[] = {
        {"jpeg", "jpg", ImageFormat::Jpeg, 24}, {"tiff", "tif", ImageFormat::Tiff, 0},
        {"png", "png", ImageFormat::Png, 0},    {"webp", "webp", ImageFormat::Webp, 0},
        {"avif", "avif", ImageFormat::Avif, 0}, {"jxl", "jxl", ImageFormat::Jxl, 0},
    };
    for (const auto& f : formats) {
        for (int n = 1; n <= 8; ++n) {
            files.push_back(
                {std::string(f.stem) + "_" + std::to_string(n) + "." + f.extension, f.format, n, f.tolerance});
        }
    }
    // The clean aperture (columns 8..39, rows 4..27) first, then a quarter
    // turn anticlockwise.
    files.push_back({"avif_crop_8.avif", ImageFormat::Avif, 8, 0, 24, 32});
    // Values that are no orientation leave the picture as stored.
    files.push_back({"jpeg_none.jpg", ImageFormat::Jpeg, 1, 24});
    files.push_back({"jpeg_9.jpg", ImageFormat::Jpeg, 1, 24});
    files.push_back({"tiff_9.tif", ImageFormat::Tiff, 1, 0});
    files.push_back({"tiff_0.tif", ImageFormat::Tiff, 1, 0});
    return files;
}

class OrientedFiles : public ::testing::TestWithParam<OrientedFile> {};

TEST_P(OrientedFiles, PageAndDecodedPictureStandUpright)
{
    const OrientedFile& c = GetParam();
    const std::vector<uint8_t> file = testing::readFixture("orientation/" + c.file);
    ASSERT_FALSE(file.empty());
    const bool turned = c.orientation >= 5;
    const int width = c.width ? c.width : turned ? storedHeight : storedWidth;
    const int height = c.height ? c.height : turned ? storedWidth : storedHeight;

    PagePreparer preparer;
    preparer.setKeepPageImages(true);
    ASSERT_TRUE(preparer.preparePages(file.data(), file.size(), c.format, options())) << preparer.lastError();
    ASSERT_EQ(preparer.pageCount(), 1);
    EXPECT_EQ(preparer.displayWidth(), width);
    EXPECT_EQ(preparer.displayHeight(), height);
    {
        SCOPED_TRACE("page");
        expectQuadrants(preparer.page(0), c.orientation, width, height, c.tolerance);
    }

    if (c.format == ImageFormat::Tiff) {
        // The page of a TIFF of several pages, by its directory.
        PagePreparer page;
        page.setKeepPageImages(true);
        ASSERT_TRUE(page.prepareTiffPage(file.data(), file.size(), 0, options())) << page.lastError();
        SCOPED_TRACE("TIFF page 0");
        expectQuadrants(page.page(0), c.orientation, width, height, c.tolerance);
    }

    PageImage decoded;
    std::string error;
    ASSERT_TRUE(decodePicture(file.data(), file.size(), c.format, decoded, error)) << error;
    SCOPED_TRACE("decoded whole");
    expectQuadrants(decoded, c.orientation, width, height, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, OrientedFiles, ::testing::ValuesIn(orientedFiles()), caseName);

// libheif writes the orientation as irot and imir properties.
TEST(Orientation, HeifPicturesStandUprightInEachOrientation)
{
    testing::RgbPicture stored{storedWidth, storedHeight, false, {}};
    for (int y = 0; y < storedHeight; ++y) {
        for (int x = 0; x < storedWidth; ++x) {
            const Rgb c = quadrantColour[(y < storedHeight / 2 ? 0 : 2) + (x < storedWidth / 2 ? 0 : 1)];
            stored.bytes.insert(stored.bytes.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)});
        }
    }
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE("orientation " + std::to_string(n));
        testing::Encoding encoding;
        encoding.orientation = n;
        const std::vector<uint8_t> file = testing::encodePicture(testing::NewFormat::Heif, stored, encoding);
        PagePreparer preparer;
        preparer.setKeepPageImages(true);
        ASSERT_TRUE(preparer.preparePages(file.data(), file.size(), ImageFormat::Heif, options()))
            << preparer.lastError();
        ASSERT_EQ(preparer.pageCount(), 1);
        const bool turned = n >= 5;
        expectQuadrants(preparer.page(0), n, turned ? storedHeight : storedWidth, turned ? storedWidth : storedHeight,
                        24);
    }
}

// A big-endian EXIF block holding the orientation `value`, as an APP1
// segment.
std::vector<uint8_t> exifSegment(uint16_t value)
{
    std::vector<uint8_t> body = {'E', 'x', 'i', 'f', 0, 0};
    // The TIFF header, one directory of one entry (Orientation, SHORT, one
    // value), no next directory.
    const uint8_t tiff[] = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1,
                            uint8_t(value >> 8), uint8_t(value), 0, 0, 0, 0, 0, 0};
    body.insert(body.end(), std::begin(tiff), std::end(tiff));
    std::vector<uint8_t> segment = {0xFF, 0xE1, uint8_t((body.size() + 2) >> 8), uint8_t(body.size() + 2)};
    segment.insert(segment.end(), body.begin(), body.end());
    return segment;
}

// A portrait scan recorded as turned is a double page once upright: it is
// planned, cut and scaled by its upright size.
TEST(Orientation, TurnedPictureIsPlannedByItsUprightSize)
{
    const int w = 480, h = 720;
    std::vector<uint8_t> file = test::encodeJpeg(w, h, {}, [&](int y, uint8_t* samples) {
        for (int x = 0; x < w; ++x) {
            const Rgb c = quadrantColour[(y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1)];
            samples[3 * x] = uint8_t(c.r), samples[3 * x + 1] = uint8_t(c.g), samples[3 * x + 2] = uint8_t(c.b);
        }
    });
    const std::vector<uint8_t> segment = exifSegment(6);
    file.insert(file.begin() + 2, segment.begin(), segment.end());

    PagePreparer preparer;
    preparer.setKeepPageImages(true);
    ASSERT_TRUE(preparer.preparePages(file.data(), file.size(), ImageFormat::Jpeg, options())) << preparer.lastError();
    // 720 x 480 upright: cut at 360, each half scaled to 355 x 473.
    ASSERT_EQ(preparer.pageCount(), 2);
    EXPECT_EQ(preparer.displayWidth(), 355);
    EXPECT_EQ(preparer.displayHeight(), 355 * 480 / 360);
    // A quarter turn clockwise: the left page holds the stored bottom left
    // over the stored bottom right, the right page the top left over the
    // top right.
    const Quadrant want[2][2] = {{BL, BR}, {TL, TR}};
    for (int i = 0; i < 2; ++i) {
        const PageImage& page = preparer.page(i);
        ASSERT_EQ(page.width, 355);
        for (int half = 0; half < 2; ++half) {
            const Rgb got = testing::pixelAt(page, page.width / 2, (half * 2 + 1) * page.height / 4);
            EXPECT_TRUE(near(got, quadrantColour[want[i][half]], 24))
                << "page " << i << " half " << half << " is " << describe(got);
        }
    }
}

// Orientation 1 and no orientation at all give the same page bytes.
TEST(Orientation, UprightTagLeavesThePageAsWithout)
{
    const std::vector<uint8_t> tagged = testing::readFixture("orientation/jpeg_1.jpg");
    const std::vector<uint8_t> plain = testing::readFixture("orientation/jpeg_none.jpg");
    PagePreparer a, b;
    ASSERT_TRUE(a.preparePages(tagged.data(), tagged.size(), ImageFormat::Jpeg, options()));
    ASSERT_TRUE(b.preparePages(plain.data(), plain.size(), ImageFormat::Jpeg, options()));
    EXPECT_EQ(a.pageJpeg(0), b.pageJpeg(0));
}

// Each orientation on a 3 x 2 picture whose pixels are numbered 0..5 row by
// row: the numbers of the upright picture, row by row.
TEST(Orientation, EachTurnPutsEveryPixelInItsPlace)
{
    PageImage stored;
    ASSERT_TRUE(stored.reset(3, 2));
    for (int i = 0; i < 6; ++i)
        testing::setPixel(stored, i % 3, i / 3, {i, 0, 0});
    const struct {
        Orientation orientation;
        int width;
        std::vector<int> pixels;
    } cases[] = {
        {Orientation::Upright, 3, {0, 1, 2, 3, 4, 5}},    {Orientation::MirrorLeftRight, 3, {2, 1, 0, 5, 4, 3}},
        {Orientation::Turn180, 3, {5, 4, 3, 2, 1, 0}},    {Orientation::MirrorTopBottom, 3, {3, 4, 5, 0, 1, 2}},
        {Orientation::Transpose, 2, {0, 3, 1, 4, 2, 5}},  {Orientation::TurnClockwise, 2, {3, 0, 4, 1, 5, 2}},
        {Orientation::Transverse, 2, {5, 2, 4, 1, 3, 0}}, {Orientation::TurnAnticlockwise, 2, {2, 5, 1, 4, 0, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("orientation " + std::to_string(int(c.orientation)));
        PageImage upright;
        ASSERT_TRUE(orientPicture(stored, c.orientation, upright));
        ASSERT_EQ(upright.width, c.width);
        ASSERT_EQ(upright.height, 6 / c.width);
        std::vector<int> got;
        for (int y = 0; y < upright.height; ++y) {
            for (int x = 0; x < upright.width; ++x)
                got.push_back(testing::pixelAt(upright, x, y).r);
        }
        EXPECT_EQ(got, c.pixels);
    }
}

// The EXIF reader on blocks that are whole, damaged or hostile.
std::vector<uint8_t> tiffBlock(bool bigEndian, std::vector<std::array<uint16_t, 3>> entries, uint32_t ifd = 8,
                               uint32_t next = 0)
{
    std::vector<uint8_t> b = {uint8_t(bigEndian ? 'M' : 'I'), uint8_t(bigEndian ? 'M' : 'I')};
    auto u16 = [&](uint16_t v) {
        if (bigEndian)
            b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)});
        else
            b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
    };
    auto u32 = [&](uint32_t v) {
        u16(uint16_t(bigEndian ? v >> 16 : v));
        u16(uint16_t(bigEndian ? v : v >> 16));
    };
    u16(42);
    u32(ifd);
    u16(uint16_t(entries.size()));
    for (const auto& [tag, type, value] : entries) {
        u16(tag);
        u16(type);
        u32(1);
        u16(value);
        u16(0);
    }
    u32(next);
    return b;
}

TEST(ExifOrientation, ReadsTheTagOfTheFirstDirectory)
{
    for (const bool bigEndian : {false, true}) {
        for (uint16_t value = 1; value <= 8; ++value) {
            const std::vector<uint8_t> block = tiffBlock(bigEndian, {{0x010F, 2, 0}, {0x0112, 3, value}});
            EXPECT_EQ(exifOrientation(block.data(), block.size()), Orientation(value))
                << (bigEndian ? "MM " : "II ") << value;
        }
    }
    std::vector<uint8_t> withHeader = {'E', 'x', 'i', 'f', 0, 0};
    const std::vector<uint8_t> block = tiffBlock(true, {{0x0112, 3, 6}});
    withHeader.insert(withHeader.end(), block.begin(), block.end());
    EXPECT_EQ(exifOrientation(withHeader.data(), withHeader.size()), Orientation::TurnClockwise);
}

TEST(ExifOrientation, DamagedOrHostileBlocksAreUpright)
{
    const std::vector<uint8_t> good = tiffBlock(false, {{0x0112, 3, 6}});
    std::vector<uint8_t> badMagic = good;
    badMagic[2] = 43;
    std::vector<uint8_t> badOrder = good;
    badOrder[0] = 'X';
    std::vector<uint8_t> moreEntriesThanThere = good;
    moreEntriesThanThere[8] = 2;      // the second entry would lie past the end
    moreEntriesThanThere[10] = 0x0F;  // and the first is no longer the orientation
    const struct {
        const char* what;
        std::vector<uint8_t> block;
    } cases[] = {
        {"empty", {}},
        {"header only", {'I', 'I', 42, 0}},
        {"wrong magic", badMagic},
        {"wrong byte order mark", badOrder},
        {"directory past the end", tiffBlock(false, {{0x0112, 3, 6}}, 4000)},
        {"directory inside the header", tiffBlock(false, {{0x0112, 3, 6}}, 2)},
        {"directory at the last byte", tiffBlock(false, {{0x0112, 3, 6}}, 25)},
        {"directory offset near 2^32", tiffBlock(false, {{0x0112, 3, 6}}, 0xFFFFFFFE)},
        {"entries past the end", moreEntriesThanThere},
        {"value 0", tiffBlock(false, {{0x0112, 3, 0}})},
        {"value 9", tiffBlock(false, {{0x0112, 3, 9}})},
        {"value 65535", tiffBlock(true, {{0x0112, 3, 0xFFFF}})},
        {"not a SHORT", tiffBlock(false, {{0x0112, 4, 6}})},
        {"no orientation, next directory itself", tiffBlock(false, {{0x010F, 2, 0}}, 8, 8)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exifOrientation(c.block.data(), c.block.size()), Orientation::Upright) << c.what;

    // Cut short anywhere before the end of the orientation's value, the
    // block reads as upright; from there on, as whole.
    const size_t valueEnd = 8 + 2 + 10;
    for (size_t size = 0; size <= good.size(); ++size) {
        const std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(size));
        EXPECT_EQ(exifOrientation(cut.data(), cut.size()),
                  size >= valueEnd ? Orientation::TurnClockwise : Orientation::Upright)
            << size << " bytes";
    }
}

} // namespace
} // namespace pagrin

namespace pagrin {
namespace {

// An uncompressed RGB TIFF of `picture`, recording `orientation`.
void writeTiff(const std::string& path, const testing::RgbPicture& picture, uint16_t orientation)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(picture.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(picture.height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
    for (int y = 0; y < picture.height; ++y) {
        std::vector<uint8_t> row(picture.bytes.begin() + ptrdiff_t(y) * picture.width * 3,
                                 picture.bytes.begin() + ptrdiff_t(y + 1) * picture.width * 3);
        ASSERT_EQ(TIFFWriteScanline(tif, row.data(), uint32_t(y), 0), 1);
    }
    TIFFClose(tif);
}

// A scan the file records as turned is trimmed, levelled and sharpened as
// the upright page it is: its pages are the very bytes of the same page
// stored upright.
TEST(Orientation, TurnedScanIsTrimmedAndTonedAsItsUprightSelf)
{
    // Upright: 600 x 900, grey paper, faded ink with a page number below.
    testing::RgbPicture upright{600, 900, false, std::vector<uint8_t>(size_t(600) * 900 * 3, 0)};
    for (int y = 0; y < upright.height; ++y) {
        for (int x = 0; x < upright.width; ++x) {
            const bool ink = (x >= 90 && x < 470 && y >= 70 && y < 780 && (x / 7 + y / 11) % 3 == 0)
                             || (x >= 290 && x < 312 && y >= 850 && y < 866);
            const uint8_t v = ink ? 70 : uint8_t(205 + (x * 7 + y * 13) % 9);
            uint8_t* p = upright.bytes.data() + (size_t(y) * upright.width + x) * 3;
            p[0] = v, p[1] = v, p[2] = uint8_t(v - 12);
        }
    }
    // Stored turned a quarter anticlockwise, recorded as orientation 6
    // (to be turned clockwise): stored(x, y) = upright(599 - y, x).
    testing::RgbPicture stored{900, 600, false, std::vector<uint8_t>(size_t(600) * 900 * 3, 0)};
    for (int y = 0; y < stored.height; ++y)
        for (int x = 0; x < stored.width; ++x)
            std::memcpy(stored.bytes.data() + (size_t(y) * stored.width + x) * 3,
                        upright.bytes.data() + (size_t(x) * upright.width + (599 - y)) * 3, 3);
    test::TempFolder folder;
    const std::string plain = folder.file("upright.tif"), turned = folder.file("turned.tif");
    ASSERT_NO_FATAL_FAILURE(writeTiff(plain, upright, ORIENTATION_TOPLEFT));
    ASSERT_NO_FATAL_FAILURE(writeTiff(turned, stored, ORIENTATION_RIGHTTOP));

    ExportOptions better;
    better.trimMargins = true;
    better.autoLevels = true;
    better.sharpen = true;
    better.gamma = 1.4;
    PagePreparer want, got;
    ASSERT_TRUE(want.preparePages(plain, ImageFormat::Tiff, better)) << want.lastError();
    ASSERT_TRUE(got.preparePages(turned, ImageFormat::Tiff, better)) << got.lastError();
    ASSERT_EQ(want.pageCount(), 1);
    ASSERT_EQ(got.pageCount(), 1);
    // Trimmed: the kept box is far narrower than tall next to the page's 2 : 3.
    EXPECT_EQ(want.displayWidth(), 355);
    EXPECT_GT(want.displayHeight(), 355 * 900 / 600 + 60);
    EXPECT_EQ(got.displayWidth(), want.displayWidth());
    EXPECT_EQ(got.displayHeight(), want.displayHeight());
    EXPECT_TRUE(got.pageJpeg(0) == want.pageJpeg(0)) << "the turned scan's page differs";
}

} // namespace
} // namespace pagrin
