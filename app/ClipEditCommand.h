#pragma once
// One edit of the clip list on the undo stack. An edit is made before it is
// recorded; the command keeps the order of the list, the selection and the
// auto sort switch on either side of it, and the clips that one side lacks.
// Undo and redo put the model into the order of that side, the selection
// model into its selection and the switch as it was, as the commands of
// Qt's undo framework act on their document: a list kept sorted never comes
// back unsorted, nor an arranged one with the switch on.

#include "core/ClipOrder.h"

#include <QUndoCommand>

#include <utility>
#include <vector>

class QItemSelectionModel;

namespace pagrin {

class ClipListModel;

// The kinds of edit, for the name shown with Undo and Redo.
enum class ClipEdit { Add, Remove, Clear, Move, Sort, RemoveLeftOut, AutoSort, OpenList };

QString clipEditName(ClipEdit edit);

// The name of a cut, as its command in the list's menu says it.
QString pageCutName(PageCut cut);

// The selection by clip identity, so that it survives a change of order.
struct ClipSelection {
    std::vector<int32_t> selectedIds;  // in list order
    int32_t caretId = -1;
};

ClipSelection selectionOf(const ClipListModel& model, const QItemSelectionModel& selection);
// Selects the clips of `state` that the list holds; the caret goes to its
// clip when the list holds that one.
void restoreSelection(const ClipListModel& model, QItemSelectionModel& selection, const ClipSelection& state);

class ClipEditCommand : public QUndoCommand {
public:
    // The list with its selection and the auto sort switch, on one side of
    // the edit.
    struct Side {
        ClipOrder order;
        ClipSelection selection;
        bool autoSort = false;
    };

    static Side sideOf(const ClipListModel& model, const QItemSelectionModel& selection, bool autoSort);

    // `removed`: the clips the edit took out of the list. The model, the
    // selection model and the switch outlive the command.
    ClipEditCommand(ClipListModel& model, QItemSelectionModel& selection, bool& autoSort, ClipEdit edit, Side before,
                    Side after, ClipRun removed);

    ClipEdit edit() const { return edit_; }

    void undo() override;
    // The first call, from the push, finds the edit made already.
    void redo() override;

private:
    void show(const Side& side);

    ClipListModel& model_;
    QItemSelectionModel& selection_;
    bool& autoSort_;
    ClipEdit edit_;
    Side before_;
    Side after_;
    ClipShelf shelf_;
    bool pushed_ = false;
};

// Some clips given a cut of their own, or their own taken back to the
// book's (PageCut::AsBook). The clips are named by id; the list's order and
// selection are not the command's.
class ClipCutCommand : public QUndoCommand {
public:
    // Each clip's cut before the edit, which is made already; the model
    // outlives the command.
    using Cuts = std::vector<std::pair<int32_t, PageCut>>;
    ClipCutCommand(ClipListModel& model, Cuts before, PageCut after);

    PageCut cut() const { return after_; }

    void undo() override;
    // The first call, from the push, finds the edit made already.
    void redo() override;

private:
    ClipListModel& model_;
    Cuts before_;
    PageCut after_;
    bool pushed_ = false;
};

} // namespace pagrin
