// Books through the whole export: the movies of an archive are those of the
// same files in a folder, byte for byte, whatever the kind of archive and
// the number of threads; a PDF of scans becomes pages; the archive entries
// are read in one pass however many threads prepare them.

#include "InProcessBookReader.h"
#include "BookFixtures.h"
#include "ExportTestSupport.h"
#include "core/ClipCollator.h"
#include "export/ClipPipeline.h"
#include "worker/WorkerPool.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

namespace pagrin::test {
namespace {

namespace fs = std::filesystem;

// The pages of the book, as (name in the book, bytes): a portrait JPEG, a
// double page to cut, a small BMP, one in a nested folder, and a damaged one.
std::vector<BookEntry> bookPages()
{
    // The entries are deliberately not in name order, so each way of reading them depends on the
    // later sort. 005.jpg starts like a JPEG but ends inside its first segment, which announces 16
    // bytes and has four. ComicInfo.xml is no picture and must add neither a page nor a skipped
    // name.
    return {
        BookEntry::file("001.jpg", jpegBytes(700, 1000, scanLike(700, 1000, 1))),
        BookEntry::file("002.bmp", bmpBytes(1300, 900, scanLike(1300, 900, 2))),
        BookEntry::file("ComicInfo.xml", "<ComicInfo><Series>Test</Series></ComicInfo>"),
        BookEntry::folder("extra/"),
        BookEntry::file("extra/004.jpg", jpegBytes(500, 760, scanLike(500, 760, 4))),
        BookEntry::file("003.bmp", bmpBytes(300, 420, scanLike(300, 420, 3))),
        BookEntry::file("005.jpg", std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F'}),
        BookEntry::file("006.jpg", jpegBytes(720, 1020, scanLike(720, 1020, 6))),
    };
}

// Lays the entries out as plain files, the reference against which the archives of the same
// entries are compared.
void writeFolder(const std::string& folder, const std::vector<BookEntry>& entries)
{
    for (const BookEntry& entry : entries) {
        const fs::path path = fs::path(folder) / entry.name;
        if (entry.kind == BookEntry::Kind::Folder) {
            fs::create_directories(path);
            continue;
        }
        // The folders above a file are made here too, so a file need not come after an entry for
        // its folder.
        fs::create_directories(path.parent_path());
        writeBytes(path.string(), entry.bytes);
    }
}

// What one export produced, in a form that can be compared with another run.
struct Output {
    std::vector<std::vector<uint8_t>> files;  // the index movie, then the parts
    std::vector<std::string> skipped;
    int32_t pages = 0;
};

// Runs one whole export, from adding the input to reading the movies back. The input may be a
// folder or an archive; nothing here depends on which.
Output exportBook(const std::string& input, const std::string& folder, int32_t threads,
                  const ExportOptions& options)
{
    ClipList clips;
    ClipAdder adder(clips, options.maxClipCount, nullptr, inProcessBooks());
    int32_t position = -1;
    adder.addDroppedPath(input, position);
    // Fixes the page order. A folder and an archive may list their entries in different orders,
    // and the user's locale could sort them differently again, so the movies could not be compared
    // byte for byte without this. The root collation is named so that the environment has no say.
    clips.sortByName(ClipCollator("root"));
    fs::create_directories(folder);
    ExportRun run;
    runExport(run, clips, folder + "/book.swf", options, threads);
    Output output;
    // The function returns a value, so a fatal ASSERT, which returns nothing, cannot be used here.
    // After a failure the function carries on and the callers' own checks follow.
    EXPECT_TRUE(run.result.ok()) << input << " " << ::testing::PrintToString(run.result);
    output.files.push_back(readBytes(folder + "/book.swf"));
    // Parts are numbered from 1, so the movie of part n lands at index n, behind the index movie
    // at 0.
    for (int n = 1; n <= run.result.partCount; ++n)
        output.files.push_back(readBytes(folder + "/book_files/" + std::to_string(n) + ".swf"));
    output.skipped = run.listener.skipped;
    output.pages = run.result.pageCount;
    return output;
}

enum class Holder { Folder, Zip, SevenZip, Tar, Rar4 };

// The name becomes the last piece of the test's name, and gtest accepts only letters, digits and
// underscores there.
struct HolderCase {
    const char* name;
    Holder holder;
};

class SameBookInEveryHolder : public ::testing::TestWithParam<HolderCase> {};

// The reference is always the plain folder exported by one thread. Each holder is then exported
// with one and with four threads, so a difference comes either from the holder or from the thread
// count. In the folder case the input is the reference folder itself, and only the threads vary.
TEST_P(SameBookInEveryHolder, GivesTheMoviesOfTheFolderByteForByte)
{
    TempFolder dir;
    const std::vector<BookEntry> pages = bookPages();
    const std::string folder = dir.file("pages");
    writeFolder(folder, pages);

    std::string input = folder;
    switch (GetParam().holder) {
    case Holder::Folder:
        break;
    case Holder::Zip:
        input = dir.file("book.cbz");
        writeArchive(input, ArchiveKind::Zip, pages);
        break;
    case Holder::SevenZip:
        input = dir.file("book.cb7");
        writeArchive(input, ArchiveKind::SevenZip, pages);
        break;
    case Holder::Tar:
        input = dir.file("book.cbt");
        writeArchive(input, ArchiveKind::Tar, pages);
        break;
    case Holder::Rar4:
        input = dir.file("book.cbr");
        writeArchive(input, ArchiveKind::Rar4, pages);
        break;
    }

    ExportOptions options;
    // The limit is small enough to divide this book, so the comparison also covers where one part
    // ends and the next begins.
    options.maxPartSize = 40000;  // several parts
    const Output expected = exportBook(folder, dir.file("from-folder"), 1, options);
    // More than two files means the index movie and at least two parts.
    ASSERT_GT(expected.files.size(), 2u);
    // Pictures 001, 003, 004 and 006 give one page each, and 002, at 1300 by 900, gives two. The
    // damaged 005 is the one that is skipped.
    EXPECT_EQ(expected.pages, 6);  // five readable pictures, one of them cut
    EXPECT_EQ(expected.skipped.size(), 1u);
    for (int32_t threads : {1, 4}) {
        // Each thread count writes to a folder of its own, so no movie of the first run can be
        // taken for one of the second.
        const Output got = exportBook(input, dir.file("out-" + std::to_string(threads)), threads, options);
        // Has to stop the test, because the loop below uses the same index for both lists.
        ASSERT_EQ(got.files.size(), expected.files.size()) << threads;
        for (size_t i = 0; i < got.files.size(); ++i)
            EXPECT_TRUE(got.files[i] == expected.files[i]) << "file " << i << ", " << threads << " threads";
        ASSERT_EQ(got.skipped.size(), 1u) << threads;
        // For an archive the skipped name starts with the archive's file name, as in "book.cbz /
        // 005". Searching backwards from position 0 can only match at the start, so this is a
        // prefix test. A page from a plain folder has no such prefix.
        if (GetParam().holder != Holder::Folder) {
            EXPECT_EQ(got.skipped[0].rfind(fs::path(input).filename().string() + " / 005", 0), 0u) << got.skipped[0];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Holders, SameBookInEveryHolder,
                         ::testing::Values(HolderCase{"folder", Holder::Folder}, HolderCase{"cbz", Holder::Zip},
                                           HolderCase{"cb7", Holder::SevenZip}, HolderCase{"cbt", Holder::Tar},
                                           HolderCase{"cbr", Holder::Rar4}),
                         [](const auto& info) { return std::string(info.param.name); });

// The average of each channel over whole pixels, rounded down. The two pixels 10, 20, 30 and 20,
// 40, 60 give 15, 30, 45. Stray bytes after the last whole pixel are ignored, and an empty picture
// gives black, since the divisor is at least 1.
Rgb meanOf(const std::vector<uint8_t>& rgb)
{
    uint64_t sum[3] = {0, 0, 0};
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        for (int c = 0; c < 3; ++c)
            sum[c] += rgb[i + c];
    const uint64_t n = std::max<uint64_t>(rgb.size() / 3, 1);
    return {uint8_t(sum[0] / n), uint8_t(sum[1] / n), uint8_t(sum[2] / n)};
}

TEST(PdfExport, ScannedPagesBecomePagesAndALandscapePageIsADoublePage)
{
    TempFolder dir;
    const auto colour = [](Rgb rgb) { return [rgb](int, int) { return rgb; }; };
    // A left half red and a right half blue, to see the cut and its order.
    const auto halves = [](int x, int) { return x < 600 ? Rgb{220, 30, 30} : Rgb{30, 30, 220}; };
    // Each scan gives its JPEG, the size in pixels and then the size of the PDF page, which the
    // height check further down uses. The middle page, 842 by 595, is wider than it is high.
    const std::vector<PdfScan> scans = {
        {jpegBytes(600, 850, colour({40, 160, 40})), 600, 850, 420, 595},
        {jpegBytes(1200, 850, halves), 1200, 850, 842, 595},
        {jpegBytes(600, 850, scanLike(600, 850, 3)), 600, 850, 420, 595},
    };
    const std::string pdf = dir.file("book.pdf");
    writeBytes(pdf, pdfOfScans(scans));

    ExportOptions options;
    Output outputs[2];
    for (int32_t threads : {1, 3}) {
        ClipList clips;
        ClipAdder adder(clips, options.maxClipCount, nullptr, inProcessBooks());
        int32_t position = -1;
        adder.addDroppedPath(pdf, position);
        // The list holds one clip for each PDF page. The double page is still a single clip here
        // and is only cut during the export, which is why three clips become four pages.
        ASSERT_EQ(clips.count(), 3);
        // Names count pages from 1, so the clip at index 1 is page 2.
        EXPECT_EQ(clips.clipAt(1)->name, "book.pdf / 2");
        const std::string folder = dir.file("out-" + std::to_string(threads));
        fs::create_directories(folder);
        ExportRun run;
        runExport(run, clips, folder + "/book.swf", options, threads);
        ASSERT_TRUE(run.result.ok()) << ::testing::PrintToString(run.result);
        EXPECT_TRUE(run.listener.skipped.empty());
        EXPECT_EQ(run.result.pageCount, 4);
        // One thread fills the first slot and three threads the second, for the comparison after
        // the loop.
        Output& output = outputs[threads == 1 ? 0 : 1];
        for (int n = 1; n <= run.result.partCount; ++n)
            output.files.push_back(readBytes(folder + "/book_files/" + std::to_string(n) + ".swf"));

        // Only the movies of the single thread are decoded. The byte comparison at the end carries
        // what is found here over to the other run.
        if (threads != 1)
            continue;
        const SwfFile part = readMovie(folder + "/book_files/1.swf");
        const std::vector<std::vector<uint8_t>> streams = pageStreams(part);
        ASSERT_EQ(streams.size(), 4u);
        // The decoding tables stand in a tag apart from the page streams, and decodePage needs
        // both to rebuild a picture.
        std::vector<uint8_t> tables;
        for (const SwfFileTag& tag : part.tags) {
            if (tag.code == 8)
                tables = tag.body;
        }
        // The green page, then the left half of the double page in red, then its right half in
        // blue. This order shows that the left half is read first. The fourth page has no single
        // colour and is not decoded.
        const Rgb expected[] = {{40, 160, 40}, {220, 30, 30}, {30, 30, 220}};
        for (int i = 0; i < 3; ++i) {
            int width = 0, height = 0;
            const std::vector<uint8_t> rgb = decodePage(tables, streams[size_t(i)], width, height);
            ASSERT_FALSE(rgb.empty()) << i;
            EXPECT_EQ(width, 355) << i;
            // The page keeps its shape at a width of 355: 355 * 595 / 420 gives 502 for the first
            // page, and 355 * 595 / 421 gives 501 for a half, as 421 is half of 842. The tolerance
            // leaves room for rounding.
            EXPECT_NEAR(height, 355 * 595 / (i == 0 ? 420 : 421), 2) << i;
            // JPEG is lossy, so the colours are compared as averages with some room. A cut that
            // let 5 percent of blue into the red half would lower red by about 9.5, more than the
            // 8 allowed.
            const Rgb mean = meanOf(rgb);
            EXPECT_NEAR(mean.r, expected[i].r, 8) << i;
            EXPECT_NEAR(mean.g, expected[i].g, 8) << i;
            EXPECT_NEAR(mean.b, expected[i].b, 8) << i;
        }
    }
    EXPECT_TRUE(outputs[0].files == outputs[1].files) << "the thread count changed the movies";
}

// A TIFF written the way scanners write a chapter: a page a directory,
// here with a reduced-size copy of the first page between the pages, as
// some writers add. Each picture is width x height of `pixels`; a picture
// with `reduced` set is written as such a copy.
struct TiffPicture {
    int width;
    int height;
    // Handed to scanLike to choose the pattern. A reduced copy takes the seed of the page it
    // stands for.
    int seed;
    bool reduced = false;
};

// Writes one directory for each picture, in the order given. It returns nothing so that it can use
// ASSERT; a caller does not stop when it fails.
void writeTiff(const std::string& path, const std::vector<TiffPicture>& pictures)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    for (const TiffPicture& picture : pictures) {
        // The mark by which a reader can tell a reduced copy from a page of its own.
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, picture.reduced ? FILETYPE_REDUCEDIMAGE : 0);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(picture.width));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(picture.height));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        // These three fields describe the row buffer below: 8 bits a sample, red, green and blue,
        // interleaved pixel by pixel. They must change together with the way the row is filled.
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
        const auto pixel = scanLike(picture.width, picture.height, picture.seed);
        std::vector<uint8_t> row(size_t(picture.width) * 3);
        // Rows go in from top to bottom, because libtiff cannot write the rows of a compressed
        // strip in random order.
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const Rgb rgb = pixel(x, y);
                row[size_t(x) * 3] = rgb.r;
                row[size_t(x) * 3 + 1] = rgb.g;
                row[size_t(x) * 3 + 2] = rgb.b;
            }
            ASSERT_EQ(TIFFWriteScanline(tif, row.data(), uint32_t(y), 0), 1);
        }
        // Finishes this picture's directory and starts an empty one, which is why every field is
        // set again for each picture.
        ASSERT_TRUE(TIFFWriteDirectory(tif));
    }
    TIFFClose(tif);
}

TEST(TiffBook, ATiffOfSeveralPagesIsABookOfItsPagesInPageOrder)
{
    TempFolder dir;
    // Pages whose order by size or content would differ from page order.
    const std::vector<TiffPicture> pages = {{300, 420, 7}, {1000, 700, 2}, {240, 330, 9}};
    // Four directories for three pages: directory 0 is page 1, directory 1 its reduced copy, and
    // directories 2 and 3 are pages 2 and 3.
    writeTiff(dir.file("스캔 묶음.tif"),
              {pages[0], TiffPicture{75, 105, 7, true}, pages[1], pages[2]});
    for (size_t i = 0; i < pages.size(); ++i)
        writeTiff(dir.file("single-" + std::to_string(i) + ".tif"), {pages[i]});

    ExportOptions options;
    ClipList book;
    ClipAdder adder(book, options.maxClipCount, nullptr, inProcessBooks());
    std::vector<std::string> skipped;
    // Has to be set before the path is added. It collects the names the adder turns away, and the
    // reduced copy must not be among them: it is passed over without a report.
    adder.setSkipSink([&](const std::string& name, const std::string&) { skipped.push_back(name); });
    int32_t position = -1;
    adder.addDroppedPath(dir.file("스캔 묶음.tif"), position);
    ASSERT_EQ(book.count(), 3);
    EXPECT_TRUE(skipped.empty());
    EXPECT_EQ(book.clipAt(0)->name, "스캔 묶음.tif / 1");
    EXPECT_EQ(book.clipAt(2)->name, "스캔 묶음.tif / 3");
    // Directories count from 0 and include the copy, so page 2 is found in directory 2 although it
    // is the second clip.
    EXPECT_EQ(book.clipAt(1)->tiffDirectory, 2) << "the reduced copy is no page";
    // Sorting keeps the pages in their order.
    book.sortByName(NumberOrder::ByValue);
    // Page numbers count from 1, so the last of three clips is page 3.
    EXPECT_EQ(book.clipAt(2)->pageNumber, 3);

    ClipList singles;
    ClipAdder singleAdder(singles, options.maxClipCount, nullptr, inProcessBooks());
    // The same three pictures as files of their own, numbered in page order, so both lists lead to
    // the same sequence of pages.
    singleAdder.addBatch({dir.file("single-0.tif"), dir.file("single-1.tif"), dir.file("single-2.tif")});
    ASSERT_EQ(singles.count(), 3);
    EXPECT_EQ(singles.clipAt(0)->source, ClipSource::File) << "a TIFF of one page stays a picture";

    std::vector<std::vector<uint8_t>> outputs[2];
    for (int i = 0; i < 2; ++i) {
        const std::string folder = dir.file("out-" + std::to_string(i));
        fs::create_directories(folder);
        ExportRun run;
        runExport(run, i == 0 ? book : singles, folder + "/book.swf", options, 2);
        ASSERT_TRUE(run.result.ok()) << ::testing::PrintToString(run.result);
        EXPECT_TRUE(run.listener.skipped.empty());
        // The 1000 by 700 picture gives two pages and the other two one each.
        EXPECT_EQ(run.result.pageCount, 4) << "the double page is cut";
        // Only the parts are read back and compared, not the index movie.
        for (int n = 1; n <= run.result.partCount; ++n)
            outputs[i].push_back(readBytes(folder + "/book_files/" + std::to_string(n) + ".swf"));
    }
    EXPECT_TRUE(outputs[0] == outputs[1]) << "the book's pages are those of the same pictures alone";
}

// The window's preview and figures prepare clips one at a time, outside a
// pipeline: a clip of a book gives the pages of the same picture in a file.
TEST(PreparedOnItsOwn, AClipOfABookGivesThePagesOfTheSamePictureAsAFile)
{
    TempFolder dir;
    // The same bytes go into a plain file, an archive entry and a PDF page, so the picture itself
    // cannot cause a difference.
    const std::vector<uint8_t> page = jpegBytes(700, 1000, scanLike(700, 1000, 5));
    writeBytes(dir.file("5.jpg"), page);
    writeArchive(dir.file("b.cb7"), ArchiveKind::SevenZip,
                 {BookEntry::file("4.jpg", jpegBytes(40, 60, scanLike(40, 60, 4))), BookEntry::file("5.jpg", page)});
    writeBytes(dir.file("b.pdf"), pdfOfScans({PdfScan{page, 700, 1000, 350, 500}}));
    ClipList clips;
    const int32_t limit = 100;
    ClipAdder adder(clips, limit, nullptr, inProcessBooks());
    int32_t position = -1;
    // The order of adding fixes the indexes used below: 0 is the file, 1 and 2 are the archive's
    // entries, and 3 is the PDF page.
    for (const char* name : {"5.jpg", "b.cb7", "b.pdf"})
        adder.addDroppedPath(dir.file(name), position);
    ASSERT_EQ(clips.count(), 4);
    WorkerPool pool;
    const ClipPreparer preparer(pool);
    const ExportOptions options;
    const PreparedClip file = preparer.prepareClip(*clips.clipAt(0), options);
    ASSERT_TRUE(file.usable);
    // Backwards and forwards again through the archive.
    for (int32_t i : {2, 1, 2}) {
        const PreparedClip entry = preparer.prepareClip(*clips.clipAt(i), options);
        ASSERT_TRUE(entry.usable) << i;
        // Only clip 2 holds the picture of the file. Clip 1 is the small 4.jpg, which merely has
        // to be usable.
        if (i == 2) {
            EXPECT_TRUE(entry.pages == file.pages);
        }
    }
    // The PDF page is held to its width and its page count, not to the exact pages of the file. At
    // 350 by 500 it is upright and stays one page.
    const PreparedClip pdf = preparer.prepareClip(*clips.clipAt(3), options);
    ASSERT_TRUE(pdf.usable);
    EXPECT_EQ(pdf.displayWidth, 355);
    EXPECT_EQ(pdf.pages.size(), 1u);
}

// Entries of 100 MiB each, read by six workers at once: together they hold
// no more than the export's budget of entry bytes, so at most two such
// entries are in memory at a time, however many workers there are.
TEST(EntryBudget, TheWorkersOfAnExportHoldEntriesWithinOneBudget)
{
    TempFolder dir;
    std::vector<DeflatedEntry> entries = {deflatedEntry("page-1.bmp", bmpBytes(60, 80, scanLike(60, 80, 1)))};
    // Zeros deflate to very little, so the archive stays small while each entry unpacks to
    // 104857600 bytes.
    DeflatedEntry zeros = deflatedZeros("zeros", uint64_t(100) << 20);
    // The deflated data is made once and stored under six names, which saves deflating 100 MiB six
    // times.
    for (int i = 1; i <= 6; ++i) {
        zeros.name = "large-" + std::to_string(i) + ".png";
        entries.push_back(zeros);
    }
    writeBytes(dir.file("large.cbz"), zipOfDeflated(entries));
    ClipList clips;
    const int32_t limit = 100;
    ClipAdder adder(clips, limit, nullptr, inProcessBooks());
    int32_t position = -1;
    adder.addDroppedPath(dir.file("large.cbz"), position);
    ASSERT_EQ(clips.count(), 7);
    EXPECT_EQ(clips.clipAt(1)->entryBytes, int64_t(100) << 20) << "the listing keeps the size each entry claims";

    WorkerPoolOptions options;
    // One worker for each large entry: with no budget all six, 600 MiB together, could be in
    // memory at once.
    options.workers = 6;
    WorkerPool pool(options);
    ClipPipeline pipeline(clips, clips.count(), ExportOptions{}, 6, pool);
    int usable = 0;
    // Clips are taken in list order and each one is taken, so the highest amount read afterwards
    // covers the whole run.
    for (int32_t i = 0; i < clips.count(); ++i)
        usable += pipeline.take(i).usable ? 1 : 0;
    EXPECT_EQ(usable, 1) << "zeros are no PNG";
    // Strictly more than one large entry, so the upper limit below is not met merely because the
    // entries were held one by one.
    EXPECT_GT(pipeline.mostEntryBytesHeld(), uint64_t(100) << 20);
    EXPECT_LE(pipeline.mostEntryBytesHeld(), archiveEntryBudgetBytes);
}

} // namespace
} // namespace pagrin::test
