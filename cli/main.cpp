// pagrin-cli: the command-line front end of the export, for batch and
// scripted use. The same engine as the desktop window runs underneath.

#include "cli/CliOptions.h"
#include "cli/ConsoleReport.h"
#include "core/ClipList.h"
#include "export/ExportJob.h"
#include "export/Folders.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifndef PAGRIN_VERSION
#define PAGRIN_VERSION "0.2"
#endif

namespace {

constexpr int exitDone = 0;
constexpr int exitFailed = 1;
constexpr int exitUsage = 2;
constexpr int exitCancelled = 130;

// The first Ctrl+C asks the export to stop, as the dialog's Cancel does: it
// stops after the clip in hand. The second ends the program at once; the
// files it leaves are whole all the same, since a movie gets its name only
// once all of it is on disk. Only lock-free atomics and _exit here, which
// are safe in a signal handler.
std::atomic<std::atomic<bool>*> cancelFlag{nullptr};
std::atomic<int> interrupts{0};
// What the first interrupt prints (nothing with --quiet); set before the
// handler is installed.
std::string interruptNote;

extern "C" void onInterrupt(int)
{
    if (interrupts.fetch_add(1) > 0)
        _exit(exitCancelled);
    if (std::atomic<bool>* flag = cancelFlag.load())
        flag->store(true);
    if (!interruptNote.empty()) {
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, interruptNote.data(), interruptNote.size());
    }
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

    // A relative target is taken from the current folder, so that the parts
    // folder always lies beside the index movie.
    std::error_code ec;
    const std::string target = std::filesystem::absolute(cli.output, ec).string();
    ExportJob job;
    if (ec || !splitTargetPath(target, job.folder, job.baseName)) {
        std::fprintf(stderr, "pagrin-cli: '%s' does not name a movie file\n", cli.output.c_str());
        return exitUsage;
    }

    // The window's save dialog only offers folders that exist; on the command
    // line a missing output folder is made, as `cp` or `mkdir -p` users expect.
    if (const std::error_code folderError = makeFolders(job.folder)) {
        std::fprintf(stderr, "pagrin-cli: cannot make the folder %s: %s\n", job.folder.c_str(),
                     folderError.message().c_str());
        return exitFailed;
    }

    // The pictures join the list as a drop would add them: folders walked
    // depth first, the list-full message once.
    ClipList clips;
    bool listFull = false;
    // The adder's own message is the window's; the command line says it in
    // its own words.
    ClipAdder adder(clips, cli.options.maxClipCount, [&](const std::string&) {
        listFull = true;
        std::fprintf(stderr, "pagrin-cli: the list is full: only the first %d pictures are taken (--max-clips)\n",
                     cli.options.maxClipCount);
    });
    int32_t insertPos = -1;
    for (const std::string& input : cli.inputs) {
        struct stat status {};
        if (::stat(input.c_str(), &status) != 0) {
            std::fprintf(stderr, "pagrin-cli: cannot read %s: %s\n", input.c_str(),
                         std::error_code(errno, std::system_category()).message().c_str());
            continue;
        }
        adder.addDroppedPath(input, insertPos);
    }
    if (cli.sort)
        clips.sortByName();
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

    const bool terminal = isatty(STDERR_FILENO) != 0;
    ConsoleReport report(job, stderr, terminal, cli.quiet);
    job.listener = &report;

    cancelFlag.store(&job.cancelRequested);
    if (!cli.quiet)
        interruptNote = std::string(terminal ? "\n" : "")
                        + "pagrin-cli: stopping after the picture in hand; press Ctrl+C again to stop at once\n";
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    const ExportResult result = exportMovies(job);
    cancelFlag.store(nullptr);

    report.printEnd(result);
    if (result.status == ExportStatus::Cancelled)
        return exitCancelled;
    if (result.status == ExportStatus::Failed)
        return exitFailed;
    if (!cli.quiet)
        std::fprintf(stderr, "index movie: %s\nparts folder: %s\n", indexMoviePath(job).c_str(),
                     partsFolderPath(job).c_str());
    return exitDone;
}
