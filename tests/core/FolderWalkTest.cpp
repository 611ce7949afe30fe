// The walk over a dropped folder: order, hidden entries, links, loops,
// unreadable folders and deep trees.

#include "InProcessBookReader.h"
#include "core/ClipList.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace pagrin {
namespace {

using test::TempFolder;
namespace fs = std::filesystem;

class FolderWalkTest : public ::testing::Test {
protected:
    // Drops the folder at the end of the list and answers the added paths.
    std::vector<std::string> walk(const std::string& folder)
    {
        int32_t position = -1;
        adder_.addDroppedFolder(folder, position);
        std::vector<std::string> paths;
        for (int32_t i = 0; i < list_.count(); ++i)
            paths.push_back(list_.clipAt(i)->path);
        return paths;
    }

    std::map<std::string, int> nameCounts() const
    {
        std::map<std::string, int> counts;
        for (int32_t i = 0; i < list_.count(); ++i)
            ++counts[list_.clipAt(i)->name];
        return counts;
    }

    TempFolder tree_;
    ClipList list_;
    int32_t maxClipCount_ = 5000;
    int messages_ = 0;
    ClipAdder adder_{list_, maxClipCount_, [this] { ++messages_; }, test::inProcessBooks()};
};

TEST_F(FolderWalkTest, GoesDepthFirstInTheOrderOfNamesHiddenEntriesIncluded)
{
    // Made in an order unlike the names', so the file system's own order
    // (creation order on many file systems, hash order on others) cannot
    // pass for the order of names.
    for (const char* file : {"zz.gif", "sub/e.bmp", "notes.txt", "sub/deeper/c.png", ".hiddendir/d.png", "a.png",
                             "sub/b.png", ".hidden.png", "empty.png/readme", "sub/10.png", "sub/9.png"})
        tree_.write(std::string("root/") + file);
    const std::string root = tree_.file("root");

    // Each folder's entries by name (a leading dot counts only between
    // otherwise equal names; digits one by one), a folder's whole content at
    // its name's place.
    std::vector<std::string> expected;
    for (const char* file : {"a.png", ".hidden.png", ".hiddendir/d.png", "sub/10.png", "sub/9.png", "sub/b.png",
                             "sub/deeper/c.png", "sub/e.bmp", "zz.gif"})
        expected.push_back(root + "/" + file);

    const std::vector<std::string> walked = walk(root);

    EXPECT_EQ(walked, expected);
    EXPECT_EQ(nameCounts().count(".hidden"), 1u);
    EXPECT_EQ(nameCounts().count("d"), 1u);
    // Each clip knows the folder it came with and its path inside it.
    ASSERT_EQ(list_.count(), 9);
    EXPECT_EQ(list_.clipAt(4)->folderRoot, root);
    EXPECT_EQ(list_.clipAt(4)->pathInFolder, "sub/9.png");
    EXPECT_EQ(clipPlace(*list_.clipAt(4)), "sub/9.png");

    // In number order the walk takes 9 before 10.
    list_.clear();
    adder_.setNumberOrder(NumberOrder::ByValue);
    const std::vector<std::string> byValue = walk(root);
    ASSERT_EQ(byValue.size(), 9u);
    EXPECT_EQ(byValue[3], root + "/sub/9.png");
    EXPECT_EQ(byValue[4], root + "/sub/10.png");
}

TEST_F(FolderWalkTest, EndsOnLinksBackIntoTheFoldersBeingWalked)
{
    tree_.write("root/a.png");
    tree_.write("root/sub/b.png");
    tree_.write("root/sub/deeper/c.png");
    fs::create_directory_symlink("..", tree_.file("root/sub/up"));
    fs::create_directory_symlink(".", tree_.file("root/sub/self"));
    fs::create_directory_symlink(tree_.file("root"), tree_.file("root/sub/deeper/top"));

    walk(tree_.file("root"));

    EXPECT_EQ(nameCounts(), (std::map<std::string, int>{{"a", 1}, {"b", 1}, {"c", 1}}));
}

TEST_F(FolderWalkTest, EndsOnALoopThroughTwoLinks)
{
    tree_.write("root/one/o.png");
    tree_.write("root/two/t.png");
    fs::create_directory_symlink("../two", tree_.file("root/one/link"));
    fs::create_directory_symlink("../one", tree_.file("root/two/link"));

    walk(tree_.file("root"));

    // Each folder is entered once from root directly and once through the
    // other's link; the way back is a loop and ends the walk there.
    EXPECT_EQ(nameCounts(), (std::map<std::string, int>{{"o", 2}, {"t", 2}}));
}

TEST_F(FolderWalkTest, FollowsLinksToFoldersOffTheCurrentPath)
{
    tree_.write("root/pics/p.png");
    fs::create_directory_symlink("pics", tree_.file("root/view"));

    walk(tree_.file("root"));

    EXPECT_EQ(nameCounts(), (std::map<std::string, int>{{"p", 2}}));
}

TEST_F(FolderWalkTest, WalksATreeTooDeepForARecursiveWalkToBeComfortable)
{
    // Level by level: create_directories gives up on a path this long.
    std::string deep = tree_.folder("root");
    for (int level = 0; level < 1000; ++level) {
        deep += "/d";
        ASSERT_TRUE(fs::create_directory(deep));
    }
    std::ofstream(deep + "/bottom.png") << "picture";
    tree_.write("root/top.png");

    walk(tree_.file("root"));

    EXPECT_EQ(nameCounts(), (std::map<std::string, int>{{"bottom", 1}, {"top", 1}}));
}

TEST_F(FolderWalkTest, AFolderThatIsMissingAddsNothing)
{
    EXPECT_TRUE(walk(tree_.file("missing")).empty());
    EXPECT_TRUE(walk(tree_.write("file.png")).empty()) << "a file is not a folder to walk";
    EXPECT_EQ(messages_, 0);
}

// Walks root with the "locked" folder unreadable; true when exactly the two
// readable pictures were added.
bool walkSkipsLockedFolder(const std::string& root)
{
    ClipList list;
    const int32_t limit = 5000;
    ClipAdder adder(list, limit, nullptr, test::inProcessBooks());
    int32_t position = -1;
    adder.addDroppedFolder(root, position);
    std::vector<std::string> names;
    for (int32_t i = 0; i < list.count(); ++i)
        names.push_back(list.clipAt(i)->name);
    std::sort(names.begin(), names.end());
    return names == std::vector<std::string>{"a", "z"};
}

TEST(FolderWalk, SkipsFoldersItCannotRead)
{
    TempFolder tree;
    tree.write("root/a.png");
    tree.write("root/locked/b.png");
    tree.write("root/z.png");
    const std::string root = tree.file("root");
    fs::permissions(tree.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(tree.file("root/locked"), fs::perms::none);

    if (::geteuid() != 0) {
        EXPECT_TRUE(walkSkipsLockedFolder(root));
        return;
    }

    // Permissions do not stop root: walk as an unprivileged user in a child.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(77);
        ::_exit(walkSkipsLockedFolder(root) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "running as root and cannot drop to an unprivileged user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the walk did not skip the unreadable folder";
}

} // namespace
} // namespace pagrin
