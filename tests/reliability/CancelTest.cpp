// Cancel at every clip boundary of a ten-clip export, and between the last
// clip and the index movie: the worker and the preparing threads all end,
// the parts written up to the cancel are those of an export that was not
// cancelled, and nothing of the book is left unless the cancel came after
// the last clip, which writes it whole.

#include "ReliabilitySupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace pagrin::test {
namespace {

namespace fs = std::filesystem;

constexpr int clipCount = 10;

// Plays the dialog: records like RecordingListener and asks for the cancel
// (the Cancel path) at the moment the test chooses.
class CancellingListener : public RecordingListener {
public:
    explicit CancellingListener(ExportJob& job) : RecordingListener(job), job_(job) {}

    int cancelAfterProgress = -1;  // index of the clip converted last
    int cancelAfterPart = -1;      // number of the part written last

    void clipConverted(int32_t index, int32_t partNumber, const std::string& name) override
    {
        RecordingListener::clipConverted(index, partNumber, name);
        if (index == cancelAfterProgress)
            job_.cancelRequested.store(true);
    }
    void partWritten(int32_t number, const std::string& path, uint64_t bytes) override
    {
        RecordingListener::partWritten(number, path, bytes);
        written.push_back(number);
        if (number == cancelAfterPart)
            job_.cancelRequested.store(true);
    }

    std::vector<int32_t> written;

private:
    ExportJob& job_;
};

struct CancelRun {
    ExportJob job;
    CancellingListener listener{job};
    ExportResult result;
};

void run(CancelRun& r, const ClipList& clips, const std::string& target, const ExportOptions& options,
         int threads)
{
    ASSERT_TRUE(splitTargetPath(target, r.job.folder, r.job.baseName));
    r.job.clips = &clips;
    r.job.clipCount = clips.count();
    r.job.options = options;
    r.job.workerThreads = threads;
    r.job.listener = &r.listener;
    std::thread worker([&r] { r.result = exportMovies(r.job); });
    worker.join();
}

struct Case {
    int threads;
    bool smallParts;   // true: every clip closes its part; false: a part per two or three clips
    bool unreadable;   // clips 3 and 6 cannot be read
};

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return std::to_string(info.param.threads) + "Threads" + (info.param.smallParts ? "PartPerClip" : "PartPerFewClips")
           + (info.param.unreadable ? "WithUnreadableClips" : "");
}

class CancelTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        const Case& c = GetParam();
        std::vector<std::string> paths;
        for (int i = 0; i < clipCount; ++i) {
            const std::string path = dir.file("p" + std::to_string(i) + ".bmp");
            if (c.unreadable && (i == 3 || i == 6))
                writeGarbage(path);
            else
                writeBmp(path, 120, 160, scanLike(120, 160, i));
            paths.push_back(path);
        }
        addClips(clips, paths);
        ASSERT_EQ(clips.count(), clipCount);
        options.maxPartSize = 1;
        if (!c.smallParts) {
            // About two and a half pages per part.
            CancelRun probe;
            fs::create_directories(dir.path() / "probe");
            run(probe, clips, dir.file("probe/book.swf"), options, 1);
            const std::vector<std::vector<uint8_t>> pages = allPageStreams(dir.file("probe/book_files") + "/");
            ASSERT_FALSE(pages.empty());
            size_t total = 0;
            for (const auto& p : pages)
                total += p.size();
            options.maxPartSize = int32_t(total / pages.size() * 5 / 2);
        }
        reference = std::make_unique<CancelRun>();
        fs::create_directories(dir.path() / "reference");
        run(*reference, clips, dir.file("reference/book.swf"), options, c.threads);
        ASSERT_TRUE(reference->result.ok()) << ::testing::PrintToString(reference->result);
        referenceParts = partFiles(dir.file("reference/book_files") + "/");
        ASSERT_GE(referenceParts.size(), 3u);
    }

    // The part count the reference export reported with clip `index`.
    int32_t referencePartCountAt(int32_t index) const
    {
        for (const auto& p : reference->listener.progress) {
            if (p.currentClip == index)
                return p.partCount;
        }
        return -1;
    }

    // Every part in `folder` is whole and byte for byte the reference's part
    // of the same number; answers how many there are.
    size_t checkParts(const std::string& folder) const
    {
        const std::vector<std::string> parts = partFiles(folder);
        for (size_t n = 0; n < parts.size(); ++n) {
            std::string reason;
            EXPECT_TRUE(isWholeMovie(parts[n], &reason)) << parts[n] << ": " << reason;
            EXPECT_LT(n, referenceParts.size());
            if (n < referenceParts.size()) {
                EXPECT_TRUE(readBytes(parts[n]) == readBytes(referenceParts[n])) << "part " << n + 1;
            }
        }
        return parts.size();
    }

    TempFolder dir;
    ClipList clips;
    ExportOptions options;
    std::unique_ptr<CancelRun> reference;
    std::vector<std::string> referenceParts;
};

TEST_P(CancelTest, AtEveryClipBoundaryStopsAtTheNextClipAndLeavesNothing)
{
    const std::vector<RecordingListener::Progress> converted = reference->listener.progress;
    for (size_t p = 0; p < converted.size(); ++p) {
        const int32_t k = converted[p].currentClip;
        SCOPED_TRACE("cancel after clip " + std::to_string(k));
        const std::string base = "cancel" + std::to_string(k) + "/book";
        fs::create_directories(dir.path() / ("cancel" + std::to_string(k)));
        CancelRun r;
        r.listener.cancelAfterProgress = k;
        const int threadsBefore = threadCount();
        run(r, clips, dir.file(base + ".swf"), options, GetParam().threads);
        EXPECT_EQ(threadCountSettledAt(threadsBefore), threadsBefore) << "a thread of the export is still running";
        if (p + 1 == converted.size()) {
            const size_t parts = checkParts(dir.file(base + "_files/"));
            // After the last clip: the last part and the index are still
            // written, and the export was not cancelled.
            EXPECT_NE(r.result.status, ExportStatus::Cancelled);
            EXPECT_TRUE(r.result.ok()) << ::testing::PrintToString(r.result);
            EXPECT_EQ(parts, referenceParts.size());
            EXPECT_TRUE(readBytes(dir.file(base + ".swf")) == readBytes(dir.file("reference/book.swf")));
            continue;
        }
        // The cancel takes effect after the next clip that could be read,
        // with the parts closed up to it written, and all that was written
        // goes: there was no book of that name, and there is none.
        const int32_t next = converted[p + 1].currentClip;
        EXPECT_EQ(r.result.status, ExportStatus::Cancelled);
        EXPECT_EQ(r.listener.progress.size(), p + 1);
        EXPECT_EQ(r.listener.progress.back().currentClip, k);
        EXPECT_EQ(r.listener.written.size(), size_t(referencePartCountAt(next) - 1));
        EXPECT_TRUE(fs::is_empty(dir.path() / ("cancel" + std::to_string(k)))) << "nothing after a cancel";
    }
}

TEST_P(CancelTest, BetweenTheLastPartAndTheIndexMovieStillWritesTheIndex)
{
    CancelRun r;
    r.listener.cancelAfterPart = int(referenceParts.size());
    fs::create_directories(dir.path() / "late");
    const int threadsBefore = threadCount();
    run(r, clips, dir.file("late/book.swf"), options, GetParam().threads);
    EXPECT_EQ(threadCountSettledAt(threadsBefore), threadsBefore);
    EXPECT_EQ(checkParts(dir.file("late/book_files/")), referenceParts.size());
    EXPECT_NE(r.result.status, ExportStatus::Cancelled);
    EXPECT_TRUE(r.result.ok()) << ::testing::PrintToString(r.result);
    EXPECT_TRUE(readBytes(dir.file("late/book.swf")) == readBytes(dir.file("reference/book.swf")));
}

INSTANTIATE_TEST_SUITE_P(Exports, CancelTest,
                         ::testing::Values(Case{1, true, false}, Case{4, true, false}, Case{1, false, false},
                                           Case{4, false, false}, Case{1, false, true}, Case{4, true, true}),
                         caseName);

} // namespace
} // namespace pagrin::test
