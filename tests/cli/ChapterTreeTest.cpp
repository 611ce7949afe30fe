// One book of chapters whose pages share their names, as a folder and as
// the archives the usual tools make of it (Info-ZIP's zip with its entries
// shuffled, 7z, GNU tar plain and compressed): every form gives the same
// movies, byte for byte, in the order of the chapters, under every order
// option and whatever locale the program runs in.

#include "CliRunner.h"
#include "ExportTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace pagrin::test {
namespace {

namespace fs = std::filesystem;

// The book's files, in an order unlike their names'. The chapters reuse
// the page names; the Korean names need UTF-8 that survives every tool.
const std::vector<std::string>& treeFiles()
{
    static const std::vector<std::string> files = {
        "단편집/2화/10.bmp", "단편집/1화/02.bmp", "단편집/10화/01.bmp", "단편집/표지.bmp",
        "단편집/2화/01.bmp", "단편집/1화/10.bmp", "단편집/2화/02.bmp",  "단편집/1화/01.bmp",
    };
    return files;
}

std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

bool haveTool(const std::string& tool)
{
    return run("command -v " + tool);
}

std::vector<std::vector<uint8_t>> partsOf(const std::string& folder)
{
    std::vector<std::vector<uint8_t>> parts;
    for (int n = 1; fs::exists(folder + "/" + std::to_string(n) + ".swf"); ++n)
        parts.push_back(readBytes(folder + "/" + std::to_string(n) + ".swf"));
    return parts;
}

// The clips' names in the order pagrin-cli met them.
std::vector<std::string> clipOrder(const std::string& err)
{
    std::vector<std::string> names;
    size_t at = 0;
    while ((at = err.find("clip ", at)) != std::string::npos) {
        const size_t colon = err.find(": ", at);
        const size_t end = err.find(" (", colon);
        if (colon == std::string::npos || end == std::string::npos)
            break;
        names.push_back(err.substr(colon + 2, end - colon - 2));
        at = end;
    }
    return names;
}

class ChapterTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        int seed = 1;
        for (const std::string& file : treeFiles()) {
            fs::create_directories(fs::path(dir.file(file)).parent_path());
            writeBytes(dir.file(file), bmpBytes(60, 80, scanLike(60, 80, seed++)));
        }
    }

    // The books made of the folder by each tool at hand: a name for the
    // case and the book's path.
    std::map<std::string, std::string> books()
    {
        std::map<std::string, std::string> made;
        std::string shuffled;
        for (const std::string& file : treeFiles())
            shuffled += " " + quoted(file);
        const std::string in = "cd " + quoted(dir.path().string()) + " && ";
        if (haveTool("zip") && run(in + "zip -q -X " + quoted(dir.file("book.cbz")) + shuffled))
            made["zip"] = dir.file("book.cbz");
        if (haveTool("7z") && run(in + "7z a -bd " + quoted(dir.file("book.cb7")) + " 단편집"))
            made["7z"] = dir.file("book.cb7");
        if (run(in + "tar -cf " + quoted(dir.file("book.cbt")) + shuffled))
            made["tar"] = dir.file("book.cbt");
        if (run(in + "tar -czf " + quoted(dir.file("book.tar.gz")) + shuffled))
            made["tar.gz"] = dir.file("book.tar.gz");
        if (run(in + "tar -cJf " + quoted(dir.file("book.tar.xz")) + shuffled))
            made["tar.xz"] = dir.file("book.tar.xz");
        return made;
    }

    ProgramResult exportTo(const std::string& out, const std::string& input, const std::vector<std::string>& flags,
                           const char* locale)
    {
        std::vector<std::string> args = flags;
        args.insert(args.end(), {"--jobs", "3", "-o", dir.file(out + "/book.swf"), input});
        ProgramOptions options;
        const std::string value = locale;
        options.inChild = [value] { return setenv("LC_ALL", value.c_str(), 1) == 0; };
        return runCli(args, options);
    }

    TempFolder dir;
};

TEST_F(ChapterTreeTest, FolderAndArchivesGiveTheSameBookChapterByChapter)
{
    const std::map<std::string, std::string> archives = books();
    // zip, tar and compressed tar are always installed with the project;
    // 7z too (p7zip-full), but a machine without it still checks the rest.
    ASSERT_TRUE(archives.count("zip") && archives.count("tar") && archives.count("tar.gz"));

    struct Order {
        const char* name;
        std::vector<std::string> flags;
    };
    const std::vector<Order> orders = {
        {"digit by digit", {"--no-natural-sort"}},
        {"number order", {}},
        {"unsorted", {"--no-sort"}},
    };
    int run = 0;
    for (const Order& order : orders) {
        for (const char* locale : {"C", "C.UTF-8"}) {
            SCOPED_TRACE(std::string(order.name) + ", LC_ALL=" + locale);
            const std::string folderOut = "out" + std::to_string(run++);
            const ProgramResult folder = exportTo(folderOut, dir.file("단편집"), order.flags, locale);
            ASSERT_EQ(folder.exitCode, 0) << folder.err;
            const std::vector<std::string> names = clipOrder(folder.err);
            ASSERT_EQ(names.size(), treeFiles().size()) << folder.err;
            const auto folderParts = partsOf(dir.file(folderOut + "/book_files"));
            ASSERT_FALSE(folderParts.empty());

            for (const auto& [kind, path] : archives) {
                SCOPED_TRACE(kind);
                const std::string bookOut = "out" + std::to_string(run++);
                const ProgramResult book = exportTo(bookOut, path, order.flags, locale);
                ASSERT_EQ(book.exitCode, 0) << book.err;
                EXPECT_EQ(book.err.find("skipped:"), std::string::npos) << book.err;
                EXPECT_TRUE(partsOf(dir.file(bookOut + "/book_files")) == folderParts) << book.err;
                EXPECT_EQ(readBytes(dir.file(bookOut + "/book.swf")), readBytes(dir.file(folderOut + "/book.swf")));
                // Each clip of the book names the entry's place in it.
                const std::vector<std::string> bookNames = clipOrder(book.err);
                ASSERT_EQ(bookNames.size(), names.size());
                EXPECT_EQ(bookNames[0].rfind(fs::path(path).filename().string() + " / ", 0), 0u) << bookNames[0];
            }
        }
    }
}

TEST_F(ChapterTreeTest, ChaptersStayWholeAndInTheirOrder)
{
    // Which picture each page of the book is: the order the folder gives,
    // told by the pages' own bytes against a book of single pictures named
    // in the order that is wanted.
    const std::vector<std::string> wanted = {"단편집/10화/01.bmp", "단편집/1화/01.bmp", "단편집/1화/02.bmp",
                                             "단편집/1화/10.bmp",  "단편집/2화/01.bmp", "단편집/2화/02.bmp",
                                             "단편집/2화/10.bmp",  "단편집/표지.bmp"};
    std::vector<std::string> args = {"--no-sort", "-o", dir.file("wanted/book.swf"), "--"};
    for (const std::string& file : wanted)
        args.push_back(dir.file(file));
    const ProgramResult one = runCli(args);
    ASSERT_EQ(one.exitCode, 0) << one.err;
    const ProgramResult tree = runCli({"--no-natural-sort", "-o", dir.file("tree/book.swf"), dir.file("단편집")});
    ASSERT_EQ(tree.exitCode, 0) << tree.err;
    EXPECT_TRUE(partsOf(dir.file("tree/book_files")) == partsOf(dir.file("wanted/book_files")));

    // In number order "1화" and "2화" come before "10화".
    std::vector<std::string> byValue = {"--no-sort", "-o", dir.file("wanted-n/book.swf"), "--"};
    for (const char* file : {"단편집/1화/01.bmp", "단편집/1화/02.bmp", "단편집/1화/10.bmp", "단편집/2화/01.bmp",
                             "단편집/2화/02.bmp", "단편집/2화/10.bmp", "단편집/10화/01.bmp", "단편집/표지.bmp"})
        byValue.push_back(dir.file(file));
    ASSERT_EQ(runCli(byValue).exitCode, 0);
    const ProgramResult natural = runCli({"-o", dir.file("tree-n/book.swf"), dir.file("단편집")});
    ASSERT_EQ(natural.exitCode, 0) << natural.err;
    EXPECT_TRUE(partsOf(dir.file("tree-n/book_files")) == partsOf(dir.file("wanted-n/book_files")));
}

} // namespace
} // namespace pagrin::test
