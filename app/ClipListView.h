#pragma once
// The window that shows the clip list: one numbered line per clip, extended
// selection, the Delete key, reordering by dragging the selection or moving
// it a line at a time, and pictures and folders dropped from the file
// manager. It owns the ClipList and keeps the user's selection across every
// change of order by clip id. Every edit of the list goes onto its undo
// stack.

#include "core/ExportOptions.h"
#include "core/ClipList.h"
#include "core/ClipOrder.h"

#include <QListView>
#include <QPoint>
#include <QStringList>
#include <QTimer>
#include <QUndoStack>

#include <memory>
#include <string>
#include <vector>

class QMimeData;

namespace pagrin {

class ClipItemDelegate;
class ClipListModel;
enum class ClipEdit;

// The selection by clip identity, so that it survives a change of order.
struct SelectionState {
    std::vector<int32_t> selectedIds;  // in ascending position order
    int32_t caretId = -1;
    int topIndex = 0;
};

class ClipListView : public QListView {
    Q_OBJECT

public:
    // The MIME format that marks a move inside the list; its content means
    // nothing.
    static inline const QString dragFormat = QStringLiteral("Pagrin:DragDrop");

    // `state` gives autoSort and outlives the control; `options` gives
    // maxClipCount and the number order of the sort, and outlives it too.
    ClipListView(AppState& state, const ExportOptions& options, QWidget* parent = nullptr);
    ~ClipListView() override;

    // The import command's batch: appended in order, never sorted.
    void addFiles(const QStringList& paths);
    // Files and folders as if dropped below the last line (the paths given
    // on the command line).
    void addPaths(const QStringList& paths);
    void sortByNameKeepingSelection();
    // Switching auto sort on sorts the list at once.
    void setAutoSort(bool value);
    bool autoSort() const { return state_.autoSort; }
    void clearAll();
    // The Delete key: the selection goes, the next unselected clip is
    // selected.
    void removeSelection();
    // Each selected clip moves one line up (step -1) or down (step 1) past an
    // unselected one; clips already packed at that end stay. Never while the
    // list keeps itself sorted.
    void moveSelection(int step);
    bool hasSelection() const;
    bool canMoveSelection() const { return hasSelection() && !autoSort(); }

    const ClipList& clips() const { return clips_; }
    QUndoStack* undoStack() { return &undoStack_; }

    // Undo and redo: the list in `order`, clips taken from and put onto the
    // shelf, with the selection as it was then.
    void showEditSide(const ClipOrder& order, ClipShelf& shelf, const SelectionState& selection);

    // The text drawn in the empty list.
    static QString emptyHint();
    // The font of every line: one that holds Hangul, so that lines with and
    // without Korean names look alike.
    QFont lineFont() const;

    int itemHeight() const;
    bool accepting() const { return adder_.accepting(); }
    int dropMark() const { return dropMark_; }

    // The insertion index for a point of the viewport: the nearest item, or
    // the one after it when the point lies below that item's middle.
    int insertIndexFromPoint(const QPoint& point) const;

    // Typing does not jump to a line: the list offers only the keys that
    // move the caret and the selection, and Delete.
    void keyboardSearch(const QString& search) override;

signals:
    // The number of clips may have changed (the Export command follows it).
    void clipsChanged();
    // A message for the user, such as the list being full; raised once the
    // view has caught up with the list.
    void warningRaised(const QString& text);

protected:
    // Runs the drag of the selection and returns when it ends. Tests put
    // their own drop in place of the window system's drag loop.
    virtual Qt::DropAction execDrag(QMimeData* data);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    enum class DropKind { None, Move, Files };

    DropKind dropKindFor(const QMimeData* data) const;
    // Marker and auto scroll of one drag over the control; the answer is
    // whether the drop would be taken.
    bool dragOver(const QPoint& point, const QMimeData* data);
    void autoScrollAt(const QPoint& point);
    void clearDropMark();
    void drawDropMark(QPainter& painter) const;

    SelectionState takeSnapshot() const;
    void restoreSnapshot(const SelectionState& snapshot);
    bool isSelected(int position) const;
    int32_t firstUnselectedIdFrom(int position) const;
    std::vector<int32_t> selectedPositions() const;
    void selectOnly(int position);

    void moveSelectionTo(const QPoint& point);
    void addDroppedUrls(const QPoint& point, const QMimeData* data);
    // The number order the options ask for, for sorting and adding.
    NumberOrder numberOrder() const;
    void addPathsAt(const QStringList& paths, int32_t insertPos);
    void drawEmptyHint(QPainter& painter) const;

    // Model edits go through here; a list-full message raised meanwhile is
    // passed on once the view has caught up with the list.
    template <typename Edit>
    void editClips(Edit&& edit);
    // One edit as the user sees it, onto the undo stack unless it changed
    // nothing: `edit` changes the list, sets the selection and returns the
    // clips it took out.
    template <typename Edit>
    void recordEdit(ClipEdit kind, Edit&& edit);
    void raisePendingMessage();

    void sortClips();

    AppState& state_;
    const ExportOptions& options_;
    ClipList clips_;
    ClipAdder adder_;
    ClipListModel* model_;
    ClipItemDelegate* delegate_;
    bool listFullPending_ = false;
    std::vector<std::string> pendingSkips_;  // pictures of books that cannot be taken

    bool dragArmed_ = false;
    bool dragging_ = false;
    QPoint pressPoint_;
    int dropMark_ = -1;
    int lastMark_ = -1;

    // Qt reports a drag only when the pointer moves; the timer keeps the list
    // scrolling while the pointer rests near an edge.
    QTimer autoScrollTimer_;
    QPoint lastDragPoint_;
    const QMimeData* dragData_ = nullptr;  // the drag over the list, while there is one

    // Declared after the list, so that the commands go before the list does.
    QUndoStack undoStack_;
};

} // namespace pagrin
