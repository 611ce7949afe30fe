// What pagrin-cli says and does about the command line itself: usage errors
// in two lines, inputs that cannot be taken stopping it before anything is
// written, the page widths taken, English counts, paths told short, and the
// order of names with numbers.

#include "CliRunner.h"
#include "ExportTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace pagrin::test {
namespace {

namespace fs = std::filesystem;

// The second line of each usage error; failures that are not about usage, with exit status 1, come
// without it.
const std::string tryHelp = "Try 'pagrin-cli --help'.\n";

// The SWF tag holding the JPEG tables that the pages of a part share. The streams of the pages
// come without them and are decoded together with this tag's body.
constexpr uint16_t tagJpegTables = 8;

// The picture names on the "clip I of N: NAME (" lines, in order.
std::vector<std::string> clipNames(const std::string& err)
{
    std::vector<std::string> names;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        // The first ": " ends the count and the last " (" begins the details, so a name with
        // brackets of its own stays whole. In "clip 2 of 12: page10 (" they stand at 12 and 20,
        // and the 6 characters from 14 on are "page10".
        const size_t colon = line.find(": ");
        const size_t paren = line.rfind(" (");
        // Other lines, such as those of written parts or the summary, are passed over; both marks
        // must be there, and in this order, before a length is worked out from them.
        if (line.rfind("clip ", 0) == 0 && colon != std::string::npos && paren != std::string::npos && paren > colon)
            names.push_back(line.substr(colon + 2, paren - colon - 2));
    }
    return names;
}

// Every entry under `folder`, as paths relative to it, sorted.
std::vector<std::string> entriesUnder(const fs::path& folder)
{
    // Folders are listed as well as files. The iterator throws when `folder` is not there, so a
    // folder that was never made fails the test rather than giving an empty list.
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        found.push_back(fs::relative(entry.path(), folder).string());
    // The walk has no fixed order. Sorting goes by bytes, where '.' comes before '_', so "a.swf"
    // stands ahead of "a_files" in the lists expected.
    std::sort(found.begin(), found.end());
    return found;
}

// Each test has its own folder, filled with small pictures, and can run the program either from
// the tests' own working folder or, with runHere, from inside that folder.
class CommandLineTest : public ::testing::Test {
protected:
    std::string picture(const std::string& name, int w = 60, int h = 80)
    {
        const fs::path path = dir.path() / name;
        fs::create_directories(path.parent_path());
        writeBmp(path.string(), w, h, scanLike(w, h, int(name.size())));
        return path.string();
    }

    // Runs pagrin-cli in the test's folder, so that relative paths are
    // taken from there.
    ProgramResult runHere(const std::vector<std::string>& args)
    {
        ProgramOptions options;
        const std::string folder = dir.path().string();
        // Changes folder in the child only, so the tests themselves stay where they are. The
        // lambda holds its own copy of the path; if the change fails, the child exits with 77.
        options.inChild = [folder] { return ::chdir(folder.c_str()) == 0; };
        return runCli(args, options);
    }

    TempFolder dir;
};

TEST_F(CommandLineTest, AUsageErrorIsOneLineOfWhatWasWrongAndOneOfWhereToLook)
{
    const std::string page = picture("a.bmp");
    const std::string book = dir.file("b.swf");
    // Each `what` is the first line without the "pagrin-cli: " in front, which the loop adds
    // together with the hint about --help.
    const struct {
        std::vector<std::string> args;
        std::string what;
    } cases[] = {
        {{}, "no output file given (-o BOOK.swf)"},
        {{page}, "no output file given (-o BOOK.swf)"},
        {{"-o"}, "option -o needs a value"},
        {{"-o", book}, "no pictures or folders given"},
        {{"--each", page}, "no output folder given (--each -o OUTDIR)"},
        {{"--frobnicate", "-o", book, page}, "unknown option --frobnicate"},
        {{"--max-width", "wide", "-o", book, page},
         "option --max-width needs a whole number from 320 to 1024, not 'wide'"},
        {{"--part-size=0", "-o", book, page}, "option --part-size needs a whole number of at least 1, not '0'"},
        {{"--no-sort=yes", "-o", book, page}, "option --no-sort takes no value"},
        {{"--no-natural-sort=1", "-o", book, page}, "option --no-natural-sort takes no value"},
        {{"-o", dir.file("out") + "/", page}, "'" + dir.file("out") + "/' does not name a movie file"},
        // A control character of the command line is written out.
        {{"--\x1b[2J", "-o", book, page}, "unknown option --\\x1b[2J"},
    };
    for (const auto& c : cases) {
        // Quiet does not silence usage errors: both runs must print the same two lines. For the
        // case with no arguments, the second run has -q alone.
        for (const char* quiet : {"", "-q"}) {
            std::vector<std::string> args = c.args;
            if (*quiet)
                args.insert(args.begin(), quiet);
            const ProgramResult r = runCli(args);
            EXPECT_EQ(r.exitCode, 2) << ::testing::PrintToString(args);
            // The whole text is compared, so nothing may come before or after. For "-o" alone it
            // is "pagrin-cli: option -o needs a value" and the hint on the next line.
            EXPECT_EQ(r.err, "pagrin-cli: " + c.what + "\n" + tryHelp) << ::testing::PrintToString(args);
            EXPECT_EQ(r.out, "");
        }
    }
    // Most of the cases name this book and a good picture, and still nothing may be written. The
    // check below does the same for the path that ended in a slash.
    EXPECT_FALSE(fs::exists(book));
    EXPECT_FALSE(fs::exists(dir.file("out")));
}

TEST_F(CommandLineTest, TheWidthsTakenAreTheWindowsFrom320To1024)
{
    // Wider than the largest width taken, so 320 and 1024 both need the page scaled down and the
    // decoded width shows that the option was used.
    const std::string page = picture("wide.bmp", 1400, 1000);
    // Both limits are tried from both sides: 319 and 1025 are the nearest numbers refused, 320 and
    // 1024 the outermost taken.
    const struct {
        const char* width;
        bool taken;
    } cases[] = {{"319", false}, {"320", true}, {"1024", true}, {"1025", false}, {"abc", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // A folder for each width, such as w319, so that a refused width can be shown not to have
        // made even its folder.
        const std::string out = dir.file(std::string("w") + c.width + "/book.swf");
        // --no-split keeps the wide picture as one page, which the check for a single page stream
        // below relies on.
        const ProgramResult r = runCli({"--no-split", "--max-width", c.width, "-o", out, page});
        if (c.taken) {
            ASSERT_EQ(r.exitCode, 0) << r.err;
            // The page is scaled down to the width asked for.
            const SwfFile part = readMovie(dir.file(std::string("w") + c.width + "/book_files/1.swf"));
            const SwfFileTag* tables = part.findTag(tagJpegTables);
            // Stops here when the part has no such tag, since its body is read through the pointer
            // further down.
            ASSERT_NE(tables, nullptr);
            const std::vector<std::vector<uint8_t>> pages = pageStreams(part);
            ASSERT_EQ(pages.size(), 1u);
            int width = 0, height = 0;
            // The decoded pixels only have to be there; what matters is the width that decodePage
            // reports through its arguments.
            EXPECT_FALSE(decodePage(tables->body, pages[0], width, height).empty());
            EXPECT_EQ(width, std::stoi(c.width));
        } else {
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_EQ(r.err, std::string("pagrin-cli: option --max-width needs a whole number from 320 to 1024, not '")
                                 + c.width + "'\n" + tryHelp);
            EXPECT_FALSE(fs::exists(fs::path(out).parent_path()));
        }
    }
}

TEST_F(CommandLineTest, AnInputThatCannotBeTakenStopsItBeforeAnythingIsWritten)
{
    const std::string good = picture("scans/p1.bmp");
    const std::string notes = dir.write("notes.txt", "not a picture");
    // A pipe has the name of a picture but no writer. Opening it for reading in the plain way
    // would wait for one, so a program that went by the ending alone would hang until the time
    // limit. The .cbz does the same for books.
    ASSERT_EQ(::mkfifo(dir.file("pipe.png").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(dir.file("pipe.cbz").c_str(), 0600), 0);
    // Two kinds of refusal: "cannot read" with the system's reason where the path leads nowhere,
    // and "cannot use" where something is there but of the wrong kind. A path that goes on below a
    // file, like p1.bmp/p2.bmp, is of the first kind.
    const struct {
        std::string input;
        std::string line;
    } cases[] = {
        {dir.file("missing.png"), "cannot read " + dir.file("missing.png") + ": No such file or directory"},
        {dir.file("missing/"), "cannot read " + dir.file("missing/") + ": No such file or directory"},
        {good + "/p2.bmp", "cannot read " + good + "/p2.bmp: Not a directory"},
        {notes, "cannot use " + notes + ": not a picture, a folder or a book"},
        {dir.file("pipe.png"), "cannot use " + dir.file("pipe.png") + ": not a picture, a folder or a book"},
        {dir.file("pipe.cbz"), "cannot use " + dir.file("pipe.cbz") + ": not a picture, a folder or a book"},
        {"/dev/null", "cannot use /dev/null: not a picture, a folder or a book"},
    };
    for (const auto& c : cases) {
        for (const char* quiet : {"", "-q"}) {
            SCOPED_TRACE(c.input + " " + quiet);
            // The bad input stands between two good ones, so the program has to look at all of its
            // inputs before it starts on the first.
            std::vector<std::string> args = {"-o", dir.file("out/book.swf"), good, c.input, dir.file("scans")};
            if (*quiet)
                args.insert(args.begin(), quiet);
            const ProgramResult r = runCli(args);
            // The command line itself is well formed, so the status is 1 and not the 2 of a usage
            // error.
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.err, "pagrin-cli: " + c.line + "\n");
            // The folder of the book is made only when an export gets under way, so its absence
            // shows that the run stopped earlier.
            EXPECT_FALSE(fs::exists(dir.file("out"))) << "written all the same";
        }
    }

    // Each input that cannot be taken has its line, in the order given.
    const ProgramResult two = runCli({"-o", dir.file("out/book.swf"), notes, good, dir.file("missing.png")});
    EXPECT_EQ(two.exitCode, 1);
    const std::string notesLine = "pagrin-cli: cannot use " + notes + ": not a picture, a folder or a book\n";
    const std::string missingLine =
        "pagrin-cli: cannot read " + dir.file("missing.png") + ": No such file or directory\n";
    // The good picture in the middle gets no line, and the first bad input does not end the
    // checking: the second is told as well.
    EXPECT_EQ(two.err, notesLine + missingLine);
    EXPECT_FALSE(fs::exists(dir.file("out")));
}

TEST_F(CommandLineTest, UnreadableInputsStopItBeforeAnythingIsWritten)
{
    const std::string good = picture("in/good.bmp");
    const std::string locked = picture("in/locked.bmp");
    const std::string closed = dir.folder("in/closed");
    // Put in while the folder can still be entered; the permissions are taken away only after
    // everything is in place.
    picture("in/closed/inside.bmp");
    const fs::path out = dir.path() / "out";
    fs::create_directory(out);
    // Open to everyone, as the program may run below as another user. Otherwise that user could
    // not write here at all, and an empty folder would prove nothing.
    fs::permissions(out, fs::perms::all);
    // Without permissions the file cannot be opened; the folder on the next line can be neither
    // listed nor entered.
    fs::permissions(locked, fs::perms::none);
    fs::permissions(closed, fs::perms::none);

    // Left as it is when the tests do not run as root: the built program is then run as the same
    // user.
    ProgramOptions unprivileged;
    // Permissions do not stop root: then it runs as an unprivileged user,
    // from a copy of the program that user can reach.
    if (::geteuid() == 0) {
        unprivileged.program = programCopyForAnyUser(dir.file("bin"));
        if (unprivileged.program.empty())
            GTEST_SKIP() << "running as root, and no copy of pagrin-cli could be put where an unprivileged user can "
                            "run it";
        unprivileged.inChild = [] {
            ::unsetenv("TSAN_OPTIONS");
            // The group has to go first: once the user is changed, the process no longer has the
            // right to change its group. If either call fails, the child does not run the program
            // and exits with 77.
            return ::setgid(65534) == 0 && ::setuid(65534) == 0;
        };
    }
    const struct {
        std::string input;
        std::string line;
    } cases[] = {
        {locked, "pagrin-cli: cannot read " + locked + ": Permission denied\n"},
        {closed, "pagrin-cli: cannot read " + closed + ": Permission denied\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        // The book gets a folder of its own inside `out`, so even a folder made too early would
        // show in the check for emptiness.
        const ProgramResult r = runCli({"-o", (out / "book/book.swf").string(), good, c.input}, unprivileged);
        // 77 is how a child reports that its preparation failed, so the test is skipped: the
        // program was not run, and nothing can be said about it.
        if (r.exitCode == 77)
            GTEST_SKIP() << "running as root and cannot drop to an unprivileged user";
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(r.err, c.line);
        EXPECT_TRUE(fs::is_empty(out)) << "written all the same";
    }
    // The check itself: the good one alone is made.
    const ProgramResult made = runCli({"-q", "-o", (out / "book/book.swf").string(), good}, unprivileged);
    EXPECT_EQ(made.exitCode, 0) << made.err;
    // Gives the permissions back so that the temporary folder can be emptied by its owner. The
    // skips above leave without this, but they are for root, whom permissions do not stop.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(closed, fs::perms::owner_all);
}

TEST_F(CommandLineTest, WithEachAnInputThatCannotBeTakenFailsItsBookAlone)
{
    const std::string first = picture("a/1.bmp");
    const std::string last = picture("c/1.bmp");
    const std::string missing = dir.file("b");
    // One book for each input, named after it: a gives a.swf. The missing one stands in the
    // middle, so there is a book to be made after the failure.
    const ProgramResult r = runCli({"--each", "-o", dir.file("shelf"), dir.file("a"), missing, dir.file("c")});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // One piece of text from the heading of book 2 to that of book 3: the error must stand
    // directly under its own book, and the run must go on after it.
    const std::string told = "book 2 of 3: " + missing + " -> " + dir.file("shelf/b.swf") + "\n"
                             + "pagrin-cli: cannot read " + missing + ": No such file or directory\n" + "book 3 of 3: ";
    EXPECT_NE(r.err.find(told), std::string::npos) << r.err;
    EXPECT_TRUE(r.err.ends_with("2 of 3 books made\n")) << r.err;
    // The complete list, so neither b.swf nor an empty b_files may have been left by the book that
    // failed.
    EXPECT_EQ(entriesUnder(dir.file("shelf")),
              (std::vector<std::string>{"a.swf", "a_files", "a_files/1.swf", "c.swf", "c_files", "c_files/1.swf"}));

    // When no input can be taken, not even the folder of the books is made.
    const ProgramResult none = runCli({"--each", "-q", "-o", dir.file("empty"), missing});
    EXPECT_EQ(none.exitCode, 1);
    // With -q a failed run still prints the count of books. The noun follows the total and not the
    // number made: "0 of 1 book", but "2 of 3 books".
    EXPECT_EQ(none.err, "pagrin-cli: cannot read " + missing + ": No such file or directory\n0 of 1 book made\n");
    EXPECT_FALSE(fs::exists(dir.file("empty")));
}

TEST_F(CommandLineTest, CountsAreSaidInEnglish)
{
    const std::string one = picture("one.bmp");
    const std::string two = picture("two.bmp");
    writeGarbage(dir.file("bad1.jpg"));
    writeGarbage(dir.file("bad2.jpg"));

    const ProgramResult single = runCli({"-o", dir.file("single.swf"), one});
    ASSERT_EQ(single.exitCode, 0) << single.err;
    // One page and one part call for the singular, while none skipped takes the plural, "0
    // pictures".
    EXPECT_NE(single.err.find("done: 1 page in 1 part movie, "), std::string::npos) << single.err;
    EXPECT_NE(single.err.find(" bytes of parts, 0 pictures skipped, "), std::string::npos) << single.err;

    // A part a page: two of each.
    const ProgramResult pair = runCli({"--part-size", "1", "-o", dir.file("pair.swf"), one, two, dir.file("bad1.jpg")});
    ASSERT_EQ(pair.exitCode, 0) << pair.err;
    EXPECT_NE(pair.err.find("done: 2 pages in 2 part movies, "), std::string::npos) << pair.err;
    EXPECT_NE(pair.err.find(" bytes of parts, 1 picture skipped, "), std::string::npos) << pair.err;
    // The good picture keeps the run from failing, so there is a summary in which two skipped
    // pictures can be counted.
    const ProgramResult bad = runCli({"-o", dir.file("bad.swf"), one, dir.file("bad1.jpg"), dir.file("bad2.jpg")});
    ASSERT_EQ(bad.exitCode, 0) << bad.err;
    EXPECT_NE(bad.err.find(", 2 pictures skipped, "), std::string::npos) << bad.err;

    // The note about a full list is printed even with -q, and is then the only output. With a
    // limit of 1 it says "the first picture", without a number.
    const ProgramResult full1 = runCli({"--max-clips", "1", "-q", "-o", dir.file("full1.swf"), one, two});
    EXPECT_EQ(full1.err, "pagrin-cli: the list is full: only the first picture is taken (--max-clips)\n");
    // Three inputs for a list of two; the third repeats the first and is still counted as one too
    // many.
    const ProgramResult full2 = runCli({"--max-clips", "2", "-q", "-o", dir.file("full2.swf"), one, two, one});
    EXPECT_EQ(full2.err, "pagrin-cli: the list is full: only the first 2 pictures are taken (--max-clips)\n");

    // With --each a single picture makes a book too, just as a folder does.
    const ProgramResult each = runCli({"--each", "-o", dir.file("shelf"), one});
    ASSERT_EQ(each.exitCode, 0) << each.err;
    EXPECT_TRUE(each.err.ends_with("\n1 of 1 book made\n")) << each.err;
}

TEST_F(CommandLineTest, PathsAreToldAsGivenOrShorter)
{
    picture("books/scans/p1.bmp");
    // "books/.." cancels out and "." is dropped, so the path told is out/b.swf. The folder `out`
    // does not exist yet and is made by the run.
    const ProgramResult relative = runHere({"-o", "books/../out/./b.swf", "books/scans"});
    ASSERT_EQ(relative.exitCode, 0) << relative.err;
    EXPECT_NE(relative.err.find("\nwrote part 1: out/b_files/1.swf ("), std::string::npos) << relative.err;
    EXPECT_TRUE(relative.err.ends_with("\nindex movie: out/b.swf\nparts folder: out/b_files/\n")) << relative.err;
    EXPECT_TRUE(fs::exists(dir.file("out/b.swf")));
    EXPECT_TRUE(fs::exists(dir.file("out/b_files/1.swf")));

    const ProgramResult bare = runHere({"-o", "b.swf", "books/scans"});
    ASSERT_EQ(bare.exitCode, 0) << bare.err;
    // A bare name is told bare: the parts folder is b_files/, with no "./" in front and no full
    // path.
    EXPECT_TRUE(bare.err.ends_with("\nindex movie: b.swf\nparts folder: b_files/\n")) << bare.err;
    EXPECT_TRUE(fs::exists(dir.file("b_files/1.swf")));

    // An absolute path stays absolute and is only tidied: the two ".." take away books/scans, and
    // the double slash becomes one.
    const ProgramResult absolute = runCli({"-o", dir.file("books/scans/../../abs//b.swf"), dir.file("books/scans")});
    ASSERT_EQ(absolute.exitCode, 0) << absolute.err;
    EXPECT_TRUE(absolute.err.ends_with("\nindex movie: " + dir.file("abs/b.swf")
                                       + "\nparts folder: " + dir.file("abs/b_files/") + "\n"))
        << absolute.err;

    // The slash at the end is accepted here, where -o names a folder; without --each a path ending
    // so is refused, as it names no movie.
    const ProgramResult each = runHere({"--each", "-o", "books/../shelf/", "books/scans"});
    ASSERT_EQ(each.exitCode, 0) << each.err;
    EXPECT_EQ(each.err.rfind("book 1 of 1: books/scans -> shelf/scans.swf\n", 0), 0u) << each.err;
    EXPECT_NE(each.err.find("\nindex movie: shelf/scans.swf\n"), std::string::npos) << each.err;

    // A failure tells the short path too.
    dir.write("taken_files");
    // The parts folder of taken.swf would be taken_files, where a plain file now stands; the error
    // has to name it without the "books/.." of the command line.
    const ProgramResult failed = runHere({"-o", "books/../taken.swf", "books/scans"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.err.ends_with("\npagrin-cli: cannot make the folder taken_files/: File exists\n")) << failed.err;
}

TEST_F(CommandLineTest, NumbersSortByValueUnlessToldToCompareDigitByDigit)
{
    // Written from 12 down to 1, so a folder listed in the order its files were made would not
    // pass for a sorted one.
    for (int n = 12; n >= 1; --n) {
        picture("plain/page" + std::to_string(n) + ".bmp");
        char padded[16];
        std::snprintf(padded, sizeof padded, "page%02d.bmp", n);
        picture(std::string("padded/") + padded);
    }
    const std::vector<std::string> byValue = {"page1", "page2", "page3", "page4",  "page5",  "page6",
                                              "page7", "page8", "page9", "page10", "page11", "page12"};
    // '1' is less than '2', so page10 to page12 come before page2. page1 stays ahead of page10,
    // also with its ending, since '.' comes before '0'.
    const std::vector<std::string> digitByDigit = {"page1", "page10", "page11", "page12", "page2", "page3",
                                                   "page4", "page5",  "page6",  "page7",  "page8", "page9"};
    // With equal numbers of digits both ways of comparing give the same order, so the flag must
    // make no difference here.
    const std::vector<std::string> padded = {"page01", "page02", "page03", "page04", "page05", "page06",
                                             "page07", "page08", "page09", "page10", "page11", "page12"};
    // `order` refers to the lists above and copies nothing. The case with both flags shows that
    // the later one wins.
    const struct {
        std::vector<std::string> flags;
        const char* folder;
        const std::vector<std::string>& order;
    } cases[] = {
        {{}, "plain", byValue},
        {{"--natural-sort"}, "plain", byValue},
        {{"--no-natural-sort"}, "plain", digitByDigit},
        {{"--no-natural-sort", "--natural-sort"}, "plain", byValue},
        {{}, "padded", padded},
        {{"--no-natural-sort"}, "padded", padded},
    };
    // Numbers the output folders, out0 to out23 for six cases, two locales and two ways of naming
    // the pictures, so that no run meets the book of another.
    int run = 0;
    for (const auto& c : cases) {
        // The order must be the same in both locales, so it cannot hang on the user's language
        // settings.
        for (const char* locale : {"C", "C.UTF-8"}) {
            SCOPED_TRACE(::testing::PrintToString(c.flags) + " " + c.folder + ", LC_ALL=" + locale);
            for (const bool named : {false, true}) {
                // The folder walked, and its pictures named one by one in
                // the opposite order, which the sort puts right.
                std::vector<std::string> args = c.flags;
                args.insert(args.end(), {"-o", dir.file("out" + std::to_string(run++) + "/book.swf")});
                if (named) {
                    // Walks the expected order backwards: for byValue the arguments begin with
                    // page12 and end with page1.
                    for (auto name = c.order.rbegin(); name != c.order.rend(); ++name)
                        args.push_back(dir.file(std::string(c.folder) + "/" + *name + ".bmp"));
                } else {
                    args.push_back(dir.file(c.folder));
                }
                ProgramOptions options;
                const std::string value = locale;
                // Set in the child only, so the tests keep their own environment. LC_ALL overrides
                // the other locale variables, and the 1 replaces a value already there.
                options.inChild = [value] { return ::setenv("LC_ALL", value.c_str(), 1) == 0; };
                const ProgramResult r = runCli(args, options);
                ASSERT_EQ(r.exitCode, 0) << r.err;
                EXPECT_EQ(clipNames(r.err), c.order) << (named ? "named" : "walked");
            }
        }
    }
}

} // namespace
} // namespace pagrin::test
