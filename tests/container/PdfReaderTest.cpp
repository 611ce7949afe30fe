// The PDF reader: pages, their sizes as shown, and rendering a page of a
// PDF of scans; PDFs that cannot be read.

#include "BookFixtures.h"
#include "TestPictures.h"
#include "container/PdfReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace pagrin::test {
namespace {

namespace fs = std::filesystem;

// A PDF on disk for as long as the object lives. The tests declare it before the document they
// open from it, so the document is destroyed first and its file is still there until then.
class PdfFile {
public:
    explicit PdfFile(const std::vector<uint8_t>& bytes)
    {
        // mkstemp writes the name it picks over the X's, so it needs this writable string and not
        // a temporary.
        std::string pattern = (fs::temp_directory_path() / "pagrin-pdf-XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0)
            throw std::runtime_error("mkstemp failed");
        ::close(fd);
        // Set only once the file exists. The stream below closes when the constructor ends, so all
        // the bytes are written out before a test opens the path.
        path_ = pattern;
        std::ofstream out(path_, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ~PdfFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The colour is captured by value, so the function may outlive the argument it was made from.
PixelFunction solid(Rgb colour)
{
    return [colour](int, int) { return colour; };
}

// Pixels and points are independent: a scan of 60 x 80 on a page of 300 x 400 points is drawn five
// times as large.
PdfScan scanOf(int width, int height, double pageWidth, double pageHeight, const PixelFunction& pixel)
{
    return PdfScan{jpegBytes(width, height, pixel), width, height, pageWidth, pageHeight};
}

TEST(PdfReader, PagesOfScansKeepTheirSizeAndColour)
{
    // One upright page and one lying page in different colours, so that swapped pages or a width
    // taken for a height would show.
    const PdfFile pdf(pdfOfScans({
        scanOf(60, 80, 300, 400, solid({200, 30, 40})),
        scanOf(80, 60, 400, 300, solid({20, 180, 60})),
    }));
    std::string error;
    const std::unique_ptr<PdfDocument> document = PdfDocument::open(pdf.path(), error);
    ASSERT_TRUE(document) << error;
    ASSERT_EQ(document->pageCount(), 2);

    const struct {
        double width, height;
        Rgb colour;
    } expected[] = {{300, 400, {200, 30, 40}}, {400, 300, {20, 180, 60}}};
    for (int page = 0; page < 2; ++page) {
        double width = 0, height = 0;
        ASSERT_TRUE(document->pageSize(page, width, height));
        EXPECT_DOUBLE_EQ(width, expected[page].width);
        EXPECT_DOUBLE_EQ(height, expected[page].height);

        RgbPicture picture;
        ReadError renderError;
        // The scale is pixels per point: 300 x 400 points at 0.5 give about 150 x 200 pixels, with
        // one pixel left for rounding.
        ASSERT_TRUE(document->render(page, 0.5, picture, renderError)) << renderError.detail;
        EXPECT_NEAR(picture.width, expected[page].width / 2, 1);
        EXPECT_NEAR(picture.height, expected[page].height / 2, 1);
        // Three bytes a pixel and no padding at the ends of rows; the index of the middle pixel
        // depends on it. For 150 x 200 it is (100 * 150 + 75) * 3 = 45225.
        ASSERT_EQ(picture.bytes.size(), size_t(picture.width) * picture.height * 3);
        // The middle of the page is the scan's colour (JPEG keeps it within a few steps).
        const size_t middle = (size_t(picture.height / 2) * picture.width + picture.width / 2) * 3;
        EXPECT_NEAR(picture.bytes[middle], expected[page].colour.r, 6);
        EXPECT_NEAR(picture.bytes[middle + 1], expected[page].colour.g, 6);
        EXPECT_NEAR(picture.bytes[middle + 2], expected[page].colour.b, 6);
    }
    RgbPicture none;
    ReadError renderError;
    // Pages count from 0, so 2 is the first number past the end of this book. Numbers off either
    // end are refused, not moved to the nearest page.
    EXPECT_FALSE(document->render(2, 1, none, renderError));
    EXPECT_FALSE(document->render(-1, 1, none, renderError));
    EXPECT_EQ(renderError.kind, ReadErrorKind::Unreadable);
    double w = 0, h = 0;
    EXPECT_FALSE(document->pageSize(2, w, h));
}

TEST(PdfReader, PagesAskedForOutOfOrderAreStillTheirOwn)
{
    // A document keeps only the page in use, and makes a page it let go
    // again when a list goes back in the book.
    const Rgb colours[] = {{200, 30, 40}, {20, 180, 60}, {30, 40, 200}, {220, 220, 30}, {120, 40, 160}};
    std::vector<PdfScan> scans;
    // The widths run 100, 110, 120, 130, 140, so the size alone tells which page was given, and
    // the colour tells whose picture was drawn.
    for (int page = 0; page < 5; ++page)
        scans.push_back(scanOf(20, 20, 100 + 10 * page, 120, solid(colours[page])));
    const PdfFile pdf(pdfOfScans(scans));
    std::string error;
    const std::unique_ptr<PdfDocument> document = PdfDocument::open(pdf.path(), error);
    ASSERT_TRUE(document) << error;
    ASSERT_EQ(document->pageCount(), 5);
    // The order jumps back (3 to 0), asks for the same page twice running (4, 4), goes forward (1,
    // 2), and returns to pages used earlier (0, 3).
    for (const int page : {3, 0, 4, 4, 1, 2, 0, 3}) {
        double width = 0, height = 0;
        ASSERT_TRUE(document->pageSize(page, width, height)) << page;
        EXPECT_DOUBLE_EQ(width, 100 + 10 * page);
        RgbPicture picture;
        ReadError renderError;
        ASSERT_TRUE(document->render(page, 0.5, picture, renderError)) << page << ": " << renderError.detail;
        EXPECT_NEAR(picture.width, (100 + 10 * page) / 2, 1) << page;
        const size_t middle = (size_t(picture.height / 2) * picture.width + picture.width / 2) * 3;
        EXPECT_NEAR(picture.bytes[middle], colours[page].r, 6) << page;
        EXPECT_NEAR(picture.bytes[middle + 1], colours[page].g, 6) << page;
        EXPECT_NEAR(picture.bytes[middle + 2], colours[page].b, 6) << page;
    }
}

TEST(PdfReader, WhatIsNoReadablePdfIsRefusedWithAReason)
{
    const std::vector<uint8_t> good = pdfOfScans({scanOf(20, 20, 100, 100, solid({1, 2, 3}))});
    // Built from the range, so zero bytes inside the JPEG are kept. The locked copy below changes
    // nothing before the last "trailer", so the offsets into that part still hold; the 10 skips
    // "startxref" and its line break, which the new trailer brings itself.
    std::string text = std::string(good.begin(), good.end());
    // A standard security handler whose check value fits no password, the
    // empty one included: the document stays locked.
    const std::string locked = text.substr(0, text.rfind("trailer"))
                               + "trailer\n<< /Size 6 /Root 1 0 R /Encrypt << /Filter /Standard /V 1 /R 2 /O <"
                               + std::string(64, 'a') + "> /U <" + std::string(64, 'b')
                               + "> /P -4 >> /ID [<0123456789abcdef0123456789abcdef><0123456789abcdef0123456789abcdef>] >>\nstartxref\n"
                               + text.substr(text.rfind("startxref") + 10);
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "not a PDF that can be read"},
        {"text", "hello, no PDF here\n", "not a PDF that can be read"},
        {"locked", locked, "the PDF is protected by a password"},
    };
    // The reason is compared as a whole, so a changed wording in the reader must be changed here
    // too.
    for (const auto& c : cases) {
        const PdfFile pdf(std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()));
        std::string error;
        EXPECT_FALSE(PdfDocument::open(pdf.path(), error)) << c.name;
        EXPECT_EQ(error, c.reason) << c.name;
    }
}

TEST(PdfReader, ATruncatedPdfGivesThePagesThatAreThere)
{
    std::vector<PdfScan> scans;
    for (int i = 0; i < 6; ++i)
        scans.push_back(scanOf(50, 70, 250, 350, scanLike(50, 70, i)));
    std::vector<uint8_t> bytes = pdfOfScans(scans);
    // Cutting a third off the end takes away the cross-reference table and the trailer, which
    // stand last in the file.
    bytes.resize(bytes.size() * 2 / 3);
    const PdfFile pdf(bytes);
    std::string error;
    const std::unique_ptr<PdfDocument> document = PdfDocument::open(pdf.path(), error);
    // poppler rebuilds the cross-reference table of a cut file from what it
    // finds; every page it reports either renders or fails with a reason.
    if (!document) {
        EXPECT_NE(error, "");
        return;
    }
    // Pages may be lost with the tail, but none may be made up.
    EXPECT_LE(document->pageCount(), 6);
    for (int32_t page = 0; page < document->pageCount(); ++page) {
        RgbPicture picture;
        ReadError renderError;
        if (!document->render(page, 0.5, picture, renderError)) {
            EXPECT_NE(renderError.detail, "");
        }
    }
}

TEST(PdfReader, RenderScaleMeetsTheWidthWithinThePixelLimit)
{
    // 800 / 400 = 2, and the 800 x 1200 pixels it gives are far below the limit of 2^28.
    EXPECT_DOUBLE_EQ(pdfRenderScale(400, 600, 800, int64_t(1) << 28), 2.0);
    // Held to the pixel limit, with a pixel to spare on each side.
    const double scale = pdfRenderScale(1000, 1000, 100000, 1000000);
    // The width asks for a scale of 100, but a million pixels allow only about 0.999: (999 + 1)
    // squared is the limit. The factor 1.0001 leaves room for floating-point rounding, and the
    // next check keeps the scale from being cut further than needed.
    EXPECT_LE((1000 * scale + 1) * (1000 * scale + 1), 1000000.0 * 1.0001);
    EXPECT_GT(scale, 0.9);
    // The width alone would allow a scale of 1 and the pixel limit is out of reach, so only the
    // bound on a side is left: 100000 points are held to 65000 pixels, a scale of at most 0.65.
    EXPECT_LE(pdfRenderScale(10, 100000, 10, int64_t(1) << 40) * 100000, 65000.0 + 1e-6);
    // Zero is the answer for sizes that give no scale. NaN needs its own case because every
    // ordered comparison with it is false, so a test for "zero or less" would let it through.
    EXPECT_EQ(pdfRenderScale(0, 10, 100, 1000), 0);
    EXPECT_EQ(pdfRenderScale(10, NAN, 100, 1000), 0);
    EXPECT_EQ(pdfRenderScale(10, 10, 0, 1000), 0);
}

} // namespace
} // namespace pagrin::test
