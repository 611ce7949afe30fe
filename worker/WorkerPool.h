#pragma once
// The program's side of the decoding workers: a pool of confined worker
// processes (pagrin-worker) that read every picture and book for it, so
// that a hostile file or a crash in a decoding library costs one worker,
// never the program.
//
// Each call borrows a worker for the calling thread (waiting while all are
// busy), sends the request with the file opened read-only beside it, and
// waits for the answer within the time limit. Workers are started when
// first needed. A worker that dies - of a signal, of the memory cap, of the
// time limit, a broken channel or a malformed answer - is replaced, and
// the request is tried once more in a fresh worker; when that fails too,
// the answer is a skip that says what happened:
//   "stopped: it needed more than 1024 MiB"  (SkipKind::OutOfMemory)
//   "stopped after 60 s"                      (SkipKind::NotAPicture)
//   "the decoder crashed (SIGSEGV)"           (SkipKind::NotAPicture)
// The pool may be used by any number of threads at once.

#include "container/ArchiveReader.h"
#include "core/ExportOptions.h"
#include "core/ImageFormat.h"
#include "core/SkipReason.h"
#include "worker/WorkerProtocol.h"

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pagrin {

// Where a request is, for the observer.
enum class WorkerStage {
    Started,          // a worker was started for it
    RequestSent,      // the request is on the worker's socket
    AnswerHeaderRead, // the answer's header has come
    AnswerPayloadBegun,  // the first bytes of the answer's payload have come
};

struct WorkerPoolOptions {
    int32_t workers = 1;            // at most this many at once (at least 1)
    uint64_t memoryCapMiB = 1024;   // each worker's data; 0: none (sanitizer builds never set one)
    std::chrono::milliseconds timeLimit{60000};  // each request's
    std::string program;            // the worker program; empty: findWorkerProgram()
    // Called on the requesting thread at each stage of each try (1 or 2)
    // of a request, with the worker's process id; for tests and
    // diagnostics. It must not call the pool.
    std::function<void(WorkerStage stage, pid_t worker, int attempt)> observer;
};

// A picture's pages, or why there are none.
struct WorkerPages {
    bool usable = false;
    SkipReason reason;
    int32_t displayWidth = 0;
    int32_t displayHeight = 0;
    std::vector<std::vector<uint8_t>> pages;  // abbreviated JPEG streams, in showing order
    // For an archive entry: whether its archive passes over entries
    // without decompressing them (ZIP, plain TAR); none when not known.
    std::optional<bool> archiveSkipsCheaply;
    uint64_t workerPeakKiB = 0;  // the worker's peak resident memory so far
};

struct WorkerPageCount {
    bool ok = false;
    SkipReason reason;
    int32_t pages = 0;
};

struct WorkerListing {
    bool ok = false;
    SkipReason reason;
    ArchiveListing listing;
};

// An answer of the worker, or the pool's reason why there is none.
struct WorkerResult {
    std::optional<WorkerAnswer> answer;
    SkipReason failure;
};

class WorkerPool {
public:
    explicit WorkerPool(WorkerPoolOptions options = {});
    // Ends every worker.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The pages of the picture file at `path` (UTF-8), decoded as `format`
    // first and by its content when that fails (see PagePreparer).
    WorkerPages preparePicture(const std::string& path, ImageFormat format, const ExportOptions& options);
    // The same for a picture already in memory (at most maxArchiveEntryBytes).
    WorkerPages preparePicture(std::span<const uint8_t> bytes, ImageFormat format, const ExportOptions& options);
    // The page of the TIFF at `path` stored in `directory` (from 0).
    WorkerPages prepareTiffPage(const std::string& path, int32_t directory, const ExportOptions& options);
    // Page `pageNumber` (from 1) of the PDF at `path`.
    WorkerPages renderPdfPage(const std::string& path, int32_t pageNumber, const ExportOptions& options);
    WorkerPageCount countPdfPages(const std::string& path);
    // The picture entries of the archive at `path`, at most `maxPictures`.
    WorkerListing listArchive(const std::string& path, int64_t maxPictures);
    // The pages of the entry at `ordinal`, named `entryPath`, of the archive
    // at `path`. Entries of one archive asked for in order go to the worker
    // that read the last one where it is free, which goes on forward from
    // there.
    WorkerPages prepareArchiveEntry(const std::string& path, int64_t ordinal, const std::string& entryPath,
                                    ImageFormat format, const ExportOptions& options);

    // Any request, with its descriptor (which stays the caller's to close);
    // `affinity` names the book whose worker should take it, if free.
    WorkerResult request(const WorkerRequest& request, const std::string& affinity = {});

    // The process ids of the workers running now.
    std::vector<pid_t> workerProcessIds() const;
    const WorkerPoolOptions& options() const { return options_; }

private:
    struct Worker;
    struct Attempt;

    Worker& acquire(const std::string& affinity);
    void release(Worker& worker, const std::string& affinity);
    Attempt attempt(Worker& worker, const WorkerRequest& request, int number);
    bool start(Worker& worker, std::error_code& error);
    void end(Worker& worker, bool& signalled, int& signal, int& exitStatus);
    SkipReason reasonFor(const Attempt& attempt) const;
    WorkerPages pagesOf(WorkerResult result) const;

    WorkerPoolOptions options_;
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<Worker>> workers_;
};

} // namespace pagrin
