/*
 * Starts the command line program as a child process and collects what it prints, how it ended and
 * what it used. runCli forks, reads both pipes until they close or the time is up, then reaps the
 * child. programCopyForAnyUser gives a path to put in the options' program; it is empty on
 * failure, which runCli would take to mean the built program, so check it first.
 */
#include "CliRunner.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pagrin::test {

namespace {

namespace fs = std::filesystem;

// True when other users may pass through every folder from / down to
// `folder`.
bool othersCanReach(const fs::path& folder)
{
    // Grows one part at a time: for /tmp/a it is "/", then "/tmp", then "/tmp/a". Each needs the
    // execute bit for others, which on a folder is the right to pass through.
    fs::path walked;
    for (const fs::path& part : fs::weakly_canonical(folder)) {
        walked /= part;
        struct stat info {};
        if (stat(walked.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0)
            return false;
    }
    return true;
}

} // namespace

std::string cliProgramPath()
{
    return PAGRIN_CLI_PATH;
}

std::string programCopyForAnyUser(const std::string& folderPath)
{
    const fs::path folder(folderPath);
    const fs::perms readAndRun = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                                 | fs::perms::others_read | fs::perms::others_exec;
    std::error_code ec;
    fs::create_directories(folder, ec);
    const fs::path copy = folder / "pagrin-cli";
    if (ec || !fs::copy_file(cliProgramPath(), copy, fs::copy_options::overwrite_existing, ec))
        return {};
    // With its decoding worker beside it, where it looks first.
    const fs::path worker = folder / "pagrin-worker";
    if (!fs::copy_file(fs::path(cliProgramPath()).parent_path() / "pagrin-worker", worker,
                       fs::copy_options::overwrite_existing, ec))
        return {};
    fs::permissions(folder, readAndRun, ec);
    fs::permissions(copy, readAndRun, ec);
    fs::permissions(worker, readAndRun, ec);
    // The permissions above cover the folder but not its parents, and a parent closed to others
    // would still keep them out.
    if (ec || !othersCanReach(folder))
        return {};
    return copy.string();
}

ProgramResult runCli(const std::vector<std::string>& args, const ProgramOptions& options)
{
    ProgramResult result;
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0)
        return result;
    if (pipe(errPipe) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return result;
    }
    std::string program = options.program.empty() ? cliProgramPath() : options.program;
    // argv points into these strings and into program, so neither may change or go away before
    // execv.
    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    argv.push_back(program.data());
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        close(outPipe[1]);
        close(errPipe[1]);
        const int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, 0);
        // Runs after the fork, so what it changes, such as the environment, stays in the child.
        // The child leaves through _exit, which skips the parent's exit handlers and unflushed
        // buffers.
        if (options.inChild && !options.inChild())
            _exit(77);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // While the parent held a write end open, read would not report the end of the output.
    close(outPipe[1]);
    close(errPipe[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    char buffer[4096];
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            // The child is still reaped below, where SIGKILL, signal 9, gives exit code 137.
            kill(pid, SIGKILL);
            break;
        }
        if (poll(fds, 2, int(std::min<int64_t>(left.count(), 1000))) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fds[i].fd);
                // poll skips negative descriptors, so the other pipe can be read on alone.
                fds[i].fd = -1;
                --open;
                continue;
            }
            (i == 0 ? result.out : result.err).append(buffer, size_t(n));
            // The callback gets all error output so far, not just the new piece, as a message may
            // arrive split over several reads.
            if (i == 1 && options.onErrorOutput)
                options.onErrorOutput(pid, result.err);
        }
    }
    for (pollfd& f : fds) {
        if (f.fd >= 0)
            close(f.fd);
    }
    int status = 0;
    while (wait4(pid, &status, 0, &result.usage) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

} // namespace pagrin::test
