// pagrin-cli: the command-line front end of the export, for batch and
// scripted use. The same engine as the desktop window runs underneath.

#include "cli/CliOptions.h"
#include "cli/ConsoleReport.h"
#include "core/ClipList.h"
#include "export/ExportJob.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef PAGRIN_VERSION
#define PAGRIN_VERSION "0.2"
#endif

namespace {

// Ctrl+C clears the job's `running` as the dialog's Cancel does; the worker
// stops at the next clip boundary. A lock-free atomic store is safe in a
// signal handler.
std::atomic<int32_t>* runningFlag = nullptr;

extern "C" void onInterrupt(int)
{
    if (runningFlag)
        runningFlag->store(0);
}

constexpr int exitDone = 0;
constexpr int exitFailed = 1;
constexpr int exitUsage = 2;
constexpr int exitCancelled = 130;

// Ctrl+C between two books of --each, when no job is running.
std::atomic<int32_t> interrupted{0};

extern "C" void onInterruptBetweenBooks(int signal)
{
    interrupted.store(1);
    onInterrupt(signal);
}

void catchInterrupts()
{
    struct sigaction action {};
    action.sa_handler = onInterruptBetweenBooks;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// One book from `inputs`, written to `output`; the exit status.
int exportBook(const pagrin::CliOptions& cli, const std::vector<std::string>& inputs, const std::string& output)
{
    using namespace pagrin;

    // A relative target is taken from the current folder, so that the parts
    // folder always lies beside the index movie.
    std::error_code ec;
    const std::string target = std::filesystem::absolute(output, ec).string();
    ExportJob job;
    if (ec || !splitTargetPath(target, job.folder, job.baseName)) {
        std::fprintf(stderr, "pagrin-cli: '%s' does not name a movie file\n", output.c_str());
        return exitUsage;
    }

    // The window's save dialog only offers folders that exist; on the command
    // line a missing output folder is made, as `cp` or `mkdir -p` users expect.
    std::error_code folderError;
    std::filesystem::create_directories(std::filesystem::path(job.folder), folderError);
    if (folderError) {
        std::fprintf(stderr, "pagrin-cli: cannot make the folder %s: %s\n", job.folder.c_str(),
                     folderError.message().c_str());
        return exitFailed;
    }

    // The pictures join the list as a drop would add them: folders walked
    // depth first, the list-full message once.
    ClipList clips;
    bool listFull = false;
    ClipAdder adder(clips, cli.options.maxClipCount, [&](const std::string& message) {
        listFull = true;
        std::fprintf(stderr, "pagrin-cli: %s (--max-clips %d)\n", message.c_str(),
                     cli.options.maxClipCount);
    });
    // What a book holds that cannot be taken is told at once, in the form
    // of the summary's skipped lines.
    adder.setSkipSink([](const std::string& name, const std::string& reason) {
        std::fprintf(stderr, "skipped: %s: %s\n", name.c_str(), reason.c_str());
    });
    int32_t insertPos = -1;
    for (const std::string& input : inputs) {
        std::error_code statError;
        if (!std::filesystem::exists(std::filesystem::path(input), statError)) {
            std::fprintf(stderr, "pagrin-cli: %s: no such file or folder\n", input.c_str());
            continue;
        }
        adder.addDroppedPath(input, insertPos);
    }
    if (cli.sort)
        clips.sortByName(cli.options.naturalSort ? NumberOrder::ByValue : NumberOrder::DigitByDigit);
    if (clips.count() == 0) {
        std::fprintf(stderr, "pagrin-cli: no pictures to export%s\n",
                     listFull ? "" : " (only BMP, GIF, JPEG, PCX, PNG, TGA and TIFF files are taken)");
        return exitFailed;
    }

    job.clips = &clips;
    job.clipCount = clips.count();
    job.options = cli.options;
    job.partFolderUrl = cli.partsUrl;
    job.workerThreads = cli.jobs;

    ConsoleReport report(job, stderr, isatty(STDERR_FILENO) != 0, cli.quiet);
    job.listener = &report;

    runningFlag = &job.running;
    catchInterrupts();
    if (interrupted.load() != 0)
        job.running.store(0);

    std::thread worker([&job] { exportWorker(job); });
    worker.join();
    runningFlag = nullptr;

    const bool cancelled = job.cancelled.load() != 0;
    const bool succeeded = report.ended() && report.succeeded();
    report.printSummary(succeeded, cancelled);
    if (cancelled)
        return exitCancelled;
    if (!succeeded) {
        std::fprintf(stderr, "pagrin-cli: Flash Movie 로 내보내기에 실패 했습니다.\n");
        return exitFailed;
    }
    if (!cli.quiet)
        std::fprintf(stderr, "index movie: %s\nparts folder: %s\n", indexMoviePath(job).c_str(),
                     partsFolderPath(job).c_str());
    return exitDone;
}

// The name of the book an input makes: its final component, a file's
// extension cut off ("books/Vol 1.cbz" -> "Vol 1", "scans/" -> "scans").
std::string bookNameOf(const std::string& input)
{
    std::filesystem::path path(input);
    if (!path.has_filename())
        path = path.parent_path();
    std::error_code ec;
    const bool folder = std::filesystem::is_directory(path, ec);
    std::string name = (folder ? path.filename() : path.stem()).string();
    if (name.empty() || name == "." || name == "..")
        name = std::filesystem::absolute(path, ec).lexically_normal().filename().string();
    return name.empty() ? std::string("book") : name;
}

// --each: every input its own book in the folder `cli.output`, one after
// another. 0 when all were made, 1 when any failed, 130 at Ctrl+C.
int exportEach(const pagrin::CliOptions& cli)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(cli.output), ec);
    if (ec || !std::filesystem::is_directory(std::filesystem::path(cli.output), ec)) {
        std::fprintf(stderr, "pagrin-cli: cannot make the folder %s\n", cli.output.c_str());
        return exitFailed;
    }
    catchInterrupts();
    std::vector<std::string> used;
    int failed = 0;
    const size_t total = cli.inputs.size();
    for (size_t i = 0; i < total; ++i) {
        if (interrupted.load() != 0)
            return exitCancelled;
        const std::string& input = cli.inputs[i];
        // Two inputs of one name would write over each other's book.
        const std::string base = bookNameOf(input);
        std::string name = base;
        for (int n = 2; std::find(used.begin(), used.end(), name) != used.end(); ++n)
            name = base + " (" + std::to_string(n) + ")";
        used.push_back(name);
        const std::string output = (std::filesystem::path(cli.output) / (name + ".swf")).string();
        if (!cli.quiet)
            std::fprintf(stderr, "book %zu of %zu: %s -> %s\n", i + 1, total, input.c_str(), output.c_str());
        const int status = exportBook(cli, {input}, output);
        if (status == exitCancelled || interrupted.load() != 0)
            return exitCancelled;
        if (status != exitDone)
            ++failed;
    }
    if (!cli.quiet || failed > 0)
        std::fprintf(stderr, "%zu of %zu books made\n", total - size_t(failed), total);
    return failed > 0 ? exitFailed : exitDone;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace pagrin;

    std::vector<std::string> args(argv + 1, argv + argc);
    CliOptions cli;
    std::string error;
    if (!parseCliOptions(args, cli, error)) {
        std::fprintf(stderr, "pagrin-cli: %s\n\n%s", error.c_str(), cliUsage());
        return exitUsage;
    }
    if (cli.showHelp) {
        std::fputs(cliUsage(), stdout);
        return exitDone;
    }
    if (cli.showVersion) {
        std::printf("pagrin-cli %s\n", PAGRIN_VERSION);
        return exitDone;
    }
    if (cli.each)
        return exportEach(cli);
    return exportBook(cli, cli.inputs, cli.output);
}
