// A disk that fills up: the parts folder on a small tmpfs of the test's own.
// The export fails naming the file and the full disk, and leaves the earlier
// book of that name as it was (or nothing, for a new name); the settings
// file survives a write that finds no room. A disk
// that takes no writes at all (mounted read-only) says so too.

#include "ReliabilitySupport.h"
#include "tests/support/ScopedSeam.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "app/Settings.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace pagrin::test {
namespace {

namespace fs = std::filesystem;

// The tests run exports and settings saves on a small tmpfs whose size makes the room run out at a
// chosen point, then check the reported failure and what is left on the disk. For the export
// tests, SetUp first makes a complete reference book in an ordinary folder. roomFor turns the
// sizes of its files into a disk size, and checkParts compares parts with its bytes. Each test
// must check that its disk was mounted before it writes there. The settings test stands apart from
// the fixture and fills its disk with a filler file instead.
constexpr int manyClips = 40;
// tmpfs hands out room in whole pages, so disk sizes here are reckoned in steps of this many
// bytes.
constexpr uintmax_t page = 4096;

// Rounds up to whole pages and returns bytes, not a number of pages: 0 stays 0, 1 and 4096 give
// 4096, and 4097 gives 8192.
uintmax_t pagesOf(uintmax_t bytes)
{
    return (bytes + page - 1) / page * page;
}

// The names in a folder, to see that no temporary file was left behind.
std::set<std::string> namesIn(const std::string& folder)
{
    std::set<std::string> names;
    std::error_code ec;
    // With the error code passed in, a folder that cannot be opened gives an empty set rather than
    // an exception, the same result as an empty folder.
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.insert(entry.path().filename().string());
    return names;
}

// Parts are numbered from 1, so a count of 3 gives 1.swf, 2.swf and 3.swf, and 0 gives an empty
// set.
std::set<std::string> partNames(size_t count)
{
    std::set<std::string> names;
    for (size_t n = 1; n <= count; ++n)
        names.insert(std::to_string(n) + ".swf");
    return names;
}

// Forty pictures, a part movie each, exported once onto a disk with room
// to spare: the parts and index a full disk is measured against.
class DiskFullTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<std::string> paths;
        for (int i = 0; i < manyClips; ++i) {
            const std::string path = dir.file("p" + std::to_string(i) + ".bmp");
            writeBmp(path, 300, 400, scanLike(300, 400, i));
            paths.push_back(path);
        }
        addClips(all, paths);
        // Keeps p0 to p4, so firstFive holds the same pictures in the same order as the start of
        // `all`.
        paths.resize(5);
        addClips(firstFive, paths);
        // So low a limit that each picture gets a part of its own; the count of reference parts
        // below fails the set-up if that stops being true.
        options.maxPartSize = 1;

        fs::create_directories(dir.path() / "reference");
        ExportRun run;
        runExport(run, all, dir.file("reference/book.swf"), options);
        // A fatal failure in SetUp keeps the test body from running, so no test measures a disk
        // against a broken reference.
        ASSERT_TRUE(run.result.ok()) << ::testing::PrintToString(run.result);
        referenceParts = partFiles(dir.file("reference/book_files/"));
        ASSERT_EQ(referenceParts.size(), size_t(manyClips));
        indexBytes = fs::file_size(dir.file("reference/book.swf"));
    }

    // Room for the index, the first `parts` parts and a little more: five
    // parts fit, forty do not.
    size_t roomFor(size_t parts) const
    {
        // Each file is rounded up by itself, as files do not share pages. With an index of 5000
        // bytes and two parts of 10000 and 4096, the sum is 8192 + 8192 + 12288 + 4096 = 32768.
        // `parts` must not exceed the number of reference parts, as the loop indexes them
        // unchecked.
        uintmax_t bytes = pagesOf(indexBytes) + 2 * page;
        for (size_t n = 0; n < parts; ++n)
            bytes += pagesOf(fs::file_size(referenceParts[n]));
        return size_t(bytes);
    }

    // Each part in the folder is whole and is either the reference's part of
    // its number (written by the failing export) or `old`'s (left as it was).
    size_t checkParts(const std::string& folder, const std::vector<std::vector<uint8_t>>& old = {}) const
    {
        const std::vector<std::string> parts = partFiles(folder);
        for (size_t n = 0; n < parts.size(); ++n) {
            std::string reason;
            EXPECT_TRUE(isWholeMovie(parts[n], &reason)) << parts[n] << ": " << reason;
            const std::vector<uint8_t> bytes = readBytes(parts[n]);
            // The bounds are tested before indexing, since the folder may hold more parts than
            // either list. With `old` left empty, only the reference's bytes pass.
            const bool isNew = n < referenceParts.size() && bytes == readBytes(referenceParts[n]);
            const bool isOld = n < old.size() && bytes == old[n];
            EXPECT_TRUE(isNew || isOld) << "part " << n + 1 << " is neither the old nor the new movie";
        }
        // Comparing the full set of names also catches a gap in the numbering, not just stray
        // files.
        EXPECT_EQ(namesIn(folder), partNames(parts.size())) << "files beside the part movies";
        return parts.size();
    }

    TempFolder dir;
    ClipList all;
    ClipList firstFive;
    ExportOptions options;
    // Element n is taken to be part n + 1; roomFor and checkParts both rely on that order.
    std::vector<std::string> referenceParts;
    uintmax_t indexBytes = 0;
};

// A macro because GTEST_SKIP returns from the function it stands in: from a helper it would leave
// only the helper, and the test would run on without its disk.
#define MOUNT_OR_SKIP(disk)                                                                                  \
    if (!(disk).mounted())                                                                                   \
    GTEST_SKIP() << "cannot mount a small tmpfs for the parts folder: " << (disk).reason()                   \
                 << " (the test needs root, or CAP_SYS_ADMIN)"

TEST_F(DiskFullTest, ExportThatFillsTheDiskFailsNamingThePartAndLeavesNothing)
{
    SmallTmpfs disk(roomFor(8));
    MOUNT_OR_SKIP(disk);
    const std::string target = disk.path() + "/book.swf";
    ExportRun run;
    runExport(run, all, target, options);

    EXPECT_EQ(run.result.status, ExportStatus::Failed);
    EXPECT_NE(run.result.status, ExportStatus::Cancelled);
    EXPECT_EQ(run.result.failure, ExportFailure::PartMovie) << "the parts folder was made";
    EXPECT_EQ(run.result.error, std::errc::no_space_on_device) << run.result.error.message();
    const int32_t parts = run.result.partNumber - 1;  // written before the one that found no room
    EXPECT_GE(parts, 4);
    EXPECT_LT(parts, manyClips);
    // partNumber counts from 1: if part 10 found no room, `parts` is 9 and the path must end in
    // 10.swf.
    EXPECT_EQ(run.result.path, disk.path() + "/book_files/" + std::to_string(parts + 1) + ".swf");
    // The set is empty only if the book_files folder itself is gone too, not just its parts.
    EXPECT_EQ(namesIn(disk.path()), std::set<std::string>()) << "a failed export leaves nothing";
    RecordProperty("parts_before_full", std::to_string(parts));
}

TEST_F(DiskFullTest, ExportAgainThatFillsTheDiskLeavesTheEarlierGoodFilesWhole)
{
    SmallTmpfs disk(roomFor(8));
    MOUNT_OR_SKIP(disk);
    const std::string target = disk.path() + "/book.swf";
    const std::string folder = disk.path() + "/book_files/";
    {
        ExportRun first;
        runExport(first, firstFive, target, options);
        ASSERT_TRUE(first.result.ok()) << ::testing::PrintToString(first.result) << "five parts must fit";
    }
    // The earlier book is read into memory before the second export, so there is something to
    // compare with if that export touches the files.
    std::vector<std::vector<uint8_t>> oldParts;
    for (const std::string& path : partFiles(folder))
        oldParts.push_back(readBytes(path));
    ASSERT_EQ(oldParts.size(), 5u);
    const std::vector<uint8_t> oldIndex = readBytes(target);

    ExportRun again;
    runExport(again, all, target, options);
    EXPECT_EQ(again.result.status, ExportStatus::Failed);
    EXPECT_EQ(again.result.failure, ExportFailure::PartMovie);
    EXPECT_EQ(again.result.error, std::errc::no_space_on_device);
    EXPECT_TRUE(readBytes(target) == oldIndex) << "the earlier index movie must stay as it was";
    EXPECT_EQ(checkParts(folder, oldParts), 5u);
    // checkParts accepts old or new bytes for a part; this loop is stricter and takes only the old
    // ones.
    for (size_t n = 0; n < oldParts.size(); ++n)
        EXPECT_TRUE(readBytes(folder + std::to_string(n + 1) + ".swf") == oldParts[n]) << "part " << n + 1;
    EXPECT_EQ(namesIn(disk.path()), (std::set<std::string>{"book.swf", "book_files"}));
}

// The size takes off the two spare pages that roomFor adds, then one more. An index of 20000 bytes
// would count as 20480, leaving 16384 beside the five parts.
TEST_F(DiskFullTest, IndexMovieThatFindsNoRoomFailsAndLeavesNoBook)
{
    // Room for the five parts, and for all of the index but its last page.
    SmallTmpfs disk(roomFor(5) - 2 * page - page);
    MOUNT_OR_SKIP(disk);
    const std::string target = disk.path() + "/book.swf";
    ExportRun run;
    runExport(run, firstFive, target, options);
    EXPECT_EQ(run.result.status, ExportStatus::Failed);
    EXPECT_EQ(run.result.failure, ExportFailure::IndexMovie);
    EXPECT_EQ(run.result.path, target);
    EXPECT_EQ(run.result.error, std::errc::no_space_on_device) << run.result.error.message();
    // All five parts were written and counted before the index failed, yet the folder must end up
    // empty.
    EXPECT_EQ(run.result.partCount, 5);
    EXPECT_EQ(namesIn(disk.path()), std::set<std::string>()) << "no book without its index movie";
}

TEST_F(DiskFullTest, CommandLineReportsTheFailureWhenTheDiskFills)
{
    SmallTmpfs disk(roomFor(8));
    MOUNT_OR_SKIP(disk);
    // The same part limit as in `options`, and --no-sort keeps the pictures in the order given.
    std::vector<std::string> args = {"--jobs", "2", "--no-sort", "--part-size", "1", "-o", disk.path() + "/book.swf", "--"};
    for (int32_t i = 0; i < all.count(); ++i)
        args.push_back(all.clipAt(i)->path);
    const ProgramResult r = runCli(args);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(namesIn(disk.path()), std::set<std::string>());
    size_t parts = 0;
    // Each search starts one past the last match, so every report is counted once. Nine reports
    // mean that the closing message must name 10.swf.
    for (size_t at = r.err.find("wrote part "); at != std::string::npos; at = r.err.find("wrote part ", at + 1))
        ++parts;
    EXPECT_GE(parts, 4u);
    EXPECT_LT(parts, size_t(manyClips));
    const std::string message = "pagrin-cli: cannot write " + disk.path() + "/book_files/" + std::to_string(parts + 1)
                                + ".swf: No space left on device\n";
    EXPECT_TRUE(r.err.ends_with(message)) << r.err;
}

// The same small disk, made read-only: before the parts folder exists, and
// once it does.
TEST_F(DiskFullTest, ReadOnlyDiskNamesTheFolderOrTheFileWithTheReason)
{
    SmallTmpfs disk(roomFor(8));
    MOUNT_OR_SKIP(disk);
    // Has to come before the remount, after which no folder can be made on this disk.
    fs::create_directories(disk.path() + "/made/book_files");
    // A remount only changes the flags of the existing mount, so source, type and data can be
    // null.
    ASSERT_EQ(mount(nullptr, disk.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);

    ExportRun none;
    runExport(none, firstFive, disk.path() + "/book.swf", options);
    EXPECT_EQ(none.result.status, ExportStatus::Failed);
    EXPECT_EQ(none.result.failure, ExportFailure::PartsFolder);
    EXPECT_EQ(none.result.path, disk.path() + "/book_files/");
    EXPECT_EQ(none.result.error, std::errc::read_only_file_system);

    ExportRun made;
    runExport(made, firstFive, disk.path() + "/made/book.swf", options);
    // Even though the folder already exists, the failure is told as one of the parts folder, not
    // of the first part.
    EXPECT_EQ(made.result.failure, ExportFailure::PartsFolder);
    EXPECT_EQ(made.result.path, disk.path() + "/made/book_files/");
    EXPECT_EQ(made.result.error, std::errc::read_only_file_system);

    const ProgramResult r = runCli({"-q", "-o", disk.path() + "/book.swf", "--", firstFive.clipAt(0)->path});
    EXPECT_EQ(r.exitCode, 1);
    // With -q the whole error output must equal this one line, so any further message fails the
    // test.
    EXPECT_EQ(r.err, "pagrin-cli: cannot make the folder " + disk.path() + "/book_files/: Read-only file system\n");
}


// Fills what room is left on the file system of `folder`.
void fillUp(const std::string& folder)
{
    const int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A failed ASSERT returns from fillUp only; the calling test is marked as failed but goes on.
    ASSERT_GE(fd, 0);
    const std::vector<char> block(page, 'x');
    // A short write still returns more than 0, so the loop ends only when nothing more is taken.
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    // Single bytes then use up any room too small for a whole block.
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
}

// A file that cannot be opened gives the same empty array as an empty file, so callers must rule
// that out themselves.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(SettingsOnAFullDisk, FailedSaveLeavesTheOldFileWholeAndSavesAgainOnceThereIsRoom)
{
    SmallTmpfs disk(64 * 1024);
    MOUNT_OR_SKIP(disk);
    const QString path = QString::fromStdString(disk.path() + "/Pagrin.ini");
    // Must be in place before the first save or load, so that they use the file on the small disk.
    const ScopedSeam<&setSettingsFilePath> settingsPath(path);
    const AppState before{{10, 20, 640, 480}, true};
    ExportOptions options;
    options.maxPartSize = 123456;
    ASSERT_TRUE(saveState(before, options));
    const QByteArray old = fileBytes(path);
    // Without this, two failed reads would compare as equal further down.
    ASSERT_FALSE(old.isEmpty());

    fillUp(disk.path());
    const AppState after{{11, 21, 800, 600}, false};
    ExportOptions changed = options;
    changed.maxPartSize = 999;
    changed.imageMaxWidth = 700;
    EXPECT_FALSE(saveState(after, changed));
    EXPECT_FALSE(saveOptions(changed));
    EXPECT_EQ(fileBytes(path), old) << "Pagrin.ini must never be left half written";
    EXPECT_EQ(namesIn(disk.path()), (std::set<std::string>{"Pagrin.ini", "filler"})) << "no temporary file left";

    // Loading shows that the file can still be parsed: the values must be those of `before` (10,
    // 640, 123456), not the 11, 800 and 999 of the failed saves.
    AppState loaded;
    ExportOptions loadedOptions;
    loadSettings(loaded, loadedOptions);
    EXPECT_EQ(loaded.geometry.x, 10);
    EXPECT_EQ(loaded.geometry.width, 640);
    EXPECT_EQ(loadedOptions.maxPartSize, 123456);

    // fillUp has closed its descriptor, so removing the file gives its pages back at once.
    fs::remove(disk.path() + "/filler");
    EXPECT_TRUE(saveState(after, changed));
    // Loads into the same objects, so 11 and 999 can only appear if the new file replaced the old
    // values.
    loadSettings(loaded, loadedOptions);
    EXPECT_EQ(loaded.geometry.x, 11);
    EXPECT_EQ(loadedOptions.maxPartSize, 999);
}


} // namespace
} // namespace pagrin::test
