// Folder trees and file names a user may really have, from the command line
// and through the list: link loops, unreadable folders and very deep trees
// end; names with Korean text, spaces, "%", "&", "#", quotes, leading
// dashes and bytes that are not UTF-8 come through unchanged.

#include "InProcessBookReader.h"
#include "ReliabilitySupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace pagrin::test {
namespace {

namespace fs = std::filesystem;

// The picture names pagrin-cli reports on its "clip I of N: NAME (" lines,
// in order.
std::vector<std::string> convertedNames(const std::string& err)
{
    std::vector<std::string> names;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("clip ", 0) != 0)
            continue;
        const size_t colon = line.find(": ");
        const size_t paren = line.rfind(" (");
        if (colon == std::string::npos || paren == std::string::npos || paren < colon)
            continue;
        names.push_back(line.substr(colon + 2, paren - colon - 2));
    }
    return names;
}

void smallPicture(const fs::path& path, int seed)
{
    fs::create_directories(path.parent_path());
    writeBmp(path.string(), 40, 30, scanLike(40, 30, seed));
}

TEST(FolderTrees, CommandLineWalkEndsOnLinkLoopsUnreadableFoldersAndDeepTrees)
{
    TempFolder dir;
    const fs::path root = dir.path() / "root";
    smallPicture(root / "a.bmp", 1);
    smallPicture(root / "sub" / "b.bmp", 2);
    fs::create_directory_symlink("..", root / "sub" / "loop");
    fs::create_directory_symlink(".", root / "sub" / "self");
    smallPicture(root / "locked" / "c.bmp", 3);
    std::ofstream(root / "notes.txt") << "not a picture";
    // Level by level: one path this long is more than some calls take.
    fs::path deep = root / "deep";
    fs::create_directory(deep);
    for (int level = 0; level < 1000; ++level) {
        deep /= "d";
        ASSERT_TRUE(fs::create_directory(deep));
    }
    smallPicture(deep / "bottom.bmp", 4);
    fs::permissions(root / "locked", fs::perms::none);
    const fs::path out = dir.path() / "out";
    fs::create_directory(out);
    fs::permissions(out, fs::perms::all);

    ProgramOptions unprivileged;
    // Permissions do not stop root: the walk runs as an unprivileged user,
    // from a copy of the program that user can reach.
    if (geteuid() == 0) {
        const fs::path bin = dir.path() / "bin";
        unprivileged.program = programCopyForAnyUser(bin);
        if (unprivileged.program.empty())
            GTEST_SKIP() << "running as root, and no copy of pagrin-cli could be put where an unprivileged "
                            "user can run it: a folder above "
                         << bin << " is closed to other users (TMPDIR picks another)";
        // The thread checker's suppressions lie in the test's own folder,
        // which that user cannot read; pagrin-cli needs none of them.
        unprivileged.inChild = [] {
            unsetenv("TSAN_OPTIONS");
            return setgid(65534) == 0 && setuid(65534) == 0;
        };
    }
    const ProgramResult r = runCli({"--jobs", "2", "-o", (out / "book.swf").string(), root.string()}, unprivileged);
    fs::permissions(root / "locked", fs::perms::owner_all);
    if (r.exitCode == 77)
        GTEST_SKIP() << "running as root and cannot drop to an unprivileged user";
    ASSERT_FALSE(r.timedOut) << "the walk did not end";
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Each folder's entries by name, a folder's pictures at its place:
    // deep/.../bottom before sub/b.
    EXPECT_EQ(convertedNames(r.err), (std::vector<std::string>{"a", "bottom", "b"})) << r.err;
    EXPECT_TRUE(isWholeMovie((out / "book.swf").string()));
    EXPECT_EQ(allPageStreams((out / "book_files").string() + "/").size(), 3u);
}

// File names a user's pictures may have, in the order the name sort gives.
const std::vector<std::string>& oddNames()
{
    static const std::vector<std::string> names = {
        "-a.bmp",   "--b.bmp",        "a b  c.bmp",     "100%.bmp",      "%s%n%d%%.bmp", "a&b&&c.bmp", "#1 #2.bmp",
        "\"q\".bmp", "'s'.bmp",       "한글 페이지 1.bmp", "-첫 장.bmp",     "$HOME.bmp",    "back\\slash.bmp",
        "semi;colon.bmp", "star*q?.bmp", "tab\tin.bmp",  "\xff\xfe bytes.bmp", "dots.in.name.bmp",
    };
    return names;
}

std::string withoutExtension(const std::string& name)
{
    return name.substr(0, name.rfind('.'));
}

// A name as pagrin-cli prints it: the one control character among the odd
// names, a tab, written out.
std::string printed(std::string name)
{
    for (size_t at = name.find('\t'); at != std::string::npos; at = name.find('\t', at))
        name.replace(at, 1, "\\x09");
    return name;
}

class OddNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = dir.path() / "그림 %d & #";
        int seed = 0;
        for (const std::string& name : oddNames()) {
            const fs::path path = folder / name;
            smallPicture(path, seed++);
            paths.push_back(path.string());
        }
        outFolder = dir.path() / "out %s & #";
        fs::create_directory(outFolder);
    }

    // The clips' names, or as pagrin-cli prints them.
    std::set<std::string> expectedNames(bool asPrinted = false) const
    {
        std::set<std::string> names;
        for (const std::string& n : oddNames())
            names.insert(asPrinted ? printed(withoutExtension(n)) : withoutExtension(n));
        return names;
    }

    TempFolder dir;
    fs::path folder;
    fs::path outFolder;
    std::vector<std::string> paths;
    const std::string base = "-책 %s #1 & \"제목\"";
};

TEST_F(OddNames, CommandLineTakesThemFromAFolderAndAsArguments)
{
    const std::string target = (outFolder / (base + ".swf")).string();
    const ProgramResult walked = runCli({"--jobs", "2", "-o", target, folder.string()});
    ASSERT_FALSE(walked.timedOut);
    ASSERT_EQ(walked.exitCode, 0) << walked.err;
    const std::vector<std::string> names = convertedNames(walked.err);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expectedNames(true)) << walked.err;
    EXPECT_EQ(names.size(), oddNames().size());
    EXPECT_TRUE(isWholeMovie(target));
    EXPECT_EQ(allPageStreams((outFolder / (base + "_files")).string() + "/").size(), oddNames().size());
    // The index finds the parts under the base name, in UTF-8 as it is.
    const std::vector<uint8_t> index = readBytes(target);
    const std::string text = "file://Clix Comics/" + base + "_files/";
    const std::vector<uint8_t> url(text.begin(), text.end());
    EXPECT_NE(std::search(index.begin(), index.end(), url.begin(), url.end()), index.end());

    // The same pictures named one by one after "--", in the order given.
    std::vector<std::string> args = {"--no-sort", "-o", (outFolder / "args.swf").string(), "--"};
    args.insert(args.end(), paths.rbegin(), paths.rend());
    const ProgramResult named = runCli(args);
    ASSERT_EQ(named.exitCode, 0) << named.err;
    std::vector<std::string> wanted;
    for (auto it = oddNames().rbegin(); it != oddNames().rend(); ++it)
        wanted.push_back(printed(withoutExtension(*it)));
    EXPECT_EQ(convertedNames(named.err), wanted);
}

TEST_F(OddNames, ListTakesThemFromADroppedFolderSortsAndExportsThem)
{
    ClipList list;
    const int32_t limit = 5000;
    int messages = 0;
    ClipAdder adder(list, limit, [&] { ++messages; }, inProcessBooks());
    int32_t position = -1;
    adder.addDroppedFolder(folder.string(), position);
    EXPECT_EQ(messages, 0);
    ASSERT_EQ(size_t(list.count()), oddNames().size());
    list.sortByName();
    std::set<std::string> names;
    for (int32_t i = 0; i < list.count(); ++i) {
        names.insert(list.clipAt(i)->name);
        EXPECT_TRUE(fs::exists(fs::path(list.clipAt(i)->path))) << list.clipAt(i)->path;
    }
    EXPECT_EQ(names, expectedNames());

    ExportRun run;
    runExport(run, list, (outFolder / (base + ".swf")).string(), ExportOptions(), 2);
    EXPECT_TRUE(run.result.ok()) << ::testing::PrintToString(run.result);
    EXPECT_TRUE(run.listener.skipped.empty());
    ASSERT_EQ(run.listener.progress.size(), size_t(list.count()));
    for (int32_t i = 0; i < list.count(); ++i)
        EXPECT_EQ(run.listener.progress[size_t(i)].name, list.clipAt(i)->name);
    EXPECT_EQ(allPageStreams((outFolder / (base + "_files")).string() + "/").size(), oddNames().size());
}

} // namespace
} // namespace pagrin::test
