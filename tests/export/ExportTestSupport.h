#pragma once
// Running a whole export from a test, the way a front end does, and reading
// back what it wrote. The shared TempFolder and file helpers come with it.

#include "TestPictures.h"
#include "core/ClipList.h"
#include "export/ExportJob.h"
#include "swf/SwfFileParser.h"
#include "tests/support/TempFolder.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace pagrin {
// For the tests' messages.
void PrintTo(const ExportResult& result, std::ostream* out);
} // namespace pagrin

namespace pagrin::test {

// Records everything the export says.
class RecordingListener : public ExportListener {
public:
    explicit RecordingListener(ExportJob& job) : job_(job) {}

    void clipConverted(int32_t index, int32_t partNumber, const std::string& name) override;
    void clipSkipped(int32_t index, const std::string& name, const SkipReason& reason) override;

    struct Progress {
        std::string name;
        int32_t currentClip;
        int32_t partCount;
    };

    std::mutex mutex;
    std::vector<Progress> progress;
    std::vector<std::string> skipped;       // the names, in order
    std::vector<SkipReason> skipReasons;    // theirs, in the same order
    // Called after each progress record, on the worker thread.
    std::function<void(int32_t currentClip)> onProgress;

private:
    ExportJob& job_;
};

// Fills a job for `clips` and the target `folder/baseName.swf`, runs the
// export on a thread of its own and keeps its result.
struct ExportRun {
    ExportJob job;
    RecordingListener listener{job};
    ExportResult result;
};
void runExport(ExportRun& run, const ClipList& clips, const std::string& targetPath,
               const ExportOptions& options = {}, int32_t threads = 1);

// Clips for the paths, in order (the import rules).
void addClips(ClipList& list, const std::vector<std::string>& paths);

// The part movie, parsed; fails the calling test when it is not a whole movie.
SwfFile readMovie(const std::string& path);

// The JPEG streams of a part's pages, in frame order.
std::vector<std::vector<uint8_t>> pageStreams(const SwfFile& part);

} // namespace pagrin::test
