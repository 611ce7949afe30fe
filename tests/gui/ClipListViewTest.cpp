// The clip list control: lines, selection by id, Delete, moves inside the
// list, drops from the file manager with the list-full latch, auto sort,
// the drop marker and auto scroll, undo and redo of every edit, the lines'
// colours, font and elision, and the hint of the empty list.

#include "BookFixtures.h"
#include "GuiTestSupport.h"

#include "app/ClipItemDelegate.h"
#include "app/ClipListModel.h"
#include "app/ClipListView.h"

#include <QApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QRawFont>
#include <QToolTip>
#include <QImage>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QUndoStack>

#include <functional>
#include <memory>

namespace pagrin::test {
namespace {

// A list control whose drag loop is a scripted drop on the list itself.
class ScriptedDragBox : public ClipListView {
public:
    using ClipListView::ClipListView;

    // Runs in place of the drag loop. The data it receives lives until the script returns, so a
    // script must not keep the pointer.
    std::function<void(const QMimeData*)> dropScript;
    // Counts the drags begun, which lets a test tell a click from a drag.
    int drags = 0;

    // One step of the item view's scrolling near the edges during a drag.
    using ClipListView::doAutoScroll;

protected:
    Qt::DropAction execDrag(QMimeData* data) override
    {
        // The data is owned here, as a real drag would own it, and is freed once the script has
        // run.
        std::unique_ptr<QMimeData> owned(data);
        ++drags;
        if (dropScript)
            dropScript(owned.get());
        // A move is reported whatever the script did, even when its drop was refused or no script
        // is set.
        return Qt::MoveAction;
    }
};

// The fixture shows a real list of fixed size and drives it with mouse, key and drop events, then
// reads the outcome as short strings of names. The box is built from the state and the options and
// is declared after them, so it goes away first.
class ClipListViewTest : public ::testing::Test {
protected:
    ClipListViewTest()
    {
        // Auto sort is off from the start, so a list keeps the order its letters were given in
        // unless a test turns the switch on.
        state.autoSort = false;
        box = std::make_unique<ScriptedDragBox>(state, options);
        // The main window shows what the list raises; here the captured
        // message boxes take its place.
        QObject::connect(box.get(), &ClipListView::warningRaised,
                         [this](const QString& text) { showWarning(box.get(), text); });
        // The size is fixed and the box shown so that item rectangles are laid out: the tests aim
        // at pixels, and a few rows leave white space below them.
        box->resize(320, 240);
        box->show();
    }

    QDir pictures() const { return QDir(folder.path()); }

    // Files a.png, b.png ... named after the letters given, added by import.
    void importNames(const QString& letters)
    {
        QStringList paths;
        for (QChar letter : letters)
            paths << makeFile(pictures(), QString(letter) + QStringLiteral(".png"));
        // The whole group goes in with one call, so it is one edit on the undo stack however many
        // letters there are.
        box->addFiles(paths);
    }

    QString names() const
    {
        // Single letters run together into one word, as "axb" for three rows. Longer names need
        // care, since nothing marks where one ends.
        QString text;
        for (int i = 0; i < box->clips().count(); ++i)
            text += QString::fromStdString(box->clips().clipAt(i)->name);
        return text;
    }

    QString selectedNames() const
    {
        // Read from the top row down, so the text shows the order of the selected clips and not
        // the order they were clicked in.
        QString text;
        for (int i = 0; i < box->clips().count(); ++i) {
            if (box->selectionModel()->isSelected(box->model()->index(i, 0)))
                text += QString::fromStdString(box->clips().clipAt(i)->name);
        }
        return text;
    }

    // The caret is the view's current index, which can differ from the selection; -1 means there
    // is none.
    int caretRow() const { return box->currentIndex().isValid() ? box->currentIndex().row() : -1; }

    QRect itemRect(int row) const { return box->visualRect(box->model()->index(row, 0)); }
    // Two pixels inside the top edge is well within the upper half, where a drop lands before the
    // row; its counterpart below lands after it. For row 1 the two give insert positions 1 and 2.
    QPoint upperHalf(int row) const { return itemRect(row).topLeft() + QPoint(20, 2); }
    QPoint lowerHalf(int row) const { return itemRect(row).bottomLeft() + QPoint(20, -2); }

    void click(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The point is worked out before the press, because handling the press might scroll or
        // change the rows. The events go to the viewport, where an item view receives its mouse
        // input.
        const QPoint at = upperHalf(row);
        sendMouse(box->viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
        sendMouse(box->viewport(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
    }

    // Presses on `row`, moves far enough to start a drag, and lets the
    // scripted loop drop on `target` of the list.
    void dragRowTo(int row, const QPoint& target)
    {
        // The target is captured by value: the script stays in the box after this call returns.
        box->dropScript = [this, target](const QMimeData* data) {
            dragAndDrop(box->viewport(), target, data, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
        };
        const QPoint from = upperHalf(row);
        sendMouse(box->viewport(), QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        // A drag begins once the pointer has moved by Qt's start distance, so the step is two
        // pixels longer. The scripted drop runs inside this event, and the list is already changed
        // when the release follows.
        sendMouse(box->viewport(), QEvent::MouseMove, from + QPoint(0, QApplication::startDragDistance() + 2),
                  Qt::NoButton, Qt::LeftButton);
        sendMouse(box->viewport(), QEvent::MouseButtonRelease, target, Qt::LeftButton, Qt::NoButton);
    }

    void pressDelete()
    {
        // Sent straight to the list, so the key arrives whether or not the list has the focus.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(box.get(), &press);
    }

    QTemporaryDir folder;
    AppState state;
    ExportOptions options;
    CapturedWarnings warnings;
    std::unique_ptr<ScriptedDragBox> box;
};

// ------------------------------------------------------------ lines

TEST_F(ClipListViewTest, ItemHeightIsTheFontHeightPlusFourButAtLeast18)
{
    EXPECT_EQ(box->itemHeight(), std::max(QFontMetrics(box->font()).height() + 4, 18));

    // The application font is shared by every test in the process, so it is kept here and put back
    // after the loop.
    const QFont original = QApplication::font();
    for (int pixels : {8, 30}) {
        QFont font = original;
        font.setPixelSize(pixels);
        QApplication::setFont(font);
        // A fresh view is built for each size, as it has to pick up the application font of that
        // moment.
        ClipListView sized(state, options);
        EXPECT_EQ(sized.itemHeight(), std::max(QFontMetrics(font).height() + 4, 18)) << pixels;
        // The small font stays under the floor with its four pixels added, and the large one
        // exceeds it, so both arms of the maximum are tried.
        if (pixels == 8)
            EXPECT_EQ(sized.itemHeight(), 18);
        else
            EXPECT_GT(sized.itemHeight(), 18);
    }
    QApplication::setFont(original);
    importNames(QStringLiteral("ab"));
    EXPECT_EQ(itemRect(0).height(), box->itemHeight());
}

TEST_F(ClipListViewTest, LinesAreNumberedAndShowNamesLiterally)
{
    box->addFiles({makeFile(pictures(), QStringLiteral("Tom & Jerry.jpg")),
                   makeFile(pictures(), QStringLiteral("scan.01.png"))});
    // The ampersand has to come through as typed, although button and menu texts in Qt treat it as
    // the mark of a shortcut.
    EXPECT_EQ(box->model()->index(0, 0).data().toString(), QStringLiteral("1. Tom & Jerry"));
    // Just the last suffix is cut off: scan.01.png keeps its .01.
    EXPECT_EQ(box->model()->index(1, 0).data().toString(), QStringLiteral("2. scan.01"));
}

TEST_F(ClipListViewTest, SelectedLinesAreLightBlueAndOthersWhite)
{
    importNames(QStringLiteral("abc"));
    click(1);
    box->clearFocus();  // selected lines keep their colour without the focus
    QImage shot(box->viewport()->size(), QImage::Format_RGB32);
    box->viewport()->render(&shot);

    // Sampling near the right edge reads the background, since these names end far to the left.
    const int x = box->viewport()->width() - 4;  // right of the text
    EXPECT_EQ(QColor(shot.pixel(x, itemRect(0).center().y())), QColor(Qt::white));
    // The whole line takes the selection colour, not just the part behind the text.
    EXPECT_EQ(QColor(shot.pixel(x, itemRect(1).center().y())), ClipItemDelegate::selectedColor);
    EXPECT_EQ(QColor(shot.pixel(x, itemRect(2).center().y())), QColor(Qt::white));
    // Below the last line the list is white too.
    EXPECT_EQ(QColor(shot.pixel(x, box->viewport()->height() - 2)), QColor(Qt::white));
}

TEST_F(ClipListViewTest, ItemsSpanTheWholeWidthOfTheList)
{
    importNames(QStringLiteral("a"));
    EXPECT_EQ(itemRect(0).left(), 0);
    EXPECT_GE(itemRect(0).width(), box->viewport()->width());
    // Two pixels from the right edge is still part of the item, so a click beside a short name
    // selects it.
    EXPECT_EQ(box->indexAt(QPoint(box->viewport()->width() - 2, itemRect(0).center().y())).row(), 0);
}

// ------------------------------------------------------------ import

TEST_F(ClipListViewTest, ImportAppendsInTheGivenOrderAndLandsSortedWhileAutoSortIsOn)
{
    importNames(QStringLiteral("cab"));
    EXPECT_EQ(names(), QStringLiteral("cab"));
    // Setting the state directly sorts nothing yet. The next import sorts the entire list, old
    // clips included: c, a, b with d and a becomes a, a, b, c, d.
    state.autoSort = true;
    importNames(QStringLiteral("da"));
    EXPECT_EQ(names(), QStringLiteral("aabcd"));
    EXPECT_TRUE(warnings.texts().isEmpty());
    // One edit: the addition with its sort.
    box->undoStack()->undo();
    // The undo returns to the unsorted c, a, b and not to a half-way list with d and a still at
    // its end.
    EXPECT_EQ(names(), QStringLiteral("cab"));
}

TEST_F(ClipListViewTest, ImportSkipsFilesThatAreNoPictures)
{
    // The last suffix decides, so photo.jpg.txt is skipped, and it is compared without regard to
    // case, so page.TIFF is taken. The third path was never created on disk.
    box->addFiles({makeFile(pictures(), QStringLiteral("notes.txt")),
                   makeFile(pictures(), QStringLiteral("photo.jpg.txt")),
                   pictures().filePath(QStringLiteral("missing.png")),
                   makeFile(pictures(), QStringLiteral("page.TIFF"))});
    EXPECT_EQ(names(), QStringLiteral("page"));
}

TEST_F(ClipListViewTest, ImportIntoAFullListShowsTheMessageOnceAndClosesTheLatch)
{
    // The limit is changed after the box was built, so the list has to look at the options when
    // clips arrive.
    options.maxClipCount = 2;
    importNames(QStringLiteral("abcd"));
    EXPECT_EQ(names(), QStringLiteral("ab"));
    // Two of the four files find no room, yet there is one message for the whole import.
    EXPECT_EQ(warnings.texts(), QStringList{QStringLiteral("목록에 파일이 너무 많습니다.")});
    EXPECT_FALSE(box->accepting());

    // The latch keeps drops out, silently; a further import shows the message again.
    dragAndDrop(box->viewport(), lowerHalf(1), fileDrop({makeFile(pictures(), QStringLiteral("e.png"))}).get());
    // The closed latch is what separates the two ways in: a drop is turned away without a word,
    // while the import is an explicit request and gets its answer again.
    EXPECT_EQ(names(), QStringLiteral("ab"));
    EXPECT_EQ(warnings.texts().size(), 1);
    importNames(QStringLiteral("f"));
    EXPECT_EQ(warnings.texts().size(), 2);
}

// ------------------------------------------------------------ drops from outside

TEST_F(ClipListViewTest, FilesDroppedBelowTheLastItemBecomeTheNextItems)
{
    importNames(QStringLiteral("abcde"));
    std::unique_ptr<QMimeData> data(fileDrop({makeFile(pictures(), QStringLiteral("z.png")),
                                              makeFile(pictures(), QStringLiteral("x.png")),
                                              makeFile(pictures(), QStringLiteral("y.gif"))}));
    // The point lies under the last line, in the empty part of the list, which stands for the
    // place after the last clip.
    const QPoint belowLast(20, itemRect(4).bottom() + 20);
    EXPECT_TRUE(dragAndDrop(box->viewport(), belowLast, data.get()));
    // With auto sort off the files keep the order of the drop, z, x, y, although that is not name
    // order.
    EXPECT_EQ(names(), QStringLiteral("abcdezxy"));
}

TEST_F(ClipListViewTest, FilesDroppedInsideTheListKeepTheirOrderAtTheDropPoint)
{
    importNames(QStringLiteral("abc"));
    std::unique_ptr<QMimeData> data(fileDrop({makeFile(pictures(), QStringLiteral("x.png")),
                                              makeFile(pictures(), QStringLiteral("y.png"))}));
    // The upper half of b means insert position 1. The second file must go to 2, or the pair would
    // come out as y, x.
    EXPECT_TRUE(dragAndDrop(box->viewport(), upperHalf(1), data.get()));
    EXPECT_EQ(names(), QStringLiteral("axybc"));
}

TEST_F(ClipListViewTest, AFolderTreeDroppedWithAutoSortOnEndsSortedFolderByFolder)
{
    state.autoSort = true;
    // The letters are spread so that a plain sort by name would give a, b, c, d; the expected
    // order differs because each folder level is finished before the next begins.
    const QDir tree(pictures().filePath(QStringLiteral("tree")));
    makeFile(tree, QStringLiteral("d.png"));
    makeFile(tree, QStringLiteral("inner/b.jpg"));
    makeFile(tree, QStringLiteral("inner/deeper/a.bmp"));
    makeFile(tree, QStringLiteral("c.tga"));
    makeFile(tree, QStringLiteral("readme.txt"));
    std::unique_ptr<QMimeData> data(fileDrop({tree.path()}));
    EXPECT_TRUE(dragAndDrop(box->viewport(), QPoint(10, 10), data.get()));
    // The tree's own pictures by name, then its folder "inner" whole.
    EXPECT_EQ(names(), QStringLiteral("cdba"));
}

TEST_F(ClipListViewTest, DroppedBooksJoinSortedInNumberOrderAndWhatCannotBeTakenIsToldOnce)
{
    state.autoSort = true;
    options.naturalSort = true;
    const QString book = pictures().filePath(QStringLiteral("b.cbz"));
    // The pages are written as 10, 9, 2, so neither the order in the archive nor a comparison by
    // digits gives the expected result.
    test::writeArchive(book.toStdString(), test::ArchiveKind::Zip,
                       {test::BookEntry::file("p10.jpg", "a"), test::BookEntry::file("p9.jpg", "b"),
                        test::BookEntry::file("p2.jpg", "c")});
    // The name promises a PDF but the content is not one, so the failure appears on reading and
    // not when the suffix is checked.
    const QString fake = makeFile(pictures(), QStringLiteral("fake.pdf"));
    std::unique_ptr<QMimeData> data(fileDrop({fake, book}));
    EXPECT_TRUE(dragAndDrop(box->viewport(), QPoint(10, 10), data.get()));
    // Three names joined without a separator: pages 2, 9 and 10, each with the book's name before
    // it.
    EXPECT_EQ(names(), QStringLiteral("b.cbz / p2b.cbz / p9b.cbz / p10"));
    EXPECT_EQ(warnings.texts(),
              QStringList{QStringLiteral("가져올 수 없는 페이지가 있습니다:\nfake.pdf: not a PDF that can be read")});

    // Without number order the digits compare one by one.
    options.naturalSort = false;
    box->sortByNameKeepingSelection();
    // Now the first digits decide, and 1 comes before 2 and 9, so page 10 leads.
    EXPECT_EQ(names(), QStringLiteral("b.cbz / p10b.cbz / p2b.cbz / p9"));
}

TEST_F(ClipListViewTest, AFolderIntoASmallListAddsUntilFullAndWarnsOnce)
{
    options.maxClipCount = 3;
    const QDir five(pictures().filePath(QStringLiteral("five")));
    for (const char* name : {"1.png", "2.png", "3.png", "4.png", "5.png"})
        makeFile(five, QString::fromLatin1(name));
    std::unique_ptr<QMimeData> data(fileDrop({five.path()}));

    dragAndDrop(box->viewport(), QPoint(10, 10), data.get());
    // Three of the five files fill the list and the other two are covered by a single warning.
    EXPECT_EQ(box->clips().count(), 3);
    EXPECT_EQ(warnings.texts().size(), 1);
    EXPECT_FALSE(box->accepting());

    dragAndDrop(box->viewport(), QPoint(10, 10), data.get());  // full: nothing, silently
    EXPECT_EQ(box->clips().count(), 3);
    EXPECT_EQ(warnings.texts().size(), 1);

    // One clip goes, so two remain and there is room for one. The next drop adds one file, fills
    // the list again and earns a second message.
    click(0);
    pressDelete();  // room again: the latch opens
    EXPECT_TRUE(box->accepting());
    dragAndDrop(box->viewport(), QPoint(10, 10), data.get());
    EXPECT_EQ(box->clips().count(), 3);
    EXPECT_EQ(warnings.texts().size(), 2);
}

TEST_F(ClipListViewTest, ClearingReopensTheLatch)
{
    options.maxClipCount = 1;
    // The second letter is what closes the latch here: it is the clip that finds the list full.
    importNames(QStringLiteral("ab"));
    EXPECT_FALSE(box->accepting());
    box->clearAll();
    EXPECT_TRUE(box->accepting());
    EXPECT_EQ(box->model()->rowCount(), 0);
    dragAndDrop(box->viewport(), QPoint(10, 10), fileDrop({makeFile(pictures(), QStringLiteral("c.png"))}).get());
    EXPECT_EQ(names(), QStringLiteral("c"));
}

TEST_F(ClipListViewTest, DropsOfOtherThingsAreRefusedAndAddNothing)
{
    importNames(QStringLiteral("a"));
    QMimeData text;
    // A path given as text is not a dropped file, so the drag is refused while it is still moving.
    text.setText(QStringLiteral("/tmp/x.png"));
    EXPECT_FALSE(dragMoveAccepted(box->viewport(), QPoint(5, 5), &text));
    EXPECT_FALSE(dragAndDrop(box->viewport(), QPoint(5, 5), &text));

    std::unique_ptr<QMimeData> remote(new QMimeData);
    remote->setUrls({QUrl(QStringLiteral("https://example.org/page.png"))});
    EXPECT_TRUE(dragAndDrop(box->viewport(), QPoint(5, 5), remote.get()));  // taken, but nothing local
    EXPECT_EQ(names(), QStringLiteral("a"));
    // The drop marker is gone after a drop that added nothing, too.
    EXPECT_EQ(box->dropMark(), -1);
}

TEST_F(ClipListViewTest, ADropKeepsTheSelectionByClip)
{
    state.autoSort = true;
    // The sort after the drop moves d from row 1 to row 2, since a comes in above it and e below.
    // Selection and caret must follow the clip and not the row number.
    importNames(QStringLiteral("bdf"));
    click(1);  // d
    dragAndDrop(box->viewport(), QPoint(10, 10),
                fileDrop({makeFile(pictures(), QStringLiteral("a.png")), makeFile(pictures(), QStringLiteral("e.png"))}).get());
    EXPECT_EQ(names(), QStringLiteral("abdef"));
    EXPECT_EQ(selectedNames(), QStringLiteral("d"));
    EXPECT_EQ(caretRow(), 2);
}

// ------------------------------------------------------------ moves inside the list

TEST_F(ClipListViewTest, DraggingTwoAndFourOntoTheLowerHalfOfFiveGivesOneThreeFiveTwoFour)
{
    importNames(QStringLiteral("12345"));
    click(1);
    // Control adds 4 to the selection without giving up 2, so the drag starts with two rows that
    // are not neighbours.
    click(3, Qt::ControlModifier);
    ASSERT_EQ(selectedNames(), QStringLiteral("24"));

    // The lower half of the last row is insert position 5. The rows left behind close up as 1, 3,
    // 5 and the pair follows in its own order.
    dragRowTo(1, lowerHalf(4));
    EXPECT_EQ(box->drags, 1);
    EXPECT_EQ(names(), QStringLiteral("13524"));
    EXPECT_EQ(selectedNames(), QStringLiteral("24"));
}

TEST_F(ClipListViewTest, ASelectionDroppedOnItselfGathersBeforeTheNextUnselectedClip)
{
    importNames(QStringLiteral("abcde"));
    click(0);
    click(2, Qt::ControlModifier);
    click(4, Qt::ControlModifier);
    // Counting from c, the first clip that stays put is d, so a, c and e are gathered in front of
    // it and b is left at the top.
    dragRowTo(2, upperHalf(2));  // before c, which is selected: the first unselected from there is d
    EXPECT_EQ(names(), QStringLiteral("baced"));
    EXPECT_EQ(selectedNames(), QStringLiteral("ace"));
}

TEST_F(ClipListViewTest, APressOnTheSelectionKeepsItWhole)
{
    importNames(QStringLiteral("abcd"));
    // The clicks build the selection a, c, d, which the plain press on c must not cut down to c
    // alone, or a drag of several rows could never start.
    click(0);
    click(2, Qt::ControlModifier);
    click(3, Qt::ControlModifier);
    click(2);  // plain click on a selected item: may start a drag, changes nothing
    EXPECT_EQ(selectedNames(), QStringLiteral("acd"));
    EXPECT_EQ(box->drags, 0);
    click(1);  // an unselected item takes the selection as usual
    EXPECT_EQ(selectedNames(), QStringLiteral("b"));
}

TEST_F(ClipListViewTest, ADragWithinTheListTurnsAutoSortOffAndSaysSo)
{
    importNames(QStringLiteral("abc"));
    // Set on the state and not through setAutoSort(), so the switch itself adds nothing to the
    // undo stack.
    state.autoSort = true;
    QStringList told;
    QObject::connect(box.get(), &ClipListView::autoSortEnded, [&](const QString& text) { told << text; });
    click(0);
    bool accepted = false;
    box->dropScript = [&](const QMimeData* data) {
        // Acceptance is asked during the drag, while the list is still sorted, to show that auto
        // sort does not forbid the move.
        accepted = dragMoveAccepted(box->viewport(), lowerHalf(2), data);
        dragAndDrop(box->viewport(), lowerHalf(2), data);
    };
    sendMouse(box->viewport(), QEvent::MouseButtonPress, upperHalf(0), Qt::LeftButton, Qt::LeftButton);
    // Thirty pixels is meant to exceed the start distance of a drag; the count of drags below
    // confirms that it did.
    sendMouse(box->viewport(), QEvent::MouseMove, upperHalf(0) + QPoint(0, 30), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(box->drags, 1);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(names(), QStringLiteral("bca"));
    EXPECT_FALSE(state.autoSort);
    EXPECT_EQ(told, QStringList{QStringLiteral("자동 정렬을 해제했습니다. 목록은 직접 정한 순서를 따릅니다.")});

    // Undo brings back the sorted list with the switch on, redo the move
    // with it off.
    box->undoStack()->undo();
    EXPECT_EQ(names(), QStringLiteral("abc"));
    EXPECT_TRUE(state.autoSort);
    box->undoStack()->redo();
    EXPECT_EQ(names(), QStringLiteral("bca"));
    EXPECT_FALSE(state.autoSort);
    // Undo and redo flip the switch as well, but the notice belongs to the user's own drag and is
    // not repeated.
    EXPECT_EQ(told.size(), 1);
}

TEST_F(ClipListViewTest, TheMoveFormatFromAnotherSourceIsRefused)
{
    importNames(QStringLiteral("abc"));
    click(0);
    QMimeData foreign;
    // The right format name with a single byte that this list did not make: the name alone does
    // not get data accepted.
    foreign.setData(ClipListView::dragFormat, QByteArray(1, '\0'));
    EXPECT_FALSE(dragMoveAccepted(box->viewport(), lowerHalf(2), &foreign));
    EXPECT_FALSE(dragAndDrop(box->viewport(), lowerHalf(2), &foreign));
    EXPECT_EQ(names(), QStringLiteral("abc"));
}

// ------------------------------------------------------------ Delete

TEST_F(ClipListViewTest, DeletingTheLastItemWithTheCaretSelectsTheNewLastItem)
{
    importNames(QStringLiteral("abcd"));
    // The caret sits on the last row, so no clip follows the removed one and the selection falls
    // back to the new end.
    click(3);
    pressDelete();
    EXPECT_EQ(names(), QStringLiteral("abc"));
    EXPECT_EQ(selectedNames(), QStringLiteral("c"));
    EXPECT_EQ(caretRow(), 2);
}

TEST_F(ClipListViewTest, DeletingMovesTheSelectionToTheNextUnselectedClip)
{
    importNames(QStringLiteral("abcde"));
    click(1);
    click(2, Qt::ShiftModifier);  // b and c, the caret on c
    ASSERT_EQ(selectedNames(), QStringLiteral("bc"));
    ASSERT_EQ(caretRow(), 2);
    // The rows b and c go together. The next clip after the caret that was not selected is d,
    // which then stands at row 1.
    pressDelete();
    EXPECT_EQ(names(), QStringLiteral("ade"));
    EXPECT_EQ(selectedNames(), QStringLiteral("d"));
    EXPECT_EQ(caretRow(), 1);
}

TEST_F(ClipListViewTest, DeletingEverythingLeavesNothingSelected)
{
    importNames(QStringLiteral("abc"));
    // With every row selected there is no unselected clip to move to, so both the list and the
    // selection end up empty.
    box->selectAll();
    pressDelete();
    EXPECT_EQ(box->clips().count(), 0);
    EXPECT_TRUE(box->selectionModel()->selectedRows().isEmpty());
    pressDelete();  // nothing selected: nothing happens
    EXPECT_EQ(box->clips().count(), 0);
}

// ------------------------------------------------------------ sorting

TEST_F(ClipListViewTest, SortingKeepsTheSelectionAndTheCaretByClip)
{
    importNames(QStringLiteral("dbca"));
    click(0);                           // d
    // The second click makes a the caret while d stays selected, so the sort has to carry both
    // from opposite ends of the list.
    click(3, Qt::ControlModifier);      // a, caret
    box->sortByNameKeepingSelection();
    EXPECT_EQ(names(), QStringLiteral("abcd"));
    EXPECT_EQ(selectedNames(), QStringLiteral("ad"));
    EXPECT_EQ(caretRow(), 0);
}

TEST_F(ClipListViewTest, AutoSortOnSortsAtOnceAndOffLeavesTheOrder)
{
    importNames(QStringLiteral("cab"));
    // Turning the switch on sorts what is already there, without waiting for the next clip.
    box->setAutoSort(true);
    EXPECT_TRUE(box->autoSort());
    EXPECT_TRUE(state.autoSort);
    EXPECT_EQ(names(), QStringLiteral("abc"));

    box->setAutoSort(false);
    EXPECT_FALSE(state.autoSort);
    // A second a tells the two behaviours apart: sorted it would join the first one, and appended
    // it stays at the end.
    importNames(QStringLiteral("a"));
    EXPECT_EQ(names(), QStringLiteral("abca"));
    dragAndDrop(box->viewport(), upperHalf(0), fileDrop({makeFile(pictures(), QStringLiteral("0.png"))}).get());
    EXPECT_EQ(names(), QStringLiteral("0abca"));  // no sort after a drop while off
}

// ------------------------------------------------------------ marker and scrolling

TEST_F(ClipListViewTest, InsertIndexFollowsTheHalvesOfTheNearestItem)
{
    EXPECT_EQ(box->insertIndexFromPoint(QPoint(5, 5)), 0);  // empty list
    importNames(QStringLiteral("abc"));
    // Each row offers two positions, before and after itself: the lower half of row 0 and the
    // upper half of row 1 mean the same place.
    EXPECT_EQ(box->insertIndexFromPoint(upperHalf(0)), 0);
    EXPECT_EQ(box->insertIndexFromPoint(lowerHalf(0)), 1);
    EXPECT_EQ(box->insertIndexFromPoint(upperHalf(2)), 2);
    EXPECT_EQ(box->insertIndexFromPoint(lowerHalf(2)), 3);
    // Below the last row the nearest item is still the last one, and the point counts as its lower
    // half.
    EXPECT_EQ(box->insertIndexFromPoint(QPoint(5, box->viewport()->height() - 3)), 3);
    const QRect first = itemRect(0);
    // The exact middle belongs to the upper half: with a top of 0 and a height of 18, y = 9 still
    // gives position 0.
    EXPECT_EQ(box->insertIndexFromPoint(QPoint(5, (first.top() + first.top() + first.height()) / 2)), 0);
}

TEST_F(ClipListViewTest, TheDropMarkerFollowsTheDragAndGoesWithIt)
{
    importNames(QStringLiteral("abc"));
    std::unique_ptr<QMimeData> data(fileDrop({makeFile(pictures(), QStringLiteral("x.png"))}));
    // The lower half of b asks for position 2, so the marker is drawn where c begins.
    EXPECT_TRUE(dragMoveAccepted(box->viewport(), lowerHalf(1), data.get()));
    EXPECT_EQ(box->dropMark(), 2);

    QImage shot(box->viewport()->size(), QImage::Format_RGB32);
    box->viewport()->render(&shot);
    const int y = itemRect(2).top();
    const int right = box->viewport()->width() - 1;
    // The columns take in both edges and a point between them, so a bar that stops short of either
    // side fails.
    for (int x : {0, 1, 40, right - 1, right}) {
        EXPECT_EQ(QColor(shot.pixel(x, y)), QColor(Qt::black)) << x;
        EXPECT_EQ(QColor(shot.pixel(x, y + 1)), QColor(Qt::black)) << x;
    }
    EXPECT_EQ(QColor(shot.pixel(0, y - 2)), QColor(Qt::black));   // ticks at both ends
    EXPECT_EQ(QColor(shot.pixel(right, y + 3)), QColor(Qt::black));
    EXPECT_NE(QColor(shot.pixel(40, y + 2)), QColor(Qt::black));  // the bar is two pixels high

    QDragLeaveEvent leave;
    // A drag that leaves ends without a drop event, so the marker has to be cleared here as well.
    QCoreApplication::sendEvent(box->viewport(), &leave);
    EXPECT_EQ(box->dropMark(), -1);
}

TEST_F(ClipListViewTest, OnAnEmptyListTheMarkerShowsAtTheTop)
{
    std::unique_ptr<QMimeData> data(fileDrop({makeFile(pictures(), QStringLiteral("x.png"))}));
    // The pointer is well down the empty list, but the one possible position is 0, so the marker
    // goes to the top.
    EXPECT_TRUE(dragMoveAccepted(box->viewport(), QPoint(30, 60), data.get()));
    EXPECT_EQ(box->dropMark(), 0);
    QImage shot(box->viewport()->size(), QImage::Format_RGB32);
    box->viewport()->render(&shot);
    // Column 60 lies between the ticks at the ends, so what is counted is the thickness of the bar
    // alone.
    int blackRows = 0;
    for (int y = 0; y < 8; ++y)
        blackRows += QColor(shot.pixel(60, y)) == QColor(Qt::black);
    EXPECT_EQ(blackRows, 2);
}

TEST_F(ClipListViewTest, DraggingNearTheEdgesScrollsOneLineWhateverIsDragged)
{
    QString letters;
    // Forty lines are far more than the box can show, which gives the scroll bar the range the
    // test needs.
    for (int i = 0; i < 40; ++i)
        letters += QChar(u'A' + i);
    importNames(letters);
    QScrollBar* bar = box->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 2);
    // Starting at 2 leaves a line to scroll in either direction.
    bar->setValue(2);

    QMimeData text;  // refused, but the list still scrolls
    text.setText(QStringLiteral("x"));
    // The item view scrolls on a timer of its own while the pointer rests
    // near an edge, from where the pointer is: it is put at each point of the
    // drag, and each scroll is waited for.
    const auto dragTo = [&](const QPoint& point) {
        QCursor::setPos(box->viewport()->mapToGlobal(point));
        dragMoveAccepted(box->viewport(), point, &text);
    };
    dragTo(QPoint(20, 1));
    // The wait ends at the first change and the value is compared right after it, so a step of
    // more than one line would show.
    EXPECT_TRUE(waitUntil([&] { return bar->value() != 2; }));
    EXPECT_EQ(bar->value(), 1);
    dragTo(QPoint(20, box->viewport()->height() - 1));
    EXPECT_TRUE(waitUntil([&] { return bar->value() != 1; }));
    EXPECT_EQ(bar->value(), 2);
    dragTo(QPoint(20, box->viewport()->height() / 2));
    EXPECT_EQ(bar->value(), 2);
    // Called by hand, the step needs no waiting: in the middle of the list it must leave the bar
    // alone.
    box->doAutoScroll();  // the timer's next step, with the pointer in the middle
    EXPECT_EQ(bar->value(), 2);
    QDragLeaveEvent leave;
    // The leave event ends the drag, and with it the view's scrolling.
    QCoreApplication::sendEvent(box->viewport(), &leave);
}

TEST_F(ClipListViewTest, TheTopLineStaysWhereItWasAcrossAChangeOfOrder)
{
    QString letters;
    for (int i = 0; i < 40; ++i)
        letters += QChar(u'z' - (i % 26));
    // The names run from z down to a, so the sort reverses every row and the view has good reason
    // to jump.
    importNames(letters.left(26));
    box->verticalScrollBar()->setValue(5);
    box->sortByNameKeepingSelection();
    // The scroll position is kept by row number: the sixth line is on top as before, now showing
    // another clip.
    EXPECT_EQ(box->verticalScrollBar()->value(), 5);
}

// ------------------------------------------------------------ undo and redo

TEST_F(ClipListViewTest, EveryKindOfEditIsUndoneAndMadeAgainWithItsSelection)
{
    // Each case starts from the same five clips. The texts after the edit are checked twice, after
    // the edit and after the redo, so the redo has to reach the same list and selection as the
    // edit did.
    const struct {
        const char* what;
        const char* undoName;
        std::function<void()> select;  // on "abcde"
        std::function<void()> edit;
        const char* namesAfter;
        const char* selectedAfter;
    } cases[] = {
        {"import", "그림 추가", [this] { click(1); },
         [this] { importNames(QStringLiteral("xy")); }, "abcdexy", "b"},
        {"drop inside", "그림 추가", [this] { click(3); },
         [this] {
             dragAndDrop(box->viewport(), upperHalf(1),
                         fileDrop({makeFile(pictures(), QStringLiteral("x.png"))}).get());
         },
         "axbcde", "d"},
        {"Delete", "목록에서 제거",
         [this] {
             // With b and d selected and the caret on d, the removal passes the selection on to e.
             click(1);
             click(3, Qt::ControlModifier);
         },
         [this] { pressDelete(); }, "ace", "e"},
        {"clear", "전체 목록 지우기", [this] { click(2); },
         [this] { box->clearAll(); }, "", ""},
        {"drag", "이동", [this] { click(0); },
         [this] { dragRowTo(0, lowerHalf(2)); }, "bcade", "a"},
        {"up", "이동", [this] { click(2); },
         [this] { box->moveSelection(-1); }, "acbde", "c"},
        {"down", "이동", [this] { click(2); },
         [this] { box->moveSelection(1); }, "abdce", "c"},
        {"sort", "이름 순 정렬",
         [this] {
             click(4);
             // The move happens in the preparing step, because the sort needs a list out of order
             // to be an edit at all. Its undo entry is cleared before the sort is counted.
             box->moveSelection(-1);  // abced
         },
         [this] { box->sortByNameKeepingSelection(); }, "abcde", "e"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        box->clearAll();
        importNames(QStringLiteral("abcde"));
        c.select();
        // Filling the list and preparing the selection leave entries of their own. Emptying the
        // stack here makes the count of 1 below speak for the edit alone.
        box->undoStack()->clear();
        const QString namesBefore = names();
        const QString selectedBefore = selectedNames();
        const int caretBefore = caretRow();

        c.edit();
        EXPECT_EQ(names(), QString::fromLatin1(c.namesAfter));
        EXPECT_EQ(selectedNames(), QString::fromLatin1(c.selectedAfter));
        // A drop with its insertion, or a removal with its new selection, has to be a single step.
        // The ASSERT stops the test here, as the undo below would otherwise compare the wrong
        // states.
        ASSERT_EQ(box->undoStack()->count(), 1);
        EXPECT_EQ(box->undoStack()->undoText(), QString::fromUtf8(c.undoName));
        const int caretAfter = caretRow();

        box->undoStack()->undo();
        EXPECT_EQ(names(), namesBefore);
        // The selection and caret that return are those from before the edit, so the clips that
        // come back are selected again.
        EXPECT_EQ(selectedNames(), selectedBefore);
        EXPECT_EQ(caretRow(), caretBefore);

        box->undoStack()->redo();
        EXPECT_EQ(names(), QString::fromLatin1(c.namesAfter));
        EXPECT_EQ(selectedNames(), QString::fromLatin1(c.selectedAfter));
        // The expected caret was read after the edit itself, so the table needs no column for it.
        EXPECT_EQ(caretRow(), caretAfter);
    }
}

TEST_F(ClipListViewTest, UndoBringsBackTheVeryClipsRemovedAndARedoAfterAnEditIsGone)
{
    importNames(QStringLiteral("abc"));
    // The id tells whether undo returns the same clip or a new one made from the same file, which
    // the name could not show.
    const int32_t idOfB = box->clips().idAt(1);
    click(1);
    pressDelete();
    box->clearAll();
    EXPECT_EQ(box->clips().count(), 0);
    // The steps are undone in reverse: the first brings back a and c, the second puts b between
    // them.
    box->undoStack()->undo();
    box->undoStack()->undo();
    EXPECT_EQ(names(), QStringLiteral("abc"));
    EXPECT_EQ(box->clips().idAt(1), idOfB);

    // A new edit drops what could have been made again.
    box->undoStack()->undo();  // the import
    EXPECT_EQ(names(), QString());
    importNames(QStringLiteral("z"));
    // Had the old import stayed available, a redo would bring a, b and c into a list that now
    // holds z.
    EXPECT_FALSE(box->undoStack()->canRedo());
    EXPECT_EQ(names(), QStringLiteral("z"));
}

TEST_F(ClipListViewTest, EditsThatChangeNothingAreNotRecorded)
{
    // Clearing and sorting an empty list, adding a file that is no picture, moving up from the top
    // and sorting a sorted list all leave no trace. The import of a, b, c is the one entry counted
    // at the end.
    box->clearAll();
    box->sortByNameKeepingSelection();
    box->addFiles({makeFile(pictures(), QStringLiteral("notes.txt"))});
    importNames(QStringLiteral("abc"));
    click(0);
    box->moveSelection(-1);  // already at the top
    box->sortByNameKeepingSelection();
    EXPECT_EQ(box->undoStack()->count(), 1);
}

TEST_F(ClipListViewTest, UndoingARemovalFromAFullListRearmsTheLatchOnlyWhenThereIsRoom)
{
    options.maxClipCount = 3;
    importNames(QStringLiteral("abcd"));  // full: the latch closes
    ASSERT_FALSE(box->accepting());
    // Undoing the import empties the list, so there is room and the latch opens without any
    // removal by the user.
    box->undoStack()->undo();
    EXPECT_TRUE(box->accepting());
    box->undoStack()->redo();
    // The redo brings back the three clips that got in. The fourth was turned away at the import
    // and is no part of the edit.
    EXPECT_EQ(names(), QStringLiteral("abc"));
    box->setFocus();
    click(0);
    pressDelete();
    // The removed clip returns to a list of three at most, which is full again with it.
    box->undoStack()->undo();
    EXPECT_EQ(names(), QStringLiteral("abc"));
}

// ------------------------------------------------------------ moving a line at a time

TEST_F(ClipListViewTest, MovingTheSelectionPassesOneUnselectedClipAndStopsAtTheEnds)
{
    // Selected neighbours move as one block: 2 and 3 going up pass b together. Rows already
    // against the end stay and do not hold up the others: with 0, 3 and 5 going down, f stays,
    // while a passes b and d passes e, which gives b, a, c, e, d, f.
    const struct {
        const char* selected;  // positions on "abcdef"
        int step;
        const char* after;
    } cases[] = {
        {"2", -1, "acbdef"},  {"2", 1, "abdcef"},   {"0", -1, "abcdef"},  {"5", 1, "abcdef"},
        {"13", -1, "badcef"}, {"13", 1, "acbedf"},  {"23", -1, "acdbef"}, {"01", -1, "abcdef"},
        {"014", -1, "abcedf"}, {"45", 1, "abcdef"}, {"035", 1, "bacedf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.selected) + (c.step < 0 ? " up" : " down"));
        box->clearAll();
        importNames(QStringLiteral("abcdef"));
        box->selectionModel()->clear();
        QString selectedBefore;
        for (const char* p = c.selected; *p; ++p) {
            // Each digit is one row, so "13" selects rows 1 and 3. Selecting through the model
            // leaves the caret out of these cases.
            box->selectionModel()->select(box->model()->index(*p - '0', 0), QItemSelectionModel::Select);
            selectedBefore += QChar(u'a' + (*p - '0'));
        }
        box->moveSelection(c.step);
        EXPECT_EQ(names(), QString::fromLatin1(c.after));
        // The same number of names and each old name still present together mean that the
        // selection is exactly the same set of clips.
        EXPECT_EQ(selectedNames().size(), selectedBefore.size());
        for (QChar name : selectedBefore)
            EXPECT_TRUE(selectedNames().contains(name));
    }
}

TEST_F(ClipListViewTest, MovingTheSelectionNeedsASelectionAndTurnsAutoSortOffWhenItMovesAnything)
{
    importNames(QStringLiteral("abc"));
    QStringList told;
    QObject::connect(box.get(), &ClipListView::autoSortEnded, [&](const QString& text) { told << text; });
    EXPECT_FALSE(box->canMoveSelection());
    // Without a selection the call does nothing; the later check for exactly a move of one place
    // would fail otherwise.
    box->moveSelection(1);
    click(0);
    EXPECT_TRUE(box->canMoveSelection());
    state.autoSort = true;
    EXPECT_TRUE(box->canMoveSelection());
    box->moveSelection(-1);  // already at the top: nothing moves, the sort stays on
    // Auto sort ends when a clip really changes place, not when a move is merely tried.
    EXPECT_TRUE(state.autoSort);
    EXPECT_TRUE(told.isEmpty());
    box->moveSelection(1);
    EXPECT_EQ(names(), QStringLiteral("bac"));
    EXPECT_FALSE(state.autoSort);
    EXPECT_EQ(told.size(), 1);
    box->undoStack()->undo();
    EXPECT_EQ(names(), QStringLiteral("abc"));
    // The switch is part of the undone edit, so the list that is sorted again is also kept sorted
    // again.
    EXPECT_TRUE(state.autoSort);
}

TEST_F(ClipListViewTest, TheAutoSortSwitchIsUndoneWithTheSortItMade)
{
    importNames(QStringLiteral("cab"));
    box->setAutoSort(true);
    EXPECT_EQ(names(), QStringLiteral("abc"));
    // The switch and the sort it causes form one entry under the name of the switch, so a single
    // undo takes back both.
    EXPECT_EQ(box->undoStack()->undoText(), QStringLiteral("자동 정렬"));
    box->undoStack()->undo();
    EXPECT_EQ(names(), QStringLiteral("cab"));
    EXPECT_FALSE(state.autoSort) << "an unsorted list never has the switch on";
    box->undoStack()->redo();
    EXPECT_EQ(names(), QStringLiteral("abc"));
    EXPECT_TRUE(state.autoSort);

    // Off changes no order, and is undone all the same.
    box->setAutoSort(false);
    EXPECT_FALSE(state.autoSort);
    // The change of the switch alone is an entry of its own, although edits that change neither
    // order nor switch are not recorded.
    box->undoStack()->undo();
    EXPECT_TRUE(state.autoSort);
}

TEST_F(ClipListViewTest, TheCaretStaysInViewWhileItMovesDown)
{
    QString letters;
    for (int i = 0; i < 26; ++i)
        letters += QChar(u'a' + i);
    importNames(letters);
    click(0);
    // Twenty-five steps take the clip from the first row to the last of 26. That is more than the
    // box can show, so the view has to scroll along.
    for (int i = 0; i < 25; ++i)
        box->moveSelection(1);
    EXPECT_EQ(caretRow(), 25);
    EXPECT_TRUE(box->viewport()->rect().contains(itemRect(25)));
}

// ------------------------------------------------------------ look of the lines

TEST_F(ClipListViewTest, ALongNameLosesItsMiddleAndTheTooltipShowsTheWholePath)
{
    const QString name = QStringLiteral("Volume 12 - The very long title of a chapter that goes on - page 001");
    const QString path = makeFile(pictures(), name + QStringLiteral(".png"));
    box->addFiles({path});
    box->resize(200, 120);
    const QFontMetrics metrics(box->lineFont());
    // The room for the text is the viewport less the left padding, the same width that the line is
    // fitted to below.
    const int width = box->viewport()->width() - ClipItemDelegate::leftPadding;

    const QString shown = ClipItemDelegate::fittedLine(0, name, metrics, width);
    // The line is shortened in the middle, so the number and the start of the title survive as
    // well as the page number at the end, which is what tells pages of one book apart.
    EXPECT_LE(metrics.horizontalAdvance(shown), width);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("1. Volume"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("page 001"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    // A name that fits is left whole.
    EXPECT_EQ(ClipItemDelegate::fittedLine(8, QStringLiteral("short"), metrics, width), QStringLiteral("9. short"));

    EXPECT_EQ(box->model()->index(0, 0).data(Qt::ToolTipRole).toString(), path);
    // The event is made by hand at the centre of the line, which spares the test the wait for the
    // pointer to rest there.
    QHelpEvent help(QEvent::ToolTip, itemRect(0).center(), box->viewport()->mapToGlobal(itemRect(0).center()));
    QCoreApplication::sendEvent(box->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), path);
    // The tooltip is shared by the whole application, so it is hidden again before another test
    // runs.
    QToolTip::hideText();
}

TEST_F(ClipListViewTest, TheTextStartsAFewPixelsFromTheLeftEdge)
{
    // A name of one bar: its first dark column is the padding's width in.
    box->addFiles({makeFile(pictures(), QStringLiteral("l.png"))});
    QImage shot(box->viewport()->size(), QImage::Format_RGB32);
    box->viewport()->render(&shot);
    const QRect line = itemRect(0);
    // This stays -1 when nothing dark is found, and then the first comparison below fails, so an
    // empty line cannot pass.
    int firstInk = -1;
    for (int x = 0; x < line.width() && firstInk < 0; ++x) {
        // The scan leaves out the outermost pixel rows of the line and takes any pixel of the
        // lower half of the lightness range as ink, which allows for smoothed edges of the glyphs.
        for (int y = line.top() + 2; y < line.bottom() - 1; ++y) {
            if (QColor(shot.pixel(x, y)).lightness() < 128) {
                firstInk = x;
                break;
            }
        }
    }
    EXPECT_GE(firstInk, ClipItemDelegate::leftPadding);
    // A few pixels are allowed past the padding, because a glyph has some blank space of its own
    // on its left side.
    EXPECT_LT(firstInk, ClipItemDelegate::leftPadding + 6);
}

TEST_F(ClipListViewTest, ADarkPaletteGivesDarkLinesWithLightText)
{
    QPalette dark = box->palette();
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(40, 90, 200));
    // The palette is set on the list and the lines have to follow it: base, text and selection
    // colours are all read back from the drawn pixels below.
    box->setPalette(dark);
    importNames(QStringLiteral("abc"));
    click(1);
    box->clearFocus();
    QImage shot(box->viewport()->size(), QImage::Format_RGB32);
    box->viewport()->render(&shot);

    const int x = box->viewport()->width() - 4;
    EXPECT_EQ(QColor(shot.pixel(x, itemRect(0).center().y())), QColor(30, 30, 30));
    const QColor selected(shot.pixel(x, itemRect(1).center().y()));
    EXPECT_EQ(selected, ClipItemDelegate::selectionColor(dark));
    // The fixed light blue belongs to light palettes. Here the colour must come from the palette
    // and stay dark enough for light text.
    EXPECT_NE(selected, ClipItemDelegate::selectedColor);
    EXPECT_LT(selected.lightness(), 128);
    EXPECT_EQ(QColor(shot.pixel(x, box->viewport()->height() - 2)), QColor(30, 30, 30));
    // The text is light.
    int lightest = 0;
    // The brightest pixel across the middle of the first line is taken, with a limit below the 230
    // of the text colour, since thin smoothed strokes may not reach it in full.
    for (int px = 0; px < 40; ++px)
        lightest = std::max(lightest, QColor(shot.pixel(px, itemRect(0).center().y())).lightness());
    EXPECT_GT(lightest, 150);
}

TEST_F(ClipListViewTest, EveryLineIsDrawnInOneFontThatHoldsHangul)
{
    // Without such a font there is nothing the list could choose, so the test is skipped and not
    // failed.
    if (QFontDatabase::families(QFontDatabase::Korean).isEmpty())
        GTEST_SKIP() << "no font with Hangul is installed";
    const QFont font = box->lineFont();
    // A raw font names the family that really supplies the glyphs of a script. Equal names mean
    // that neither script falls back to another font within a line.
    const QString latin = QRawFont::fromFont(font, QFontDatabase::Latin).familyName();
    const QString korean = QRawFont::fromFont(font, QFontDatabase::Korean).familyName();
    EXPECT_EQ(latin, korean);
    EXPECT_TRUE(QFontDatabase::writingSystems(QFontInfo(font).family()).contains(QFontDatabase::Korean))
        << QFontInfo(font).family().toStdString();
    // Both units are compared, because a QFont holds its size in one of them and reports -1 for
    // the other.
    EXPECT_EQ(font.pixelSize(), box->font().pixelSize());
    EXPECT_EQ(font.pointSizeF(), box->font().pointSizeF());

    // And it follows a change of the list's font.
    QFont larger = box->font();
    larger.setPixelSize(30);
    box->setFont(larger);
    // The line font is a font of its own, so it has to be worked out anew when the list's font
    // changes.
    EXPECT_EQ(box->lineFont().pixelSize(), 30);
}

TEST_F(ClipListViewTest, TheEmptyListShowsAHintThatGoesWithTheFirstClip)
{
    EXPECT_EQ(ClipListView::emptyHint(), QStringLiteral("그림 파일, 폴더, 만화 압축 파일을 여기에 끌어다 놓으십시오"));
    const auto inkInTheMiddle = [&] {
        QImage shot(box->viewport()->size(), QImage::Format_RGB32);
        box->viewport()->render(&shot);
        const QColor base = box->palette().color(QPalette::Base);
        const int middle = box->viewport()->height() / 2;
        // Counts the pixels that differ from the base colour in a band of 30 rows around the
        // middle, where the hint is drawn.
        int marked = 0;
        for (int y = middle - 15; y < middle + 15; ++y) {
            for (int x = 0; x < shot.width(); ++x)
                marked += QColor(shot.pixel(x, y)) != base;
        }
        return marked;
    };
    EXPECT_GT(inkInTheMiddle(), 20);
    importNames(QStringLiteral("a"));
    // One clip takes up a single line at the top, outside the band, so a count of zero means that
    // the hint is gone.
    EXPECT_EQ(inkInTheMiddle(), 0);
    box->clearAll();
    // The hint depends on the list being empty now and not on its never having been filled, so
    // clearing brings it back.
    EXPECT_GT(inkInTheMiddle(), 20);
}

} // namespace
} // namespace pagrin::test
