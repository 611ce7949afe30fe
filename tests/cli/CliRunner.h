#pragma once
// Runs the built pagrin-cli as a user would, collecting what it prints, its
// exit status and its resource use, with a time limit.

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace pagrin::test {

struct ProgramResult {
    int exitCode = -1;      // 128 + signal when killed
    bool timedOut = false;  // killed after the time limit
    std::string out;
    std::string err;
    rusage usage{};         // of the child alone (wait4)
};

struct ProgramOptions {
    int timeoutSeconds = 120;
    // The program to run; empty: the built pagrin-cli.
    std::string program;
    // Runs in the child before exec (for example to drop privileges); a
    // false result makes the child exit with 77.
    std::function<bool()> inChild;
    // Sees standard error as it grows.
    std::function<void(pid_t, const std::string&)> onErrorOutput;
};

// The built pagrin-cli.
std::string cliProgramPath();

// A copy of pagrin-cli in `folder` that any user may run: the build itself
// may lie in a folder only its owner enters (a clone in root's home folder or
// in a mktemp -d folder). Empty when other users cannot reach `folder`.
std::string programCopyForAnyUser(const std::string& folder);

// Runs pagrin-cli (or options.program) with `args`, standard input from
// /dev/null.
ProgramResult runCli(const std::vector<std::string>& args, const ProgramOptions& options = {});

} // namespace pagrin::test
