#include "app/PagePreviewer.h"

#include "app/ExportMessages.h"

#include "app/ClipPages.h"
#include "app/LatestJobThread.h"
#include "export/ClipPipeline.h"
#include "worker/WorkerPool.h"

#include <algorithm>

namespace pagrin {

bool samePages(const ExportOptions& a, const ExportOptions& b)
{
    return a.imageAutoPaging == b.imageAutoPaging && a.imageLeftPageFirst == b.imageLeftPageFirst
           && a.imageAutoSizing == b.imageAutoSizing && a.imageMaxWidth == b.imageMaxWidth
           && a.trimMargins == b.trimMargins && a.autoLevels == b.autoLevels && a.gamma == b.gamma
           && a.sharpen == b.sharpen && a.jpegQuality == b.jpegQuality;
}

PagePreviewer::PagePreviewer(std::shared_ptr<WorkerPool> pool, QObject* parent)
    : QObject(parent)
    , pool_(std::move(pool))
    , thread_(std::make_unique<LatestJobThread>(QThread::LowPriority))
{
}

PagePreviewer::~PagePreviewer()
{
    // The thread ends first, its request called off: its job uses the pool
    // and posts to this.
    stopRequest();
    thread_.reset();
}

void PagePreviewer::stopRequest()
{
    if (request_)
        pool_->stopRequests(*request_);
    request_.reset();
}

void PagePreviewer::request(const Clip& clip, const ExportOptions& options)
{
    const bool newOptions = !haveOptions_ || !samePages(options, options_);
    if (newOptions) {
        options_ = options;
        haveOptions_ = true;
        cache_.clear();
        ++optionsEpoch_;
    } else if (isWanted(clip)) {
        return;  // already on its way or shown
    }
    ++ticket_;
    wantedId_ = clip.id;
    wantedClip_ = std::make_unique<Clip>(clip);
    if (std::shared_ptr<const PagePreview> cached = findCached(clip)) {
        stopRequest();
        thread_->cancel();
        remember(cached);
        emit ready(cached);
        return;
    }
    startWork(clip);
}

void PagePreviewer::forget()
{
    ++ticket_;
    wantedId_ = -1;
    wantedClip_.reset();
    stopRequest();
    thread_->cancel();
}

void PagePreviewer::setOptions(const ExportOptions& options)
{
    options_ = options;
    haveOptions_ = true;
    cache_.clear();
    ++optionsEpoch_;
    if (!wantedClip_)
        return;
    ++ticket_;
    startWork(*wantedClip_);
}

bool PagePreviewer::isWanted(const Clip& clip) const
{
    return wantedClip_ && clip.id == wantedId_ && clip.cut == wantedClip_->cut;
}

bool PagePreviewer::isCached(int32_t clipId) const
{
    return std::any_of(cache_.begin(), cache_.end(), [&](const auto& cached) { return cached->clipId == clipId; });
}

bool PagePreviewer::isCached(const Clip& clip) const
{
    return findCached(clip) != nullptr;
}

void PagePreviewer::startWork(const Clip& clip)
{
    // A picture asked for before is no longer wanted: its request, a
    // hostile picture's perhaps, does not hold this one up.
    stopRequest();
    request_ = std::make_shared<WorkerStop>();
    // Everything the job needs goes with it by value: the list may change
    // and the window move on while it runs.
    thread_->post([this, clip = Clip(clip), options = options_, ticket = ticket_, epoch = optionsEpoch_,
                   hook = onPrepared_, request = request_](const std::atomic<bool>& stop) {
        if (stop.load())
            return;
        const ClipPreparer preparer(*pool_, request.get(), true);
        PreparedClip prepared = prepareClipPages(preparer, clip, options);
        if (prepared.stopped)
            return;  // nothing is known of the picture
        preparedCount_.fetch_add(1);
        auto preview = std::make_shared<PagePreview>();
        preview->clipId = clip.id;
        preview->cut = clip.cut;
        preview->usable = prepared.usable;
        preview->reason = ExportMessages::skipReason(prepared.reason);
        for (size_t i = 0; i < prepared.pages.size(); ++i) {
            preview->pages.push_back(i < prepared.pixels.size() ? pageImage(prepared.pixels[i]) : QImage());
            preview->jpegBytes.push_back(qsizetype(prepared.pages[i].size()));
            if (preview->pages.back().isNull()) {
                preview->usable = false;
                preview->reason = tr("A page of this picture cannot be decoded again.");
            }
        }
        if (hook)
            hook(clip.id);
        QMetaObject::invokeMethod(
            this, [this, preview, ticket, epoch] { receive(preview, ticket, epoch); }, Qt::QueuedConnection);
    });
}

void PagePreviewer::receive(std::shared_ptr<const PagePreview> preview, uint64_t ticket, uint64_t optionsEpoch)
{
    emit arrived(preview->clipId);
    if (optionsEpoch != optionsEpoch_)
        return;  // made with options that no longer hold
    remember(preview);
    if (ticket == ticket_)
        emit ready(preview);
}

std::shared_ptr<const PagePreview> PagePreviewer::findCached(const Clip& clip) const
{
    for (const std::shared_ptr<const PagePreview>& preview : cache_) {
        if (preview->clipId == clip.id && preview->cut == clip.cut)
            return preview;
    }
    return nullptr;
}

void PagePreviewer::remember(std::shared_ptr<const PagePreview> preview)
{
    // One entry a clip: pages made with another cut of it are not wanted again.
    cache_.remove_if([&](const auto& cached) { return cached->clipId == preview->clipId; });
    cache_.push_front(std::move(preview));
    while (cache_.size() > size_t(cachedPictures))
        cache_.pop_back();
}

} // namespace pagrin
