#pragma once
// The pages of the selected picture for the preview, made off the window's
// thread by the export's own preparation in a decoding worker, and decoded
// there from the very JPEG streams the book will hold. A request under way
// for a picture no longer asked for is called off. Only the latest picture asked for is shown:
// a result for one asked for before is kept in the cache but not handed on.
// The last few pictures are cached, each with the cut of its own it was made
// with; a change of options empties the cache.

#include "core/Clip.h"
#include "core/ExportOptions.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <vector>

namespace pagrin {

class LatestJobThread;
class WorkerPool;
class WorkerStop;

// One picture's pages, ready to be drawn.
struct PagePreview {
    int32_t clipId = -1;
    PageCut cut = PageCut::AsBook;     // the clip's own cut they were made with
    bool usable = false;
    QString reason;                    // why the export would skip it, when not usable
    std::vector<QImage> pages;         // in showing order, as decoded from the streams
    std::vector<qsizetype> jpegBytes;  // each page's stream
};

class PagePreviewer : public QObject {
    Q_OBJECT

public:
    static constexpr int cachedPictures = 8;

    // The pool's workers make the pages.
    explicit PagePreviewer(std::shared_ptr<WorkerPool> pool, QObject* parent = nullptr);
    ~PagePreviewer() override;

    // Asks for the clip's pages with `options`; ready() follows, at once when
    // they are cached. Options other than those of the cache empty it.
    void request(const Clip& clip, const ExportOptions& options);
    // Nothing is asked for any more: a result on its way is not handed on.
    void forget();
    // Empties the cache; what is asked for is made again with `options`.
    void setOptions(const ExportOptions& options);

    // The clip asked for last, -1 when none.
    int32_t wantedClipId() const { return wantedId_; }
    // Whether the clip, with its cut as it is now, is the one asked for last.
    bool isWanted(const Clip& clip) const;
    // Whether pages of the clip are cached: with any cut, or with its cut as
    // it is now.
    bool isCached(int32_t clipId) const;
    bool isCached(const Clip& clip) const;
    // Clips prepared so far, by the engine, for any request.
    int preparedCount() const { return preparedCount_.load(); }

    // Runs on the preparing thread once a clip's pages are made, before they
    // go to the window: tests hold them there to let the selection move on
    // meanwhile.
    void setOnPrepared(std::function<void(int32_t clipId)> hook) { onPrepared_ = std::move(hook); }

signals:
    // The pages of the clip asked for last.
    void ready(std::shared_ptr<const PagePreview> preview);
    // Any result that came back, also one no longer asked for.
    void arrived(int32_t clipId);

private:
    void startWork(const Clip& clip);
    void receive(std::shared_ptr<const PagePreview> preview, uint64_t ticket, uint64_t optionsEpoch);
    std::shared_ptr<const PagePreview> findCached(const Clip& clip) const;
    void remember(std::shared_ptr<const PagePreview> preview);

    ExportOptions options_;
    bool haveOptions_ = false;
    uint64_t optionsEpoch_ = 0;
    uint64_t ticket_ = 0;       // of the request shown when it comes back
    int32_t wantedId_ = -1;
    std::unique_ptr<Clip> wantedClip_;
    std::list<std::shared_ptr<const PagePreview>> cache_;  // most recent first
    std::atomic<int> preparedCount_{0};
    std::function<void(int32_t)> onPrepared_;

    // Calls off the request under way, if any.
    void stopRequest();

    // The pool outlives the thread, whose jobs use it.
    std::shared_ptr<WorkerPool> pool_;
    std::shared_ptr<WorkerStop> request_;  // of the request asked for last
    std::unique_ptr<LatestJobThread> thread_;
};

// Whether two option records make the same pages.
bool samePages(const ExportOptions& a, const ExportOptions& b);

} // namespace pagrin
