#include "ReliabilitySupport.h"

#include "swf/SwfFileParser.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pagrin::test {

namespace fs = std::filesystem;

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
    std::string program = PAGRIN_CLI_PATH;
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
        if (options.inChild && !options.inChild())
            _exit(77);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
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
                fds[i].fd = -1;
                --open;
                continue;
            }
            (i == 0 ? result.out : result.err).append(buffer, size_t(n));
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

int threadCount()
{
    static const bool warmedUp = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)warmedUp;
    int n = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator("/proc/self/task", ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        ++n;
    return n;
}

int threadCountSettledAt(int expected)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int n = threadCount();
    while (n > expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        n = threadCount();
    }
    return n;
}

double childPeakMiB(const std::function<bool()>& work)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(work() ? 0 : 1);
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return -1000;
    if (!WIFEXITED(status))
        return -(128 + WTERMSIG(status));
    if (WEXITSTATUS(status) != 0)
        return -WEXITSTATUS(status);
    return double(usage.ru_maxrss) / 1024.0;
}

namespace {

// Mounts made by the tests stay inside the test process: a mount namespace
// of its own, with nothing passed back to the system's.
bool privateMountNamespace(std::string& reason)
{
    static int state = 0;  // 0 untried, 1 done, -1 failed
    static std::string why;
    if (state == 0) {
        if (unshare(CLONE_NEWNS) != 0) {
            why = std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
            state = -1;
        } else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            why = std::string("making mounts private: ") + std::strerror(errno);
            state = -1;
        } else {
            state = 1;
        }
    }
    reason = why;
    return state == 1;
}

} // namespace

SmallTmpfs::SmallTmpfs(size_t bytes)
{
    std::string pattern = (fs::temp_directory_path() / "pagrin-tmpfs-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        reason_ = std::string("mkdtemp: ") + std::strerror(errno);
        return;
    }
    path_ = pattern;
    std::string namespaceReason;
    if (!privateMountNamespace(namespaceReason)) {
        reason_ = "cannot have a mount namespace of its own (" + namespaceReason + ")";
        return;
    }
    const std::string data = "size=" + std::to_string(bytes) + ",mode=0777";
    if (mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, data.c_str()) != 0) {
        reason_ = std::string("mount -t tmpfs: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

SmallTmpfs::~SmallTmpfs()
{
    if (mounted_)
        umount2(path_.c_str(), MNT_DETACH);
    if (!path_.empty()) {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
}

std::vector<std::string> partFiles(const std::string& partsFolder)
{
    std::vector<std::string> paths;
    for (int n = 1;; ++n) {
        const std::string path = partsFolder + std::to_string(n) + ".swf";
        if (!fs::exists(path))
            break;
        paths.push_back(path);
    }
    return paths;
}

bool isWholeMovie(const std::string& path, std::string* reason)
{
    std::string why;
    const bool whole = swfReadFile(path, &why).has_value();
    if (reason)
        *reason = why;
    return whole;
}

std::vector<std::vector<uint8_t>> allPageStreams(const std::string& partsFolder, int* parts)
{
    std::vector<std::vector<uint8_t>> streams;
    const std::vector<std::string> paths = partFiles(partsFolder);
    for (const std::string& path : paths) {
        for (std::vector<uint8_t>& s : pageStreams(readMovie(path)))
            streams.push_back(std::move(s));
    }
    if (parts)
        *parts = int(paths.size());
    return streams;
}

} // namespace pagrin::test
