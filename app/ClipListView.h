#pragma once
// The window that shows the clip list: one numbered line per clip, extended
// selection, the Delete key, reordering by dragging the selection or moving
// it a line at a time, and pictures and folders dropped from the file
// manager. The clips and every edit of them are the model's
// (ClipListModel); the view decides what the user's actions make of them,
// where a drop goes in and what is selected afterwards, and puts each edit
// onto its undo stack.

#include "app/ClipListModel.h"
#include "core/ClipList.h"
#include "core/ClipListFile.h"
#include "core/ExportOptions.h"

#include <QListView>
#include <QPoint>
#include <QStringList>
#include <QUndoStack>

#include <optional>
#include <string>
#include <vector>

class QMimeData;

namespace pagrin {

class ClipItemDelegate;
enum class ClipEdit;

class ClipListView : public QListView {
    Q_OBJECT

public:
    // The MIME type of the rows that a drag inside the list carries.
    static inline const QString& dragFormat = ClipListModel::rowsFormat;

    // `state` gives autoSort and outlives the control; `options` gives
    // maxClipCount and the number order of the sort, and outlives it too.
    ClipListView(AppState& state, const ExportOptions& options, QWidget* parent = nullptr);
    ~ClipListView() override;

    // The import command's batch: appended in order, then sorted while the
    // list keeps itself sorted, as every addition is.
    void addFiles(const QStringList& paths);
    // Files and folders as if dropped below the last line (the paths given
    // on the command line).
    void addPaths(const QStringList& paths);
    void sortByNameKeepingSelection();
    // Switching auto sort on sorts the list at once. Either way the switch
    // is an edit of its own, so that undo and redo bring back the list and
    // the switch together.
    void setAutoSort(bool value);
    bool autoSort() const { return state_.autoSort; }
    void clearAll();
    // The Delete key: the selection goes, the next unselected clip is
    // selected.
    void removeSelection();
    // Each selected clip moves one line up (step -1) or down (step 1) past an
    // unselected one; clips already packed at that end stay. A move that
    // changes the order of a list kept sorted turns auto sort off (and says
    // so, see autoSortEnded), as a drag of rows does.
    void moveSelection(int step);
    bool hasSelection() const;
    bool canMoveSelection() const { return hasSelection(); }

    // The pictures of a saved list in place of the list's, as one edit; the
    // entries no longer there are named in `gone`. While the list keeps
    // itself sorted, a saved order that is not the name order turns auto
    // sort off: the order the list was saved in is kept.
    void openList(const std::vector<ClipListEntry>& entries, std::vector<std::string>& gone);

    // ---- pictures the book leaves out, and cuts of their own

    // Every clip marked left out goes, as one edit.
    void removeLeftOut();
    bool hasLeftOut() const;
    // The selected clips take `cut` (AsBook: the book's options again), as
    // one edit.
    void setSelectionCut(PageCut cut);
    // The cut that every selected clip has; none when they differ or none
    // is selected.
    std::optional<PageCut> selectionCut() const;

    const ClipList& clips() const;
    QUndoStack* undoStack() { return &undoStack_; }

    // The text drawn in the empty list.
    static QString emptyHint();
    // The font of every line: one that holds Hangul, so that lines with and
    // without Korean names look alike.
    QFont lineFont() const;

    int itemHeight() const;
    bool accepting() const;
    // Where the drop mark stands while a drag that the list would take is
    // over it: the insertion index of the drag's point; -1 otherwise.
    int dropMark() const;
    // The viewport's pixel row that the mark's bar starts on, -1 without a
    // mark (for the style that draws Qt's drop indicator).
    int dropMarkLine() const;

    // The insertion index for a point of the viewport: the nearest item, or
    // the one after it when the point lies below that item's middle. Drops
    // go in there.
    int insertIndexFromPoint(const QPoint& point) const;

    // Typing does not jump to a line: the list offers only the keys that
    // move the caret and the selection, and Delete.
    void keyboardSearch(const QString& search) override;

signals:
    // The number of clips may have changed (the Export command follows it).
    void clipsChanged();
    // A message for the user, such as the list being full; raised once the
    // list has taken the edit that caused it.
    void warningRaised(const QString& text);
    // An edit turned auto sort off; `text` says why, for the status bar.
    void autoSortEnded(const QString& text);

protected:
    // Runs the drag of the selection and returns when it ends. Tests put
    // their own drop in place of the window system's drag loop.
    virtual Qt::DropAction execDrag(QMimeData* data);

    void startDrag(Qt::DropActions supportedActions) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::vector<int> selectedRows() const;
    int32_t firstUnselectedIdFrom(int row) const;
    void selectOnly(int row);

    // Adds as a drop does: `add` brings the clips in, the list is sorted
    // afterwards while it keeps itself sorted, and what could not be taken
    // is told.
    template <typename Add>
    void addAsDrop(Add&& add);
    void drawEmptyHint(QPainter& painter) const;

    // One edit as the user sees it, onto the undo stack unless it changed
    // nothing: `edit` changes the list through the model, sets the
    // selection and returns the clips it took out.
    template <typename Edit>
    void recordEdit(ClipEdit kind, Edit&& edit);
    // A move of rows, made by `move`: turns auto sort off when it changed
    // the order of a list kept sorted.
    template <typename Move>
    void recordMove(Move&& move);
    void raisePendingMessage();

    AppState& state_;
    ClipListModel* model_;
    ClipItemDelegate* delegate_;
    bool listFullPending_ = false;
    std::vector<QString> pendingSkips_;  // pictures of books that cannot be taken

    // A press on the selection that may start a drag of all of it.
    bool dragArmed_ = false;
    QPoint pressPoint_;
    // The last move of a drag over the list, and whether the drop was taken.
    QPoint dragPoint_;
    bool dropTaken_ = false;

    QUndoStack undoStack_;
};

} // namespace pagrin
