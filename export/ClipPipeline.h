#pragma once
// Prepares the clips of an export - decode, cut, scale, JPEG-encode - in the
// decoding workers, asked by a pool of threads, and hands them out strictly
// in list order, so the movies come out the same whatever the number of
// threads.

#include "core/ExportOptions.h"
#include "core/SkipReason.h"
#include "image/PageJpeg.h"
#include "worker/WorkerPool.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pagrin {

class ArchiveTurns;
class Clip;
class ClipList;
class WorkerPool;
class WorkerStop;
struct PagePixels;
struct WorkerPages;

// One clip made ready for a part movie.
struct PreparedClip {
    bool usable = false;                         // false: the clip is skipped
    bool stopped = false;                        // called off before it was made: nothing is known of it
    SkipReason reason;                           // why not
    int32_t displayWidth = 0;                    // page rectangle, pixels
    int32_t displayHeight = 0;
    std::vector<std::vector<uint8_t>> pages;     // abbreviated JPEG streams, in showing order
    // When asked for: each page as the player decodes it, empty where it
    // cannot be decoded.
    std::vector<PagePixels> pixels;
};

// Asks the pool for the pages of one clip at a time. Any number of threads
// may use one preparer.
class ClipPreparer {
public:
    // The pool (and `stop`, when given) outlive the preparer; requests
    // asked while `stop` is stopped come back stopped. With `pagePixels`
    // the pages come decoded too.
    explicit ClipPreparer(WorkerPool& pool, const WorkerStop* stop = nullptr, bool pagePixels = false);

    // Any clip: a file, the entry of an archive (read at `place` in the
    // archives' line) or a page of a PDF or TIFF. `options` are the book's;
    // a clip with a cut of its own is made with that (pageOptionsFor).
    PreparedClip prepareClip(const Clip& clip, const ExportOptions& options, ArchiveTurns& archives,
                             uint64_t place) const;
    // Any clip on its own, outside a pipeline (the window's preview): a
    // clip of an archive goes to the worker that read the archive last,
    // which goes on forward from the entry it read.
    PreparedClip prepareClip(const Clip& clip, const ExportOptions& options) const;

private:
    WorkerPages prepareFile(const Clip& clip, const ExportOptions& options) const;

    WorkerPool& pool_;
    WorkerCall call_;
};

class ClipPipeline {
public:
    // threads < 1 means one per core; never more threads than clips. With
    // one thread the clips are prepared on the caller's thread, in take().
    // The pool should have a worker for each thread; it and `stop` outlive
    // the pipeline.
    ClipPipeline(const ClipList& clips, int32_t clipCount, const ExportOptions& options, int32_t threads,
                 WorkerPool& pool, const WorkerStop* stop = nullptr);
    ~ClipPipeline();
    ClipPipeline(const ClipPipeline&) = delete;
    ClipPipeline& operator=(const ClipPipeline&) = delete;

    // The threads a pipeline of `clipCount` clips asked for `threads` has.
    static int32_t threadsFor(int32_t threads, int32_t clipCount);

    // The clip at `index`; calls must come in order 0, 1, 2, ... Blocks until
    // that clip is ready.
    PreparedClip take(int32_t index);

    // Ends the work early (cancel, failure): no clip is started after this.
    void stop();

    int32_t threadCount() const { return threadCount_; }

    // The most bytes of archive entries the workers held at once for this
    // export (see ArchiveTurns::budget).
    uint64_t mostEntryBytesHeld() const;

private:
    void work();
    // Called where the clip at `index` is claimed, in list order: its place
    // in the archives' line, for a clip of an archive.
    uint64_t claimPlace(int32_t index);
    PreparedClip prepareAt(int32_t index, uint64_t place);

    const ClipList& clips_;
    const int32_t clipCount_;
    const ExportOptions options_;
    int32_t threadCount_ = 1;
    int32_t window_ = 1;                          // clips held ready at most

    std::mutex mutex_;
    std::condition_variable changed_;
    int32_t nextToClaim_ = 0;
    int32_t nextToTake_ = 0;
    bool stopping_ = false;
    std::vector<std::optional<PreparedClip>> ready_;  // ring of window_ slots

    ClipPreparer preparer_;
    std::unique_ptr<ArchiveTurns> archives_;
    std::vector<std::thread> threads_;
};

} // namespace pagrin
