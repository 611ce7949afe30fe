// pagrin-cli with books: archives and PDFs as inputs, number order, and one
// book per input with --each.

#include "BookFixtures.h"
#include "CliRunner.h"
#include "ExportTestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>

namespace pagrin::test {
namespace {

namespace fs = std::filesystem;

// Runs pagrin-cli as a separate program and judges it by what a user would see: the exit code, the
// text on stderr and the files left on disk. A test builds its inputs in the fixture's temporary
// folder, passes their paths to runCli and searches the returned stderr for progress, skip and
// summary lines. Exit codes carry much of the meaning: 0 for a run that succeeded, 1 for input
// that failed, 2 for wrong usage and 130 for an interrupt. Inputs and outputs share the one
// folder, so names within a test must not collide unless the test wants them to.
class BookCliTest : public ::testing::Test {
protected:
    std::vector<uint8_t> page(int seed, int w = 300, int h = 400) { return bmpBytes(w, h, scanLike(w, h, seed)); }

    // Page names carry no leading zeros (p1 to p10, not p01), which is what makes text order and
    // number order differ once a book has ten pages. The returned path can go straight into the
    // arguments.
    std::string cbz(const std::string& name, int pages)
    {
        std::vector<BookEntry> entries;
        for (int i = 1; i <= pages; ++i)
            entries.push_back(BookEntry::file("p" + std::to_string(i) + ".bmp", page(i)));
        const std::string path = dir.file(name);
        writeArchive(path, ArchiveKind::Zip, entries);
        return path;
    }

    TempFolder dir;
};

TEST_F(BookCliTest, NumbersSortByValueUnlessToldOtherwise)
{
    // Ten pages is the smallest book that tells the orders apart: by value p2 is second and p10
    // last, as text p10 comes right after p1.
    const std::string book = cbz("Vol 1.cbz", 10);
    // The empty string stands for a run without the option, so the default and the explicit option
    // must meet the same expectations.
    for (const char* byValue : {"", "--natural-sort"}) {
        std::vector<std::string> args = {"-o", dir.file("natural.swf"), book};
        if (*byValue)
            args.insert(args.begin(), byValue);
        const ProgramResult natural = runCli(args);
        ASSERT_EQ(natural.exitCode, 0) << natural.err;
        EXPECT_NE(natural.err.find("clip 2 of 10: Vol 1.cbz / p2 "), std::string::npos) << natural.err;
        EXPECT_NE(natural.err.find("clip 10 of 10: Vol 1.cbz / p10 "), std::string::npos) << natural.err;
    }

    const ProgramResult plain = runCli({"--no-natural-sort", "-o", dir.file("plain.swf"), book});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_LT(plain.err.find("clip 2 of 10: Vol 1.cbz / p10 "), plain.err.find("clip 3 of 10: Vol 1.cbz / p2 "))
        << plain.err;
    // These options are switches, so giving one a value is a usage error (2), not a failed export
    // (1).
    EXPECT_EQ(runCli({"--natural-sort=1", "-o", dir.file("x.swf"), book}).exitCode, 2);
    EXPECT_EQ(runCli({"--no-natural-sort=1", "-o", dir.file("x.swf"), book}).exitCode, 2);
}

// pagrin-cli never sets a locale, so it runs in the C locale: the pages of
// books whose names are Korean, accented or in old code pages all come out,
// from the archives of the usual tools.
TEST_F(BookCliTest, BooksOfNamesBeyondAsciiGiveAllTheirPagesInTheCLocale)
{
    struct Case {
        const char* fixture;
        const char* book;
        int pages;
    };
    for (const Case c : {Case{"names-infozip.cbz", "단편집.cbz", 5}, Case{"names-zipfile.cbz", "단편집.cbz", 5},
                         Case{"names.cb7", "단편집.cb7", 5}, Case{"names-pax.cbt", "단편집.cbt", 5},
                         Case{"names.tar.zst", "단편집.tar.zst", 5}, Case{"legacy-cp949.cbz", "단편집.cbz", 4},
                         Case{"legacy-cp437.cbz", "Café.cbz", 3}}) {
        SCOPED_TRACE(c.fixture);
        // The fixture is copied to a name beyond ASCII, so the path on the command line is tested
        // along with the entry names inside.
        const std::string book = dir.file(c.book);
        writeBytes(book, readBytes(std::string(PAGRIN_CONTAINER_FIXTURES) + "/" + c.fixture));
        const ProgramResult r = runCli({"--no-sort", "-o", dir.file("out.swf"), book});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find("done: " + std::to_string(c.pages) + " pages"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("skipped:"), std::string::npos) << r.err;
        // Several cases use the same book name; removing the copy keeps one fixture's bytes from
        // standing in for another's.
        fs::remove(book);
    }
}

TEST_F(BookCliTest, WhatABookCannotGiveIsASkippedLineAndTheRestIsMade)
{
    // The inner archive sits between two pictures, so the second page appears only if reading goes
    // on past the skipped entry.
    std::vector<BookEntry> entries = {BookEntry::file("1.bmp", page(1)), BookEntry::file("inner.cbr", "Rar!"),
                                      BookEntry::file("2.bmp", page(2))};
    const std::string book = dir.file("mixed.cbt");
    writeArchive(book, ArchiveKind::Tar, entries);
    writeGarbage(dir.file("broken.pdf"));
    const ProgramResult r = runCli({"-o", dir.file("book.swf"), book, dir.file("broken.pdf")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("skipped: mixed.cbt / inner.cbr: an archive inside the archive is not opened"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("skipped: broken.pdf: not a PDF that can be read"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("done: 2 pages"), std::string::npos) << r.err;
}

TEST_F(BookCliTest, ABookIsKnownByWhatItHoldsWhereItsNameSaysNothingOrTheWrongThing)
{
    const std::string pdfBytesPath = dir.file("paper.pdf");
    writeBytes(pdfBytesPath, pdfOfScans({PdfScan{jpegBytes(60, 80, scanLike(60, 80, 1)), 60, 80, 300, 400}}));
    const std::vector<uint8_t> pdf = readBytes(pdfBytesPath);
    writeBytes(dir.file("paper"), pdf);          // a PDF saved without its extension
    writeBytes(dir.file("paper.cbz"), pdf);      // a PDF under an archive's name
    const std::vector<uint8_t> zip = readBytes(cbz("real.cbz", 2));
    writeBytes(dir.file("zipped.cbr"), zip);     // a ZIP under RAR's name
    writeBytes(dir.file("zipped"), zip);         // and under none
    const ProgramResult r = runCli({"--no-sort", "-o", dir.file("book.swf"), dir.file("paper"), dir.file("paper.cbz"),
                                    dir.file("zipped.cbr"), dir.file("zipped")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The space after the page name ends the match, so "p1 " cannot be satisfied by a name such as
    // p10.
    for (const char* clip : {"paper / 1 ", "paper.cbz / 1 ", "zipped.cbr / p1 ", "zipped / p2 "})
        EXPECT_NE(r.err.find(clip), std::string::npos) << clip << "\n" << r.err;
    // One page from each of the two PDF copies and two from each of the two ZIP copies: 1 + 1 + 2
    // + 2 = 6.
    EXPECT_NE(r.err.find("done: 6 pages"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("0 pictures skipped"), std::string::npos) << r.err;

    // A file of neither kind, named beside them, is refused before anything
    // is made.
    writeBytes(dir.file("notes.txt"), std::vector<uint8_t>{'h', 'i', '\n'});
    const ProgramResult text = runCli({"-o", dir.file("text/book.swf"), dir.file("zipped"), dir.file("notes.txt")});
    EXPECT_EQ(text.exitCode, 1) << text.err;
    // The whole of stderr is compared, so any progress line for the good book named first would
    // fail the test.
    EXPECT_EQ(text.err, "pagrin-cli: cannot use " + dir.file("notes.txt") + ": not a picture, a folder or a book\n");
    // Not even the output's parent folder may be created.
    EXPECT_FALSE(fs::exists(dir.file("text")));
}

TEST_F(BookCliTest, EachInputBecomesABookOfItsOwnAndABadOneFailsAlone)
{
    const std::string first = cbz("Vol 1.cbz", 3);
    for (int i = 1; i <= 2; ++i)
        {
        fs::create_directories(dir.file("scans"));
        writeBytes(dir.file("scans/" + std::to_string(i) + ".bmp"), page(10 + i));
    }
    // The bad book is second of four, so the books after it show that the run carries on.
    const std::string bad = dir.file("bad.cbz");
    writeGarbage(bad);
    const std::string pdf = dir.file("paper.pdf");
    writeBytes(pdf, pdfOfScans({PdfScan{jpegBytes(60, 80, scanLike(60, 80, 1)), 60, 80, 300, 400}}));

    const std::string out = dir.file("shelf");
    const ProgramResult r = runCli({"--each", "-o", out, first, bad, dir.file("scans"), pdf});
    // One failed input makes the whole run exit with 1, although three books were made.
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("book 2 of 4: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("3 of 4 books made"), std::string::npos) << r.err;
    for (const char* name : {"Vol 1", "scans", "paper"}) {
        EXPECT_TRUE(fs::exists(fs::path(out) / (std::string(name) + ".swf"))) << name;
        readMovie((fs::path(out) / (std::string(name) + "_files") / "1.swf").string());
    }
    EXPECT_FALSE(fs::exists(fs::path(out) / "bad.swf"));

    // All good: 0, and two inputs of one name do not write over each other.
    fs::create_directories(dir.file("again"));
    // The twin needs a folder of its own to have the same file name; both books would otherwise be
    // written as "Vol 1.swf".
    const std::string twin = dir.file("again/Vol 1.cbz");
    fs::copy_file(first, twin);
    const ProgramResult ok = runCli({"--each", "-q", "-o", dir.file("out2"), first, twin});
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_EQ(ok.err, "");
    EXPECT_TRUE(fs::exists(dir.file("out2/Vol 1.swf")));
    EXPECT_TRUE(fs::exists(dir.file("out2/Vol 1 (2).swf")));

    // Usage: an output folder is needed.
    const ProgramResult usage = runCli({"--each", first});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_NE(usage.err.find("no output folder given"), std::string::npos) << usage.err;
}

TEST_F(BookCliTest, InterruptDuringEachStopsWith130AndMakesNoFurtherBook)
{
    std::vector<BookEntry> entries;
    const std::vector<uint8_t> big = jpegBytes(1200, 1700, scanLike(1200, 1700, 1));
    // Numbers from 1000 to 1039 have equal width, so the pages keep one order whether sorted by
    // text or by value.
    for (int i = 0; i < 40; ++i)
        entries.push_back(BookEntry::file(std::to_string(1000 + i) + ".jpg", big));
    const std::string slow = dir.file("slow.cbz");
    writeArchive(slow, ArchiveKind::Zip, entries);
    const std::string later = cbz("later.cbz", 2);
    bool sent = false;
    ProgramOptions options;
    options.onErrorOutput = [&](pid_t pid, const std::string& err) {
        // The flag limits the test to one SIGINT even if the text still matches on a later call.
        // Only the slow book has 40 clips, so the signal is sent while that book is being made.
        if (!sent && err.find("clip 2 of 40") != std::string::npos) {
            kill(pid, SIGINT);
            sent = true;
        }
    };
    const ProgramResult r = runCli({"--each", "--part-size", "1", "-o", dir.file("out"), slow, later}, options);
    // Without a signal sent, the checks below would say nothing about interrupts.
    ASSERT_TRUE(sent);
    // 130 is the shell convention for an interrupt: 128 plus SIGINT's number, 2.
    EXPECT_EQ(r.exitCode, 130) << r.err;
    EXPECT_FALSE(fs::exists(dir.file("out/slow.swf")));
    EXPECT_FALSE(fs::exists(dir.file("out/later.swf")));
}

} // namespace
} // namespace pagrin::test
