// pagrin-cli replacing a book: killed (SIGKILL) or interrupted (SIGINT) at
// set points of the export, or failing, over an earlier book of the same
// name and over a new name. The earlier book stays byte for byte, a new name
// gets nothing (a kill may leave only the hidden staging folder), and the
// next export removes what a kill left and holds exactly its own parts.
//
// The CLI stops itself at the chosen point (PAGRIN_TEST_STOP_AT), so the
// test knows where it is when it sends its signal; nothing here depends on
// timing.

#include "CliRunner.h"
#include "ExportTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>

namespace pagrin::test {
namespace {

namespace fs = std::filesystem;

// Every file under `folder` (relative path to its bytes), folders as empty
// entries ending with '/'.
std::map<std::string, std::vector<uint8_t>> snapshot(const fs::path& folder)
{
    std::map<std::string, std::vector<uint8_t>> files;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
        const std::string relative = fs::relative(entry.path(), folder).string();
        if (entry.is_directory())
            files[relative + "/"] = {};
        else
            files[relative] = readBytes(entry.path().string());
    }
    return files;
}

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool isStagingFolderName(const std::string& name)
{
    static const std::regex pattern(R"(\.book\.pagrin-tmp-.{6})");
    return std::regex_match(name, pattern);
}

enum class Signal { None, Kill, Interrupt };

struct StoppedRun {
    int exitCode = -1;
    bool stopped = false;  // reached the stop point
    std::string err;
};

// Runs pagrin-cli with `args`; when `stopAt` is set, waits for it to stop
// itself there, then kills it or interrupts it and lets it go on.
// `fileSizeLimit` (bytes, 0: none) makes every write past it fail, as a
// full disk does.
StoppedRun runStopping(const std::vector<std::string>& args, const std::string& stopAt, Signal signal,
                       const fs::path& errorFile, rlim_t fileSizeLimit = 0)
{
    std::string program = cliProgramPath();
    std::vector<std::string> copies = args;
    std::vector<char*> argv{program.data()};
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    StoppedRun run;
    const pid_t pid = fork();
    if (pid == 0) {
        const int devNull = open("/dev/null", O_RDWR);
        const int err = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(err, 2);
        if (!stopAt.empty())
            setenv("PAGRIN_TEST_STOP_AT", stopAt.c_str(), 1);
        if (fileSizeLimit > 0) {
            // A write past the limit then fails with EFBIG instead of
            // ending the process.
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, WUNTRACED) < 0 && errno == EINTR) {
    }
    if (WIFSTOPPED(status)) {
        run.stopped = true;
        if (signal == Signal::Kill) {
            kill(pid, SIGKILL);
        } else {
            // To the thread that stopped itself (the main thread, whose id
            // is the process's): it runs the handler as it wakes, before it
            // goes on with the export.
            syscall(SYS_tgkill, pid, pid, SIGINT);
            kill(pid, SIGCONT);
        }
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::vector<uint8_t> bytes = readBytes(errorFile.string());
    run.err.assign(bytes.begin(), bytes.end());
    return run;
}

class BookReplacementCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 8; ++i)
            earlierPictures.push_back(picture("earlier/p" + std::to_string(i) + ".bmp", i));
        for (int i = 0; i < 5; ++i)
            newPictures.push_back(picture("new/q" + std::to_string(i) + ".bmp", 20 + i));
        out = dir.path() / "out";
        fs::create_directories(out);
    }

    std::string picture(const std::string& name, int seed)
    {
        const fs::path path = dir.path() / "in" / name;
        fs::create_directories(path.parent_path());
        writeBmp(path.string(), 200, 280, scanLike(200, 280, seed));
        return path.string();
    }

    // The arguments of an export of `pictures` to `target`; a small part
    // size gives every picture a part of its own.
    static std::vector<std::string> exportArgs(const std::vector<std::string>& pictures, const fs::path& target,
                                               bool partPerPicture)
    {
        std::vector<std::string> args{"--no-sort", "-o", target.string()};
        if (partPerPicture)
            args.insert(args.begin(), "--part-size=1");
        args.insert(args.end(), pictures.begin(), pictures.end());
        return args;
    }

    StoppedRun exportTo(const std::vector<std::string>& pictures, const fs::path& target, bool partPerPicture,
                        const std::string& stopAt = {}, Signal signal = Signal::None, rlim_t fileSizeLimit = 0)
    {
        return runStopping(exportArgs(pictures, target, partPerPicture), stopAt, signal, dir.path() / "err.txt",
                           fileSizeLimit);
    }

    // The earlier book: eight parts, more than the new one's five.
    void writeEarlierBook()
    {
        const StoppedRun earlier = exportTo(earlierPictures, out / "book.swf", true);
        ASSERT_EQ(earlier.exitCode, 0) << earlier.err;
        ASSERT_EQ(namesIn(out / "book_files").size(), 8u);
    }

    // The new book as an export to a fresh folder makes it.
    std::map<std::string, std::vector<uint8_t>> referenceNewBook(bool partPerPicture)
    {
        const fs::path folder = dir.path() / "reference";
        fs::remove_all(folder);
        fs::create_directories(folder);
        const StoppedRun reference = exportTo(newPictures, folder / "book.swf", partPerPicture);
        EXPECT_EQ(reference.exitCode, 0) << reference.err;
        return snapshot(folder);
    }

    TempFolder dir;
    std::vector<std::string> earlierPictures;
    std::vector<std::string> newPictures;
    fs::path out;
};

struct StopCase {
    const char* name;
    const char* stopAt;
    bool partPerPicture;
};

// After the first part; in the middle of a part (one part for all five
// pictures, stopped after the third); after the last part, before the index.
const StopCase stopCases[] = {
    {"after the first part", "part:1", true},
    {"mid-part", "clip:2", false},
    {"before the index", "part:1", false},
};

TEST_F(BookReplacementCliTest, AKilledExportLeavesTheEarlierBookWholeAndTheNextOneCleansUp)
{
    for (const bool earlierBook : {true, false}) {
        for (const StopCase& c : stopCases) {
            SCOPED_TRACE(std::string(c.name) + (earlierBook ? ", over an earlier book" : ", new name"));
            fs::remove_all(out);
            fs::create_directories(out);
            if (earlierBook) {
                ASSERT_NO_FATAL_FAILURE(writeEarlierBook());
            }
            const auto before = snapshot(out);

            const StoppedRun killed = exportTo(newPictures, out / "book.swf", c.partPerPicture, c.stopAt, Signal::Kill);
            ASSERT_TRUE(killed.stopped) << killed.err;
            EXPECT_EQ(killed.exitCode, 128 + SIGKILL);

            // All is as before but for one hidden staging folder.
            auto after = snapshot(out);
            std::vector<std::string> extra;
            for (auto it = after.begin(); it != after.end();) {
                if (before.count(it->first) == 0) {
                    extra.push_back(it->first);
                    it = after.erase(it);
                } else {
                    ++it;
                }
            }
            EXPECT_TRUE(after == before);
            std::vector<std::string> topExtra;
            for (const std::string& name : namesIn(out)) {
                if (before.count(name) == 0 && before.count(name + "/") == 0)
                    topExtra.push_back(name);
            }
            ASSERT_EQ(topExtra.size(), 1u) << ::testing::PrintToString(topExtra);
            EXPECT_TRUE(isStagingFolderName(topExtra[0])) << topExtra[0];

            // The next export removes it and holds exactly its own parts.
            const StoppedRun next = exportTo(newPictures, out / "book.swf", c.partPerPicture);
            ASSERT_EQ(next.exitCode, 0) << next.err;
            EXPECT_TRUE(snapshot(out) == referenceNewBook(c.partPerPicture))
                << ::testing::PrintToString(namesIn(out)) << ::testing::PrintToString(namesIn(out / "book_files"));
        }
    }
}

TEST_F(BookReplacementCliTest, AnInterruptedExportLeavesTheEarlierBookOrNothing)
{
    // Stopped within the list: the interrupt cancels at the next clip.
    const StopCase interrupts[] = {stopCases[0], stopCases[1]};
    for (const bool earlierBook : {true, false}) {
        for (const StopCase& c : interrupts) {
            SCOPED_TRACE(std::string(c.name) + (earlierBook ? ", over an earlier book" : ", new name"));
            fs::remove_all(out);
            fs::create_directories(out);
            if (earlierBook) {
                ASSERT_NO_FATAL_FAILURE(writeEarlierBook());
            }
            const auto before = snapshot(out);

            const StoppedRun interrupted =
                exportTo(newPictures, out / "book.swf", c.partPerPicture, c.stopAt, Signal::Interrupt);
            ASSERT_TRUE(interrupted.stopped) << interrupted.err;
            EXPECT_EQ(interrupted.exitCode, 130) << interrupted.err;
            EXPECT_TRUE(snapshot(out) == before) << ::testing::PrintToString(namesIn(out));
        }
    }
}

TEST_F(BookReplacementCliTest, AFailedExportLeavesTheEarlierBookOrNothing)
{
    std::vector<std::string> unreadable;
    for (int i = 0; i < 3; ++i)
        unreadable.push_back(dir.write("in/broken/b" + std::to_string(i) + ".bmp", "no picture"));
    struct FailureCase {
        const char* name;
        std::vector<std::string> pictures;
        rlim_t fileSizeLimit;
    };
    const FailureCase failures[] = {
        {"no readable picture", unreadable, 0},
        {"a full disk", newPictures, 4096},
    };
    for (const bool earlierBook : {true, false}) {
        for (const FailureCase& c : failures) {
            SCOPED_TRACE(std::string(c.name) + (earlierBook ? ", over an earlier book" : ", new name"));
            fs::remove_all(out);
            fs::create_directories(out);
            if (earlierBook) {
                ASSERT_NO_FATAL_FAILURE(writeEarlierBook());
            }
            const auto before = snapshot(out);

            const StoppedRun failed = exportTo(c.pictures, out / "book.swf", false, {}, Signal::None, c.fileSizeLimit);
            EXPECT_EQ(failed.exitCode, 1) << failed.err;
            EXPECT_TRUE(snapshot(out) == before) << ::testing::PrintToString(namesIn(out));
        }
    }
}

TEST_F(BookReplacementCliTest, ALongerEarlierBookLeavesNoPartsAndOtherFilesAreKept)
{
    ASSERT_NO_FATAL_FAILURE(writeEarlierBook());
    const std::string notes = dir.write("out/book_files/notes.txt", "the reader's own notes");
    const std::string cover = dir.write("out/book_files/cover.jpg", "a cover of the reader's");

    const StoppedRun replaced = exportTo(newPictures, out / "book.swf", true);
    ASSERT_EQ(replaced.exitCode, 0) << replaced.err;
    auto expected = referenceNewBook(true);
    expected["book_files/notes.txt"] = readBytes(notes);
    expected["book_files/cover.jpg"] = readBytes(cover);
    EXPECT_TRUE(snapshot(out) == expected) << ::testing::PrintToString(namesIn(out / "book_files"));
    EXPECT_EQ(std::string(expected["book_files/notes.txt"].begin(), expected["book_files/notes.txt"].end()),
              "the reader's own notes");
    EXPECT_NE(replaced.err.find("warning"), std::string::npos) << replaced.err;
    EXPECT_NE(replaced.err.find("notes.txt"), std::string::npos) << replaced.err;
    EXPECT_NE(replaced.err.find("cover.jpg"), std::string::npos) << replaced.err;
}

} // namespace
} // namespace pagrin::test
