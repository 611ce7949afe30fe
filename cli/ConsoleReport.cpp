#include "cli/ConsoleReport.h"

#include <algorithm>

namespace pagrin {

ConsoleReport::ConsoleReport(ExportJob& job, std::FILE* out, bool terminal, bool quiet)
    : job_(job), out_(out), terminal_(terminal), quiet_(quiet),
      start_(std::chrono::steady_clock::now())
{
}

void ConsoleReport::clipConverted(const std::string& name)
{
    std::lock_guard lock(mutex_);
    if (quiet_)
        return;
    const int32_t done = job_.currentClip.load() + 1;
    const int32_t total = std::max(job_.clipCount, 1);
    if (terminal_) {
        drawBar(name);
    } else {
        std::fprintf(out_, "clip %d of %d: %s (%d%%, part %d)\n", done, job_.clipCount,
                     name.c_str(), done * 100 / total, job_.partCount.load());
        std::fflush(out_);
    }
}

void ConsoleReport::drawBar(const std::string& name)
{
    constexpr int width = 24;
    const int32_t done = job_.currentClip.load() + 1;
    const int32_t total = std::max(job_.clipCount, 1);
    const int filled = static_cast<int>(int64_t(done) * width / total);
    std::string bar(filled, '#');
    bar.resize(width, '-');
    // Cut long names so the line fits an ordinary terminal; counts bytes, so a
    // Korean name is cut a little early, never inside a character.
    std::string shown = name;
    constexpr size_t maxName = 32;
    if (shown.size() > maxName) {
        size_t cut = maxName;
        while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80)
            --cut;
        shown = shown.substr(0, cut) + "...";
    }
    std::fprintf(out_, "\r\033[K[%s] %3d%%  clip %d/%d  %s  (parts written: %d)",
                 bar.c_str(), static_cast<int>(int64_t(done) * 100 / total), done,
                 job_.clipCount, shown.c_str(), partsWritten_);
    std::fflush(out_);
    barShown_ = true;
}

void ConsoleReport::endBarLine()
{
    if (barShown_) {
        std::fputc('\n', out_);
        barShown_ = false;
    }
}

void ConsoleReport::exportEnded(bool succeeded)
{
    std::lock_guard lock(mutex_);
    ended_ = true;
    succeeded_ = succeeded;
    // The worker waits for this, as it waits for the dialog to close.
    job_.running.store(0);
}

void ConsoleReport::showMessage(const std::string& text)
{
    std::lock_guard lock(mutex_);
    endBarLine();
    std::fprintf(stderr, "pagrin-cli: %s\n", text.c_str());
}

void ConsoleReport::clipSkipped(int32_t index, const std::string& name, const std::string& reason)
{
    std::lock_guard lock(mutex_);
    skipped_.push_back({name, reason});
    if (quiet_ || terminal_)
        return;
    std::fprintf(out_, "clip %d of %d: %s skipped%s%s\n", index + 1, job_.clipCount,
                 name.c_str(), reason.empty() ? "" : ": ", reason.c_str());
}

void ConsoleReport::partWritten(int32_t number, const std::string& path, uint64_t bytes)
{
    std::lock_guard lock(mutex_);
    partsWritten_ = std::max(partsWritten_, number);
    bytesWritten_ += bytes;
    if (!quiet_ && !terminal_)
        std::fprintf(out_, "wrote part %d: %s (%llu bytes)\n", number, path.c_str(),
                     static_cast<unsigned long long>(bytes));
}

void ConsoleReport::printSummary(bool succeeded, bool cancelled)
{
    std::lock_guard lock(mutex_);
    endBarLine();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    if (!quiet_ || !skipped_.empty()) {
        for (const Skipped& s : skipped_)
            std::fprintf(out_, "skipped: %s%s%s\n", s.name.c_str(), s.reason.empty() ? "" : ": ",
                         s.reason.c_str());
    }
    if (quiet_)
        return;
    std::fprintf(out_, "%s: %d pages in %d part movies, %llu bytes of parts, %zu pictures skipped, %.1f s\n",
                 succeeded ? "done" : cancelled ? "cancelled" : "failed", job_.pageTotal.load(),
                 partsWritten_, static_cast<unsigned long long>(bytesWritten_), skipped_.size(),
                 seconds);
    std::fflush(out_);
}

} // namespace pagrin
