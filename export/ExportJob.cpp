#include "export/ExportJob.h"

#include <chrono>
#include <thread>

namespace pagrin {

namespace {

void sleepTick()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// The worker never ends before its front end has cleared `running`, so the
// job record outlives every access the worker makes to it.
void waitUntilReleased(const ExportJob& job)
{
    while (job.running.load() == 1)
        sleepTick();
}

} // namespace

std::string partFolderUrlFor(const ExportJob& job)
{
    if (!job.partFolderUrl.empty())
        return job.partFolderUrl;
    return "file://Clix Comics/" + job.baseName + "_files/";
}

std::string indexMoviePath(const ExportJob& job)
{
    return job.folder + job.baseName + ".swf";
}

std::string partsFolderPath(const ExportJob& job)
{
    return job.folder + job.baseName + "_files/";
}

bool splitTargetPath(const std::string& path, std::string& folder, std::string& baseName)
{
    const size_t slash = path.rfind('/');
    std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    if (const size_t dot = fileName.rfind('.'); dot != std::string::npos)
        fileName.resize(dot);
    baseName = fileName;
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return !baseName.empty() && !folder.empty();
}

int exportWorker(ExportJob& job)
{
    // The front end hands its listener over before it starts the worker; the
    // wait only matters if one ever starts the worker first.
    while (job.listener == nullptr) {
        if (job.running.load() == 0)
            return 0;
        sleepTick();
    }

    if (!buildPartMovies(job)) {
        if (job.cancelled.load() == 0)
            job.listener->exportEnded(false);
        waitUntilReleased(job);
        return 0;
    }

    const bool written = buildIndexMovie(indexMoviePath(job), partFolderUrlFor(job),
                                         job.partCount.load());
    if (written)
        job.listener->exportEnded(true);
    else if (job.running.load() == 1)
        job.listener->exportEnded(false);
    waitUntilReleased(job);
    return 0;
}

} // namespace pagrin
