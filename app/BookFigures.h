#pragma once
// The figures of the book for the status bar: the pictures of the list at
// once, then its pages, part movies and bytes as an export would make them.
// Those need every picture prepared, so they are counted in the background
// at the lowest priority, counted again from the start whenever the list or
// the options change, and given up when the window closes.

#include "core/ExportOptions.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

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
    // The figures for the status bar.
    QString text() const;

signals:
    void changed();

private:
    void receive(const BookCount& figures, uint64_t epoch);

    BookCount figures_;
    uint64_t epoch_ = 0;
    // The preparer is used on the thread alone and outlives it.
    std::unique_ptr<ClipPreparer> preparer_;
    std::unique_ptr<LatestJobThread> thread_;
};

} // namespace pagrin
