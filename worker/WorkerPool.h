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
// The pool may be used by any number of threads at once. A request asked
// with a WorkerStop ends at once when that is stopped (its worker is ended,
// since what it was doing is not known), and is not tried again.

#include "container/ArchiveReader.h"
#include "core/ExportOptions.h"
#include "core/ImageFormat.h"
#include "core/SkipReason.h"
#include "worker/WorkerProtocol.h"

#include <sys/types.h>

#include <atomic>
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
    HandedOn,         // the picture worker could not make it: a full worker is asked in the same try
};

// What one request of a worker may take before the worker is stopped.
inline constexpr std::chrono::milliseconds pictureTimeLimit{60000};

struct WorkerPoolOptions {
    int32_t workers = 1;            // at most this many at once (at least 1)
    uint64_t memoryCapMiB = defaultWorkerMemoryMiB;  // each worker's data; 0: none (sanitizer builds never set one)
    std::chrono::milliseconds timeLimit = pictureTimeLimit;  // each request's
    std::string program;            // the worker program; empty: findWorkerProgram()
    // The picture worker, started first in each place of the pool: it is
    // ready far sooner, and a request it has no decoder for goes on, in the
    // same try, to the full worker, which then keeps that place. Empty: found
    // beside the worker program when `program` is empty too, else none.
    std::string pictureProgram;
    // Called on the requesting thread at each stage of each try (1 or 2)
    // of a request, with the worker's process id; for tests and
    // diagnostics. It must not call the pool.
    std::function<void(WorkerStage stage, pid_t worker, int attempt)> observer;
};

// Calls off the requests asked with it, from any thread: a request under
// way ends at once, and one asked afterwards is not sent. Once stopped, it
// stays stopped.
class WorkerStop {
public:
    WorkerStop();
    ~WorkerStop();
    WorkerStop(const WorkerStop&) = delete;
    WorkerStop& operator=(const WorkerStop&) = delete;

    void stop();
    bool stopped() const { return stopped_.load(std::memory_order_acquire); }
    // Readable once stopped (an eventfd); -1 when none could be made, and
    // then a request under way goes on to its end.
    int descriptor() const { return fd_; }

private:
    std::atomic<bool> stopped_{false};
    int fd_ = -1;
};

// How a request is asked: with the WorkerStop that may call it off, and
// whether the pages' pixels come with them.
struct WorkerCall {
    const WorkerStop* stop = nullptr;
    bool pagePixels = false;  // decoded from the streams as the player decodes them
};

// How a request of a book picks its worker among the free ones.
enum class BookWorker {
    // The worker that read the book last where it is free, else another.
    Prefer,
    // That worker, waited for while it is busy with something else: for an
    // archive whose entries can only be reached by decompressing those
    // before them, which another worker would decompress all over again.
    Wait,
};

// A picture's pages, or why there are none.
struct WorkerPages {
    bool usable = false;
    bool stopped = false;  // called off by its WorkerStop: nothing is known of the picture
    SkipReason reason;
    int32_t displayWidth = 0;
    int32_t displayHeight = 0;
    std::vector<std::vector<uint8_t>> pages;  // abbreviated JPEG streams, in showing order
    std::vector<PagePixels> pixels;  // with WorkerCall::pagePixels: each page's, empty where it cannot be decoded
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

struct WorkerTiffPages {
    bool ok = false;
    SkipReason reason;
    TiffPages pages;
};

struct WorkerBookKind {
    bool ok = false;
    SkipReason reason;
    BookKind kind = BookKind::None;
};

// An answer of the worker, or the pool's reason why there is none.
struct WorkerResult {
    std::optional<WorkerAnswer> answer;
    SkipReason failure;
    bool stopped = false;  // no answer, since the request was called off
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
    WorkerPages preparePicture(const std::string& path, ImageFormat format, const ExportOptions& options,
                               const WorkerCall& call = {});
    // The same for a picture already in memory (at most maxArchiveEntryBytes).
    WorkerPages preparePicture(std::span<const uint8_t> bytes, ImageFormat format, const ExportOptions& options,
                               const WorkerCall& call = {});
    // The page of the TIFF at `path` stored in `directory` (from 0).
    WorkerPages prepareTiffPage(const std::string& path, int32_t directory, const ExportOptions& options,
                                const WorkerCall& call = {});
    // Page `pageNumber` (from 1) of the PDF at `path`, preferably by the
    // worker that read the PDF last (it keeps the document open).
    WorkerPages renderPdfPage(const std::string& path, int32_t pageNumber, const ExportOptions& options,
                              const WorkerCall& call = {});
    WorkerPageCount countPdfPages(const std::string& path, const WorkerCall& call = {});
    // The picture entries of the archive at `path`, at most `maxPictures`.
    WorkerListing listArchive(const std::string& path, int64_t maxPictures, const WorkerCall& call = {});
    // The pages of the TIFF at `path`, at most `maxPages`.
    WorkerTiffPages listTiffPages(const std::string& path, int32_t maxPages, const WorkerCall& call = {});
    // What kind of book the file at `path` is by its first bytes; None for
    // anything but a regular file, which is not opened.
    WorkerBookKind sniffBookKind(const std::string& path, const WorkerCall& call = {});
    // The pages of the entry at `ordinal`, named `entryPath`, of the archive
    // at `path`. Entries of one archive asked for in order go to the worker
    // that read the last one (by `rule`), which goes on forward from there.
    WorkerPages prepareArchiveEntry(const std::string& path, int64_t ordinal, const std::string& entryPath,
                                    ImageFormat format, const ExportOptions& options,
                                    BookWorker rule = BookWorker::Prefer, const WorkerCall& call = {});

    // Any request, with its descriptor (which stays the caller's to close);
    // `affinity` names the book whose worker should take it (by `rule`).
    WorkerResult request(const WorkerRequest& request, const std::string& affinity = {},
                         const WorkerStop* stop = nullptr, BookWorker rule = BookWorker::Prefer);

    // Starts every worker that does not run yet, without waiting for it:
    // each warms up and confines itself while the program goes on (with
    // listing its inputs, say), so that the first requests find them
    // ready. One that cannot be started is started again when needed.
    void startWorkers();

    // Stops `stop` and wakes the requests of it that wait for a worker.
    void stopRequests(WorkerStop& stop);
    // Ends the idle workers beyond the first `keep` that run (a started
    // worker holds its memory while it waits); they start again when needed.
    void endIdleWorkers(int32_t keep);

    // The process ids of the workers running now.
    std::vector<pid_t> workerProcessIds() const;
    const WorkerPoolOptions& options() const { return options_; }

private:
    struct Worker;
    struct Attempt;

    Worker* acquire(const std::string& affinity, BookWorker rule, const WorkerStop* stop);
    void release(Worker& worker, const std::string& affinity);
    Attempt attempt(Worker& worker, const WorkerRequest& request, int number, const WorkerStop* stop);
    bool start(Worker& worker, std::error_code& error);
    Attempt attemptOnFullWorker(Worker& worker, const WorkerRequest& request, int number, const WorkerStop* stop);
    void end(Worker& worker, bool& signalled, int& signal, int& exitStatus);
    SkipReason reasonFor(const Attempt& attempt) const;
    WorkerPages pagesOf(WorkerResult result) const;

    WorkerPoolOptions options_;
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<Worker>> workers_;
};

} // namespace pagrin
