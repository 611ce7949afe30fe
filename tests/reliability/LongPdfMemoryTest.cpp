// Memory of long PDFs: a document keeps no page it has done with, so a book
// four times as long peaks at about the same memory, whether its pages are
// exported by several threads (each with a document of its own) or only
// their sizes are read, as the clip list does for every page.

#include "BookFixtures.h"
#include "ReliabilitySupport.h"
#include "TestPictures.h"
#include "container/PdfReader.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace pagrin::test {
namespace {

// AddressSanitizer sets freed memory aside for a while instead of handing it
// out again, so a peak under it grows with all that was ever allocated.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool peaksAreComparable = false;
#else
constexpr bool peaksAreComparable = residentMemoryIsMeaningful;
#endif

// What a book four times as long may add at most. The clip list and the
// movie grow with the pages, and so does poppler's cross-reference table
// (40 bytes an object, three objects a page here), which each document
// holds: about 6 MiB more in all for exporting 3,000 more tiny pages with
// four threads, about 5 MiB for the sizes of 30,000 more pages. A parsed page
// kept for every page passed, about 1 KiB a page in each document, adds over
// 20 MiB to either.
constexpr double allowedGrowthMiB = 12;

// Writes a PDF of `pages` pages of 24 x 32 points, each drawing a tiny scan
// of its own (an image object per page, as scanning software writes them).
// It is made in a child: what making it took stays out of this process,
// whose memory every child forked from it starts with.
bool writeLongPdf(const std::string& path, int pages)
{
    const double peak = childPeakMiB([&] {
        const std::vector<uint8_t> jpeg = jpegBytes(8, 8, scanLike(8, 8, 1));
        writeBytes(path, pdfOfScans(std::vector<PdfScan>(size_t(pages), PdfScan{jpeg, 8, 8, 24, 32})));
        return std::filesystem::file_size(path) > 0;
    });
    return peak > 0;
}

struct Export {
    ProgramResult result;
    size_t pages = 0;  // pages in the movie
};

// Exports the PDF at its own size (one pixel a point: tiny pages) with four
// threads, every page a clip.
Export exportPdf(const TempFolder& dir, const std::string& pdf, int pages)
{
    const std::string out = dir.file("out-" + std::to_string(pages));
    std::filesystem::create_directories(out);
    Export e;
    ProgramOptions options;
    options.timeoutSeconds = 240;
    e.result =
        runCli({"-q", "--jobs", "4", "--no-resize", "--max-clips", std::to_string(pages), "-o", out + "/book.swf", pdf},
               options);
    if (e.result.exitCode == 0)
        e.pages = allPageStreams(out + "/book_files/").size();
    return e;
}

TEST(LongPdf, ExportingFourTimesThePagesPeaksWithinAFewMiB)
{
    // Under a sanitizer only that every page is made is checked, on a
    // shorter book.
    const int pages = peaksAreComparable ? 4000 : 800;
    TempFolder dir;
    ASSERT_TRUE(writeLongPdf(dir.file("quarter.pdf"), pages / 4));
    ASSERT_TRUE(writeLongPdf(dir.file("whole.pdf"), pages));

    const Export quarter = exportPdf(dir, dir.file("quarter.pdf"), pages / 4);
    const Export whole = exportPdf(dir, dir.file("whole.pdf"), pages);
    ASSERT_FALSE(quarter.result.timedOut);
    ASSERT_FALSE(whole.result.timedOut);
    ASSERT_EQ(quarter.result.exitCode, 0) << quarter.result.err;
    ASSERT_EQ(whole.result.exitCode, 0) << whole.result.err;
    EXPECT_EQ(quarter.pages, size_t(pages / 4));
    EXPECT_EQ(whole.pages, size_t(pages));

    if (!peaksAreComparable)
        GTEST_SKIP() << "peak memory under a sanitizer says little about the program";
    EXPECT_LT(peakMiB(whole.result) - peakMiB(quarter.result), allowedGrowthMiB)
        << pages / 4 << " pages: " << peakMiB(quarter.result) << " MiB, " << pages
        << " pages: " << peakMiB(whole.result) << " MiB";
}

// Peak memory of a child that opens the PDF and reads the size of every
// page in order; negative when a page has no size.
double peakOfReadingEveryPageSize(const std::string& pdf, int pages)
{
    return childPeakMiB([&] {
        std::string error;
        const std::unique_ptr<PdfDocument> document = PdfDocument::open(pdf, error);
        if (!document || document->pageCount() != pages)
            return false;
        for (int32_t page = 0; page < pages; ++page) {
            double width = 0, height = 0;
            if (!document->pageSize(page, width, height) || width != 24 || height != 32)
                return false;
        }
        return true;
    });
}

TEST(LongPdf, ReadingEveryPageSizeOfFourTimesThePagesPeaksWithinAFewMiB)
{
    const int pages = peaksAreComparable ? 40000 : 2000;
    TempFolder dir;
    ASSERT_TRUE(writeLongPdf(dir.file("quarter.pdf"), pages / 4));
    ASSERT_TRUE(writeLongPdf(dir.file("whole.pdf"), pages));

    const double quarter = peakOfReadingEveryPageSize(dir.file("quarter.pdf"), pages / 4);
    const double whole = peakOfReadingEveryPageSize(dir.file("whole.pdf"), pages);
    ASSERT_GT(quarter, 0) << "a page of the shorter book had no size";
    ASSERT_GT(whole, 0) << "a page of the longer book had no size";

    if (!peaksAreComparable)
        GTEST_SKIP() << "peak memory under a sanitizer says little about the program";
    EXPECT_LT(whole - quarter, allowedGrowthMiB)
        << pages / 4 << " pages: " << quarter << " MiB, " << pages << " pages: " << whole << " MiB";
}

} // namespace
} // namespace pagrin::test
