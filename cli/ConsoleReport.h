#pragma once
// What pagrin-cli tells the user while an export runs and when it ends:
// a progress bar on a terminal, plain lines otherwise, each skipped picture
// once as it is met, a summary, and the reason of a failure. English only:
// the engine gives kinds, paths and the system's reasons, the sentences are
// made here.

#include "export/ExportJob.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace pagrin {

// "cannot write PATH: REASON" and the like, without the program's name.
std::string failureText(const ExportResult& result);

// "cannot read the file (No such file or directory)" and the like.
std::string skipReasonText(const SkipReason& reason);

// "1 page", "2 pages": the count and the English noun, made plural by an
// "s" unless the count is one.
std::string counted(int64_t count, std::string_view noun);

// The path as short as it can be said, by its words alone ("books/../out/"
// is "out/", "./b.swf" is "b.swf"); relative stays relative, and a folder's
// final "/" stays.
std::string shortPath(const std::string& path);

// The text with its control characters written out ("\x1b" for ESC, C1
// controls as "\u009b"), so that a name from an archive or a folder cannot
// steer the terminal it is printed to.
std::string printableText(std::string_view text);

class ConsoleReport : public ExportListener {
public:
    ConsoleReport(ExportJob& job, std::FILE* out, bool terminal, bool quiet);

    void clipConverted(int32_t index, int32_t partNumber, const std::string& name) override;
    void clipSkipped(int32_t index, const std::string& name, const SkipReason& reason) override;
    void partWritten(int32_t number, const std::string& path, uint64_t bytes) override;

    // Pictures skipped before the export began (what a book could not give
    // as it was added): counted in the summary with the export's own.
    void countEarlierSkips(int32_t count) { earlierSkips_ += count; }

    // The lines printed after the job: pages, parts, bytes, skipped pictures,
    // time (not with --quiet), then the failure's reason.
    void printEnd(const ExportResult& result);

private:
    void drawBar(int32_t done, const std::string& name);
    void endBarLine();

    ExportJob& job_;
    std::FILE* out_;
    bool terminal_;
    bool quiet_;
    bool barShown_ = false;
    std::mutex mutex_;
    int32_t earlierSkips_ = 0;
    int32_t partsWritten_ = 0;
    uint64_t bytesWritten_ = 0;
    std::chrono::steady_clock::time_point start_;
};

} // namespace pagrin
