// The clip list's model on its own: every edit through Qt's row signals, so
// that a selection and persistent indexes follow the clips without a reset;
// the rows of a drag in the model's own MIME type, taken only by the list
// they came from; and putting the list back into an order for undo, which
// the undo commands do with the model and a selection model, no view.

#include "GuiTestSupport.h"

#include "app/ClipEditCommand.h"
#include "app/ClipListModel.h"

#include <QItemSelectionModel>
#include <QMimeData>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QUndoStack>

#include <memory>

namespace pagrin::test {
namespace {

// The fixture pairs a model with a selection model and no view, so whatever the selection does
// after an edit comes from the model's signals alone. The selection is built from the address of
// the model and the model from the options, which is why the members are declared in that order.
class ClipListModelTest : public ::testing::Test {
protected:
    ClipListModelTest() { state.autoSort = false; }

    // Files a.png, b.png ... named after the letters given, added by import.
    void importNames(ClipListModel& into, const QString& letters)
    {
        // The paths keep the order of the letters, so "dbca" gives a list that is out of name
        // order on purpose.
        std::vector<std::string> paths;
        for (QChar letter : letters)
            paths.push_back(makeFile(QDir(folder.path()), QString(letter) + QStringLiteral(".png")).toStdString());
        into.addBatch(paths);
    }

    static QString names(const ClipListModel& of)
    {
        // The names are joined without a separator. One letter per file keeps the text readable as
        // a list: rows a, x, b give "axb".
        QString text;
        for (int i = 0; i < of.clips().count(); ++i)
            text += QString::fromStdString(of.clips().clipAt(i)->name);
        return text;
    }

    QString selectedNames() const
    {
        // The letters come in list order and not in the order of selecting, so "db" after a move
        // says that d now stands above b.
        QString text;
        for (int i = 0; i < model.rowCount(); ++i) {
            if (selection.isSelected(model.index(i, 0)))
                text += QString::fromStdString(model.clips().clipAt(i)->name);
        }
        return text;
    }

    QString currentName() const
    {
        // The current row is kept apart from the selected ones by Qt, so the tests check it on its
        // own. An empty text means there is no current row.
        const QModelIndex current = selection.currentIndex();
        return current.isValid() ? current.data(ClipListModel::NameRole).toString() : QString();
    }

    void select(const QString& letters, QChar current)
    {
        // Clearing drops the old current row as well as the selection, so nothing carries over
        // from an earlier call.
        selection.clear();
        for (int i = 0; i < model.rowCount(); ++i) {
            const QString name = QString::fromStdString(model.clips().clipAt(i)->name);
            if (letters.contains(name))
                selection.select(model.index(i, 0), QItemSelectionModel::Select);
            // NoUpdate moves the current row without touching the selection built up in this loop;
            // a selecting flag here would change which rows count as selected.
            if (name == QString(current))
                selection.setCurrentIndex(model.index(i, 0), QItemSelectionModel::NoUpdate);
        }
    }

    std::unique_ptr<QMimeData> dragOf(const ClipListModel& from, std::initializer_list<int> rows) const
    {
        QModelIndexList indexes;
        for (int row : rows)
            indexes.append(from.index(row, 0));
        // The caller of mimeData() owns the object it returns, hence the unique_ptr. The rows are
        // handed over in the order given, sorted or not.
        return std::unique_ptr<QMimeData>(from.mimeData(indexes));
    }

    QTemporaryDir folder;
    AppState state;
    ExportOptions options;
    ClipListModel model{options};
    QItemSelectionModel selection{&model};
};

TEST_F(ClipListModelTest, AddedClipsComeInRowByRowAndTheSelectionStaysOnItsClips)
{
    importNames(model, QStringLiteral("abc"));
    select(QStringLiteral("b"), u'b');
    // The persistent index starts on row 2 and has to be carried along by the row signals; a plain
    // index would keep its old number.
    const QPersistentModelIndex c = model.index(2, 0);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy renumbered(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    model.addDroppedPaths({makeFile(QDir(folder.path()), QStringLiteral("x.png")).toStdString(),
                           makeFile(QDir(folder.path()), QStringLiteral("y.png")).toStdString()},
                          1);

    EXPECT_EQ(names(model), QStringLiteral("axybc"));
    // The signal carries the parent, the first and the last row, so argument 1 is the first row: x
    // arrives at 1 and y at 2, each with a signal of its own.
    ASSERT_EQ(inserted.size(), 2);
    EXPECT_EQ(inserted[0][1].toInt(), 1);
    EXPECT_EQ(inserted[1][1].toInt(), 2);
    // A reset would throw away the selection and the persistent indexes, which the next lines
    // expect to be intact.
    EXPECT_EQ(reset.size(), 0);
    EXPECT_EQ(selectedNames(), QStringLiteral("b"));
    EXPECT_EQ(currentName(), QStringLiteral("b"));
    EXPECT_EQ(c.row(), 4);
    // The lines after the new ones show new numbers.
    ASSERT_EQ(renumbered.size(), 1);
    // One dataChanged covers both additions, from the first new row to the last line: rows 1 to 4
    // of the five.
    EXPECT_EQ(renumbered[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(renumbered[0][1].toModelIndex().row(), 4);
    EXPECT_EQ(model.index(4, 0).data().toString(), QStringLiteral("5. c"));
}

TEST_F(ClipListModelTest, TakenRowsGoRunByRunAndComeBackInListOrder)
{
    importNames(model, QStringLiteral("abcdef"));
    select(QStringLiteral("ae"), u'e');
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    // The rows are given out of order, with 1 twice and with 9 and -1 outside the list. What is
    // taken is 1, 2 and 4.
    const ClipRun taken = model.takeRows({4, 1, 2, 1, 9, -1});

    EXPECT_EQ(names(model), QStringLiteral("adf"));
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0]->name, "b");
    EXPECT_EQ(taken[2]->name, "e");
    ASSERT_EQ(removed.size(), 2);  // e, then b and c together
    // The run furthest down goes first, so the numbers of the rows above it still hold: row 4 is
    // removed, then rows 1 to 2.
    EXPECT_EQ(removed[0][1].toInt(), 4);
    EXPECT_EQ(removed[1][1].toInt(), 1);
    EXPECT_EQ(removed[1][2].toInt(), 2);
    // The selected e left with its row, and no other clip inherits its selection.
    EXPECT_EQ(selectedNames(), QStringLiteral("a"));
}

TEST_F(ClipListModelTest, MovedRowsKeepTheSelectionAndTheCurrentRowOnTheirClips)
{
    importNames(model, QStringLiteral("abcdef"));
    select(QStringLiteral("bd"), u'd');
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    // As Qt defines it, the target is the row to insert before, counted while the moved row is
    // still in place. Row 1 to 5 therefore puts b between e and f.
    EXPECT_TRUE(model.moveRows(QModelIndex(), 1, 1, QModelIndex(), 5));
    EXPECT_EQ(names(model), QStringLiteral("acdebf"));
    EXPECT_EQ(selectedNames(), QStringLiteral("db"));
    EXPECT_EQ(currentName(), QStringLiteral("d"));
    // Onto the rows themselves or right after them is no move.
    EXPECT_FALSE(model.moveRows(QModelIndex(), 1, 2, QModelIndex(), 2));
    EXPECT_FALSE(model.moveRows(QModelIndex(), 1, 2, QModelIndex(), 3));
    // Two rows from row 5 would run past the end of six, so the call is refused as a whole.
    EXPECT_FALSE(model.moveRows(QModelIndex(), 5, 2, QModelIndex(), 0));

    model.moveRowsTogether({2, 4}, 0);  // d and b to the top
    EXPECT_EQ(names(model), QStringLiteral("dbacef"));
    // The block d, b passes the one clip below it, which is a, and keeps its own order.
    model.moveRowsBy({0, 1}, 1);
    EXPECT_EQ(names(model), QStringLiteral("adbcef"));
    EXPECT_EQ(selectedNames(), QStringLiteral("db"));
    EXPECT_EQ(currentName(), QStringLiteral("d"));
    // Four moves in all: one for b, two to gather d and b from separate places, and one for the
    // block. The refused calls signal nothing.
    EXPECT_EQ(moved.size(), 4);
    EXPECT_EQ(reset.size(), 0);
    EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("2. d"));
}

TEST_F(ClipListModelTest, SortingIsAChangeOfLayoutThatIndexesFollow)
{
    importNames(model, QStringLiteral("dbca"));
    select(QStringLiteral("da"), u'a');
    const QPersistentModelIndex b = model.index(1, 0);
    QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    model.sortByName();

    EXPECT_EQ(names(model), QStringLiteral("abcd"));
    // The sort is told as one change of layout, in which the model maps the old indexes to new
    // ones, so selection and current row stay on d and a.
    EXPECT_EQ(layout.size(), 1);
    EXPECT_EQ(reset.size(), 0);
    EXPECT_EQ(selectedNames(), QStringLiteral("ad"));
    EXPECT_EQ(currentName(), QStringLiteral("a"));
    EXPECT_EQ(b.row(), 1);
    EXPECT_EQ(b.data(ClipListModel::NameRole).toString(), QStringLiteral("b"));
}

TEST_F(ClipListModelTest, ArrangingPutsTheListIntoAnOrderWithTheClipsOfTheShelf)
{
    importNames(model, QStringLiteral("abcde"));
    // The order is noted while the list is whole; it is what the list is brought back to after the
    // removal and the move below.
    const ClipOrder whole = orderOf(model.clips());
    ClipShelf shelf;
    ClipRun taken = model.takeRows({1, 3});
    // Clips taken out of the list wait on the shelf, from which arrange() fetches those the order
    // names and the list lacks.
    shelve(taken, shelf);
    model.moveRows(QModelIndex(), 0, 1, QModelIndex(), 3);  // c e a
    ASSERT_EQ(names(model), QStringLiteral("cea"));
    select(QStringLiteral("e"), u'e');
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    // From c, e, a with b and d shelved, the order asks for all five. Clips still listed are moved
    // and the other two inserted, while the selection stays on e.
    model.arrange(whole, shelf);

    EXPECT_EQ(names(model), QStringLiteral("abcde"));
    EXPECT_TRUE(shelf.empty());
    EXPECT_EQ(reset.size(), 0);
    EXPECT_EQ(selectedNames(), QStringLiteral("e"));
    EXPECT_EQ(currentName(), QStringLiteral("e"));

    // And back: the clips the order leaves out go onto the shelf.
    const ClipOrder some{whole[4], whole[0]};
    model.arrange(some, shelf);
    // The order names e and then a, so the two change places while b, c and d leave the list for
    // the shelf.
    EXPECT_EQ(names(model), QStringLiteral("ea"));
    EXPECT_EQ(shelf.size(), 3u);
    EXPECT_EQ(currentName(), QStringLiteral("e"));
}

TEST_F(ClipListModelTest, AnEditIsUndoneAndMadeAgainThroughTheModelAndTheSelectionModel)
{
    importNames(model, QStringLiteral("abcd"));
    select(QStringLiteral("bd"), u'd');
    bool autoSort = true;
    // Each side is a picture of order, selection and switch, so the first must be taken before the
    // edit and the second once the edit and its new selection are in place.
    ClipEditCommand::Side before = ClipEditCommand::sideOf(model, selection, autoSort);
    ClipRun removed = model.takeRows({1, 3});
    selection.setCurrentIndex(model.index(1, 0), QItemSelectionModel::ClearAndSelect);
    autoSort = false;
    ClipEditCommand::Side after = ClipEditCommand::sideOf(model, selection, autoSort);
    QUndoStack stack;
    // QUndoStack::push() calls redo() at once. The command meets a list already without b and d
    // here and must not remove anything a second time. It also takes over the removed clips, since
    // undo has to put them back.
    stack.push(new ClipEditCommand(model, selection, autoSort, ClipEdit::Remove, std::move(before), std::move(after),
                                   std::move(removed)));
    EXPECT_EQ(names(model), QStringLiteral("ac")) << "the push finds the edit made";
    EXPECT_EQ(stack.undoText(), QStringLiteral("목록에서 제거"));

    stack.undo();
    EXPECT_EQ(names(model), QStringLiteral("abcd"));
    EXPECT_EQ(selectedNames(), QStringLiteral("bd"));
    EXPECT_EQ(currentName(), QStringLiteral("d"));
    EXPECT_TRUE(autoSort) << "the switch comes back with the list";

    // The redo makes the removal again for real and then restores the selection noted after it,
    // which was c.
    stack.redo();
    EXPECT_EQ(names(model), QStringLiteral("ac"));
    EXPECT_EQ(selectedNames(), QStringLiteral("c"));
    EXPECT_EQ(currentName(), QStringLiteral("c"));
    EXPECT_FALSE(autoSort);
}

TEST_F(ClipListModelTest, DroppedRowsMoveOnlyInTheListTheyCameFrom)
{
    importNames(model, QStringLiteral("abcde"));
    // The second list has the same names at the same rows, so nothing but the origin of the drag
    // can tell the two apart.
    ClipListModel other(options);
    importNames(other, QStringLiteral("abcde"));
    const std::unique_ptr<QMimeData> ours = dragOf(model, {3, 0});
    const std::unique_ptr<QMimeData> theirs = dragOf(other, {0, 3});
    ASSERT_TRUE(theirs->hasFormat(ClipListModel::rowsFormat));

    // Row 5 is the place after the last of five clips, a valid target, so the refusal is down to
    // the source of the data.
    EXPECT_FALSE(model.canDropMimeData(theirs.get(), Qt::MoveAction, 5, 0, QModelIndex()));
    EXPECT_FALSE(model.dropMimeData(theirs.get(), Qt::MoveAction, 5, 0, QModelIndex()));
    EXPECT_EQ(names(model), QStringLiteral("abcde"));
    // Onto a line is no place to drop.
    EXPECT_FALSE(model.canDropMimeData(ours.get(), Qt::MoveAction, -1, -1, model.index(1, 0)));

    // The rows were dragged as 3, 0 and come back sorted, which makes the clips land in list
    // order.
    ASSERT_EQ(model.draggedRows(ours.get()), (std::vector<int>{0, 3}));
    // The drop moves the rows even when the action offered is a copy: a and d go to the end and
    // nothing is doubled.
    EXPECT_TRUE(model.dropMimeData(ours.get(), Qt::CopyAction, 5, 0, QModelIndex()));
    EXPECT_EQ(names(model), QStringLiteral("bcead"));

    // Rows that no longer hold the clips they held are not taken either.
    EXPECT_FALSE(model.canDropMimeData(ours.get(), Qt::MoveAction, 0, 0, QModelIndex()));
    // Fresh rows move again.
    const std::unique_ptr<QMimeData> fresh = dragOf(model, {1});
    // After the move above, row 1 holds c; dropped before row 0 it gives c, b, e, a, d.
    EXPECT_TRUE(model.canDropMimeData(fresh.get(), Qt::MoveAction, 0, 0, QModelIndex()));
    EXPECT_TRUE(model.dropMimeData(fresh.get(), Qt::MoveAction, 0, 0, QModelIndex()));
    EXPECT_EQ(names(model), QStringLiteral("cbead"));
}

TEST_F(ClipListModelTest, DroppedFilesFromOutsideAreAddedWhereTheyFall)
{
    importNames(model, QStringLiteral("ab"));
    std::unique_ptr<QMimeData> files = fileDrop({makeFile(QDir(folder.path()), QStringLiteral("x.png"))});
    // A drop at row 1 inserts before b, and the model accepts it as a copy because the files stay
    // where they are.
    EXPECT_TRUE(model.canDropMimeData(files.get(), Qt::CopyAction, 1, 0, QModelIndex()));
    EXPECT_TRUE(model.dropMimeData(files.get(), Qt::CopyAction, 1, 0, QModelIndex()));
    EXPECT_EQ(names(model), QStringLiteral("axb"));

    QMimeData text;
    // Plain text that happens to read like a file name is not a list of files, so both the
    // question and the drop itself are refused.
    text.setText(QStringLiteral("x.png"));
    EXPECT_FALSE(model.canDropMimeData(&text, Qt::CopyAction, 1, 0, QModelIndex()));
    EXPECT_FALSE(model.dropMimeData(&text, Qt::CopyAction, 1, 0, QModelIndex()));
}

} // namespace
} // namespace pagrin::test
