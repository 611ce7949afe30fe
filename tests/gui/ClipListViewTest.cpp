// The clip list control: lines, selection by id, Delete, moves inside the
// list, drops from the file manager with the list-full latch, auto sort,
// the drop marker and auto scroll.

#include "BookFixtures.h"
#include "GuiTestSupport.h"

#include "app/ClipItemDelegate.h"
#include "app/ClipListView.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

#include <memory>

namespace pagrin::test {
namespace {

// A list control whose drag loop is a scripted drop on the list itself.
class ScriptedDragBox : public ClipListView {
public:
    using ClipListView::ClipListView;

    std::function<void(const QMimeData*)> dropScript;
    int drags = 0;

protected:
    Qt::DropAction execDrag(QMimeData* data) override
    {
        std::unique_ptr<QMimeData> owned(data);
        ++drags;
        if (dropScript)
            dropScript(owned.get());
        return Qt::MoveAction;
    }
};

class ClipListViewTest : public ::testing::Test {
protected:
    ClipListViewTest()
    {
        state.autoSort = false;
        box = std::make_unique<ScriptedDragBox>(state, options);
        // The main window shows what the list raises; here the captured
        // message boxes take its place.
        QObject::connect(box.get(), &ClipListView::warningRaised,
                         [this](const QString& text) { showWarning(box.get(), text); });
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
        box->addFiles(paths);
    }

    QString names() const
    {
        QString text;
        for (int i = 0; i < box->clips().count(); ++i)
            text += QString::fromStdString(box->clips().clipAt(i)->name);
        return text;
    }

    QString selectedNames() const
    {
        QString text;
        for (int i = 0; i < box->clips().count(); ++i) {
            if (box->selectionModel()->isSelected(box->model()->index(i, 0)))
                text += QString::fromStdString(box->clips().clipAt(i)->name);
        }
        return text;
    }

    int caretRow() const { return box->currentIndex().isValid() ? box->currentIndex().row() : -1; }

    QRect itemRect(int row) const { return box->visualRect(box->model()->index(row, 0)); }
    QPoint upperHalf(int row) const { return itemRect(row).topLeft() + QPoint(20, 2); }
    QPoint lowerHalf(int row) const { return itemRect(row).bottomLeft() + QPoint(20, -2); }

    void click(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPoint at = upperHalf(row);
        sendMouse(box->viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
        sendMouse(box->viewport(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
    }

    // Presses on `row`, moves far enough to start a drag, and lets the
    // scripted loop drop on `target` of the list.
    void dragRowTo(int row, const QPoint& target)
    {
        box->dropScript = [this, target](const QMimeData* data) {
            dragAndDrop(box->viewport(), target, data, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
        };
        const QPoint from = upperHalf(row);
        sendMouse(box->viewport(), QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        sendMouse(box->viewport(), QEvent::MouseMove, from + QPoint(0, QApplication::startDragDistance() + 2),
                  Qt::NoButton, Qt::LeftButton);
        sendMouse(box->viewport(), QEvent::MouseButtonRelease, target, Qt::LeftButton, Qt::NoButton);
    }

    void pressDelete()
    {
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

    const QFont original = QApplication::font();
    for (int pixels : {8, 30}) {
        QFont font = original;
        font.setPixelSize(pixels);
        QApplication::setFont(font);
        ClipListView sized(state, options);
        EXPECT_EQ(sized.itemHeight(), std::max(QFontMetrics(font).height() + 4, 18)) << pixels;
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
    EXPECT_EQ(box->model()->index(0, 0).data().toString(), QStringLiteral("1. Tom & Jerry"));
    EXPECT_EQ(box->model()->index(1, 0).data().toString(), QStringLiteral("2. scan.01"));
}

TEST_F(ClipListViewTest, SelectedLinesAreLightBlueAndOthersWhite)
{
    importNames(QStringLiteral("abc"));
    click(1);
    box->clearFocus();  // selected lines keep their colour without the focus
    QImage shot(box->viewport()->size(), QImage::Format_RGB32);
    box->viewport()->render(&shot);

    const int x = box->viewport()->width() - 4;  // right of the text
    EXPECT_EQ(QColor(shot.pixel(x, itemRect(0).center().y())), QColor(Qt::white));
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
    EXPECT_EQ(box->indexAt(QPoint(box->viewport()->width() - 2, itemRect(0).center().y())).row(), 0);
}

// ------------------------------------------------------------ import

TEST_F(ClipListViewTest, ImportAppendsInTheGivenOrderAndNeverSorts)
{
    state.autoSort = true;
    importNames(QStringLiteral("cab"));
    EXPECT_EQ(names(), QStringLiteral("cab"));
    importNames(QStringLiteral("a"));
    EXPECT_EQ(names(), QStringLiteral("caba"));
    EXPECT_TRUE(warnings.texts().isEmpty());
}

TEST_F(ClipListViewTest, ImportSkipsFilesThatAreNoPictures)
{
    box->addFiles({makeFile(pictures(), QStringLiteral("notes.txt")),
                   makeFile(pictures(), QStringLiteral("photo.jpg.txt")),
                   pictures().filePath(QStringLiteral("missing.png")),
                   makeFile(pictures(), QStringLiteral("page.TIFF"))});
    EXPECT_EQ(names(), QStringLiteral("page"));
}

TEST_F(ClipListViewTest, ImportIntoAFullListShowsTheMessageOnceAndClosesTheLatch)
{
    options.maxClipCount = 2;
    importNames(QStringLiteral("abcd"));
    EXPECT_EQ(names(), QStringLiteral("ab"));
    EXPECT_EQ(warnings.texts(), QStringList{QStringLiteral("목록에 파일이 너무 많습니다.")});
    EXPECT_FALSE(box->accepting());

    // The latch keeps drops out, silently; a further import shows the message again.
    dragAndDrop(box->viewport(), lowerHalf(1), fileDrop({makeFile(pictures(), QStringLiteral("e.png"))}).get());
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
    const QPoint belowLast(20, itemRect(4).bottom() + 20);
    EXPECT_TRUE(dragAndDrop(box->viewport(), belowLast, data.get()));
    EXPECT_EQ(names(), QStringLiteral("abcdezxy"));
}

TEST_F(ClipListViewTest, FilesDroppedInsideTheListKeepTheirOrderAtTheDropPoint)
{
    importNames(QStringLiteral("abc"));
    std::unique_ptr<QMimeData> data(fileDrop({makeFile(pictures(), QStringLiteral("x.png")),
                                              makeFile(pictures(), QStringLiteral("y.png"))}));
    EXPECT_TRUE(dragAndDrop(box->viewport(), upperHalf(1), data.get()));
    EXPECT_EQ(names(), QStringLiteral("axybc"));
}

TEST_F(ClipListViewTest, AFolderTreeDroppedWithAutoSortOnEndsSortedByName)
{
    state.autoSort = true;
    const QDir tree(pictures().filePath(QStringLiteral("tree")));
    makeFile(tree, QStringLiteral("d.png"));
    makeFile(tree, QStringLiteral("inner/b.jpg"));
    makeFile(tree, QStringLiteral("inner/deeper/a.bmp"));
    makeFile(tree, QStringLiteral("c.tga"));
    makeFile(tree, QStringLiteral("readme.txt"));
    std::unique_ptr<QMimeData> data(fileDrop({tree.path()}));
    EXPECT_TRUE(dragAndDrop(box->viewport(), QPoint(10, 10), data.get()));
    EXPECT_EQ(names(), QStringLiteral("abcd"));
}

TEST_F(ClipListViewTest, DroppedBooksJoinSortedInNumberOrderAndWhatCannotBeTakenIsToldOnce)
{
    state.autoSort = true;
    options.naturalSort = true;
    const QString book = pictures().filePath(QStringLiteral("b.cbz"));
    test::writeArchive(book.toStdString(), test::ArchiveKind::Zip,
                       {test::BookEntry::file("p10.jpg", "a"), test::BookEntry::file("p9.jpg", "b"),
                        test::BookEntry::file("p2.jpg", "c")});
    const QString fake = makeFile(pictures(), QStringLiteral("fake.pdf"));
    std::unique_ptr<QMimeData> data(fileDrop({fake, book}));
    EXPECT_TRUE(dragAndDrop(box->viewport(), QPoint(10, 10), data.get()));
    EXPECT_EQ(names(), QStringLiteral("b.cbz / p2b.cbz / p9b.cbz / p10"));
    EXPECT_EQ(warnings.texts(),
              QStringList{QStringLiteral("가져올 수 없는 페이지가 있습니다:\nfake.pdf: not a PDF that can be read")});

    // Without number order the digits compare one by one.
    options.naturalSort = false;
    box->sortByNameKeepingSelection();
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
    EXPECT_EQ(box->clips().count(), 3);
    EXPECT_EQ(warnings.texts().size(), 1);
    EXPECT_FALSE(box->accepting());

    dragAndDrop(box->viewport(), QPoint(10, 10), data.get());  // full: nothing, silently
    EXPECT_EQ(box->clips().count(), 3);
    EXPECT_EQ(warnings.texts().size(), 1);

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
    text.setText(QStringLiteral("/tmp/x.png"));
    EXPECT_FALSE(dragMoveAccepted(box->viewport(), QPoint(5, 5), &text));
    EXPECT_FALSE(dragAndDrop(box->viewport(), QPoint(5, 5), &text));

    std::unique_ptr<QMimeData> remote(new QMimeData);
    remote->setUrls({QUrl(QStringLiteral("https://example.org/page.png"))});
    EXPECT_TRUE(dragAndDrop(box->viewport(), QPoint(5, 5), remote.get()));  // taken, but nothing local
    EXPECT_EQ(names(), QStringLiteral("a"));
    EXPECT_EQ(box->dropMark(), -1);
}

TEST_F(ClipListViewTest, ADropKeepsTheSelectionByClip)
{
    state.autoSort = true;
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
    click(3, Qt::ControlModifier);
    ASSERT_EQ(selectedNames(), QStringLiteral("24"));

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
    dragRowTo(2, upperHalf(2));  // before c, which is selected: the first unselected from there is d
    EXPECT_EQ(names(), QStringLiteral("baced"));
    EXPECT_EQ(selectedNames(), QStringLiteral("ace"));
}

TEST_F(ClipListViewTest, APressOnTheSelectionKeepsItWhole)
{
    importNames(QStringLiteral("abcd"));
    click(0);
    click(2, Qt::ControlModifier);
    click(3, Qt::ControlModifier);
    click(2);  // plain click on a selected item: may start a drag, changes nothing
    EXPECT_EQ(selectedNames(), QStringLiteral("acd"));
    EXPECT_EQ(box->drags, 0);
    click(1);  // an unselected item takes the selection as usual
    EXPECT_EQ(selectedNames(), QStringLiteral("b"));
}

TEST_F(ClipListViewTest, MovesAreRefusedWhileAutoSortIsOn)
{
    importNames(QStringLiteral("abc"));
    state.autoSort = true;
    click(0);
    bool accepted = true;
    box->dropScript = [&](const QMimeData* data) {
        accepted = dragMoveAccepted(box->viewport(), lowerHalf(2), data);
        dragAndDrop(box->viewport(), lowerHalf(2), data);
    };
    sendMouse(box->viewport(), QEvent::MouseButtonPress, upperHalf(0), Qt::LeftButton, Qt::LeftButton);
    sendMouse(box->viewport(), QEvent::MouseMove, upperHalf(0) + QPoint(0, 30), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(box->drags, 1);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(names(), QStringLiteral("abc"));
}

TEST_F(ClipListViewTest, TheMoveFormatFromAnotherSourceIsRefused)
{
    importNames(QStringLiteral("abc"));
    click(0);
    QMimeData foreign;
    foreign.setData(ClipListView::dragFormat, QByteArray(1, '\0'));
    EXPECT_FALSE(dragMoveAccepted(box->viewport(), lowerHalf(2), &foreign));
    EXPECT_FALSE(dragAndDrop(box->viewport(), lowerHalf(2), &foreign));
    EXPECT_EQ(names(), QStringLiteral("abc"));
}

// ------------------------------------------------------------ Delete

TEST_F(ClipListViewTest, DeletingTheLastItemWithTheCaretSelectsTheNewLastItem)
{
    importNames(QStringLiteral("abcd"));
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
    pressDelete();
    EXPECT_EQ(names(), QStringLiteral("ade"));
    EXPECT_EQ(selectedNames(), QStringLiteral("d"));
    EXPECT_EQ(caretRow(), 1);
}

TEST_F(ClipListViewTest, DeletingEverythingLeavesNothingSelected)
{
    importNames(QStringLiteral("abc"));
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
    click(3, Qt::ControlModifier);      // a, caret
    box->sortByNameKeepingSelection();
    EXPECT_EQ(names(), QStringLiteral("abcd"));
    EXPECT_EQ(selectedNames(), QStringLiteral("ad"));
    EXPECT_EQ(caretRow(), 0);
}

TEST_F(ClipListViewTest, AutoSortOnSortsAtOnceAndOffLeavesTheOrder)
{
    importNames(QStringLiteral("cab"));
    box->setAutoSort(true);
    EXPECT_TRUE(box->autoSort());
    EXPECT_TRUE(state.autoSort);
    EXPECT_EQ(names(), QStringLiteral("abc"));

    box->setAutoSort(false);
    EXPECT_FALSE(state.autoSort);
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
    EXPECT_EQ(box->insertIndexFromPoint(upperHalf(0)), 0);
    EXPECT_EQ(box->insertIndexFromPoint(lowerHalf(0)), 1);
    EXPECT_EQ(box->insertIndexFromPoint(upperHalf(2)), 2);
    EXPECT_EQ(box->insertIndexFromPoint(lowerHalf(2)), 3);
    EXPECT_EQ(box->insertIndexFromPoint(QPoint(5, box->viewport()->height() - 3)), 3);
    const QRect first = itemRect(0);
    EXPECT_EQ(box->insertIndexFromPoint(QPoint(5, (first.top() + first.top() + first.height()) / 2)), 0);
}

TEST_F(ClipListViewTest, TheDropMarkerFollowsTheDragAndGoesWithIt)
{
    importNames(QStringLiteral("abc"));
    std::unique_ptr<QMimeData> data(fileDrop({makeFile(pictures(), QStringLiteral("x.png"))}));
    EXPECT_TRUE(dragMoveAccepted(box->viewport(), lowerHalf(1), data.get()));
    EXPECT_EQ(box->dropMark(), 2);

    QImage shot(box->viewport()->size(), QImage::Format_RGB32);
    box->viewport()->render(&shot);
    const int y = itemRect(2).top();
    const int right = box->viewport()->width() - 1;
    for (int x : {0, 1, 40, right - 1, right}) {
        EXPECT_EQ(QColor(shot.pixel(x, y)), QColor(Qt::black)) << x;
        EXPECT_EQ(QColor(shot.pixel(x, y + 1)), QColor(Qt::black)) << x;
    }
    EXPECT_EQ(QColor(shot.pixel(0, y - 2)), QColor(Qt::black));   // ticks at both ends
    EXPECT_EQ(QColor(shot.pixel(right, y + 3)), QColor(Qt::black));
    EXPECT_NE(QColor(shot.pixel(40, y + 2)), QColor(Qt::black));  // the bar is two pixels high

    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(box->viewport(), &leave);
    EXPECT_EQ(box->dropMark(), -1);
}

TEST_F(ClipListViewTest, OnAnEmptyListTheMarkerShowsAtTheTop)
{
    std::unique_ptr<QMimeData> data(fileDrop({makeFile(pictures(), QStringLiteral("x.png"))}));
    EXPECT_TRUE(dragMoveAccepted(box->viewport(), QPoint(30, 60), data.get()));
    EXPECT_EQ(box->dropMark(), 0);
    QImage shot(box->viewport()->size(), QImage::Format_RGB32);
    box->viewport()->render(&shot);
    int blackRows = 0;
    for (int y = 0; y < 8; ++y)
        blackRows += QColor(shot.pixel(60, y)) == QColor(Qt::black);
    EXPECT_EQ(blackRows, 2);
}

TEST_F(ClipListViewTest, DraggingNearTheEdgesScrollsOneLineWhateverIsDragged)
{
    QString letters;
    for (int i = 0; i < 40; ++i)
        letters += QChar(u'A' + i);
    importNames(letters);
    QScrollBar* bar = box->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 2);
    bar->setValue(2);

    QMimeData text;  // refused, but the list still scrolls
    text.setText(QStringLiteral("x"));
    dragMoveAccepted(box->viewport(), QPoint(20, 1), &text);
    EXPECT_EQ(bar->value(), 1);
    dragMoveAccepted(box->viewport(), QPoint(20, box->viewport()->height() - 1), &text);
    EXPECT_EQ(bar->value(), 2);
    dragMoveAccepted(box->viewport(), QPoint(20, box->viewport()->height() / 2), &text);
    EXPECT_EQ(bar->value(), 2);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(box->viewport(), &leave);
}

TEST_F(ClipListViewTest, TheTopLineStaysWhereItWasAcrossAChangeOfOrder)
{
    QString letters;
    for (int i = 0; i < 40; ++i)
        letters += QChar(u'z' - (i % 26));
    importNames(letters.left(26));
    box->verticalScrollBar()->setValue(5);
    box->sortByNameKeepingSelection();
    EXPECT_EQ(box->verticalScrollBar()->value(), 5);
}

} // namespace
} // namespace pagrin::test
