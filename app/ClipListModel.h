#pragma once
// The clip list as a Qt item model. It owns the clips (the engine's ClipList,
// free of Qt) and the adder that brings files and folders in, and makes every
// edit through Qt's row signals: rows inserted, removed and moved, and a
// change of layout for a new order. The selection and the current row of a
// view follow the clips by themselves so.
//
// Rows dragged inside the list travel in the model's own MIME type, which
// names the list and holds the row numbers with the ids of their clips; a
// drop of them moves the rows. A drop of files from outside adds them.

#include "app/ClipVerdict.h"
#include "core/ClipList.h"
#include "core/ClipListFile.h"
#include "core/ClipOrder.h"
#include "core/ExportOptions.h"

#include <QAbstractListModel>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace pagrin {

class ClipListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1,  // the clip's id (int)
        NameRole,                   // the clip's name (QString)
        LeftOutRole,                // why the book leaves the picture out (QString); empty when it reads
        CutRole,                    // the clip's own cut (int: a PageCut)
    };
    // Qt::ToolTipRole gives the clip's whole path, or for a picture left out
    // the reason; a clip with a cut of its own says which on a line below.
    // Qt::DecorationRole gives the left-out mark's icon.

    // The MIME type of rows dragged inside the list.
    static inline const QString rowsFormat = QStringLiteral("Pagrin:DragDrop");

    // `options` gives maxClipCount and the number order that folders are
    // added and the list is sorted in, and outlives the model. Whether the
    // list is kept sorted is the view's business: the model moves rows
    // whenever it is asked to.
    explicit ClipListModel(const ExportOptions& options, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const ClipList& clips() const { return clips_; }

    // The line shown for the clip at `row`: "%d. %s" of its number and name.
    static QString lineText(int row, const QString& name);

    // ---- adding, through core's ClipAdder: each clip comes in as a row of its own

    // The import command's batch: appended in order, never sorted.
    void addBatch(const std::vector<std::string>& paths);
    // Files and folders of a drop at `insertPos` (negative or past the end
    // appends), in their order.
    void addDroppedPaths(const std::vector<std::string>& paths, int32_t insertPos);
    // The pictures of a saved list, appended in the list's order. Each file
    // and book is read as a dropped one is (a picture is checked, a book
    // read by the workers), once however many of its pictures the list
    // names; the entries that are no longer there go to `gone`, by name. A
    // full list stops them with its message.
    void addListEntries(const std::vector<ClipListEntry>& entries, std::vector<std::string>& gone);
    // The adder's latch: closed by the list-full message, opened again by a
    // removal that leaves room, by clearing and by an undo that does.
    bool accepting() const { return adder_.accepting(); }

    // ---- removing

    // Takes the clips at `rows` (any order; repeats and rows out of range are
    // passed over) out of the list, run by run from the last, and hands them
    // back in list order.
    ClipRun takeRows(std::vector<int> rows);
    // Takes every clip out, in list order.
    ClipRun takeAll();

    // ---- moving

    // Moves `count` rows from `sourceRow` to stand before `destinationChild`
    // (a row of the list as it is before the move; rowCount() appends).
    bool moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                  const QModelIndex& destinationParent, int destinationChild) override;
    // Gathers the clips at `rows` (ascending) in their order before the first
    // clip at or after row `before` that is not among them; past the end
    // when there is none (`before` negative or past the end: at the end).
    void moveRowsTogether(const std::vector<int>& rows, int before);
    // Each clip at `rows` moves one line up (step -1) or down (step 1) past
    // one that is not among them; clips already packed at that end stay.
    void moveRowsBy(const std::vector<int>& rows, int step);

    // ---- order

    // Sorts by name in the number order of the options.
    void sortByName();
    // Whether sortByName would leave the order as it is.
    bool isSortedByName() const;
    // Puts the list into `order` (undo and redo): clips it does not name go
    // onto the shelf, those it names come from the list or the shelf; then
    // the latch opens when there is room.
    void arrange(const ClipOrder& order, ClipShelf& shelf);

    // ---- what the book makes of each clip

    // Marks the clips found left out, with their reasons, and takes the mark
    // off those found to read. A mark stays with its clip, by id, wherever
    // the clip goes and whether or not it is in the list.
    void judge(const ClipVerdicts& verdicts);
    // The reason the clip is marked with; empty when it is not.
    QString leftOutReason(int32_t clipId) const;
    // The rows of the marked clips, ascending.
    std::vector<int> leftOutRows() const;
    // Gives the clip of this id a cut of its own, or (AsBook) takes it back.
    // False when the list holds no such clip or it has that cut already.
    bool setCut(int32_t clipId, PageCut cut);

    // ---- drag and drop

    QStringList mimeTypes() const override;
    // The rows of `indexes` in the model's own type.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDropActions() const override;
    // Rows of this very list, and files from outside, drop between lines (a
    // parent index is refused).
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    // Rows of this list move before `row` (see moveRowsTogether); the local
    // files of a drop from outside are added at `row`. Either way the answer
    // is whether the drop was taken.
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    // The rows that `data` carries, ascending, when they are rows of this
    // list that still hold the clips they held when the drag began.
    std::optional<std::vector<int>> draggedRows(const QMimeData* data) const;

signals:
    // The adder met a full list and closed its latch.
    void listFull();
    // A picture of a book that cannot be taken: "name: reason".
    void skipped(const QString& line);

private:
    NumberOrder numberOrder() const;
    // The line numbers of rows `first` to the last changed.
    void renumberFrom(int first);
    // Runs `permute`, which puts the same clips into another order, as one
    // change of layout.
    template <typename Permute>
    void reorder(Permute&& permute);

    const ExportOptions& options_;
    ClipList clips_;
    // The books are read by the window's decoding workers.
    std::shared_ptr<BookReader> books_;
    ClipAdder adder_;
    int firstAdded_ = -1;  // the first row an add put a clip at, while adding
    std::unordered_map<int32_t, QString> leftOut_;  // the reasons of the marked clips, by id
};

} // namespace pagrin
