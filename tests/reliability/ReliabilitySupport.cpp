/*
 * Measures processes, sets up small file systems and reads back exported movies for the tests.
 * Memory is taken from the kernel's accounting of a forked child, threads by counting entries in
 * /proc. A tmpfs is mounted only after the process has moved, once, into a private mount namespace
 * whose outcome all later mounts share. Page streams are gathered by listing the numbered parts
 * first, then parsing each in that order.
 */
#include "ReliabilitySupport.h"

#include "swf/SwfFileParser.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <exception>
#include <cstring>
#include <filesystem>
#include <thread>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pagrin::test {

namespace fs = std::filesystem;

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
    // Only a count above the expected one is waited for; a lower one is returned at once. The
    // steady clock keeps the limit at two seconds even if the system time is changed.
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
    // Death by a signal is told apart from a failed work function: signal 9 gives -137, while work
    // returning false gives -1.
    if (!WIFEXITED(status))
        return -(128 + WTERMSIG(status));
    if (WEXITSTATUS(status) != 0)
        return -WEXITSTATUS(status);
    // Linux reports ru_maxrss in KiB, so 51200 becomes 50 MiB.
    return double(usage.ru_maxrss) / 1024.0;
}

namespace {

// Mounts made by the tests stay inside the test process: a mount namespace
// of its own, with nothing passed back to the system's.
bool privateMountNamespace(std::string& reason)
{
    // The outcome is kept for the life of the process: a failure is not retried, and its reason is
    // given again to each later caller.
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
    try {
        mountPoint_.emplace("pagrin-tmpfs");
    } catch (const std::exception& e) {
        reason_ = e.what();
        return;
    }
    path_ = mountPoint_->path().string();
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
    // Unmounted first: the mount point is then removed as an empty folder.
    if (mounted_)
        umount2(path_.c_str(), MNT_DETACH);
}

std::vector<std::string> partFiles(const std::string& partsFolder)
{
    std::vector<std::string> paths;
    // Counting stops at the first gap: with 1.swf, 2.swf and 4.swf present, two paths are
    // returned.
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
