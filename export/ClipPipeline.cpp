/*
 * Prepares clips ahead of the caller on several threads and hands them out in list order through a
 * ring of slots. work() claims the next index under mutex_, prepares it without the lock and
 * stores the result in ready_; take() waits for that slot, empties it and so lets the window move
 * on. With a single thread there is no ring, and take() prepares the clip itself. Clips from
 * archives also get a place in ArchiveTurns, which decides when each may be read.
 */
#include "export/ClipPipeline.h"

#include "core/ClipList.h"
#include "core/ClipPageOptions.h"
#include "export/BookPages.h"
#include "worker/WorkerPool.h"

#include <algorithm>

namespace pagrin {

namespace {

// archiveSkipsCheaply is not carried over: ArchiveTurns has used it by then.
PreparedClip preparedFrom(WorkerPages pages)
{
    PreparedClip clip;
    clip.usable = pages.usable;
    clip.stopped = pages.stopped;
    clip.reason = std::move(pages.reason);
    clip.displayWidth = pages.displayWidth;
    clip.displayHeight = pages.displayHeight;
    clip.pages = std::move(pages.pages);
    clip.pixels = std::move(pages.pixels);
    return clip;
}

} // namespace

ClipPreparer::ClipPreparer(WorkerPool& pool, const WorkerStop* stop, bool pagePixels)
    : pool_(pool), call_{stop, pagePixels}
{
}

// Both prepareClip overloads handle archive entries before calling this, so the default case is
// for clips whose path is opened as a picture.
WorkerPages ClipPreparer::prepareFile(const Clip& clip, const ExportOptions& options) const
{
    switch (clip.source) {
    case ClipSource::PdfPage:
        return pool_.renderPdfPage(clip.path, clip.pageNumber, options, call_);
    case ClipSource::TiffPage:
        return pool_.prepareTiffPage(clip.path, clip.tiffDirectory, options, call_);
    default:
        return pool_.preparePicture(clip.path, clip.format, options, call_);
    }
}

// `place` matters only for an archive entry, where it must come from claim() on the same
// `archives`; the rule for picking a worker is chosen there and handed to the lambda.
PreparedClip ClipPreparer::prepareClip(const Clip& clip, const ExportOptions& bookOptions, ArchiveTurns& archives,
                                       uint64_t place) const
{
    const ExportOptions options = pageOptionsFor(clip, bookOptions);
    if (clip.source != ClipSource::ArchiveEntry)
        return preparedFrom(prepareFile(clip, options));
    return preparedFrom(archives.read(place, clip, [&](BookWorker rule) {
        return pool_.prepareArchiveEntry(clip.path, clip.entryOrdinal, clip.entryPath, clip.format, options, rule,
                                         call_);
    }));
}

// Without a line of turns, an archive entry is asked for at once, with the Prefer rule.
PreparedClip ClipPreparer::prepareClip(const Clip& clip, const ExportOptions& bookOptions) const
{
    const ExportOptions options = pageOptionsFor(clip, bookOptions);
    if (clip.source != ClipSource::ArchiveEntry)
        return preparedFrom(prepareFile(clip, options));
    return preparedFrom(pool_.prepareArchiveEntry(clip.path, clip.entryOrdinal, clip.entryPath, clip.format, options,
                                                  BookWorker::Prefer, call_));
}

uint64_t ClipPipeline::mostEntryBytesHeld() const
{
    return archives_->budget().mostInUse();
}

// Never less than 1, even for an empty list or when the hardware count is unknown (0). Asking for
// 8 threads with 3 clips gives 3.
int32_t ClipPipeline::threadsFor(int32_t threads, int32_t clipCount)
{
    if (threads < 1)
        threads = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
    return std::min(threads, std::max(clipCount, 1));
}

ClipPipeline::ClipPipeline(const ClipList& clips, int32_t clipCount, const ExportOptions& options, int32_t threads,
                           WorkerPool& pool, const WorkerStop* stop)
    : clips_(clips)
    , clipCount_(clipCount)
    , options_(options)
    , threadCount_(threadsFor(threads, clipCount))
    , preparer_(pool, stop)
    , archives_(std::make_unique<ArchiveTurns>())
{
    if (threadCount_ == 1)
        return;
    // A prepared clip holds only its JPEG streams, so a few per thread are
    // cheap; they let a thread go on while a slower clip before it (a double
    // page) is still in hand, and while the assembler writes a part.
    window_ = 4 * threadCount_;
    // The slots must exist before the first thread starts, as work() indexes them without
    // checking.
    ready_.resize(size_t(window_));
    for (int32_t t = 0; t < threadCount_; ++t)
        threads_.emplace_back([this] { work(); });
}

// Threads use the members, so they are joined before those go; a clip already in hand is finished
// first.
ClipPipeline::~ClipPipeline()
{
    stop();
    for (std::thread& thread : threads_)
        thread.join();
}

void ClipPipeline::stop()
{
    std::lock_guard lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
}

// Called in list order, under mutex_ when there are several threads, so places in line follow the
// list. The 0 for other clips is never looked at.
uint64_t ClipPipeline::claimPlace(int32_t index)
{
    const Clip* clip = clips_.clipAt(index);
    return clip != nullptr && clip->source == ClipSource::ArchiveEntry ? archives_->claim() : 0;
}

PreparedClip ClipPipeline::prepareAt(int32_t index, uint64_t place)
{
    const Clip* clip = clips_.clipAt(index);
    if (clip == nullptr)
        return {};
    return preparer_.prepareClip(*clip, options_, *archives_, place);
}

void ClipPipeline::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // With 4 threads the window is 16: while nextToTake_ is 5, indexes up to 20 may be
        // claimed. Index 21 shares slot 5 with index 5 and has to wait until that one is taken.
        changed_.wait(lock, [this] {
            return stopping_ || nextToClaim_ >= clipCount_ || nextToClaim_ < nextToTake_ + window_;
        });
        if (stopping_ || nextToClaim_ >= clipCount_)
            return;
        const int32_t index = nextToClaim_++;
        const uint64_t place = claimPlace(index);
        lock.unlock();
        PreparedClip prepared = prepareAt(index, place);
        lock.lock();
        ready_[size_t(index % window_)] = std::move(prepared);
        changed_.notify_all();
    }
}

// Indexes must be asked for one after the other, each once, since each call moves the window to
// index + 1. After stop(), a clip that is ready is still given out; otherwise the result is an
// empty PreparedClip.
PreparedClip ClipPipeline::take(int32_t index)
{
    if (threadCount_ == 1)
        return prepareAt(index, claimPlace(index));

    std::unique_lock lock(mutex_);
    auto& slot = ready_[size_t(index % window_)];
    changed_.wait(lock, [&] { return slot.has_value() || stopping_; });
    if (!slot.has_value())
        return {};
    PreparedClip prepared = std::move(*slot);
    // Moving the value out leaves the optional filled, so it is reset; otherwise the clip one
    // window later would seem ready.
    slot.reset();
    nextToTake_ = index + 1;
    changed_.notify_all();
    return prepared;
}

} // namespace pagrin
