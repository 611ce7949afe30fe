#pragma once
// What the worker tests share: pools of the test worker, and reading a
// process's status.

#include "worker/Sanitizers.h"
#include "worker/WorkerPool.h"
#include "worker/WorkerProgram.h"

#include <sys/types.h>

#include <fstream>
#include <sstream>
#include <string>

namespace pagrin::test {

// The test worker, built beside the tests.
inline std::string testWorkerProgram()
{
    return findWorkerProgram("pagrin-worker-test");
}

// A pool of the test worker with a lowered cap and time limit.
inline WorkerPoolOptions testPoolOptions(int32_t workers = 1)
{
    WorkerPoolOptions options;
    options.workers = workers;
    options.memoryCapMiB = 256;
    options.timeLimit = std::chrono::seconds(20);
    options.program = testWorkerProgram();
    return options;
}

// A line's value of /proc/<pid>/status ("Seccomp" gives "2"); empty when
// there is no such line.
inline std::string statusField(pid_t pid, const std::string& name)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(name + ":", 0) == 0) {
            std::string value = line.substr(name.size() + 1);
            value.erase(0, value.find_first_not_of(" \t"));
            return value;
        }
    }
    return {};
}

// This process's peak resident memory (VmHWM), in MiB; and making the
// peak start again from what is resident now.
inline double residentPeakMiB()
{
    std::istringstream value(statusField(::getpid(), "VmHWM"));
    double kib = 0;
    value >> kib;
    return kib / 1024;
}
inline bool resetResidentPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return bool(clear);
}

// Whether the memory cap is in force in this build.
inline constexpr bool capApplies = !builtWithSanitizer;

} // namespace pagrin::test
