#include "app/ClipEditCommand.h"

#include <QCoreApplication>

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
    }
    return QCoreApplication::translate("ClipListView", name);
}

ClipEditCommand::ClipEditCommand(ClipListView& view, ClipEdit edit, Side before, Side after,
                                 ClipRun removed)
    : QUndoCommand(clipEditName(edit))
    , view_(view)
    , edit_(edit)
    , before_(std::move(before))
    , after_(std::move(after))
{
    shelve(removed, shelf_);
}

void ClipEditCommand::undo()
{
    view_.showEditSide(before_.order, shelf_, before_.selection);
}

void ClipEditCommand::redo()
{
    if (!std::exchange(pushed_, true))
        return;
    view_.showEditSide(after_.order, shelf_, after_.selection);
}

} // namespace pagrin
