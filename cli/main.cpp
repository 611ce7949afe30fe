// pagrin-cli: the command-line front end of the export, for batch and
// scripted use. The same engine as the desktop window runs underneath.

#include "cli/CliOptions.h"
#include "cli/ConsoleReport.h"
#include "cli/TestStopPoint.h"
#include "core/ClipList.h"
#include "export/ClipPipeline.h"
#include "export/ExportJob.h"
#include "export/Folders.h"
#include "worker/WorkerBookReader.h"
#include "worker/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int exitDone = 0;
constexpr int exitFailed = 1;
constexpr int exitUsage = 2;
constexpr int exitCancelled = 130;

// The first Ctrl+C asks the export to stop, as the dialog's Cancel does: it
// stops after the clip in hand and removes what it wrote, leaving the
// earlier book as it was. The second ends the program at once; the earlier
// book is then whole all the same, and what was written waits in a hidden
// folder beside it that the next export of that book removes. Only lock-free atomics and _exit here, which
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

void catchInterrupts()
{
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// The decoding workers of the whole run: every book of --each is read by
// the same ones. One a thread; each reading any picture or book for this
// process, which reads none itself.
pagrin::WorkerPool& workers(const pagrin::CliOptions& cli)
{
    static pagrin::WorkerPool pool([&] {
        pagrin::WorkerPoolOptions options;
        options.workers = pagrin::ClipPipeline::threadsFor(cli.jobs, std::numeric_limits<int32_t>::max());
        options.memoryCapMiB = uint64_t(cli.options.workerMemoryMiB);
        return options;
    }());
    return pool;
}

// A usage error: what was wrong, and where to read more; exit status 2.
int usageError(const std::string& what)
{
    std::fprintf(stderr, "pagrin-cli: %s\nTry 'pagrin-cli --help'.\n", pagrin::printableText(what).c_str());
    return exitUsage;
}

// Why an input named on the command line cannot be taken, as the end of
// "cannot ... PATH: WHY"; empty when it can. Only the file system's word on
// the path is asked here: whether a picture's contents can be used is for
// the decoding workers to find, picture by picture.
std::string whyUnusable(const std::string& input, pagrin::ClipAdder& adder)
{
    using namespace pagrin;
    const auto systemReason = [](int error) { return std::error_code(error, std::system_category()).message(); };
    const std::string shown = printableText(input);
    struct stat status {};
    if (::stat(input.c_str(), &status) != 0)
        return "cannot read " + shown + ": " + systemReason(errno);
    const bool folder = S_ISDIR(status.st_mode);
    // A pipe or a device is no picture, whatever it is called, and reading
    // one could wait for ever.
    if (!folder && !S_ISREG(status.st_mode))
        return "cannot use " + shown + ": not a picture, a folder or a book";
    // A folder is walked, which takes entering it as well as listing it.
    if (::access(input.c_str(), folder ? R_OK | X_OK : R_OK) != 0)
        return "cannot read " + shown + ": " + systemReason(errno);
    if (!folder && !ClipAdder::isBookPath(input) && !adder.isUnnamedBook(input) && !Clip(input).isValid())
        return "cannot use " + shown + ": not a picture, a folder or a book";
    return {};
}

// One book from `inputs`, written to `output`; the exit status.
int exportBook(const pagrin::CliOptions& cli, const std::vector<std::string>& inputs, const std::string& output)
{
    using namespace pagrin;

    // The target as short as it can be said ("books/../out/b.swf" is
    // "out/b.swf"), relative when it was given so: a relative one is taken
    // from the current folder, and the parts folder lies beside it in the
    // same folder. This reads no links: the target is where the words say.
    std::string target = std::filesystem::path(output).lexically_normal().string();
    if (target.find('/') == std::string::npos)
        target = "./" + target;
    ExportJob job;
    if (!splitTargetPath(target, job.folder, job.baseName))
        return usageError("'" + output + "' does not name a movie file");

    // The pictures join the list as a drop would add them: folders walked
    // depth first, the list-full message once.
    ClipList clips;
    bool listFull = false;
    WorkerPool& pool = workers(cli);
    // They get ready while the inputs are listed.
    pool.startWorkers();
    WorkerBookReader books(pool);
    // The adder's own message is the window's; the command line says it in
    // its own words.
    ClipAdder adder(clips, cli.options.maxClipCount, [&] {
        listFull = true;
        const int32_t taken = cli.options.maxClipCount;
        if (taken == 1)
            std::fprintf(stderr, "pagrin-cli: the list is full: only the first picture is taken (--max-clips)\n");
        else
            std::fprintf(stderr, "pagrin-cli: the list is full: only the first %d pictures are taken (--max-clips)\n",
                         taken);
    }, books);

    // An input named on purpose that cannot be taken is an error, found
    // before anything is written; each such input is told on a line.
    bool allUsable = true;
    for (const std::string& input : inputs) {
        if (const std::string why = whyUnusable(input, adder); !why.empty()) {
            std::fprintf(stderr, "pagrin-cli: %s\n", why.c_str());
            allUsable = false;
        }
    }
    if (!allUsable)
        return exitFailed;

    // What a book holds that cannot be taken is told at once, in the form
    // of the summary's skipped lines.
    int32_t skippedWhileAdding = 0;
    adder.setSkipSink([&](const std::string& name, const std::string& reason) {
        ++skippedWhileAdding;
        std::fprintf(stderr, "skipped: %s: %s\n", printableText(name).c_str(), printableText(reason).c_str());
    });
    const NumberOrder numbers = cli.options.naturalSort ? NumberOrder::ByValue : NumberOrder::DigitByDigit;
    adder.setNumberOrder(numbers);
    int32_t insertPos = -1;
    for (const std::string& input : inputs)
        adder.addDroppedPath(input, insertPos);
    if (cli.sort)
        clips.sortByName(numbers);
    if (clips.count() == 0) {
        std::fprintf(stderr, "pagrin-cli: no pictures to export%s\n",
                     listFull ? "" : " (see --help for the pictures and books that are taken)");
        return exitFailed;
    }

    // The window's save dialog only offers folders that exist; on the command
    // line a missing output folder is made, as `cp` or `mkdir -p` users expect.
    if (const std::error_code folderError = makeFolders(job.folder)) {
        std::fprintf(stderr, "pagrin-cli: cannot make the folder %s: %s\n", shortPath(job.folder).c_str(),
                     folderError.message().c_str());
        return exitFailed;
    }

    job.clips = &clips;
    job.clipCount = clips.count();
    job.options = cli.options;
    job.partFolderUrl = cli.partsUrl;
    job.workerThreads = cli.jobs;
    job.pool = &pool;

    const bool terminal = isatty(STDERR_FILENO) != 0;
    ConsoleReport report(job, stderr, terminal, cli.quiet);
    report.countEarlierSkips(skippedWhileAdding);
    TestStopPoint stopPoint(report);
    job.listener = &stopPoint;

    cancelFlag.store(&job.cancelRequested);
    if (!cli.quiet)
        interruptNote = std::string(terminal ? "\n" : "")
                        + "pagrin-cli: stopping after the picture in hand; press Ctrl+C again to stop at once\n";
    catchInterrupts();
    // A Ctrl+C that came while no export ran (between two books) stops this one.
    if (interrupts.load() > 0)
        job.cancelRequested.store(true);

    const ExportResult result = exportMovies(job);
    cancelFlag.store(nullptr);

    report.printEnd(result);
    if (result.status == ExportStatus::Cancelled)
        return exitCancelled;
    if (result.status == ExportStatus::Failed)
        return exitFailed;
    if (!result.keptFiles.empty()) {
        std::string names;
        for (const std::string& name : result.keptFiles)
            names += (names.empty() ? "" : ", ") + printableText(name);
        std::fprintf(stderr, "pagrin-cli: warning: the parts folder %s held files that are not part movies; they were kept: %s\n",
                     printableText(partsFolderPath(job)).c_str(), names.c_str());
    }
    if (!cli.quiet)
        std::fprintf(stderr, "index movie: %s\nparts folder: %s\n", shortPath(indexMoviePath(job)).c_str(),
                     shortPath(partsFolderPath(job)).c_str());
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
    // Each book makes the folder of the books if it is missing, once its
    // inputs are found good: inputs that cannot be read leave nothing behind.
    catchInterrupts();
    std::vector<std::string> used;
    int failed = 0;
    const size_t total = cli.inputs.size();
    for (size_t i = 0; i < total; ++i) {
        if (interrupts.load() > 0)
            return exitCancelled;
        const std::string& input = cli.inputs[i];
        // Two inputs of one name would write over each other's book.
        const std::string base = bookNameOf(input);
        std::string name = base;
        for (int n = 2; std::find(used.begin(), used.end(), name) != used.end(); ++n)
            name = base + " (" + std::to_string(n) + ")";
        used.push_back(name);
        const std::string output = pagrin::shortPath((std::filesystem::path(cli.output) / (name + ".swf")).string());
        if (!cli.quiet)
            std::fprintf(stderr, "book %zu of %zu: %s -> %s\n", i + 1, total, input.c_str(), output.c_str());
        const int status = exportBook(cli, {input}, output);
        if (status == exitCancelled || interrupts.load() > 0)
            return exitCancelled;
        if (status != exitDone)
            ++failed;
    }
    if (!cli.quiet || failed > 0)
        std::fprintf(stderr, "%zu of %s made\n", total - size_t(failed),
                     pagrin::counted(int64_t(total), "book").c_str());
    return failed > 0 ? exitFailed : exitDone;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace pagrin;

    std::vector<std::string> args(argv + 1, argv + argc);
    CliOptions cli;
    std::string error;
    if (!parseCliOptions(args, cli, error))
        return usageError(error);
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
