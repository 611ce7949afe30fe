#include "export/ClipPipeline.h"

#include "core/ClipList.h"
#include "export/BookPages.h"
#include "image/PagePreparer.h"
#include "worker/BookSkip.h"

#include <algorithm>
#include <new>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace pagrin {

ClipPreparer::ClipPreparer()
    : pages_(std::make_unique<PagePreparer>()), pdf_(std::make_unique<PdfPageRenderer>())
{
}

ClipPreparer::~ClipPreparer() = default;

PreparedClip ClipPreparer::prepare(const std::string& path, int32_t format,
                                   const ExportOptions& options)
{
    if (!pages_->preparePages(path, static_cast<ImageFormat>(format), options)) {
        PreparedClip clip;
        clip.reason = pages_->lastFailure();
        return clip;
    }
    return collect();
}

namespace {

// The entry buffer a preparer keeps from one entry to the next: a scanned
// page commonly fits, a larger entry's buffer goes with the entry.
constexpr size_t keptEntryBytes = size_t(8) << 20;

} // namespace

PreparedClip ClipPreparer::prepareFromBook(const Clip& book, const ExportOptions& options, ArchiveEntries& archives,
                                           uint64_t place)
{
    PreparedClip clip;
    bool prepared = false;
    if (book.source == ClipSource::ArchiveEntry) {
        // The entry's part of the export's budget is given back once its
        // pages are made, and a buffer larger than a page commonly needs is
        // let go first: kept, it would sit outside the budget.
        struct DoneWithEntry {
            std::vector<uint8_t>& bytes;
            EntryBudget::Hold hold;
            ~DoneWithEntry()
            {
                if (bytes.capacity() > keptEntryBytes)
                    std::vector<uint8_t>().swap(bytes);
                hold.release();
            }
        } done{entry_, {}};
        ReadError readError;
        if (!archives.read(place, book, entry_, readError, done.hold)) {
            clip.reason = skipReasonOf(readError);
            return clip;
        }
        // The entry's bytes go the way a file's bytes go, so the pages come
        // out as they do from the same picture in a folder.
        prepared = pages_->preparePages(entry_.data(), entry_.size(), book.format, options);
    } else if (book.source == ClipSource::TiffPage) {
        if (!pages_->prepareTiffPage(book.path, book.tiffDirectory, options)) {
            clip.reason = pages_->lastFailure();
            return clip;
        }
        prepared = true;
    } else {
        RgbPicture page;
        ReadError error;
        if (!pdf_->render(book, options, page, error)) {
            clip.reason = skipReasonOf(error);
            return clip;
        }
        RgbPictureRows rows(page);
        prepared = pages_->preparePages(rows, options);
    }
    if (!prepared) {
        clip.reason = pages_->lastFailure();
        return clip;
    }
    return collect();
}

PreparedClip ClipPreparer::prepareClip(const Clip& clip, const ExportOptions& options, ArchiveEntries& archives,
                                       uint64_t place)
{
    try {
        if (clip.isInBook())
            return prepareFromBook(clip, options, archives, place);
        return prepare(clip.path, static_cast<int32_t>(clip.format), options);
    } catch (const std::bad_alloc&) {
        PreparedClip failed;
        failed.reason.kind = SkipKind::OutOfMemory;
        return failed;
    }
}

PreparedClip ClipPreparer::prepareClip(const Clip& clip, const ExportOptions& options)
{
    if (!ownArchives_)
        ownArchives_ = std::make_unique<ArchiveEntries>();
    const uint64_t place = clip.source == ClipSource::ArchiveEntry ? ownArchives_->claim() : 0;
    return prepareClip(clip, options, *ownArchives_, place);
}

PreparedClip ClipPreparer::collect()
{
    PreparedClip clip;
    // A page the library cannot encode fails the preparation: the whole clip
    // is skipped rather than shown with an empty or broken page.
    clip.displayWidth = pages_->displayWidth();
    clip.displayHeight = pages_->displayHeight();
    for (int i = 0; i < pages_->pageCount(); ++i)
        clip.pages.push_back(pages_->pageJpeg(i));
    clip.usable = true;
    return clip;
}

ClipPipeline::ClipPipeline(const ClipList& clips, int32_t clipCount, const ExportOptions& options,
                           int32_t threads)
    : clips_(clips), clipCount_(clipCount), options_(options)
{
    if (threads < 1)
        threads = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
#ifdef __GLIBC__
    // The decoders' large buffers (a progressive JPEG's coefficients, up to
    // 6 bytes a pixel; libjpeg's row buffers) live for one picture. By
    // default glibc, once it has given back a block that large, serves later
    // ones up to that size from the thread's own arena, where they stay
    // resident after use: each preparing thread would keep several MiB more
    // than its current picture needs. A fixed threshold maps and unmaps
    // them instead.
    static std::once_flag fixedThreshold;
    std::call_once(fixedThreshold, [] { mallopt(M_MMAP_THRESHOLD, 1 << 20); });
#endif
    archives_ = std::make_unique<ArchiveEntries>();
    threadCount_ = std::min(threads, std::max(clipCount, 1));
    if (threadCount_ == 1) {
        inlinePreparer_ = std::make_unique<ClipPreparer>();
        return;
    }
    // A prepared clip holds only its JPEG streams, so a few per thread are
    // cheap; they let a thread go on while a slower clip before it (a double
    // page) is still in hand, and while the assembler writes a part.
    window_ = 4 * threadCount_;
    ready_.resize(window_);
    for (int32_t t = 0; t < threadCount_; ++t) {
        preparers_.push_back(std::make_unique<ClipPreparer>());
        threads_.emplace_back([this, preparer = preparers_.back().get()] { work(*preparer); });
    }
}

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

uint64_t ClipPipeline::claimPlace(int32_t index)
{
    const Clip* clip = clips_.clipAt(index);
    return clip != nullptr && clip->source == ClipSource::ArchiveEntry ? archives_->claim() : 0;
}

PreparedClip ClipPipeline::prepareAt(ClipPreparer& preparer, int32_t index, uint64_t place)
{
    const Clip* clip = clips_.clipAt(index);
    if (clip == nullptr)
        return {};
    return preparer.prepareClip(*clip, options_, *archives_, place);
}

void ClipPipeline::work(ClipPreparer& preparer)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] {
            return stopping_ || nextToClaim_ >= clipCount_ || nextToClaim_ < nextToTake_ + window_;
        });
        if (stopping_ || nextToClaim_ >= clipCount_)
            return;
        const int32_t index = nextToClaim_++;
        const uint64_t place = claimPlace(index);
        lock.unlock();
        PreparedClip prepared = prepareAt(preparer, index, place);
        lock.lock();
        ready_[index % window_] = std::move(prepared);
        changed_.notify_all();
    }
}

PreparedClip ClipPipeline::take(int32_t index)
{
    if (inlinePreparer_)
        return prepareAt(*inlinePreparer_, index, claimPlace(index));

    std::unique_lock lock(mutex_);
    auto& slot = ready_[index % window_];
    changed_.wait(lock, [&] { return slot.has_value() || stopping_; });
    if (!slot.has_value())
        return {};
    PreparedClip prepared = std::move(*slot);
    slot.reset();
    nextToTake_ = index + 1;
    changed_.notify_all();
    return prepared;
}

} // namespace pagrin
