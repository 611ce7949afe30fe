#pragma once
// Where the worker program is.

#include <string>
#include <string_view>

namespace pagrin {

inline constexpr std::string_view workerProgramName = "pagrin-worker";
// The worker with the decoders that are quick to load only (see WorkerPool.h).
inline constexpr std::string_view pictureWorkerProgramName = "pagrin-picture-worker";

// The path of the worker program `name` for the running program, found
// from the running program's own path (/proc/self/exe), never from the
// environment: beside it (the build tree, where each program that uses the
// workers has it beside it), else in the installed worker folder relative
// to the program's folder (bin/ -> libexec/pagrin/). Empty when neither
// is an executable file.
std::string findWorkerProgram(std::string_view name = workerProgramName);

} // namespace pagrin
