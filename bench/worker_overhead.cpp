// What reading a picture in a worker process costs beside reading it in the
// program: the round trip of a request that does nothing, the time a page
// takes through a worker against in the program (the difference is the
// pipe, the copies of the answer and the worker's own setup of the file),
// how long a worker takes to start (spawn, warm-up, confinement), and the
// memory each worker takes, idle and after its largest page. Figures are
// printed, never asserted.
//
//   pagrin-worker-overhead [ROUNDS]      (default 20)

#include "image/PagePreparer.h"
#include "worker/WorkerPool.h"
#include "worker/WorkerProgram.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace pagrin;
using Clock = std::chrono::steady_clock;

namespace {

double medianMs(int rounds, const std::function<void()>& work)
{
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// A field of /proc/<pid>/status or smaps_rollup, in MiB.
double fieldMiB(pid_t pid, const char* file, const std::string& name)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(name + ":", 0) == 0) {
            std::istringstream value(line.substr(name.size() + 1));
            double kib = 0;
            value >> kib;
            return kib / 1024;
        }
    }
    return -1;
}

void printMemory(const char* when, pid_t worker)
{
    std::printf("  %-28s RSS %6.1f MiB (anonymous %6.1f, peak %6.1f), PSS %6.1f MiB\n", when,
                fieldMiB(worker, "status", "VmRSS"), fieldMiB(worker, "status", "RssAnon"),
                fieldMiB(worker, "status", "VmHWM"), fieldMiB(worker, "smaps_rollup", "Pss"));
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const std::string dir = (std::filesystem::temp_directory_path() / "pagrin-worker-overhead").string();
    for (const char* kind : {"light", "heavy"}) {
        const std::string folder = dir + "/" + kind;
        if (!std::filesystem::exists(folder + "/page-0004.jpg")) {
            const std::string command = "\"" PAGRIN_MAKE_CORPUS "\" \"" + folder + "\" 4 7 " + kind + " >/dev/null";
            if (std::system(command.c_str()) != 0)
                return 1;
        }
    }

    std::printf("worker programs: %s, %s\n", findWorkerProgram(pictureWorkerProgramName).c_str(),
                findWorkerProgram().c_str());
    // Starting: the first request of a fresh pool waits for the spawn, the
    // warm-up and the confinement; a pool starts the picture worker first.
    WorkerRequest nothing;
    nothing.kind = static_cast<RequestKind>(999);  // no handler: the worker answers at once
    const double startMs = medianMs(std::max(3, rounds / 4), [&] {
        WorkerPool pool;
        pool.request(nothing);
    });
    std::printf("the picture worker's start (spawn, warm-up, confinement, first answer): %.1f ms\n", startMs);
    WorkerPoolOptions full;
    full.program = findWorkerProgram();
    const double fullStartMs = medianMs(std::max(3, rounds / 4), [&] {
        WorkerPool pool(full);
        pool.request(nothing);
    });
    std::printf("the full worker's start: %.1f ms\n", fullStartMs);

    WorkerPool pool;
    pool.request(nothing);
    const pid_t worker = pool.workerProcessIds().front();
    std::printf("round trip of a request that does nothing: %.3f ms\n",
                medianMs(rounds * 10, [&] { pool.request(nothing); }));
    std::printf("memory of one worker:\n");
    printMemory("idle, after the warm-up", worker);

    const ExportOptions options;
    for (const char* kind : {"light", "heavy"}) {
        std::printf("%s scans (median of %d):\n", kind, rounds);
        for (int i = 1; i <= 4; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/page-%04d.jpg", i);
            const std::string path = dir + "/" + kind + name;
            PagePreparer preparer;
            size_t pageBytes = 0;
            const double inProcess = medianMs(rounds, [&] { preparer.preparePages(path, ImageFormat::Jpeg, options); });
            const double throughWorker = medianMs(rounds, [&] {
                const WorkerPages pages = pool.preparePicture(path, ImageFormat::Jpeg, options);
                pageBytes = 0;
                for (const auto& page : pages.pages)
                    pageBytes += page.size();
            });
            std::printf("  %s (%5.0f KiB, %zu KiB of pages): in the program %7.2f ms, through a worker %7.2f ms, "
                        "%+.2f ms\n",
                        name + 1, double(std::filesystem::file_size(path)) / 1024, pageBytes / 1024, inProcess,
                        throughWorker, throughWorker - inProcess);
        }
    }
    printMemory("after the pages above", worker);
    return 0;
}
