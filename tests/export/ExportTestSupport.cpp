/*
 * Runs an export to its end on a second thread and reads its movies back as tags and JPEG bytes.
 * runExport points the job at the caller's clip list and at the run's listener, which records
 * under a mutex. It returns after the join, so tests then read result and records without locking.
 */
#include "ExportTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace pagrin {

void PrintTo(const ExportResult& result, std::ostream* out)
{
    // Both tables are indexed by enum value, so their order must follow the enums.
    static const char* const statuses[] = {"done", "cancelled", "failed"};
    static const char* const failures[] = {"none", "parts folder", "part movie", "index movie",
                                           "template missing", "template broken", "no pages"};
    *out << statuses[int(result.status)] << " (" << failures[int(result.failure)] << ", part "
         << result.partNumber << ", '" << result.path << "', " << result.error.message() << ")";
}

} // namespace pagrin

namespace pagrin::test {

void RecordingListener::clipConverted(int32_t index, int32_t partNumber, const std::string& name)
{
    // Copied under the lock but called after its release, so a hook may lock the mutex itself.
    std::function<void(int32_t)> hook;
    {
        std::lock_guard lock(mutex);
        progress.push_back({name, index, partNumber});
        hook = onProgress;
    }
    if (hook)
        hook(index);
}

void RecordingListener::clipSkipped(int32_t, const std::string& name, const SkipReason& reason)
{
    std::lock_guard lock(mutex);
    skipped.push_back(name);
    skipReasons.push_back(reason);
}

void runExport(ExportRun& run, const ClipList& clips, const std::string& targetPath,
               const ExportOptions& options, int32_t threads)
{
    ExportJob& job = run.job;
    // A failure here leaves only this function: the export never starts, yet the calling test goes
    // on.
    ASSERT_TRUE(splitTargetPath(targetPath, job.folder, job.baseName)) << targetPath;
    job.clips = &clips;
    job.clipCount = clips.count();
    job.options = options;
    job.workerThreads = threads;
    job.listener = &run.listener;
    std::thread worker([&run] { run.result = exportMovies(run.job); });
    worker.join();
}

void addClips(ClipList& list, const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        auto clip = std::make_unique<Clip>(path);
        // Invalid clips are dropped, so later ones get lower indices than their paths.
        if (clip->isValid())
            list.append(std::move(clip));
    }
}

SwfFile readMovie(const std::string& path)
{
    std::string reason;
    std::optional<SwfFile> file = swfReadFile(path, &reason);
    EXPECT_TRUE(file.has_value()) << path << ": " << reason;
    return file.value_or(SwfFile{});
}

std::vector<std::vector<uint8_t>> pageStreams(const SwfFile& part)
{
    std::vector<std::vector<uint8_t>> streams;
    for (const SwfFileTag& tag : part.tags) {
        // Skips the two-byte id: {3, 0, 0xFF, 0xD8} gives {0xFF, 0xD8}.
        if (tag.code == 6 && tag.body.size() >= 2)
            streams.emplace_back(tag.body.begin() + 2, tag.body.end());
    }
    return streams;
}

} // namespace pagrin::test
