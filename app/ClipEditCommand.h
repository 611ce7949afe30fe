#pragma once
// One edit of the clip list on the undo stack. An edit is done by the list
// view before it is recorded; the command keeps the order of the list and
// the selection on either side of it, and the clips that one side lacks, so
// that undo and redo only rearrange the list.

#include "app/ClipListView.h"
#include "core/ClipOrder.h"

#include <QUndoCommand>

namespace pagrin {

// The kinds of edit, for the name shown with Undo and Redo.
enum class ClipEdit { Add, Remove, Clear, Move, Sort };

QString clipEditName(ClipEdit edit);

class ClipEditCommand : public QUndoCommand {
public:
    // The list with its selection, on one side of the edit.
    struct Side {
        ClipOrder order;
        SelectionState selection;
    };

    // `removed`: the clips the edit took out of the list.
    ClipEditCommand(ClipListView& view, ClipEdit edit, Side before, Side after, ClipRun removed);

    ClipEdit edit() const { return edit_; }

    void undo() override;
    // The first call, from the push, finds the edit done already.
    void redo() override;

private:
    ClipListView& view_;
    ClipEdit edit_;
    Side before_;
    Side after_;
    ClipShelf shelf_;
    bool pushed_ = false;
};

} // namespace pagrin
