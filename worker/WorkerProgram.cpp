/*
 * Turns the path of the running executable into the path of a worker program beside or near it,
 * and returns the first candidate that passes the file check.
 */
#include "worker/WorkerProgram.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace pagrin {

namespace {

bool isExecutableFile(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

std::string findWorkerProgram(std::string_view name)
{
    char self[PATH_MAX + 1];
    const ssize_t length = ::readlink("/proc/self/exe", self, PATH_MAX);
    if (length <= 0)
        return {};
    // readlink adds no terminating null, so the length it returned bounds the string.
    std::string folder(self, size_t(length));
    folder.erase(folder.rfind('/') + 1);
    for (const std::string& candidate :
         {folder + std::string(name), folder + PAGRIN_WORKER_FROM_BINDIR "/" + std::string(name)}) {
        if (isExecutableFile(candidate))
            return candidate;
    }
    return {};
}

} // namespace pagrin
