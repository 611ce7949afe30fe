// Pages made through the pool are the very bytes the page preparer makes
// in the program itself, for every kind of clip: a picture file of each
// common format, a TIFF's second page, a PDF's page, an archive's entry;
// and a picture that cannot be used is refused for the same reason.

#include "BookFixtures.h"
#include "ExportTestSupport.h"
#include "TestPictures.h"
#include "WorkerTestSupport.h"
#include "container/ArchiveReader.h"
#include "container/PdfReader.h"
#include "core/Clip.h"
#include "worker/PdfPageScale.h"
#include "image/PagePreparer.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <zlib.h>

#include <filesystem>
#include <functional>

namespace pagrin::test {
namespace {

// Row y as three bytes per pixel in the order R, G, B, with no padding at the end: a width of 4
// gives 12 bytes. Both pngBytes and writeTiff rely on that layout.
std::vector<uint8_t> rgbRow(const PixelFunction& pixel, int width, int y)
{
    std::vector<uint8_t> row(size_t(width) * 3);
    for (int x = 0; x < width; ++x) {
        const Rgb rgb = pixel(x, y);
        row[size_t(x) * 3] = rgb.r;
        row[size_t(x) * 3 + 1] = rgb.g;
        row[size_t(x) * 3 + 2] = rgb.b;
    }
    return row;
}

// An 8-bit RGB PNG, each row filtered with Paeth-free "none".
std::vector<uint8_t> pngBytes(int width, int height, const PixelFunction& pixel)
{
    // PNG compresses the rows as one run, each led by its filter byte, so raw grows to height * (1
    // + 3 * width) bytes. A picture of 30 x 50 gives 50 * 91 = 4550.
    std::vector<uint8_t> raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        const std::vector<uint8_t> row = rgbRow(pixel, width, y);
        raw.insert(raw.end(), row.begin(), row.end());
    }
    // compressBound gives the size of the worst case, so compress2 has room enough. The call then
    // overwrites packedSize with the length it wrote, and the vector has to be cut to that, or
    // stray zeros would end up inside the IDAT chunk.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 6);
    packed.resize(packedSize);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // PNG numbers go out highest byte first, whatever the order of the machine. 1700 is 0x06A4 and
    // becomes 00 00 06 A4.
    const auto be32 = [&](uint32_t v) {
        for (int i = 3; i >= 0; --i)
            png.push_back(uint8_t(v >> (8 * i)));
    };
    const auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        be32(uint32_t(data.size()));
        // The length written before this point counts the data alone, while the CRC covers the
        // type and the data but not the length. Taking start any earlier would give a CRC that
        // readers reject.
        const size_t start = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), data.begin(), data.end());
        be32(uint32_t(crc32(0, png.data() + start, uInt(png.size() - start))));
    };
    std::vector<uint8_t> header;
    // be32 appends straight to png, but chunk has to know the header's length before writing it,
    // so the two sizes are spelled out into a vector of their own.
    for (uint32_t v : {uint32_t(width), uint32_t(height)})
        for (int i = 3; i >= 0; --i)
            header.push_back(uint8_t(v >> (8 * i)));
    // Bit depth 8, colour type 2 (RGB), the standard compression and filter methods, no
    // interlacing. With the two sizes of four bytes this makes the 13 bytes an IHDR must have.
    header.insert(header.end(), {8, 2, 0, 0, 0});
    chunk("IHDR", header);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return png;
}

// A TIFF of a page per directory, LZW-compressed.
void writeTiff(const std::string& path, const std::vector<std::pair<int, int>>& sizes)
{
    // ASSERT_NE and its kin return from the function they stand in, without a value, so this
    // helper has to return void.
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    int seed = 0;
    for (const auto& [width, height] : sizes) {
        // libtiff starts a new, blank directory after TIFFWriteDirectory, so the tags are set
        // again for each page and cannot be moved out of the loop.
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        // The strips hold 16 rows, and the last one what is left: 850 rows make 54 strips, the
        // last with 850 - 53 * 16 = 2 rows.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
        // The seed goes up by one per page, so that the directories do not share one picture and
        // reading the wrong one shows in the bytes.
        const PixelFunction pixel = scanLike(width, height, ++seed);
        for (int y = 0; y < height; ++y) {
            std::vector<uint8_t> row = rgbRow(pixel, width, y);
            ASSERT_EQ(TIFFWriteScanline(tif, row.data(), uint32_t(y), 0), 1);
        }
        ASSERT_TRUE(TIFFWriteDirectory(tif));
    }
    TIFFClose(tif);
}

// What a preparation gave, either way.
struct Made {
    // fromPreparer fills reason on failure, and the sizes and pages on success; whatever it leaves
    // out keeps its default. That lets the test compare the same fields for usable and refused
    // clips.
    bool usable = false;
    SkipReason reason;
    int32_t displayWidth = 0;
    int32_t displayHeight = 0;
    std::vector<std::vector<uint8_t>> pages;
};

// Copies the fields as they stand, usable or not. A refused answer that still carried a size or
// pages would therefore differ from the defaults fromPreparer leaves, and fail the comparison.
Made fromPool(const pagrin::WorkerPages& pages)
{
    return Made{pages.usable, pages.reason, pages.displayWidth, pages.displayHeight, pages.pages};
}

// The callers pass the preparing call itself as the first argument and the preparer as the second.
// As the preparer comes by reference and is read in the body, its state is that after the call, in
// whatever order the arguments are evaluated.
Made fromPreparer(bool made, const PagePreparer& preparer)
{
    Made result;
    result.usable = made;
    if (!made) {
        result.reason = preparer.lastFailure();
        return result;
    }
    result.displayWidth = preparer.displayWidth();
    result.displayHeight = preparer.displayHeight();
    for (int i = 0; i < preparer.pageCount(); ++i)
        result.pages.push_back(preparer.pageJpeg(i));
    return result;
}

// One clip made in two ways that must agree. throughPool is handed its pool at the call rather
// than holding one, because the test sends the same case through two different pools.
struct Case {
    std::string name;
    std::function<pagrin::WorkerPages(WorkerPool&, const ExportOptions&)> throughPool;
    std::function<Made(const ExportOptions&)> inProcess;
};

class PoolPages : public ::testing::Test {
protected:
    // gtest builds a new fixture object for each test, so the tests do not share this member even
    // where they use the same file names, such as book.pdf.
    TempFolder folder;
};

TEST_F(PoolPages, AreTheBytesThePreparerMakesInProcess)
{
    // The pictures: a portrait scan, a double spread (two pages when cut),
    // and the same kinds inside a TIFF, a PDF and an archive.
    const std::string jpeg = folder.file("scan.jpg"), png = folder.file("spread.png"), bmp = folder.file("page.bmp"),
                      tiff = folder.file("chapter.tif"), pdf = folder.file("book.pdf"), zip = folder.file("book.cbz"),
                      sevenZip = folder.file("book.cb7"), garbage = folder.file("broken.jpg"),
                      missing = folder.file("missing.png");
    writeJpeg(jpeg, 1200, 1700, scanLike(1200, 1700, 1));
    writeBytes(png, pngBytes(2000, 1400, scanLike(2000, 1400, 2)));
    writeBmp(bmp, 800, 1150, scanLike(800, 1150, 3));
    // The second page is the one asked for below. It is wider than high, unlike the first, so that
    // mistaking one directory for the other changes the size as well as the bytes.
    writeTiff(tiff, {{600, 850}, {1800, 1250}});
    writeBytes(pdf, pdfOfScans({{jpegBytes(500, 700, scanLike(500, 700, 4)), 500, 700, 420, 595},
                                {jpegBytes(1400, 1000, scanLike(1400, 1000, 5)), 1400, 1000, 842, 595}}));
    // One list fills both archives, so the Zip and the 7z cases differ in the container and not in
    // the pictures.
    const std::vector<BookEntry> entries = {BookEntry::file("ch1/001.jpg", jpegBytes(900, 1300, scanLike(900, 1300, 6))),
                                            BookEntry::file("ch1/002.png", pngBytes(1700, 1200, scanLike(1700, 1200, 7)))};
    writeArchive(zip, ArchiveKind::Zip, entries);
    writeArchive(sevenZip, ArchiveKind::SevenZip, entries);
    // Nothing writes missing.png: its case below needs a path with no file behind it, next to this
    // one, which has a file but no picture.
    writeGarbage(garbage);

    // The entries' places, as the adder lists them.
    const ArchiveListing listed = listArchive(zip, isPictureFileName, 100);
    // An ASSERT, since the entries are taken by index below and a shorter list would be read past
    // its end.
    ASSERT_EQ(listed.pictures.size(), 2u);
    const ArchiveEntry second = listed.pictures[1];
    // The 7z archive is listed for itself. Its ordinals need not be those of the Zip, and an entry
    // is asked for by ordinal and path together.
    const ArchiveListing listed7z = listArchive(sevenZip, isPictureFileName, 100);
    ASSERT_EQ(listed7z.pictures.size(), 2u);

    // The functions capture by copy because they run long after this lambda has returned: format
    // is a parameter that is gone by then, and the case for the folder itself passes a temporary
    // string as its path.
    const auto file = [](const std::string& path, ImageFormat format) {
        return Case{path,
                    [=](WorkerPool& pool, const ExportOptions& o) { return pool.preparePicture(path, format, o); },
                    [=](const ExportOptions& o) {
                        PagePreparer preparer;
                        return fromPreparer(preparer.preparePages(path, format, o), preparer);
                    }};
    };
    const auto entry = [](const std::string& path, const ArchiveEntry& which, ImageFormat format) {
        return Case{path + " / " + which.path,
                    [=](WorkerPool& pool, const ExportOptions& o) {
                        return pool.prepareArchiveEntry(path, which.ordinal, which.path, format, o);
                    },
                    [=](const ExportOptions& o) {
                        // The expectation unpacks the entry here and prepares it from memory,
                        // without the pool. The cursor is a new one at each call, so it has no
                        // position left over from an earlier read.
                        ArchiveCursor cursor(path);
                        std::vector<uint8_t> bytes;
                        ReadError error;
                        // EXPECT and not ASSERT: the latter returns without a value, which does
                        // not compile in a function that gives back a Made.
                        EXPECT_TRUE(cursor.read(which.ordinal, which.path, bytes, error)) << error.detail;
                        PagePreparer preparer;
                        return fromPreparer(preparer.preparePages(bytes.data(), bytes.size(), format, o), preparer);
                    }};
    };
    // The cases written out in this list may capture by reference, unlike those from file and
    // entry: the paths are locals of the test and outlive the last call.
    const std::vector<Case> cases = {
        file(jpeg, ImageFormat::Jpeg),
        file(png, ImageFormat::Png),
        file(bmp, ImageFormat::Bmp),
        // A PNG under a JPEG's name is still read, by its content.
        file(png, ImageFormat::Jpeg),
        Case{tiff + " / 2",
             [&](WorkerPool& pool, const ExportOptions& o) { return pool.prepareTiffPage(tiff, 1, o); },
             [&](const ExportOptions& o) {
                 // TIFF pages are counted from 0 on both sides, so 1 here is the page the case's
                 // name calls 2.
                 PagePreparer preparer;
                 return fromPreparer(preparer.prepareTiffPage(tiff, 1, o), preparer);
             }},
        Case{pdf + " / 2",
             [&](WorkerPool& pool, const ExportOptions& o) { return pool.renderPdfPage(pdf, 2, o); },
             [&](const ExportOptions& o) {
                 // Rendered in the test's own process, at the worker's scale.
                 std::string openError;
                 const std::unique_ptr<PdfDocument> document = PdfDocument::open(pdf, openError);
                 EXPECT_TRUE(document) << openError;
                 double width = 0, height = 0;
                 // PdfDocument counts pages from 0 and the pool's renderPdfPage from 1, so index 1
                 // is the page asked for as 2 above. Testing document first keeps a null pointer
                 // from being followed when the file did not open.
                 EXPECT_TRUE(document && document->pageSize(1, width, height));
                 RgbPicture page;
                 ReadError error;
                 // The scale comes from the page's size and the options together, so the page is
                 // rendered anew for each set of options instead of once for the three.
                 EXPECT_TRUE(document && document->render(1, pdfPagePixelsPerPoint(width, height, o), page, error))
                     << error.detail;
                 RenderedPageRows rows(page);
                 PagePreparer preparer;
                 return fromPreparer(preparer.preparePages(rows, o), preparer);
             }},
        entry(zip, second, ImageFormat::Png),
        entry(sevenZip, listed7z.pictures[1], ImageFormat::Png),
        entry(sevenZip, listed7z.pictures[0], ImageFormat::Jpeg),  // going back in a solid archive
        // A picture the program already holds, sent with the request.
        Case{bmp + " in memory",
             [&](WorkerPool& pool, const ExportOptions& o) {
                 return pool.preparePicture(readBytes(bmp), ImageFormat::Bmp, o);
             },
             [&](const ExportOptions& o) {
                 // The bytes need a name here: preparePages takes a pointer and a length, and the
                 // vector has to live until that call is done.
                 const std::vector<uint8_t> bytes = readBytes(bmp);
                 PagePreparer preparer;
                 return fromPreparer(preparer.preparePages(bytes.data(), bytes.size(), ImageFormat::Bmp, o), preparer);
             }},
        file(garbage, ImageFormat::Jpeg),
        file(missing, ImageFormat::Png),
        file(folder.path().string(), ImageFormat::Png),
    };

    // Together with the defaults these make three sets of options, so that paging, sizing, the
    // width and the order of the pages reach the worker with more than one value.
    ExportOptions plain;
    plain.imageAutoPaging = false;
    plain.imageAutoSizing = false;
    ExportOptions narrow;
    narrow.imageMaxWidth = 240;
    narrow.imageLeftPageFirst = false;
    // Through the full worker alone, and through the shipped pair: each
    // request to a fresh picture worker, which makes what it can itself
    // and hands the rest on to the full one.
    WorkerPool pool(testPoolOptions());
    // 13 cases under 3 sets of options make 39 rounds. A round makes the clip three times: in
    // process for the expectation, through a new pool with default options, and through the pool
    // shared by the whole loop.
    for (const ExportOptions& options : {ExportOptions{}, plain, narrow}) {
        for (const Case& c : cases) {
            // The checks below are the same lines in each round, so the trace has to say which one
            // failed. The defaults and plain do not differ in width, hence the added word for the
            // unscaled one.
            SCOPED_TRACE(c.name + " at width " + std::to_string(options.imageMaxWidth)
                         + (options.imageAutoSizing ? "" : ", unscaled"));
            const Made expected = c.inProcess(options);
            // Built inside the loop because a place that has handed a request on keeps the full
            // worker. With one pool for the whole loop, the cases after the first such request
            // would no longer meet the picture worker.
            WorkerPool shipped{WorkerPoolOptions{}};
            const Made pair = fromPool(c.throughPool(shipped, options));
            EXPECT_EQ(pair.reason, expected.reason) << pair.reason.detail << " | " << expected.reason.detail;
            // Compared with == inside EXPECT_TRUE, so that a failure prints this sentence and not
            // a dump of JPEG bytes.
            EXPECT_TRUE(pair.pages == expected.pages) << "the pages of the shipped pair differ";
            const Made got = fromPool(c.throughPool(pool, options));
            EXPECT_EQ(got.usable, expected.usable);
            EXPECT_EQ(got.reason, expected.reason) << got.reason.detail << " | " << expected.reason.detail;
            EXPECT_EQ(got.displayWidth, expected.displayWidth);
            EXPECT_EQ(got.displayHeight, expected.displayHeight);
            // Checked apart from the bytes, so that a missing or surplus page can be told from one
            // with other content.
            EXPECT_EQ(got.pages.size(), expected.pages.size());
            EXPECT_TRUE(got.pages == expected.pages) << "the pages differ";
        }
    }
    // The cut spread and the landscape PDF page gave two pages each.
    PagePreparer preparer;
    // The loop would pass just as well if neither side cut the spread. Asking the preparer once
    // for the number of pages makes sure that paging was really put to the test.
    ASSERT_TRUE(preparer.preparePages(png, ImageFormat::Png, ExportOptions{}));
    EXPECT_EQ(preparer.pageCount(), 2);
}

TEST_F(PoolPages, BooksAreListedAndCountedAsInProcess)
{
    const std::string zip = folder.file("book.cbz"), pdf = folder.file("book.pdf"), notBook = folder.file("no.cbz");
    // Five entries, two of them pictures, beside a folder, a text file and an archive within the
    // archive. The Korean folder name has to come back from the worker unchanged.
    writeArchive(zip, ArchiveKind::Zip,
                 {BookEntry::folder("권 1/"), BookEntry::file("권 1/001.jpg", jpegBytes(40, 60, scanLike(40, 60, 1))),
                  BookEntry::file("ComicInfo.xml", std::string("<ComicInfo/>")),
                  BookEntry::file("inner.cbz", std::string("PK")),
                  BookEntry::file("002.png", pngBytes(30, 50, scanLike(30, 50, 2)))});
    writeBytes(pdf, pdfOfScans({{jpegBytes(50, 70, scanLike(50, 70, 4)), 50, 70, 420, 595},
                                {jpegBytes(50, 70, scanLike(50, 70, 5)), 50, 70, 420, 595},
                                {jpegBytes(50, 70, scanLike(50, 70, 6)), 50, 70, 420, 595}}));
    writeGarbage(notBook);
    WorkerPool pool(testPoolOptions());

    for (const std::string& path : {zip, notBook}) {
        // The Zip has more than one entry and more than one picture but far fewer than 100, so one
        // round lists to the end and the other meets the limit.
        for (const int64_t most : {int64_t(100), int64_t(1)}) {
            const ArchiveListing expected = listArchive(path, isPictureFileName, most);
            const WorkerListing got = pool.listArchive(path, most);
            // ok is asserted for the garbage file as well: a file that is no archive still gets an
            // answer, and what was found is compared in opened and damage.
            ASSERT_TRUE(got.ok) << got.reason.detail;
            EXPECT_EQ(got.listing.opened, expected.opened) << path;
            // The sizes are asserted before the loop, which takes its bound from expected and
            // indexes both lists.
            ASSERT_EQ(got.listing.pictures.size(), expected.pictures.size()) << path;
            for (size_t i = 0; i < expected.pictures.size(); ++i) {
                EXPECT_EQ(got.listing.pictures[i].path, expected.pictures[i].path);
                EXPECT_EQ(got.listing.pictures[i].ordinal, expected.pictures[i].ordinal);
            }
            ASSERT_EQ(got.listing.refused.size(), expected.refused.size()) << path;
            for (size_t i = 0; i < expected.refused.size(); ++i) {
                EXPECT_EQ(got.listing.refused[i].path, expected.refused[i].path);
                EXPECT_EQ(got.listing.refused[i].refusal, expected.refused[i].refusal);
            }
            EXPECT_EQ(got.listing.damage, expected.damage) << path;
        }
    }

    std::string error;
    const std::unique_ptr<PdfDocument> document = PdfDocument::open(pdf, error);
    ASSERT_TRUE(document) << error;
    const WorkerPageCount count = pool.countPdfPages(pdf);
    ASSERT_TRUE(count.ok) << count.reason.detail;
    EXPECT_EQ(count.pages, document->pageCount());
    // Held against the number itself too, so that a count wrong in the same way in the program and
    // in the worker does not pass.
    EXPECT_EQ(count.pages, 3);

    const WorkerPageCount notPdf = pool.countPdfPages(notBook);
    // Unlike the listing of the same garbage file, a page count that cannot be made is not ok.
    EXPECT_FALSE(notPdf.ok);
    std::string expectedError;
    EXPECT_FALSE(PdfDocument::open(notBook, expectedError));
    // The reason has to come through the worker word for word, as the program would have given it.
    EXPECT_EQ(notPdf.reason.detail, expectedError);
}

} // namespace
} // namespace pagrin::test

namespace pagrin::test {
namespace {

// Every sample the worker warms up with, read again by a confined worker:
// what the libraries load on first use was loaded before the confinement.
// The picture worker makes the common pictures itself and hands the others
// on, in the same try, to a full worker, which then keeps its place.
TEST_F(PoolPages, ThePictureWorkerHandsOnWhatItHasNoDecoderFor)
{
    const std::string jpeg = folder.file("scan.jpg"), png = folder.file("page.png"), bmp = folder.file("page.bmp"),
                      bmpNamedJpeg = folder.file("really-a-bmp.jpg"), pdf = folder.file("book.pdf"),
                      zip = folder.file("book.cbz");
    writeJpeg(jpeg, 600, 850, scanLike(600, 850, 1));
    writeBytes(png, pngBytes(500, 700, scanLike(500, 700, 2)));
    writeBmp(bmp, 400, 560, scanLike(400, 560, 3));
    // Both the name and the format asked for below say JPEG while the bytes are a BMP, so the
    // hand-on expected for it has to come from the content.
    writeBmp(bmpNamedJpeg, 400, 560, scanLike(400, 560, 4));
    writeBytes(pdf, pdfOfScans({{jpegBytes(500, 700, scanLike(500, 700, 5)), 500, 700, 420, 595}}));
    writeArchive(zip, ArchiveKind::Zip, {BookEntry::file("001.jpg", jpegBytes(500, 700, scanLike(500, 700, 6)))});
    const ArchiveListing listed = listArchive(zip, isPictureFileName, 100);
    ASSERT_EQ(listed.pictures.size(), 1u);

    struct Ask {
        const char* what;
        std::function<pagrin::WorkerPages(WorkerPool&)> call;
        bool handedOn;
    };
    const ExportOptions o;
    const std::vector<Ask> asks = {
        {"a JPEG", [&](WorkerPool& p) { return p.preparePicture(jpeg, ImageFormat::Jpeg, o); }, false},
        {"a PNG", [&](WorkerPool& p) { return p.preparePicture(png, ImageFormat::Png, o); }, false},
        {"an archive's JPEG",
         [&](WorkerPool& p) {
             return p.prepareArchiveEntry(zip, listed.pictures[0].ordinal, listed.pictures[0].path, ImageFormat::Jpeg, o);
         },
         false},
        {"a BMP", [&](WorkerPool& p) { return p.preparePicture(bmp, ImageFormat::Bmp, o); }, true},
        {"a BMP under a JPEG's name", [&](WorkerPool& p) { return p.preparePicture(bmpNamedJpeg, ImageFormat::Jpeg, o); },
         true},
        {"a PDF's page", [&](WorkerPool& p) { return p.renderPdfPage(pdf, 1, o); }, true},
    };
    for (const Ask& ask : asks) {
        SCOPED_TRACE(ask.what);
        // The observer writes to these two by reference, so they are declared before the pool and
        // outlive it. They are new for each request, which makes the counts below those of one
        // pool.
        int handOns = 0;
        std::vector<std::string> programs;
        WorkerPoolOptions options;
        options.observer = [&](WorkerStage stage, pid_t worker, int) {
            if (stage == WorkerStage::HandedOn)
                ++handOns;
            // The link exe under /proc names the program a process is running, so the test learns
            // from the system, not from the pool, which worker was started. The list also keeps
            // the order of the starts.
            if (stage == WorkerStage::Started)
                programs.push_back(std::filesystem::read_symlink("/proc/" + std::to_string(worker) + "/exe")
                                       .filename()
                                       .string());
        };
        WorkerPool pool(options);
        const pagrin::WorkerPages first = ask.call(pool);
        EXPECT_TRUE(first.usable) << first.reason.detail;
        EXPECT_EQ(handOns, ask.handedOn ? 1 : 0);
        // A request handed on starts two programs, the picture worker first. One the picture
        // worker can do itself must leave the full worker unstarted.
        const std::vector<std::string> started = ask.handedOn
                                                     ? std::vector<std::string>{"pagrin-picture-worker", "pagrin-worker"}
                                                     : std::vector<std::string>{"pagrin-picture-worker"};
        EXPECT_EQ(programs, started);
        // The place keeps the worker it has: the full one is not handed
        // anything back, and a JPEG after it is made there too.
        const pagrin::WorkerPages again = pool.preparePicture(jpeg, ImageFormat::Jpeg, o);
        EXPECT_TRUE(again.usable) << again.reason.detail;
        // Still the figures of the first request: the second one caused neither a hand-on nor a
        // start.
        EXPECT_EQ(handOns, ask.handedOn ? 1 : 0);
        EXPECT_EQ(programs, started);
    }
}

TEST(ConfinedWorker, ReadsEveryKindOfPictureAndBook)
{
    // PAGRIN_WORKER_SOURCE has to be a string literal, since it is joined to the one after it at
    // compile time.
    const std::string samples = PAGRIN_WORKER_SOURCE "/warmup/";
    WorkerPool pool(testPoolOptions());
    for (const char* name : {"baseline.jpg", "progressive.jpg", "png_rgb.png", "png_rgb_interlaced.png",
                             "bmp_24bit.bmp", "gif_8bit.gif", "tga_24bit.tga", "pcx_24bit.pcx", "tiff_rgb.tif",
                             "lossy.webp", "lossless.webp", "lossy.avif", "deep.avif", "lossy.jxl", "lossless.jxl",
                             "lossy.heic", "deep.heic"}) {
        const std::string path = samples + name;
        // From the last dot on, dot included: progressive.jpg gives .jpg. The names in the list
        // have a dot each, so rfind does not reach back into the folders.
        const std::string extension = path.substr(path.rfind('.'));
        const pagrin::WorkerPages pages = pool.preparePicture(path, imageFormatForExtension(extension), ExportOptions{});
        // Whether the worker can read the sample at all is the question here, so the pages are not
        // compared with any made in process.
        EXPECT_TRUE(pages.usable) << name << ": " << pages.reason.detail;
    }
    // 1 is the second directory here, while the 1 given to renderPdfPage below is a PDF's first
    // page.
    const pagrin::WorkerPages tiffPage = pool.prepareTiffPage(samples + "tiff_multipage.tif", 1, ExportOptions{});
    EXPECT_TRUE(tiffPage.usable) << tiffPage.reason.detail;
    for (const char* name : {"scans.pdf", "text.pdf"}) {
        const pagrin::WorkerPages page = pool.renderPdfPage(samples + name, 1, ExportOptions{});
        EXPECT_TRUE(page.usable) << name << ": " << page.reason.detail;
    }
    for (const char* name : {"book.zip", "book.7z", "book.rar", "book.tar"}) {
        const WorkerListing listing = pool.listArchive(samples + name, 100);
        ASSERT_TRUE(listing.ok) << name << ": " << listing.reason.detail;
        // Without this an empty listing would pass, as the loop below would have nothing to ask
        // for.
        ASSERT_FALSE(listing.listing.pictures.empty()) << name;
        for (const ArchiveEntry& entry : listing.listing.pictures) {
            const pagrin::WorkerPages pages = pool.prepareArchiveEntry(
                samples + name, entry.ordinal, entry.path,
                imageFormatForExtension(entry.path.substr(entry.path.rfind('.'))), ExportOptions{});
            EXPECT_TRUE(pages.usable) << name << " / " << entry.path << ": " << pages.reason.detail;
        }
    }
}

} // namespace
} // namespace pagrin::test
