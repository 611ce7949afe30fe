#include "app/BookFigures.h"

#include "app/ClipPages.h"
#include "app/LatestJobThread.h"
#include "app/PagePreviewer.h"
#include "core/ClipList.h"
#include "export/ClipPipeline.h"
#include "export/PartMovieBuilder.h"
#include "export/PartRule.h"
#include "worker/WorkerPool.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace pagrin {

namespace {

// The character ids the part template leaves for pages; none when the
// template cannot be loaded (the export could not start either).
std::optional<int32_t> idsForPages()
{
    TemplateFault fault = TemplateFault::None;
    const std::unique_ptr<PartMovie> part = PartMovie::start(fault);
    if (!part)
        return std::nullopt;
    return part->idsForPages();
}

// How often the figures of a count under way are passed on.
constexpr qint64 progressEveryMs = 250;

} // namespace

BookFigures::BookFigures(std::shared_ptr<WorkerPool> pool, QObject* parent)
    : QObject(parent)
    , pool_(std::move(pool))
    , thread_(std::make_unique<LatestJobThread>(QThread::LowestPriority))
{
}

BookFigures::~BookFigures()
{
    // The thread ends first, its requests called off: its job uses the
    // pool and posts to this.
    stopRequests();
    thread_.reset();
}

void BookFigures::stopRequests()
{
    if (requests_)
        pool_->stopRequests(*requests_);
    requests_.reset();
}

void BookFigures::count(const ClipList& clips, const ExportOptions& options)
{
    ++epoch_;
    figures_ = BookCount();
    figures_.pictures = clips.count();
    figures_.parts = 1;
    stopRequests();
    if (figures_.pictures == 0) {
        thread_->cancel();
        emit changed();
        return;
    }
    // The job works on copies: the list may change while it runs.
    std::vector<Clip> copies;
    copies.reserve(size_t(clips.count()));
    for (int32_t i = 0; i < clips.count(); ++i)
        copies.push_back(*clips.clipAt(i));

    requests_ = std::make_shared<WorkerStop>();
    thread_->post([this, copies = std::move(copies), options, epoch = epoch_,
                   requests = requests_](const std::atomic<bool>& stop) {
        BookCount figures;
        figures.pictures = int32_t(copies.size());
        figures.parts = 1;
        if (!samePages(options, sizesOptions_)) {
            sizes_.clear();
            sizesOptions_ = options;
        }
        const std::optional<int32_t> ids = idsForPages();
        PartRule rule(options, figures.pictures, ids.value_or(0));
        // The clips not counted before, prepared side by side by the
        // workers but the preview's, and taken in list order.
        // Sizes made with another cut of a clip than it has now are counted
        // again.
        for (const Clip& clip : copies) {
            if (auto found = sizes_.find(clip.id); found != sizes_.end() && found->second.cut != clip.cut)
                sizes_.erase(found);
        }
        ClipList unknown;
        for (const Clip& clip : copies) {
            if (!sizes_.contains(clip.id))
                unknown.append(std::make_unique<Clip>(clip));
        }
        std::optional<ClipPipeline> pipeline;
        if (unknown.count() > 0)
            pipeline.emplace(unknown, unknown.count(), options, std::max(1, pool_->options().workers - 1), *pool_,
                             requests.get());
        int32_t nextUnknown = 0;
        ClipVerdicts verdicts;  // since the figures were last passed on
        QElapsedTimer sincePosted;
        sincePosted.start();
        for (int32_t i = 0; i < figures.pictures; ++i) {
            if (stop.load())
                return;
            const Clip& clip = copies[size_t(i)];
            auto known = sizes_.find(clip.id);
            if (known == sizes_.end()) {
                const PreparedClip prepared = pipeline->take(nextUnknown++);
                if (prepared.stopped)
                    return;  // a new count, or none, is wanted
                preparedCount_.fetch_add(1);
                ClipSizes sizes{clip.cut, prepared.usable, prepared.reason, {}};
                for (const std::vector<uint8_t>& page : prepared.pages)
                    sizes.pageBytes.push_back(page.size());
                known = sizes_.emplace(clip.id, std::move(sizes)).first;
            }
            verdicts.push_back({clip.id, known->second.usable, known->second.reason});
            if (known->second.usable) {
                const int32_t pages = int32_t(known->second.pageBytes.size());
                uint64_t jpegBytes = 0;
                for (size_t bytes : known->second.pageBytes)
                    jpegBytes += bytes;
                figures.pages += pages;
                figures.jpegBytes += jpegBytes;
                if (ids) {
                    if (rule.closesBefore(pages))
                        rule.startNextPart();
                    if (rule.add(i, pages, jpegBytes))
                        rule.startNextPart();
                }
                figures.parts = rule.partNumber();
            } else {
                ++figures.skipped;
            }
            figures.counted = i + 1;
            if (figures.complete() || sincePosted.elapsed() >= progressEveryMs) {
                sincePosted.restart();
                QMetaObject::invokeMethod(
                    this,
                    [this, figures, verdicts = std::exchange(verdicts, {}), epoch] {
                        receive(figures, verdicts, epoch);
                    },
                    Qt::QueuedConnection);
            }
        }
        // Clips no longer in the list are forgotten.
        std::unordered_map<int32_t, ClipSizes> kept;
        for (const Clip& clip : copies) {
            if (auto found = sizes_.find(clip.id); found != sizes_.end())
                kept.insert(sizes_.extract(found));
        }
        sizes_ = std::move(kept);
        // Counted: the workers but the preview's need not wait idle.
        pipeline.reset();
        pool_->endIdleWorkers(1);
    });
    emit changed();
}

bool BookFigures::counting() const
{
    return thread_->busy();
}

void BookFigures::stop()
{
    ++epoch_;
    stopRequests();
    thread_->cancel();
}

void BookFigures::receive(const BookCount& figures, const ClipVerdicts& verdicts, uint64_t epoch)
{
    // What a count no longer wanted found may no longer hold: the options
    // or a clip's cut may be others now.
    if (epoch != epoch_)
        return;
    figures_ = figures;
    emit changed();
    if (!verdicts.empty())
        emit clipsJudged(verdicts);
}

QString BookFigures::text() const
{
    QStringList items{tr("Pictures: %1").arg(figures_.pictures)};
    if (figures_.pictures > 0 && !figures_.complete()) {
        items << tr("Pages: counting… (%1 of %2 pictures)").arg(figures_.counted).arg(figures_.pictures);
    } else if (figures_.pictures > 0) {
        items << tr("Pages: %1").arg(figures_.pages) << tr("Part movies: %1").arg(figures_.parts)
              << tr("About %1").arg(QLocale().formattedDataSize(qint64(figures_.jpegBytes), 1,
                                                                QLocale::DataSizeSIFormat));
        if (figures_.skipped > 0)
            items << tr("Left out: %1").arg(figures_.skipped);
    }
    return items.join(QStringLiteral(" · "));
}

} // namespace pagrin
