// Hostile books through the command line: the hostile pictures inside an
// archive give the movies they give in a folder, and damaged, cut, locked,
// nested, lying and overfull archives and PDFs end in time, in bounded
// memory, with what can be read made and a reason for the rest.

#include "BookFixtures.h"
#include "HostileSet.h"
#include "ReliabilitySupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace pagrin::test {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 512 MiB of zeros deflated (about 0.5 MB), made once: what a lying entry
// of the bombs holds behind a header that claims 1000 bytes.
const DeflatedEntry& halfGibibyteOfZeros()
{
    static const DeflatedEntry zeros = deflatedZeros("zeros", uint64_t(512) << 20);
    return zeros;
}

// A CBZ of `liars` entries whose headers claim 1000 bytes and which hold
// 512 MiB of zeros each, between two good pages: a few MB on disk.
std::vector<uint8_t> lyingBomb(int liars, const std::vector<uint8_t>& page)
{
    std::vector<DeflatedEntry> entries = {deflatedEntry("page-1.bmp", page)};
    for (int i = 1; i <= liars; ++i) {
        DeflatedEntry liar = halfGibibyteOfZeros();
        liar.name = "liar-" + std::to_string(i) + ".png";
        liar.claimedSize = 1000;
        entries.push_back(std::move(liar));
    }
    entries.push_back(deflatedEntry("page-2.bmp", page));
    return zipOfDeflated(entries);
}

std::vector<std::vector<uint8_t>> partsIn(const std::string& folder)
{
    std::vector<std::vector<uint8_t>> parts;
    for (int n = 1; fs::exists(folder + "/" + std::to_string(n) + ".swf"); ++n)
        parts.push_back(fileBytes(folder + "/" + std::to_string(n) + ".swf"));
    return parts;
}

TEST(HostileBooks, TheHostilePicturesInAnArchiveGiveTheFoldersMovies)
{
    TempFolder dir;
    std::vector<HostileFile> set = hostileSet({true, true});
    std::sort(set.begin(), set.end(), [](const HostileFile& a, const HostileFile& b) { return a.name < b.name; });
    std::vector<BookEntry> entries;
    fs::create_directories(dir.file("in"));
    // A TIFF of several pages in a folder is a book of them, while a TIFF
    // entry of an archive gives its first page: such a file would make the
    // two books differ by design.
    std::erase_if(set, [](const HostileFile& f) { return f.copies > 1; });
    for (const HostileFile& f : set) {
        writeBytes(dir.file("in/" + f.name), f.bytes);
        entries.push_back(BookEntry::file(f.name, f.bytes));
    }
    writeArchive(dir.file("hostile.cbz"), ArchiveKind::Zip, entries);

    const std::vector<std::string> common = {"--jobs", "2", "--part-size", "2000"};
    std::vector<std::string> fromFolder = common;
    fromFolder.insert(fromFolder.end(), {"-o", dir.file("folder/book.swf"), dir.file("in")});
    std::vector<std::string> fromBook = common;
    fromBook.insert(fromBook.end(), {"-o", dir.file("book/book.swf"), dir.file("hostile.cbz")});
    const ProgramResult folder = runCli(fromFolder);
    const ProgramResult book = runCli(fromBook);
    ASSERT_FALSE(book.timedOut);
    ASSERT_EQ(folder.exitCode, 0) << folder.err;
    ASSERT_EQ(book.exitCode, 0) << book.err;
    const auto folderParts = partsIn(dir.file("folder/book_files"));
    ASSERT_GE(folderParts.size(), 2u);
    EXPECT_TRUE(partsIn(dir.file("book/book_files")) == folderParts);
    EXPECT_EQ(fileBytes(dir.file("book/book.swf")), fileBytes(dir.file("folder/book.swf")));
    RecordProperty("peak_rss_mib", std::to_string(int(peakMiB(book))));
    if (residentMemoryIsMeaningful) {
        EXPECT_LT(peakMiB(book), 512.0);
    }
}

TEST(HostileBooks, DamagedLyingAndOverfullBooksEndInTimeAndBoundedMemory)
{
    TempFolder dir;
    const std::vector<uint8_t> good = bmpBytes(200, 280, scanLike(200, 280, 1));
    std::vector<std::string> inputs;
    auto add = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        writeBytes(dir.file(name), bytes);
        inputs.push_back(dir.file(name));
    };

    // A book that must still give its pages, next to the hostile ones.
    writeArchive(dir.file("aa-good.cbz"), ArchiveKind::Zip, {BookEntry::file("1.bmp", good)});
    inputs.push_back(dir.file("aa-good.cbz"));
    // Cut short and flipped: what comes before the damage is read.
    std::vector<BookEntry> pages;
    for (int i = 0; i < 6; ++i)
        pages.push_back(BookEntry::file(std::to_string(i) + ".bmp", bmpBytes(120, 160, scanLike(120, 160, i))));
    for (ArchiveKind kind : {ArchiveKind::Zip, ArchiveKind::SevenZip, ArchiveKind::Tar, ArchiveKind::Rar4}) {
        const std::string whole = dir.file(std::string("whole") + comicExtension(kind));
        writeArchive(whole, kind, pages);
        std::vector<uint8_t> bytes = fileBytes(whole);
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(bytes.size() / 2));
        add(std::string("cut") + comicExtension(kind), cut);
        for (size_t i = bytes.size() / 3; i < bytes.size() / 3 + 40; ++i)
            bytes[i] ^= 0xA5;
        add(std::string("flipped") + comicExtension(kind), bytes);
        fs::remove(whole);
    }
    // Entries that claim far more than is there, or more than the limit.
    // (8 GiB - 1: the most eleven octal digits hold.)
    std::vector<uint8_t> lying = tarHeader("claims-1MiB.bmp", 1 << 20);
    lying.insert(lying.end(), 4096, 0x42);
    const std::vector<uint8_t> huge = tarHeader("huge.bmp", (uint64_t(1) << 33) - 1);
    lying.insert(lying.begin(), huge.begin(), huge.end());
    add("lying.cbt", lying);
    // An archive inside an archive, and more entries than the list takes.
    writeArchive(dir.file("nested.cbz"), ArchiveKind::Zip,
                 {BookEntry::file("inner.cbz", fileBytes(dir.file("aa-good.cbz"))), BookEntry::file("2.bmp", good)});
    inputs.push_back(dir.file("nested.cbz"));
    // (Last: once the list is full, the inputs after it are not looked at.)
    std::vector<BookEntry> many;
    for (int i = 0; i < 3000; ++i)
        many.push_back(BookEntry::file("p/" + std::to_string(i) + ".jpg", "not a picture"));
    writeArchive(dir.file("many.cbt"), ArchiveKind::Tar, many);
    // Books that are none.
    add("garbage.cbr", std::vector<uint8_t>(5000, 0x52));
    add("empty.cb7", {});
    add("garbage.pdf", std::vector<uint8_t>(3000, '%'));
    std::vector<uint8_t> pdf = pdfOfScans({PdfScan{jpegBytes(50, 70, scanLike(50, 70, 2)), 50, 70, 300, 420},
                                           PdfScan{jpegBytes(50, 70, scanLike(50, 70, 3)), 50, 70, 300, 420}});
    pdf.resize(pdf.size() * 3 / 4);
    add("cut.pdf", pdf);
    // A page that claims a size no pixel limit allows.
    std::vector<uint8_t> wide = pdfOfScans({PdfScan{jpegBytes(20, 20, scanLike(20, 20, 4)), 20, 20, 14400000, 14400000}});
    add("enormous.pdf", wide);
    if (writeEncryptedZip(dir.file("locked.cbz"), {BookEntry::file("1.bmp", good)}, "secret"))
        inputs.push_back(dir.file("locked.cbz"));
    // Headers that claim 1000 bytes in front of 512 MiB of zeros.
    add("bomb.cbz", lyingBomb(4, good));

    inputs.push_back(dir.file("many.cbt"));

    std::vector<std::string> args = {"--jobs", "2", "--max-clips", "500", "--no-sort", "-o", dir.file("out/book.swf"), "--"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    ProgramOptions options;
    options.timeoutSeconds = 120;
    const ProgramResult r = runCli(args, options);
    ASSERT_FALSE(r.timedOut) << "pagrin-cli did not finish in time";
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(isWholeMovie(dir.file("out/book.swf")));
    const std::string& err = r.err;
    for (const char* expected :
         {"skipped: lying.cbt / huge.bmp: the entry is too large", "skipped: nested.cbz / inner.cbz: an archive inside",
          "skipped: garbage.pdf: not a PDF that can be read", "skipped: garbage.cbr: ",
          "only the first 500 pictures are taken (--max-clips)",
          "skipped: bomb.cbz / liar-4.png: cannot read the file (the entry holds more data than its header says)",
          "bomb.cbz / page-2 ",
          "clip 1 of 500: aa-good.cbz / 1 "}) {
        EXPECT_NE(err.find(expected), std::string::npos) << expected << "\n" << err.substr(0, 4000);
    }
    // The cut and flipped archives gave some of their pages.
    for (const char* book : {"cut.cbz / 0 ", "cut.cbt / 0 ", "cut.cbr / 0 ", "flipped.cbt / 0 ", "flipped.cbr / 0 "})
        EXPECT_NE(err.find(book), std::string::npos) << book;
    RecordProperty("peak_rss_mib", std::to_string(int(peakMiB(r))));
    if (residentMemoryIsMeaningful) {
        EXPECT_LT(peakMiB(r), 512.0);
    }

    // Without auto sizing a PDF page keeps its own size: the enormous page
    // is rendered within the pixel limit all the same.
    const ProgramResult own = runCli({"--no-resize", "-o", dir.file("own/book.swf"), dir.file("enormous.pdf")}, options);
    ASSERT_FALSE(own.timedOut);
    EXPECT_EQ(own.exitCode, 0) << own.err;
    RecordProperty("peak_rss_mib_own_size", std::to_string(int(peakMiB(own))));
    if (residentMemoryIsMeaningful) {
        EXPECT_LT(peakMiB(own), 512.0);
    }
}

// Bytes of an export's entries in memory at once, and what the child may
// peak at beside them: the program itself and a page in the making.
constexpr double entryBudgetMiB = 256;
#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer keeps freed blocks resident in its quarantine, 256 MiB
// of them by default, before it hands their memory out again.
constexpr double allowedPeakMiB = 400 + 256;
#else
constexpr double allowedPeakMiB = 400;
#endif

// Eight entries that claim 1000 bytes each and hold 512 MiB of zeros each,
// read by eight threads: each is stopped a byte past its claim, and the
// pages beside them are made.
TEST(HostileBooks, LyingEntriesAreStoppedAtTheirClaimInBoundedMemory)
{
    TempFolder dir;
    const std::vector<uint8_t> page = bmpBytes(200, 280, scanLike(200, 280, 7));
    writeBytes(dir.file("bomb.cbz"), lyingBomb(8, page));
    ProgramOptions options;
    options.timeoutSeconds = 120;
    const ProgramResult r = runCli({"--jobs", "8", "-o", dir.file("out/book.swf"), dir.file("bomb.cbz")}, options);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (int i = 1; i <= 8; ++i) {
        const std::string skipped = "skipped: bomb.cbz / liar-" + std::to_string(i) +
                                    ".png: cannot read the file (the entry holds more data than its header says)";
        EXPECT_NE(r.err.find(skipped), std::string::npos) << skipped << "\n" << r.err.substr(0, 4000);
    }
    EXPECT_NE(r.err.find("done: 2 pages"), std::string::npos) << r.err;
    RecordProperty("peak_rss_mib", std::to_string(int(peakMiB(r))));
    if (residentMemoryIsMeaningful) {
        EXPECT_LT(peakMiB(r), allowedPeakMiB + shadowMiB(entryBudgetMiB)) << r.err;
    }
}

// Eight honest entries of 200 MiB each, read by eight threads: the threads
// share one budget of entry bytes, so they hold one such entry at a time.
TEST(HostileBooks, HonestLargeEntriesShareOneBudgetOfMemory)
{
    TempFolder dir;
    const std::vector<uint8_t> page = bmpBytes(200, 280, scanLike(200, 280, 8));
    DeflatedEntry zeros = deflatedZeros("zeros", uint64_t(200) << 20);
    std::vector<DeflatedEntry> entries = {deflatedEntry("page-1.bmp", page)};
    for (int i = 1; i <= 8; ++i) {
        zeros.name = "large-" + std::to_string(i) + ".png";
        entries.push_back(zeros);
    }
    entries.push_back(deflatedEntry("page-2.bmp", page));
    writeBytes(dir.file("large.cbz"), zipOfDeflated(entries));
    ProgramOptions options;
    options.timeoutSeconds = 240;
    const ProgramResult r = runCli({"--jobs", "8", "-o", dir.file("out/book.swf"), dir.file("large.cbz")}, options);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Read whole, then found to be no PNG.
    for (int i = 1; i <= 8; ++i) {
        const std::string skipped = "skipped: large.cbz / large-" + std::to_string(i) + ".png: not a picture";
        EXPECT_NE(r.err.find(skipped), std::string::npos) << skipped << "\n" << r.err.substr(0, 4000);
    }
    EXPECT_NE(r.err.find("done: 2 pages"), std::string::npos) << r.err;
    RecordProperty("peak_rss_mib", std::to_string(int(peakMiB(r))));
    if (residentMemoryIsMeaningful) {
        EXPECT_LT(peakMiB(r), allowedPeakMiB + shadowMiB(entryBudgetMiB)) << r.err;
    }
}

} // namespace
} // namespace pagrin::test
