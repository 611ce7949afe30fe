#pragma once
// What pagrin-cli tells the user while an export runs and when it ends:
// a progress bar on a terminal, plain lines otherwise, and a summary.

#include "export/ExportJob.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace pagrin {

class ConsoleReport : public ExportListener {
public:
    ConsoleReport(ExportJob& job, std::FILE* out, bool terminal, bool quiet);

    void clipConverted(const std::string& name) override;
    void exportEnded(bool succeeded) override;
    void showMessage(const std::string& text) override;
    void clipSkipped(int32_t index, const std::string& name, const std::string& reason) override;
    void partWritten(int32_t number, const std::string& path, uint64_t bytes) override;

    // The lines printed after the job: pages, parts, bytes, skipped pictures, time.
    void printSummary(bool succeeded, bool cancelled);

    bool ended() const { return ended_; }
    bool succeeded() const { return succeeded_; }

private:
    struct Skipped {
        std::string name;
        std::string reason;
    };

    void drawBar(const std::string& name);
    void endBarLine();

    ExportJob& job_;
    std::FILE* out_;
    bool terminal_;
    bool quiet_;
    bool barShown_ = false;
    bool ended_ = false;
    bool succeeded_ = false;
    std::mutex mutex_;
    std::vector<Skipped> skipped_;
    int32_t partsWritten_ = 0;
    uint64_t bytesWritten_ = 0;
    std::chrono::steady_clock::time_point start_;
};

} // namespace pagrin
