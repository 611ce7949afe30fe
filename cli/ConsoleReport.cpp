/*
 * Words an export's progress and outcome as English text on one output stream. As the listener of
 * a job, the report receives converted clips, skipped pictures and written parts, and keeps
 * running totals that the bar and the closing summary print. One mutex guards those totals, the
 * stream and the flag telling whether an unfinished bar line is on screen. Each public callback
 * takes the lock and then calls the private bar helpers, and printEnd comes last, once the result
 * is known.
 */
#include "cli/ConsoleReport.h"

#include <algorithm>
#include <filesystem>

namespace pagrin {

namespace {

std::string systemReason(const std::error_code& error)
{
    // A zero error code would read as a success message in the middle of a failure, so it is
    // worded as unknown.
    return error ? error.message() : std::string("unknown reason");
}

const char* templateName(TemplateId id)
{
    return id == TemplateId::Part ? "part" : "index";
}

} // namespace

std::string counted(int64_t count, std::string_view noun)
{
    std::string text = std::to_string(count) + ' ';
    text += noun;
    // Zero takes the plural too: "0 pages". The noun must be one that a plain "s" makes plural.
    if (count != 1)
        text += 's';
    return text;
}

std::string shortPath(const std::string& path)
{
    return path.empty() ? path : std::filesystem::path(path).lexically_normal().string();
}

std::string failureText(const ExportResult& result)
{
    switch (result.failure) {
    case ExportFailure::PartsFolder:
        return "cannot make the folder " + shortPath(result.path) + ": " + systemReason(result.error);
    case ExportFailure::PartMovie:
    case ExportFailure::IndexMovie:
        return "cannot write " + shortPath(result.path) + ": " + systemReason(result.error);
    case ExportFailure::TemplateMissing:
        return std::string("the ") + templateName(result.templateId) + " template is missing from the program";
    case ExportFailure::TemplateBroken:
        return std::string("the ") + templateName(result.templateId) + " template of the program is damaged";
    case ExportFailure::NoPages:
        return "none of the pictures could be used: " + shortPath(result.path) + " was not written";
    case ExportFailure::None:
        break;
    }
    return "the export failed";
}

std::string skipReasonText(const SkipReason& reason)
{
    std::string text;
    switch (reason.kind) {
    case SkipKind::CannotRead:
        text = "cannot read the file";
        break;
    case SkipKind::TooLarge:
        text = "the file is too large";
        break;
    case SkipKind::NotAPicture:
        text = "not a picture, or a damaged one";
        break;
    case SkipKind::OutOfMemory:
        text = "not enough memory";
        break;
    }
    // Only one cause goes in the brackets: a system error wins, and the detail is used when there
    // is none.
    if (reason.error)
        text += " (" + reason.error.message() + ")";
    else if (!reason.detail.empty())
        text += " (" + reason.detail + ")";
    return text;
}

std::string printableText(std::string_view text)
{
    static const char digits[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, bytes from 0x80 up would be negative, pass the test below 0x20 and
        // index before the start of digits.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) {
            shown += "\\x";
            shown += digits[byte >> 4];
            shown += digits[byte & 0xF];
        } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80
                   && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // U+0080 to U+009F, which some terminals take as controls.
            const auto code = static_cast<unsigned char>(text[++i]);
            shown += "\\u00";
            shown += digits[code >> 4];
            shown += digits[code & 0xF];
        } else {
            shown += text[i];
        }
    }
    return shown;
}

ConsoleReport::ConsoleReport(ExportJob& job, std::FILE* out, bool terminal, bool quiet)
    : job_(job), out_(out), terminal_(terminal), quiet_(quiet),
      start_(std::chrono::steady_clock::now())
{
}

void ConsoleReport::clipConverted(int32_t index, int32_t partNumber, const std::string& name)
{
    std::lock_guard lock(mutex_);
    if (quiet_)
        return;
    const int32_t done = index + 1;
    // At least 1, because the percentage divides by it and the clip count may be 0.
    const int32_t total = std::max(job_.clipCount, 1);
    if (terminal_) {
        drawBar(done, name);
    } else {
        std::fprintf(out_, "clip %d of %d: %s (%d%%, part %d)\n", done, job_.clipCount,
                     printableText(name).c_str(), done * 100 / total, partNumber);
        std::fflush(out_);
    }
}

// Expects mutex_ to be held by the caller; std::mutex is not recursive, so locking here again
// would deadlock.
void ConsoleReport::drawBar(int32_t done, const std::string& name)
{
    constexpr int width = 24;
    const int32_t total = std::max(job_.clipCount, 1);
    // Rounds down: clip 10 of 48 gives 10 * 24 / 48 = 5 marks. The 64-bit product cannot overflow.
    const int filled = static_cast<int>(int64_t(done) * width / total);
    std::string bar(filled, '#');
    // Pads with dashes up to the width, and also cuts the bar to it should done exceed total.
    bar.resize(width, '-');
    // Cut long names so the line fits an ordinary terminal; counts bytes, so a
    // Korean name is cut a little early, never inside a character.
    std::string shown = printableText(name);
    constexpr size_t maxName = 32;
    if (shown.size() > maxName) {
        // shown[cut] is the first byte dropped. While it is a UTF-8 continuation byte the cut
        // moves back, so a name of three-byte characters is cut at 30, not 32, and keeps ten whole
        // ones.
        size_t cut = maxName;
        while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80)
            --cut;
        shown = shown.substr(0, cut) + "...";
    }
    // Returns to column one and clears the line, so a shorter name leaves no remains of the last.
    // No newline follows, which is why barShown_ is set.
    std::fprintf(out_, "\r\033[K[%s] %3d%%  clip %d/%d  %s  (parts written: %d)",
                 bar.c_str(), static_cast<int>(int64_t(done) * 100 / total), done,
                 job_.clipCount, shown.c_str(), partsWritten_);
    std::fflush(out_);
    barShown_ = true;
}

// Called with mutex_ held. Does nothing when no bar is open, so skips in a row leave no blank
// lines.
void ConsoleReport::endBarLine()
{
    if (barShown_) {
        std::fputc('\n', out_);
        barShown_ = false;
    }
}

void ConsoleReport::clipSkipped(int32_t, const std::string& name, const SkipReason& reason)
{
    // Printed once, as it is met, in every mode: the bar's line is ended
    // first, and the bar comes back with the next clip.
    std::lock_guard lock(mutex_);
    endBarLine();
    std::fprintf(out_, "skipped: %s: %s\n", printableText(name).c_str(),
                 printableText(skipReasonText(reason)).c_str());
    std::fflush(out_);
}

void ConsoleReport::partWritten(int32_t number, const std::string& path, uint64_t bytes)
{
    std::lock_guard lock(mutex_);
    // The highest part number seen serves as the count of parts, so a lower one reported later
    // cannot reduce it.
    partsWritten_ = std::max(partsWritten_, number);
    bytesWritten_ += bytes;
    if (!quiet_ && !terminal_)
        std::fprintf(out_, "wrote part %d: %s (%s)\n", number, printableText(shortPath(path)).c_str(),
                     counted(int64_t(bytes), "byte").c_str());
}

void ConsoleReport::printEnd(const ExportResult& result)
{
    std::lock_guard lock(mutex_);
    endBarLine();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    if (!quiet_) {
        const char* how = result.status == ExportStatus::Done        ? "done"
                          : result.status == ExportStatus::Cancelled ? "cancelled"
                                                                     : "failed";
        std::fprintf(out_, "%s: %s in %s, %s of parts, %s skipped, %.1f s\n", how,
                     counted(result.pageCount, "page").c_str(), counted(partsWritten_, "part movie").c_str(),
                     counted(int64_t(bytesWritten_), "byte").c_str(),
                     counted(result.skippedCount + earlierSkips_, "picture").c_str(), seconds);
    }
    // Outside the quiet test: a failed export gives its reason even when the summary is
    // suppressed.
    if (result.status == ExportStatus::Failed)
        std::fprintf(out_, "pagrin-cli: %s\n", failureText(result).c_str());
    std::fflush(out_);
}

} // namespace pagrin
