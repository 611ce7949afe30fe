#pragma once
// The figures of the book for the status bar: the pictures of the list at
// once, then its pages, part movies and bytes as an export would make them.
// Those need every picture prepared, so they are counted in the background
// by the decoding workers of the window's pool, all of them but one (which
// stays free for the preview), counted again from the start whenever the
// list or the options change, and given up when the window closes: the
// requests under way are called off then. The size of each clip's pages is
// kept by clip, so that a new order, or a clip less, is counted without
// preparing any picture again. Once a count is over, the idle workers but
// one are let go.

#include "app/ClipVerdict.h"
#include "core/Clip.h"
#include "core/ExportOptions.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace pagrin {

class ClipList;
class LatestJobThread;
class WorkerPool;
class WorkerStop;

struct BookCount {
    int32_t pictures = 0;
    int32_t counted = 0;   // pictures prepared so far
    int32_t pages = 0;
    int32_t skipped = 0;   // pictures the export would leave out
    int32_t parts = 0;     // part movies
    uint64_t jpegBytes = 0;
    bool complete() const { return counted == pictures; }
};

class BookFigures : public QObject {
    Q_OBJECT

public:
    // The pool's workers prepare the pictures.
    explicit BookFigures(std::shared_ptr<WorkerPool> pool, QObject* parent = nullptr);
    ~BookFigures() override;

    // Counts the book of `clips` with `options` anew; the pictures count at once.
    void count(const ClipList& clips, const ExportOptions& options);
    // Gives up the count under way.
    void stop();

    const BookCount& figures() const { return figures_; }
    // Whether a count is under way in the background.
    bool counting() const;
    // Changes with every count started or stopped.
    uint64_t epoch() const { return epoch_; }
    // Pictures prepared by every count so far.
    int preparedCount() const { return preparedCount_.load(); }
    // The figures for the status bar.
    QString text() const;

signals:
    void changed();
    // What the count under way found of some clips' pictures, in list order
    // (each clip of the list, as the count gets to it).
    void clipsJudged(const pagrin::ClipVerdicts& verdicts);

private:
    struct ClipSizes {
        PageCut cut = PageCut::AsBook;  // the clip's own cut they were made with
        bool usable = false;
        SkipReason reason;
        std::vector<size_t> pageBytes;
    };

    void receive(const BookCount& figures, const ClipVerdicts& verdicts, uint64_t epoch);
    // Calls off the requests of the count under way, if any.
    void stopRequests();

    BookCount figures_;
    uint64_t epoch_ = 0;
    std::atomic<int> preparedCount_{0};
    // The pool and the sizes are used by the thread's jobs, and outlive it.
    std::shared_ptr<WorkerPool> pool_;
    std::shared_ptr<WorkerStop> requests_;  // of the count started last
    std::unordered_map<int32_t, ClipSizes> sizes_;  // by clip id, with sizesOptions_ and the clip's cut
    ExportOptions sizesOptions_;
    std::unique_ptr<LatestJobThread> thread_;
};

} // namespace pagrin
