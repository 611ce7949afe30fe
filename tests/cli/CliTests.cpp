// pagrin-cli as a user runs it: exit statuses, what it prints, its options.

#include "CliRunner.h"
#include "ExportTestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>

namespace pagrin::test {
namespace {

namespace fs = std::filesystem;

using Result = ProgramResult;

// Whether the text holds a Hangul syllable (U+AC00 to U+D7A3: EA B0 80 to
// ED 9E A3 in UTF-8).
bool hasHangul(const std::string& text)
{
    // Adding to i, not taking 2 from size(), keeps the bound right for texts of fewer than three
    // bytes: size() is unsigned, and size() - 2 would wrap to a huge number.
    for (size_t i = 0; i + 2 < text.size(); ++i) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        const auto b1 = static_cast<unsigned char>(text[i + 1]);
        // Puts the code point together from the three bytes: four bits of the first, six of each
        // other. U+D55C is ED 95 9C: D gives 0xD000, 0x15 << 6 gives 0x540 and 0x1C stays, in sum
        // 0xD55C, inside the range.
        const unsigned code = (b0 & 0x0Fu) << 12 | (b1 & 0x3Fu) << 6 | (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
        // The first byte needs its own test, as the masks drop its high bits: plain "MAB" (4D 41
        // 42) also comes out as 0xD042, and would count as Hangul without it.
        if ((b0 & 0xF0u) == 0xE0u && code >= 0xAC00 && code <= 0xD7A3)
            return true;
    }
    return false;
}

// Counts overlapping places too, since each search starts one character after the last hit: "aa"
// stands twice in "aaa".
size_t occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// GoogleTest makes a new fixture for each test, so every test starts with a folder of its own and
// can check exactly what is left in it.
class CliTest : public ::testing::Test {
protected:
    // Writes a picture and gives back its full path. The length of the name goes to scanLike as
    // its last argument, so names of equal length ask for the same content at the same size.
    std::string picture(const std::string& name, int w = 300, int h = 400)
    {
        const fs::path path = dir.path() / name;
        // Lets a test name a picture in folders not made yet, such as "scans/sub/p1.bmp"; folders
        // already there are no error.
        fs::create_directories(path.parent_path());
        writeBmp(path.string(), w, h, scanLike(w, h, int(name.size())));
        return path.string();
    }
    TempFolder dir;
};

TEST_F(CliTest, HelpAndVersionExitWithZero)
{
    Result help = runCli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--parts-url"), std::string::npos);
    Result version = runCli({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // rfind from position 0 can match only at the very start, so this asks whether the output
    // begins with the program's name.
    EXPECT_EQ(version.out.rfind("pagrin-cli ", 0), 0u);
}

TEST_F(CliTest, ExportsAFolderSortedByNameWithProgressLines)
{
    picture("scans/p10.bmp");
    picture("scans/p9.bmp");
    picture("scans/sub/p1.bmp");
    // A name taken by a file: the parts folder cannot be made.
    writeGarbage(dir.file("taken_files"));
    // The parts folder takes its name from the movie, taken.swf giving taken_files, so the plain
    // file made above stands in its way.
    const Result r = runCli({"-o", dir.file("taken.swf"), dir.file("scans")});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(r.err.ends_with("pagrin-cli: cannot make the folder " + dir.file("taken_files") + "/: File exists\n"))
        << r.err;

    // A missing output folder is made.
    const Result ok = runCli({"--no-natural-sort", "-o", dir.file("out/book.swf"), dir.file("scans")});
    // Stops the test here on failure, as the checks that follow read the progress lines and the
    // files of a finished export.
    ASSERT_EQ(ok.exitCode, 0) << ok.err;
    // Digits compare one by one here (p10, p9), and the folder's own pictures
    // come before its folder "sub", whose p1 stands there.
    const size_t first = ok.err.find("clip 1 of 3: p10 ");
    // The character '1' comes before '9', so p10 goes ahead of p9; by value the two would change
    // places.
    const size_t second = ok.err.find("clip 2 of 3: p9 ");
    const size_t third = ok.err.find("clip 3 of 3: p1 ");
    ASSERT_NE(first, std::string::npos) << ok.err;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_NE(ok.err.find("done: 3 pages in 1 part movie, "), std::string::npos) << ok.err;
    EXPECT_TRUE(fs::exists(dir.path() / "out/book.swf"));
    // Reads the part back as a movie for the sake of the reading alone; the result is not used.
    readMovie(dir.file("out/book_files/1.swf"));
}

TEST_F(CliTest, NoSortKeepsTheOrderGivenAndQuietPrintsNothing)
{
    const std::string b = picture("b.bmp"), a = picture("a.bmp");
    const Result r = runCli({"--no-sort", "-o", dir.file("book.swf"), b, a});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The names are given against their sorted order, b before a, so a sort that still ran would
    // turn the two lines round.
    EXPECT_LT(r.err.find("clip 1 of 2: b "), r.err.find("clip 2 of 2: a "));
    // Quiet silences a successful run altogether. Errors and skipped pictures are still printed
    // under -q, as tests further down check.
    const Result quiet = runCli({"-q", "-o", dir.file("q.swf"), b, a});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.out, "");
}

TEST_F(CliTest, PartsUrlReplacesThePlayersFolder)
{
    const std::string page = picture("a.bmp");
    const std::string url = "http://127.0.0.1:8080/books/book_files/";
    const Result r = runCli({"--parts-url", url, "-o", dir.file("book.swf"), page});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto index = readBytes(dir.file("book.swf"));
    // Built from the two iterators, the string keeps the zero bytes of the movie, so the searches
    // cover the whole file and not just the part before the first zero.
    const std::string text(index.begin(), index.end());
    // Adding the character '\0' appends one zero byte, so the address must end right there in the
    // movie; a longer one that merely begins alike does not match. Finding it also shows that the
    // strings lie readable in the file, which gives the absence checked next its meaning.
    EXPECT_NE(text.find(url + '\0'), std::string::npos);
    EXPECT_EQ(text.find("Clix Comics"), std::string::npos);
}

TEST_F(CliTest, NothingUsableFailsWithOne)
{
    writeGarbage(dir.file("bad.jpg"));
    // A file named like a picture is taken as input and turns out bad only when it is read. That
    // is why a "skipped" line comes first and the failure last, while the missing file below is
    // refused at once with a single line.
    const Result r = runCli({"-o", dir.file("book.swf"), dir.file("bad.jpg")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.ends_with("pagrin-cli: none of the pictures could be used: " + dir.file("book.swf")
                                + " was not written\n"))
        << r.err;
    EXPECT_NE(r.err.find("skipped: " + dir.file("bad.jpg") + ": not a picture, or a damaged one ("), std::string::npos)
            << r.err;
    EXPECT_FALSE(hasHangul(r.err)) << r.err;
    EXPECT_FALSE(fs::exists(dir.file("book.swf")));

    const Result none = runCli({"-o", dir.file("book.swf"), dir.file("missing.png")});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.err, "pagrin-cli: cannot read " + dir.file("missing.png") + ": No such file or directory\n");
}

// Every failure names the file or folder and the system's reason, in
// English, as the last line; the exit status is 1.
TEST_F(CliTest, FailuresNameThePathAndTheSystemsReason)
{
    const std::string page = picture("a.bmp");
    writeGarbage(dir.file("plain"));
    // A folder standing where the index movie belongs: a file cannot be written over it, and the
    // system says "Is a directory". The next line does the same to the first part.
    fs::create_directories(dir.file("index/book.swf"));
    fs::create_directories(dir.file("part/book_files/1.swf"));
    // One obstacle for each step of an export: making the folder of the book, writing the index
    // movie, writing a part.
    const struct {
        const char* target;
        std::string lastLine;
    } cases[] = {
        {"plain/book.swf", "pagrin-cli: cannot make the folder " + dir.file("plain") + "/: File exists"},
        {"index/book.swf", "pagrin-cli: cannot write " + dir.file("index/book.swf") + ": Is a directory"},
        {"part/book.swf", "pagrin-cli: cannot write " + dir.file("part/book_files/1.swf") + ": Is a directory"},
    };
    for (const auto& c : cases) {
        // The empty string stands for a run without the flag. It must not reach the program, where
        // it would be an argument of its own, so *quiet is tested before it is put in.
        for (const char* quiet : {"", "-q"}) {
            std::vector<std::string> args = {"-o", dir.file(c.target), page};
            if (*quiet)
                args.insert(args.begin(), quiet);
            const Result r = runCli(args);
            EXPECT_EQ(r.exitCode, 1) << c.target << quiet;
            // Without -q, progress lines may come first, so only the end is compared; with -q the
            // whole text must be the error.
            EXPECT_TRUE(r.err.ends_with(c.lastLine + "\n")) << c.target << quiet << "\n" << r.err;
            EXPECT_FALSE(hasHangul(r.err)) << r.err;
            if (*quiet) {
                EXPECT_EQ(r.err, c.lastLine + "\n") << "only the error with --quiet";
            }
        }
    }
}

TEST_F(CliTest, AFullListIsToldInEnglish)
{
    const std::string a = picture("a.bmp"), b = picture("b.bmp");
    // Two pictures for a list of one: the surplus is told but is no failure, so the exit status
    // stays 0.
    const Result r = runCli({"--max-clips", "1", "-o", dir.file("book.swf"), a, b});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("pagrin-cli: the list is full: only the first picture is taken (--max-clips)\n"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(hasHangul(r.err)) << r.err;
    // Were hasHangul to answer false to everything, each check for its absence would pass; a
    // Korean sentence shows that it can find something.
    EXPECT_TRUE(hasHangul("목록에 파일이 너무 많습니다.")) << "the check itself";
}

// A skipped picture is told once, as it is met: not again in the summary,
// and with --quiet too.
TEST_F(CliTest, EachSkippedPictureIsPrintedOnce)
{
    const std::string good = picture("good.bmp");
    writeGarbage(dir.file("bad.jpg"));
    for (const char* quiet : {"", "-q"}) {
        // The flag becomes part of the name, book.swf and book-q.swf, so that the second run does
        // not meet the output of the first.
        std::vector<std::string> args = {"--no-sort", "-o", dir.file(std::string("book") + quiet + ".swf"),
                                         dir.file("bad.jpg"), good};
        if (*quiet)
            args.insert(args.begin(), quiet);
        const Result r = runCli(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // The file is named once in its "skipped" line, so a second mention anywhere, as in a
        // summary, makes the count 2.
        EXPECT_EQ(occurrences(r.err, "bad.jpg"), 1u) << quiet << "\n" << r.err;
        EXPECT_NE(r.err.find("skipped: " + dir.file("bad.jpg") + ": not a picture, or a damaged one ("), std::string::npos)
            << r.err;
        if (!*quiet) {
            // The comma and space in front pin the whole number, and "picture" the singular; the
            // summary itself is printed only without -q.
            EXPECT_NE(r.err.find(", 1 picture skipped, "), std::string::npos) << r.err;
        }
    }
}

TEST_F(CliTest, SkippedPicturesAreToldByTheirPlaceWithControlCharactersWrittenOut)
{
    // Found in a folder: the path inside it, chapters apart; two files of
    // one name in two folders cannot be told alike.
    picture("scans/ch1/01.bmp");
    // The picture above brought ch1 into being; ch2 gets no picture, so it is made by hand before
    // files are written there.
    fs::create_directories(dir.file("scans/ch2"));
    writeGarbage(dir.file("scans/ch1/07.png"));
    writeGarbage(dir.file("scans/ch2/07.png"));
    // A name that would colour the terminal and move the cursor.
    writeGarbage(dir.file("scans/ch2/\x1b[31mred\x1b[0m\u009b.jpg"));
    const Result r = runCli({"-o", dir.file("book.swf"), dir.file("scans")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("skipped: ch1/07.png: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("skipped: ch2/07.png: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("skipped: ch2/\\x1b[31mred\\x1b[0m\\u009b.jpg: "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << "no raw escape reaches the terminal";
    // The two files named 07.png and the one with the control characters; 01.bmp alone makes the
    // book.
    EXPECT_NE(r.err.find("3 pictures skipped"), std::string::npos) << r.err;
}

TEST_F(CliTest, NamesWithDashesQuotesAndKoreanWork)
{
    const std::string odd = picture("-첫 페이지 \"1\" 'a' & #%.bmp");
    // After "--" the rest are inputs, whatever they begin with. The name of the movie starts with
    // a dash too, but stands as the value of -o.
    const Result r = runCli({"-o", dir.file("-제목 #1.swf"), "--", odd});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("-첫 페이지 \"1\" 'a' & #%"), std::string::npos);
    readMovie(dir.file("-제목 #1_files/1.swf"));
    EXPECT_TRUE(fs::exists(dir.file("-제목 #1.swf")));
}

TEST_F(CliTest, InterruptCancelsAtTheNextClipAndExitsWith130)
{
    const std::string page = picture("page.bmp", 1200, 1700);
    // With a part for each page, parts are already being written when the interrupt comes, so the
    // cancel has something to remove.
    std::vector<std::string> args = {"--no-sort", "--part-size", "1", "-o", dir.file("book.swf")};
    for (int i = 0; i < 400; ++i)
        args.push_back(page);
    // The callback is handed the standard error gathered so far, so "clip 2" is found again at
    // each later call. Without this flag a second interrupt would follow, and that ends the
    // program without the "cancelled:" line.
    bool sent = false;
    ProgramOptions options;
    options.onErrorOutput = [&](pid_t pid, const std::string& err) {
        if (!sent && err.find("clip 2 of 400") != std::string::npos) {
            kill(pid, SIGINT);
            sent = true;
        }
    };
    const Result r = runCli(args, options);
    ASSERT_TRUE(sent);
    // 130 is 128 + 2, the number of SIGINT. The runner reports the same for a program killed by
    // that signal, so the "cancelled:" line is what shows an orderly end.
    EXPECT_EQ(r.exitCode, 130) << r.err;
    EXPECT_NE(r.err.find("cancelled:"), std::string::npos) << r.err;
    // What was written goes with the cancel: only the picture is left.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"page.bmp"});
}

// A second interrupt ends the program at once, without the summary of a
// cancel; what it wrote waits in the hidden staging folder beside the book
// (whole movies only), and the next export of the book removes it.
TEST_F(CliTest, SecondInterruptEndsAtOnceWith130LeavingOnlyWholeFiles)
{
    // Pictures slow enough that the second interrupt comes while the one in
    // hand is still being made.
    const std::string page = picture("page.bmp", 3000, 4200);
    std::vector<std::string> args = {"--jobs", "1", "--no-sort", "--part-size", "1", "-o", dir.file("book.swf")};
    for (int i = 0; i < 100; ++i)
        args.push_back(page);
    // Counts the interrupts sent: 0, then 1 at the second clip, then 2 once the program has
    // answered the first.
    int sent = 0;
    ProgramOptions options;
    options.onErrorOutput = [&](pid_t pid, const std::string& err) {
        if (sent == 0 && err.find("clip 2 of 100") != std::string::npos) {
            kill(pid, SIGINT);
            sent = 1;
        }
        // Waiting for the program's own words makes sure the first interrupt was handled. Two sent
        // in a row could merge into one, as a pending signal of the same kind is not queued.
        if (sent == 1 && err.find("press Ctrl+C again to stop at once\n") != std::string::npos) {
            kill(pid, SIGINT);
            sent = 2;
        }
    };
    const Result r = runCli(args, options);
    ASSERT_EQ(sent, 2);
    EXPECT_EQ(r.exitCode, 130) << r.err;
    EXPECT_EQ(r.err.find("cancelled:"), std::string::npos) << "ended at once, with no summary\n" << r.err;
    EXPECT_FALSE(fs::exists(dir.file("book.swf")));
    EXPECT_FALSE(fs::exists(dir.file("book_files")));
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (name == "page.bmp")
            continue;
        // Apart from the picture, only the staging folder of this book may be left; what follows
        // the fixed beginning of its name is not checked.
        EXPECT_EQ(name.rfind(".book.pagrin-tmp-", 0), 0u) << name;
        for (const auto& part : fs::recursive_directory_iterator(entry.path())) {
            if (part.is_regular_file())
                readMovie(part.path().string());
        }
    }

    // The same output name again, this time with one page and no interrupt, so the staging folder
    // left by the first run is there to be cleared.
    const Result again = runCli({"-o", dir.file("book.swf"), page});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    // A folder is listed in no particular order, so the names are sorted before the lists are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"book.swf", "book_files", "page.bmp"}));
}

} // namespace
} // namespace pagrin::test
