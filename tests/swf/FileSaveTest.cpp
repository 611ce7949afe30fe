/*
 * Checks that saveFileWhole either puts the complete bytes under the target name or reports an
 * error code and leaves the folder as it was. Each test gets a new scratch folder from the
 * fixture, and besides the contents it mostly counts the folder's entries, which reveals a
 * leftover temporary file whatever its name. Failures are provoked with real system limits and
 * permissions, so some tests change process or folder state and must put it back before they go
 * on.
 */
#include "swf/SwfFileSave.h"
#include "swf/SwfWriter.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace pagrin {
namespace {

class SwfFileSave : public ::testing::Test {
protected:
    static std::string contents(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void writeFile(const fs::path& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }
    // Counts direct entries only and does not look inside subfolders. Hidden files are included.
    size_t entries() const
    {
        return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }
    static std::vector<uint8_t> bytesOf(const std::string& text)
    {
        return std::vector<uint8_t>(text.begin(), text.end());
    }

    // Must stay above the next member, which is initialised from it: members are built in the
    // order they are declared.
    const test::TempFolder scratch;
    const fs::path folder = scratch.path();
};

TEST_F(SwfFileSave, WritesEveryByteAndLeavesNoTemporaryFile)
{
    const fs::path target = folder / "movie.swf";
    ASSERT_EQ(saveFileWhole(target.string(), bytesOf("FWS-bytes")), std::error_code());
    EXPECT_EQ(contents(target), "FWS-bytes");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(SwfFileSave, ReplacesAnExistingFileWhole)
{
    const fs::path target = folder / "1.swf";
    writeFile(target, "an older and much longer movie file");
    // The new content is much shorter than the old, so a write over the old bytes without cutting
    // the file would leave a visible tail.
    ASSERT_EQ(saveFileWhole(target.string(), bytesOf("new")), std::error_code());
    EXPECT_EQ(contents(target), "new");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(SwfFileSave, MissingFolderGivesFalse)
{
    // The parent folder is not created on demand; the count of 0 below confirms that.
    EXPECT_EQ(saveFileWhole((folder / "missing" / "a.swf").string(), bytesOf("x")), std::errc::no_such_file_or_directory);
    EXPECT_EQ(entries(), 0u);
}

TEST_F(SwfFileSave, NoBytesGiveFalseAndKeepTheOldFile)
{
    const fs::path target = folder / "keep.swf";
    writeFile(target, "good");
    // An empty byte list is refused before the target is touched, so a caller that produced
    // nothing cannot wipe a good file.
    EXPECT_EQ(saveFileWhole(target.string(), {}), std::errc::invalid_argument);
    EXPECT_EQ(contents(target), "good");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(SwfFileSave, TargetThatIsAFolderGivesFalseAndCleansUp)
{
    fs::create_directory(folder / "taken.swf");
    // A file inside keeps the folder from being empty, so it could not be replaced or removed as
    // an empty folder.
    fs::path inside = folder / "taken.swf" / "x";
    writeFile(inside, "y");
    EXPECT_EQ(saveFileWhole((folder / "taken.swf").string(), bytesOf("data")), std::errc::is_a_directory);
    EXPECT_TRUE(fs::is_directory(folder / "taken.swf"));
    EXPECT_EQ(entries(), 1u);  // no temporary file left beside it
}

// A write that runs out of room (here: the file size limit of the process)
// must fail and leave the earlier file exactly as it was.
TEST_F(SwfFileSave, FailedWriteLeavesTheOldFileIntact)
{
    const fs::path target = folder / "part.swf";
    writeFile(target, "the earlier good file");
    const std::string big(1 << 16, 'z');
    const std::vector<uint8_t> bytes = bytesOf(big);

    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards without privileges.
    small.rlim_cur = 1024;
    // Going over the limit raises SIGXFSZ, whose default action ends the process. With the signal
    // ignored, the write call fails with an error that can be returned.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked only after the limit and the signal handler are restored,
    // since a failing check here would report under the tiny limit.
    const std::error_code saved = saveFileWhole(target.string(), bytes);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(saved, std::errc::file_too_large) << saved.message();
    EXPECT_EQ(contents(target), "the earlier good file");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(SwfFileSave, ReadOnlyFolderGivesFalse)
{
    // Permission bits do not stop root, so the expected refusal would not happen.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write into read-only folders";
    const fs::path locked = folder / "locked";
    fs::create_directory(locked);
    writeFile(locked / "a.swf", "old");
    ::chmod(locked.c_str(), 0555);
    EXPECT_EQ(saveFileWhole((locked / "a.swf").string(), bytesOf("new")), std::errc::permission_denied);
    ::chmod(locked.c_str(), 0755);
    // The folder is made writable again before this check, so its contents can be removed whatever
    // the outcome.
    EXPECT_EQ(contents(locked / "a.swf"), "old");
}

TEST_F(SwfFileSave, PathUnderAFileOrNamingNoFileGivesTheReason)
{
    writeFile(folder / "plain", "a file");
    EXPECT_EQ(saveFileWhole((folder / "plain" / "a.swf").string(), bytesOf("x")), std::errc::not_a_directory);
    // A trailing slash names a folder but no file, so it counts as an invalid argument, as does
    // the empty path.
    EXPECT_EQ(saveFileWhole((folder / "dir").string() + "/", bytesOf("x")), std::errc::invalid_argument);
    EXPECT_EQ(saveFileWhole("", bytesOf("x")), std::errc::invalid_argument);
    EXPECT_EQ(entries(), 1u);
}

// A process killed while it writes leaves nothing under any name: the file
// has none until every byte is on disk.
TEST_F(SwfFileSave, KilledWhileWritingLeavesNoFile)
{
    const fs::path target = folder / "big.swf";
    // The limit and the signal change are made in a child process, so the test runner keeps its
    // own settings and survives the kill.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Stopped by the file size limit's signal in the middle of the write.
        struct rlimit small {};
        // 64 KiB are written against a limit of 4096 bytes, so the signal arrives partway. If the
        // save returned after all, _exit would end the child without running destructors or exit
        // handlers copied from the parent, and the parent's signal check would fail.
        small.rlim_cur = small.rlim_max = 4096;
        ::setrlimit(RLIMIT_FSIZE, &small);
        std::signal(SIGXFSZ, SIG_DFL);
        (void)saveFileWhole(target.string(), bytesOf(std::string(1 << 16, 'z')));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the write was to be cut by SIGXFSZ";
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(entries(), 0u) << "a part written file was left";
}

TEST_F(SwfFileSave, SavesAWritersOutput)
{
    SwfWriter writer(SwfProfile::flashLite11());
    SwfMovie movie;
    // Even a movie without tags gives a file with bytes in it, so the refusal of empty input does
    // not apply.
    writer.writeMovie(movie);
    const fs::path target = folder / "empty.swf";
    ASSERT_EQ(saveFileWhole(target.string(), writer.output().bytes()), std::error_code());
    EXPECT_EQ(fs::file_size(target), 21u);
}

}  // namespace
}  // namespace pagrin
