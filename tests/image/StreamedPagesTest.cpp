// Pages made row by row against pages made from the whole picture, on
// pictures of every format and every way of reading them (row order,
// interlaced, tiled, bottom-up, decoded whole), cut and uncut, scaled and
// not, whole and damaged.

#include "image/PagePreparer.h"
#include "tests/image/ImageFixtures.h"
#include "tests/image/WholePicturePages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace pagrin {
namespace {

using namespace pagrin::testing;

// Checks that PagePreparer's row-by-row pages equal those wholePicturePages makes from the fully
// decoded picture. pictures() gathers fixture files, generated BMPs and JPEGs, and shortened
// copies of them. The main test runs these through both ways under a table of options and compares
// success, error text, page count, display size, pixels and JPEG bytes. One preparer serves the
// whole run, so state left by an earlier picture would show as a difference. A second test checks
// that keeping page images does not alter the streams.
enum class JpegKind { Rgb, Rgb444, Grey, Cmyk };

// A scan-like picture: smooth shading with sharp detail, so that every
// scaling weight shows in the result.
std::vector<uint8_t> jpegOf(int w, int h, JpegKind kind, bool progressive)
{
    // Rgb and Rgb444 give the same colour setting and differ only in fullChroma, so both chroma
    // layouts are read back.
    const test::JpegSettings settings{
        .colour = kind == JpegKind::Grey   ? test::JpegColour::Grey
                  : kind == JpegKind::Cmyk ? test::JpegColour::Cmyk
                                           : test::JpegColour::Rgb,
        .quality = 90,
        .progressive = progressive,
        .fullChroma = kind == JpegKind::Rgb444,
    };
    const int channels = test::channelsOf(settings.colour);
    return test::encodeJpeg(w, h, settings, [w, channels](int y, uint8_t* row) {
        for (int x = 0; x < w; ++x) {
            // Ink is 0 where x / 3 + y / 5 is a multiple of 17, giving slanted dark steps 3
            // columns wide and 5 rows high: at (30, 35) it is 10 + 7 = 17. It blanks the first two
            // channels; the other two run on. The values stay within 0 to 255, so the cast to a
            // byte loses nothing.
            const int ink = (x / 3 + y / 5) % 17 == 0 ? 0 : 1;
            const int v[4] = {ink * int(128 + 100 * std::sin(x / 31.0)), ink * int(128 + 100 * std::cos(y / 23.0)),
                              (x * 7 + y * 3) % 256, 255 - (x + y) % 90};
            for (int k = 0; k < channels; ++k)
                row[size_t(x) * channels + k] = uint8_t(v[k]);
        }
    });
}

// One input. format is what the preparer is told, which may differ from what bytes really holds.
struct Picture {
    std::string name;
    ImageFormat format;
    std::vector<uint8_t> bytes;
};

// Matches lower-case extensions exactly; a name that fits none of them counts as JPEG.
ImageFormat formatOfName(const std::string& name)
{
    const std::string ext = std::filesystem::path(name).extension().string();
    if (ext == ".bmp")
        return ImageFormat::Bmp;
    if (ext == ".gif")
        return ImageFormat::Gif;
    if (ext == ".png")
        return ImageFormat::Png;
    if (ext == ".tif")
        return ImageFormat::Tiff;
    if (ext == ".tga")
        return ImageFormat::Tga;
    if (ext == ".pcx")
        return ImageFormat::Pcx;
    return ImageFormat::Jpeg;
}

std::vector<Picture> pictures()
{
    std::vector<Picture> all;
    // The pictures stored turned (in orientation/) too: they are turned
    // upright on both ways.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(PAGRIN_IMAGE_FIXTURES)) {
        const std::string name = entry.path().lexically_relative(PAGRIN_IMAGE_FIXTURES).string();
        const std::string file = entry.path().filename().string();
        // The prefixes are tested on the bare file name, so they also apply to files in
        // subfolders, where name begins with the folder.
        if (!entry.is_regular_file() || file.rfind("huge", 0) == 0 || file.rfind("wide", 0) == 0
            || entry.path().extension() == ".sh")
            continue;
        all.push_back({name, formatOfName(name), readBytes(entry.path().string())});
    }
    all.push_back({"portrait.bmp", ImageFormat::Bmp, bmpOf(coordinatePicture(800, 1203))});
    all.push_back({"spread-odd.bmp", ImageFormat::Bmp, bmpOf(coordinatePicture(1601, 1000))});
    all.push_back({"spread-even.bmp", ImageFormat::Bmp, bmpOf(coordinatePicture(1600, 999))});
    all.push_back({"small.bmp", ImageFormat::Bmp, bmpOf(coordinatePicture(300, 400))});
    all.push_back({"portrait.jpg", ImageFormat::Jpeg, jpegOf(700, 1001, JpegKind::Rgb, false)});
    all.push_back({"portrait-progressive.jpg", ImageFormat::Jpeg, jpegOf(701, 1000, JpegKind::Rgb, true)});
    all.push_back({"spread-444.jpg", ImageFormat::Jpeg, jpegOf(1200, 803, JpegKind::Rgb444, false)});
    all.push_back({"spread-progressive.jpg", ImageFormat::Jpeg, jpegOf(1201, 800, JpegKind::Rgb, true)});
    all.push_back({"grey.jpg", ImageFormat::Jpeg, jpegOf(600, 450, JpegKind::Grey, false)});
    all.push_back({"cmyk.jpg", ImageFormat::Jpeg, jpegOf(420, 650, JpegKind::Cmyk, true)});
    // Named as another format: found by detection.
    all.push_back({"jpeg-named-bmp", ImageFormat::Bmp, jpegOf(500, 300, JpegKind::Rgb, false)});
    // Cut short: in the pixels, just before the end, and inside the header.
    const size_t count = all.size();
    // Stops at the count taken before the loop, so the shortened copies are not shortened again.
    for (size_t i = 0; i < count; ++i) {
        const Picture p = all[i];  // a copy: the loop grows the vector
        // A 1000 byte picture gives copies of 500, 998 and 20 bytes. For a picture under 2 bytes
        // the subtraction wraps to a huge number, and for one under 20 bytes the last length is
        // too long; std::min below brings both back to the real size.
        for (size_t keep : {p.bytes.size() / 2, p.bytes.size() - 2, size_t(20)}) {
            all.push_back({p.name + " cut to " + std::to_string(keep), p.format,
                           std::vector<uint8_t>(p.bytes.begin(), p.bytes.begin() + std::min(keep, p.bytes.size()))});
        }
    }
    return all;
}

ExportOptions settings(int32_t paging, int32_t leftFirst, int32_t sizing, int32_t maxWidth)
{
    ExportOptions o;
    o.imageAutoPaging = paging;
    o.imageLeftPageFirst = leftFirst;
    o.imageAutoSizing = sizing;
    o.imageMaxWidth = maxWidth;
    return o;
}

TEST(StreamedPages, SameAsPagesFromTheWholePicture)
{
    // The arguments are paging, left page first, sizing and limit. Limits of 4, 5 and 1 shrink
    // hundreds of columns to a few, and the limit of 0 brings in refused sizes.
    const ExportOptions table[] = {
        settings(1, 1, 1, 355), settings(1, 0, 1, 300), settings(1, 1, 0, 355), settings(0, 1, 1, 355),
        settings(1, 1, 1, 4),   settings(1, 0, 1, 5),   settings(1, 1, 1, 1),   settings(1, 1, 1, 0),
    };
    PagePreparer streamed;
    streamed.setKeepPageImages(true);
    int made = 0, cut = 0, scaled = 0, failed = 0;
    for (const Picture& p : pictures()) {
        for (const ExportOptions& o : table) {
            const std::string what = p.name + " max " + std::to_string(o.imageMaxWidth) + " paging "
                + std::to_string(o.imageAutoPaging) + " left " + std::to_string(o.imageLeftPageFirst) + " sizing "
                + std::to_string(o.imageAutoSizing);
            const WholePicturePages whole = wholePicturePages(p.bytes.data(), p.bytes.size(), p.format, o);
            const bool ok = streamed.preparePages(p.bytes.data(), p.bytes.size(), p.format, o);
            // Damaged input may fail or still give pages; what counts is that both ways agree.
            ASSERT_EQ(ok, whole.made) << what << ": " << streamed.lastError() << " / " << whole.error;
            if (!ok) {
                EXPECT_EQ(streamed.lastError(), whole.error) << what;
                EXPECT_EQ(streamed.pageCount(), 0) << what;
                ++failed;
                continue;
            }
            ++made;
            cut += whole.layout.pageCount == 2;
            scaled += whole.layout.resample;
            // Has to stop the test on a mismatch, because the loop below indexes whole.pages and
            // whole.jpegs by this count.
            ASSERT_EQ(streamed.pageCount(), whole.layout.pageCount) << what;
            EXPECT_EQ(streamed.displayWidth(), whole.layout.displayWidth) << what;
            EXPECT_EQ(streamed.displayHeight(), whole.layout.displayHeight) << what;
            for (int i = 0; i < streamed.pageCount(); ++i) {
                const PageImage& page = streamed.page(i);
                // Equal sizes are required before the row comparison, which would otherwise read
                // beyond the smaller page.
                ASSERT_EQ(page.width, whole.pages[i].width) << what;
                ASSERT_EQ(page.height, whole.pages[i].height) << what;
                bool samePixels = true;
                for (int y = 0; y < page.height && samePixels; ++y)
                    samePixels = std::memcmp(page.row(y), whole.pages[i].row(y), size_t(page.width) * 3) == 0;
                EXPECT_TRUE(samePixels) << what << " page " << i;
                EXPECT_EQ(streamed.pageJpeg(i), whole.jpegs[i]) << what << " page " << i;
            }
        }
    }
    // The table reaches every kind of result.
    EXPECT_GT(made, 200);
    // Without these lower bounds the test would also pass if both ways refused every picture, or
    // if no picture was ever cut or scaled.
    EXPECT_GT(cut, 50);
    EXPECT_GT(scaled, 100);
    EXPECT_GT(failed, 200);
}

// Without the page images kept, the streams are the same.
TEST(StreamedPages, KeptPageImagesChangeNoStream)
{
    // 1201 columns are cut at column 600 into two pages of 600, so the streams of both halves are
    // compared.
    const std::vector<uint8_t> jpeg = jpegOf(1201, 800, JpegKind::Rgb, true);
    PagePreparer keeping, plain;
    keeping.setKeepPageImages(true);
    ASSERT_TRUE(keeping.preparePages(jpeg.data(), jpeg.size(), ImageFormat::Jpeg, settings(1, 1, 1, 355)));
    ASSERT_TRUE(plain.preparePages(jpeg.data(), jpeg.size(), ImageFormat::Jpeg, settings(1, 1, 1, 355)));
    ASSERT_EQ(plain.pageCount(), 2);
    // A width of 0 shows that plain really kept no image, so its streams were made without one.
    EXPECT_EQ(plain.page(0).width, 0);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(plain.pageJpeg(i), keeping.pageJpeg(i)) << i;
}

} // namespace
} // namespace pagrin
