/*
 * Records edits of the clip list for undo and redo, and names them for the user. ClipEditCommand
 * holds a full picture of the list before and after an edit and shows one or the other;
 * ClipCutCommand holds only the clips' earlier cuts and the new one. Clips are named by id
 * throughout, since rows change with the order. Both commands expect the edit to be done before
 * they are pushed.
 */
#include "app/ClipEditCommand.h"

#include "app/ClipListModel.h"

#include <QCoreApplication>
#include <QItemSelectionModel>

#include <utility>

namespace pagrin {

QString clipEditName(ClipEdit edit)
{
    const char* name = "";
    switch (edit) {
    case ClipEdit::Add:
        name = QT_TRANSLATE_NOOP("ClipListView", "Add Pictures");
        break;
    case ClipEdit::Remove:
        name = QT_TRANSLATE_NOOP("ClipListView", "Remove");
        break;
    case ClipEdit::Clear:
        name = QT_TRANSLATE_NOOP("ClipListView", "Clear List");
        break;
    case ClipEdit::Move:
        name = QT_TRANSLATE_NOOP("ClipListView", "Move");
        break;
    case ClipEdit::Sort:
        name = QT_TRANSLATE_NOOP("ClipListView", "Sort by Name");
        break;
    case ClipEdit::RemoveLeftOut:
        name = QT_TRANSLATE_NOOP("ClipListView", "Remove Left-out Pictures");
        break;
    case ClipEdit::AutoSort:
        name = QT_TRANSLATE_NOOP("ClipListView", "Auto Sort");
        break;
    case ClipEdit::OpenList:
        name = QT_TRANSLATE_NOOP("ClipListView", "Open List");
        break;
    }
    // QT_TRANSLATE_NOOP only marks a text for the translation tools. The lookup happens here, and
    // its context has to match the one in the marks.
    return QCoreApplication::translate("ClipListView", name);
}

QString pageCutName(PageCut cut)
{
    const char* name = "";
    switch (cut) {
    case PageCut::AsBook:
        name = QT_TRANSLATE_NOOP("ClipListView", "As the Book's Options");
        break;
    case PageCut::CutDoublePages:
        name = QT_TRANSLATE_NOOP("ClipListView", "Cut Double Pages");
        break;
    case PageCut::KeepWhole:
        name = QT_TRANSLATE_NOOP("ClipListView", "Keep Whole");
        break;
    }
    return QCoreApplication::translate("ClipListView", name);
}

ClipSelection selectionOf(const ClipListModel& model, const QItemSelectionModel& selection)
{
    ClipSelection state;
    const ClipList& clips = model.clips();
    for (int row = 0; row < clips.count(); ++row) {
        if (selection.isRowSelected(row, QModelIndex()))
            state.selectedIds.push_back(clips.idAt(row));
    }
    const QModelIndex caret = selection.currentIndex();
    state.caretId = clips.idAt(caret.isValid() ? caret.row() : -1);
    return state;
}

void restoreSelection(const ClipListModel& model, QItemSelectionModel& selection, const ClipSelection& state)
{
    const ClipList& clips = model.clips();
    QItemSelection kept;
    for (int32_t id : state.selectedIds) {
        const int row = clips.indexOfId(id);
        if (row >= 0)
            kept.select(model.index(row, 0), model.index(row, 0));
    }
    // One call replaces the whole selection; if none of the clips was found, the empty selection
    // clears it.
    selection.select(kept, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the caret alone and leaves the selection just made as it is.
    if (const int caret = clips.indexOfId(state.caretId); caret >= 0)
        selection.setCurrentIndex(model.index(caret, 0), QItemSelectionModel::NoUpdate);
}

ClipEditCommand::Side ClipEditCommand::sideOf(const ClipListModel& model, const QItemSelectionModel& selection,
                                              bool autoSort)
{
    return Side{orderOf(model.clips()), selectionOf(model, selection), autoSort};
}

ClipEditCommand::ClipEditCommand(ClipListModel& model, QItemSelectionModel& selection, bool& autoSort, ClipEdit edit,
                                 Side before, Side after, ClipRun removed)
    : QUndoCommand(clipEditName(edit)), model_(model), selection_(selection), autoSort_(autoSort), edit_(edit),
      before_(std::move(before)), after_(std::move(after))
{
    shelve(removed, shelf_);
}

void ClipEditCommand::show(const Side& side)
{
    // The order comes first: restoreSelection turns ids into rows, and rows looked up before the
    // change could belong to other clips.
    model_.arrange(side.order, shelf_);
    restoreSelection(model_, selection_, side.selection);
    autoSort_ = side.autoSort;
}

void ClipEditCommand::undo()
{
    show(before_);
}

void ClipEditCommand::redo()
{
    // QUndoStack::push calls redo at once. exchange returns the initial false on that call and
    // true from then on, so only later calls show the side after the edit.
    if (!std::exchange(pushed_, true))
        return;
    show(after_);
}

ClipCutCommand::ClipCutCommand(ClipListModel& model, Cuts before, PageCut after)
    : QUndoCommand(pageCutName(after))
    , model_(model)
    , before_(std::move(before))
    , after_(after)
{
}

void ClipCutCommand::undo()
{
    for (const auto& [id, cut] : before_)
        model_.setCut(id, cut);
}

void ClipCutCommand::redo()
{
    if (!std::exchange(pushed_, true))
        return;
    // Only the ids of before_ matter here. With clip 3 at AsBook, clip 5 at KeepWhole and after_
    // CutDoublePages, redo cuts both, while undo gives 3 and 5 their different cuts back.
    for (const auto& [id, cut] : before_)
        model_.setCut(id, after_);
}

} // namespace pagrin
