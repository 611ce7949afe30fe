/*
 * Checks that saving a buffer either replaces the target file whole or reports false and leaves
 * the earlier file as it was. Each test works in a fresh folder made by the fixture, writes
 * through SwfBuffer or SwfWriter, then reads the file back and counts the folder's entries. The
 * count is what reveals a leftover temporary file. The failures are provoked with real system
 * conditions: a missing folder, a folder in the target's place, a file size limit and removed
 * write permission.
 */
#include "swf/SwfBuffer.h"
#include "swf/SwfWriter.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace pagrin {
namespace {

class SwfSaveToFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "pagrin-swf-XXXXXX").string();
        // mkdtemp replaces the XXXXXX inside the string itself, so `folder` can be set only after
        // this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    static std::string contents(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void writeFile(const fs::path& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }
    size_t entries() const
    {
        // Counts direct children only, so files inside a subfolder do not add to the result.
        return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }
    static SwfBuffer bufferOf(const std::string& text)
    {
        SwfBuffer b;
        b.setData(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        return b;
    }

    fs::path folder;
};

TEST_F(SwfSaveToFile, WritesTheWholeBufferAndLeavesNoTemporaryFile)
{
    const fs::path target = folder / "movie.swf";
    ASSERT_TRUE(bufferOf("FWS-bytes").saveToFile(target.string()));
    EXPECT_EQ(contents(target), "FWS-bytes");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(SwfSaveToFile, ReplacesAnExistingFileWhole)
{
    const fs::path target = folder / "1.swf";
    writeFile(target, "an older and much longer movie file");
    ASSERT_TRUE(bufferOf("new").saveToFile(target.string()));
    EXPECT_EQ(contents(target), "new");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(SwfSaveToFile, MissingFolderGivesFalse)
{
    EXPECT_FALSE(bufferOf("x").saveToFile((folder / "missing" / "a.swf").string()));
    EXPECT_EQ(entries(), 0u);
}

TEST_F(SwfSaveToFile, EmptyBufferGivesFalseAndKeepsTheOldFile)
{
    const fs::path target = folder / "keep.swf";
    writeFile(target, "good");
    // An empty buffer is refused before it can wipe out the existing file.
    EXPECT_FALSE(SwfBuffer().saveToFile(target.string()));
    EXPECT_EQ(contents(target), "good");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(SwfSaveToFile, TargetThatIsAFolderGivesFalseAndCleansUp)
{
    fs::create_directory(folder / "taken.swf");
    fs::path inside = folder / "taken.swf" / "x";
    writeFile(inside, "y");
    EXPECT_FALSE(bufferOf("data").saveToFile((folder / "taken.swf").string()));
    EXPECT_TRUE(fs::is_directory(folder / "taken.swf"));
    EXPECT_EQ(entries(), 1u);  // no temporary file left beside it
}

// A write that runs out of room (here: the file size limit of the process)
// must fail and leave the earlier file exactly as it was.
TEST_F(SwfSaveToFile, FailedWriteLeavesTheOldFileIntact)
{
    const fs::path target = folder / "part.swf";
    writeFile(target, "the earlier good file");
    const std::string big(1 << 16, 'z');
    const SwfBuffer buffer = bufferOf(big);

    struct rlimit old {};
    // The old limit is read first because it is needed again to undo the change.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // Only the soft limit is lowered. A process without privileges may raise it again up to the
    // hard limit, but could not restore a lowered hard limit. The 65536 bytes of `big` are far
    // over 1024.
    small.rlim_cur = 1024;
    // By default SIGXFSZ ends the process. Ignoring it makes the oversized write return an error
    // that saveToFile can report.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept in a variable so that the limit and the signal handler are restored
    // before a check can fail and print.
    const bool saved = buffer.saveToFile(target.string());
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(saved);
    EXPECT_EQ(contents(target), "the earlier good file");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(SwfSaveToFile, ReadOnlyFolderGivesFalse)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write into read-only folders";
    const fs::path locked = folder / "locked";
    fs::create_directory(locked);
    writeFile(locked / "a.swf", "old");
    ::chmod(locked.c_str(), 0555);
    // The permissions are put back right after this call, since TearDown could not delete the file
    // from a read-only folder.
    EXPECT_FALSE(bufferOf("new").saveToFile((locked / "a.swf").string()));
    ::chmod(locked.c_str(), 0755);
    EXPECT_EQ(contents(locked / "a.swf"), "old");
}

TEST_F(SwfSaveToFile, WriterSavesItsOutput)
{
    SwfWriter writer(SwfProfile::flashLite11());
    SwfMovie movie;
    writer.writeMovie(movie);
    const fs::path target = folder / "empty.swf";
    ASSERT_TRUE(writer.saveToFile(target.string()));
    // A movie without tags is just its 21-byte header.
    EXPECT_EQ(fs::file_size(target), 21u);
}

}  // namespace
}  // namespace pagrin
