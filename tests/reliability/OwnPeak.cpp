// Preloaded into a program by the tests (LD_PRELOAD): when the program
// exits normally, writes its own peak resident memory (the VmHWM line of
// /proc/self/status) to the file named by PAGRIN_OWN_PEAK_FILE. The
// resource use that wait4 tells of a program takes in the children it has
// waited for, its decoding workers among them; this tells of the program
// alone. Both variables are taken out of the environment at start, so the
// program's children neither load this nor write the file.

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

char target[4096];

__attribute__((constructor)) void rememberTarget()
{
    if (const char* path = std::getenv("PAGRIN_OWN_PEAK_FILE"))
        std::snprintf(target, sizeof target, "%s", path);
    ::unsetenv("PAGRIN_OWN_PEAK_FILE");
    ::unsetenv("LD_PRELOAD");
}

__attribute__((destructor)) void writePeak()
{
    if (target[0] == '\0')
        return;
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return;
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) {
            if (FILE* out = std::fopen(target, "w")) {
                std::fputs(line + 6, out);
                std::fclose(out);
            }
            break;
        }
    }
    std::fclose(status);
}

} // namespace
