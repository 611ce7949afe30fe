#pragma once
// One export: the record shared by the front end that starts it and the thread
// that runs it, and the engine's entry points.
//
// The export reports its progress to its front end through an ExportListener
// (the desktop dialog and the command line each implement one) and its end as
// the ExportResult it returns. The engine knows no window.

#include "core/ExportOptions.h"
#include "export/ExportResult.h"
#include "core/SkipReason.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace pagrin {

class ClipList;
class WorkerPool;

// Called on the worker thread. Implementations hand the calls on to their own
// thread as they need (the desktop dialog posts queued calls).
class ExportListener {
public:
    virtual ~ExportListener() = default;

    // The clip at `index` was converted into part `partNumber`. `name`
    // belongs to the clip and stays valid for the whole job. Exactly one call
    // per converted clip, in list order.
    virtual void clipConverted(int32_t index, int32_t partNumber, const std::string& name) = 0;

    // A clip whose picture could not be used, once per clip, in list order.
    // Unreadable pictures are normal input and do not stop the export.
    virtual void clipSkipped(int32_t /*index*/, const std::string& /*name*/,
                             const SkipReason& /*reason*/) {}

    // Part movie `number` was written to `path` with `bytes` bytes.
    virtual void partWritten(int32_t /*number*/, const std::string& /*path*/,
                             uint64_t /*bytes*/) {}
};

struct ExportJob {
    // Set by the front end (from any thread, or a signal handler) to stop the
    // export; looked at after each clip.
    std::atomic<bool> cancelRequested{false};
    ExportListener* listener = nullptr;   // receives progress; never null while the job runs
    const ClipList* clips = nullptr;     // read only while the job runs
    int32_t clipCount = 0;                // clips in the list when the job was made
    std::string baseName;                 // chosen file name without its last extension
    std::string folder;                   // folder of the chosen file, ending with '/'

    ExportOptions options;                // the settings in force for this export
    std::string partFolderUrl;            // empty: "file://Clix Comics/<baseName>_files/"
    int32_t workerThreads = 0;            // threads preparing pages; 0: one per core
    // The decoding workers that read the pictures, with a worker for each
    // thread; null: the export starts a pool of its own for its threads,
    // each worker capped at options.workerMemoryMiB, and ends it after.
    WorkerPool* pool = nullptr;
};

// The URL the index movie uses to find the parts: `job.partFolderUrl`, or
// "file://Clix Comics/" + baseName + "_files/" on the player.
std::string partFolderUrlFor(const ExportJob& job);

// The paths an export writes: folder + baseName + ".swf", and the parts folder
// folder + baseName + "_files/".
std::string indexMoviePath(const ExportJob& job);
std::string partsFolderPath(const ExportJob& job);

// Splits a chosen target path into `folder` (up to and including its last
// '/') and `baseName` (the file name cut before its last '.'). False when
// either comes out empty.
bool splitTargetPath(const std::string& path, std::string& folder, std::string& baseName);

// The whole export: the part movies (buildPartMovies), then the index movie
// (buildIndexMovie), both written into a hidden folder beside the target and
// put in place together once all is on disk (BookReplacement): a cancelled
// or failed export leaves the earlier book of that name as it was, or no
// book at all. Runs on the caller's thread (with the page preparing threads
// of its own) and returns when it has ended; the job is not touched after
// that. A cancel that comes after the last clip does not stop it. The
// listener is told the paths the parts will have once in place.
ExportResult exportMovies(ExportJob& job);

} // namespace pagrin
