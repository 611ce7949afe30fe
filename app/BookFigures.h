#pragma once
// The figures of the book for the status bar: the pictures of the list at
// once, then its pages, part movies and bytes as an export would make them.
// Those need every picture prepared, so they are counted in the background
// at the lowest priority, counted again from the start whenever the list or
// the options change, and given up when the window closes. The size of each
// clip's pages is kept by clip, so that a new order, or a clip less, is
// counted without preparing any picture again.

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
class ClipPreparer;
class LatestJobThread;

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
    explicit BookFigures(QObject* parent = nullptr);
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

private:
    struct ClipSizes {
        bool usable = false;
        std::vector<size_t> pageBytes;
    };

    void receive(const BookCount& figures, uint64_t epoch);

    BookCount figures_;
    uint64_t epoch_ = 0;
    std::atomic<int> preparedCount_{0};
    // The preparer and the sizes are used on the thread alone and outlive it.
    std::unique_ptr<ClipPreparer> preparer_;
    std::unordered_map<int32_t, ClipSizes> sizes_;  // by clip id, with sizesOptions_
    ExportOptions sizesOptions_;
    std::unique_ptr<LatestJobThread> thread_;
};

} // namespace pagrin
