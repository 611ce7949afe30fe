#include "app/BookFigures.h"

#include "app/ClipPages.h"
#include "app/LatestJobThread.h"
#include "app/PagePreviewer.h"
#include "core/ClipList.h"
#include "export/ClipPipeline.h"
#include "export/PartMovieBuilder.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace pagrin {

namespace {

// The parts of a book, by the rules the export closes them by: after a
// clip once the part's JPEG bytes reach maxPartSize (never after the last
// clip), and before a clip whose pages the part's character ids cannot
// take. The pages go into real part movies, so those rules are the
// builder's own.
class PartTally {
public:
    PartTally(const ExportOptions& options, int32_t clipCount)
        : limit_(uint64_t(std::max(options.maxPartSize, 0))), clipCount_(clipCount), part_(startPart())
    {
    }

    void add(PreparedClip&& clip, int32_t index, BookCount& figures)
    {
        for (const std::vector<uint8_t>& page : clip.pages)
            figures.jpegBytes += page.size();
        figures.pages += int32_t(clip.pages.size());
        figures.parts = closed_ + 1;
        if (!part_)
            return;  // no template: the export could not start either
        if (!part_->hasRoomFor(clip))
            closePart();
        part_->addClip(std::move(clip));
        if (part_->jpegBytes() >= limit_ && index + 1 < clipCount_)
            closePart();
        figures.parts = closed_ + 1;
    }

private:
    static std::unique_ptr<PartMovie> startPart()
    {
        TemplateFault fault = TemplateFault::None;
        return PartMovie::start(fault);
    }

    void closePart()
    {
        ++closed_;
        part_ = startPart();
    }

    const uint64_t limit_;
    const int32_t clipCount_;
    int32_t closed_ = 0;
    std::unique_ptr<PartMovie> part_;
};

// How often the figures of a count under way are passed on.
constexpr qint64 progressEveryMs = 250;

} // namespace

BookFigures::BookFigures(QObject* parent)
    : QObject(parent)
    , preparer_(std::make_unique<ClipPreparer>())
    , thread_(std::make_unique<LatestJobThread>(QThread::LowestPriority))
{
}

BookFigures::~BookFigures()
{
    // The thread ends first: its job uses the preparer and posts to this.
    thread_.reset();
}

void BookFigures::count(const ClipList& clips, const ExportOptions& options)
{
    ++epoch_;
    figures_ = BookCount();
    figures_.pictures = clips.count();
    figures_.parts = 1;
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

    thread_->post([this, copies = std::move(copies), options, epoch = epoch_](const std::atomic<bool>& stop) {
        BookCount figures;
        figures.pictures = int32_t(copies.size());
        figures.parts = 1;
        if (!samePages(options, sizesOptions_)) {
            sizes_.clear();
            sizesOptions_ = options;
        }
        PartTally tally(options, figures.pictures);
        QElapsedTimer sincePosted;
        sincePosted.start();
        for (int32_t i = 0; i < figures.pictures; ++i) {
            if (stop.load())
                return;
            const Clip& clip = copies[size_t(i)];
            auto known = sizes_.find(clip.id);
            if (known == sizes_.end()) {
                const PreparedClip prepared = prepareClipPages(*preparer_, clip, options);
                preparedCount_.fetch_add(1);
                ClipSizes sizes{prepared.usable, {}};
                for (const std::vector<uint8_t>& page : prepared.pages)
                    sizes.pageBytes.push_back(page.size());
                known = sizes_.emplace(clip.id, std::move(sizes)).first;
            }
            if (known->second.usable) {
                // Only the sizes count for the parts: streams of as many
                // bytes stand in for the pages.
                PreparedClip pages;
                pages.usable = true;
                for (size_t bytes : known->second.pageBytes)
                    pages.pages.emplace_back(bytes);
                tally.add(std::move(pages), i, figures);
            } else {
                ++figures.skipped;
            }
            figures.counted = i + 1;
            if (figures.complete() || sincePosted.elapsed() >= progressEveryMs) {
                sincePosted.restart();
                QMetaObject::invokeMethod(
                    this, [this, figures, epoch] { receive(figures, epoch); }, Qt::QueuedConnection);
            }
        }
        // Clips no longer in the list are forgotten.
        std::unordered_map<int32_t, ClipSizes> kept;
        for (const Clip& clip : copies) {
            if (auto found = sizes_.find(clip.id); found != sizes_.end())
                kept.insert(sizes_.extract(found));
        }
        sizes_ = std::move(kept);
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
    thread_->cancel();
}

void BookFigures::receive(const BookCount& figures, uint64_t epoch)
{
    if (epoch != epoch_)
        return;
    figures_ = figures;
    emit changed();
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
