// The pictures the book leaves out, marked in the list with their reasons
// and removed together, and the cut of its own that a picture may have: set
// from the list's menu, shown there, undone, and followed by the preview,
// the figures and the export. With the real engine.

#include "ExportTestSupport.h"
#include "GuiTestSupport.h"
#include "TestPictures.h"

#include "app/BookFigures.h"
#include "app/ClipItemDelegate.h"
#include "app/ClipListModel.h"
#include "app/ClipListView.h"
#include "app/MainWindow.h"
#include "app/PreviewPane.h"
#include "HostilePictures.h"

#include <QAction>
#include <QCheckBox>
#include <QIcon>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QUndoStack>

#include <memory>
#include <string>
#include <vector>

namespace pagrin::test {
namespace {

class LeftOutAndCutTest : public ::testing::Test {
protected:
    // Sorting is off so that clips stay in the order they were added, which the row numbers in the
    // tests rely on.
    LeftOutAndCutTest() { state.autoSort = false; }

    void openWindow()
    {
        frame = std::make_unique<MainWindow>(state, options);
        frame->show();
    }

    QString picture(const std::string& name, int width, int height)
    {
        const std::string path = folder.file(name);
        writeBmp(path, width, height, scanLike(width, height, int(name.size())));
        return QString::fromStdString(path);
    }
    QString garbage(const std::string& name)
    {
        const std::string path = folder.file(name);
        writeGarbage(path);
        return QString::fromStdString(path);
    }

    ClipListView& list() const { return *frame->clipList(); }
    const ClipList& clips() const { return list().clips(); }
    QAbstractItemModel& model() const { return *list().model(); }
    QVariant data(int row, int role) const { return model().data(model().index(row, 0), role); }
    QString leftOut(int row) const { return data(row, ClipListModel::LeftOutRole).toString(); }
    PageCut cutAt(int row) const { return clips().clipAt(row)->cut; }
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (int32_t i = 0; i < clips().count(); ++i)
            result.push_back(clips().clipAt(i)->name);
        return result;
    }

    // Replaces the selection with `rows`, which must not be empty as its first entry becomes the
    // current row. NoUpdate moves the current row without touching the selection just made.
    void select(const std::vector<int>& rows)
    {
        QItemSelectionModel* selection = list().selectionModel();
        selection->clearSelection();
        for (int row : rows)
            selection->select(model().index(row, 0), QItemSelectionModel::Select);
        selection->setCurrentIndex(model().index(rows.front(), 0), QItemSelectionModel::NoUpdate);
    }

    // The figures of the list as it is now, counted to the end.
    const BookCount& countedFigures(uint64_t after) const
    {
        BookFigures& figures = *frame->bookFigures();
        // `after` is the epoch read before a change, or 0 for the first count. Requiring a later
        // one keeps complete figures from before the change from being taken for the new ones. The
        // result is a reference into the live figures, so it is best read at once.
        EXPECT_TRUE(waitUntil([&] {
            return figures.epoch() > after && figures.figures().pictures == clips().count()
                   && figures.figures().complete();
        }));
        return figures.figures();
    }

    // The pages the preview shows for the clip at `row`, once it shows that
    // clip with its cut as it is now.
    int previewPages(int row) const
    {
        PreviewPane& pane = *frame->previewPane();
        const Clip& clip = *clips().clipAt(row);
        // The preview follows the selection through the event loop, so both the clip and its cut
        // are compared; the clip alone would also match the preview made before a cut was changed.
        // A timeout gives -1, which no expected page count equals.
        const bool shown = waitUntil([&] {
            return pane.shownPreview() && pane.shownClipId() == clip.id && pane.shownPreview()->cut == clip.cut;
        });
        return shown ? int(pane.pageViews().size()) : -1;
    }

    // Exactly one of the three commands may be checked, the one for `expected`. The states are
    // refreshed first because they are read directly from the actions, without a menu being
    // opened.
    void checkMarks(PageCut expected) const
    {
        frame->updateCommands();
        EXPECT_EQ(frame->action(Command::CutDoublePages)->isChecked(), expected == PageCut::CutDoublePages);
        EXPECT_EQ(frame->action(Command::KeepWhole)->isChecked(), expected == PageCut::KeepWhole);
        EXPECT_EQ(frame->action(Command::CutAsBook)->isChecked(), expected == PageCut::AsBook);
    }
    void checkNoMark() const
    {
        frame->updateCommands();
        for (Command command : {Command::CutDoublePages, Command::KeepWhole, Command::CutAsBook})
            EXPECT_FALSE(frame->action(command)->isChecked());
    }

    // Comes first, so the settings path points into the temporary folder before the window exists
    // and until after it is gone.
    TemporarySettings settings;
    TempFolder folder;
    AppState state;
    ExportOptions options;
    // Declared last and so destroyed first, while the options it was given still exist. The window
    // shares `options` with the test: what its options dialog changes is seen here.
    std::unique_ptr<MainWindow> frame;
};

TEST_F(LeftOutAndCutTest, PicturesLeftOutAreMarkedWithTheirReasonAndRemovedTogether)
{
    openWindow();
    const std::string bomb = folder.file("d.png");
    writeBytes(bomb, pngBombHugeHeader(size_t(1) << 20));
    list().addFiles({picture("a.bmp", 300, 400), garbage("b.jpg"), picture("c.bmp", 300, 400),
                     QString::fromStdString(bomb), picture("e.bmp", 300, 400)});
    ASSERT_EQ(clips().count(), 5);
    // Adding does not judge the pictures; the marks come with the count, so there is nothing to
    // remove yet.
    EXPECT_FALSE(frame->action(Command::RemoveLeftOut)->isEnabled());

    // Rows 1 and 3, the garbage and the PNG, are the two left out.
    ASSERT_EQ(countedFigures(0).skipped, 2);
    for (int row : {0, 2, 4}) {
        EXPECT_TRUE(leftOut(row).isEmpty()) << row;
        EXPECT_TRUE(data(row, Qt::DecorationRole).value<QIcon>().isNull()) << row;
        EXPECT_EQ(data(row, Qt::ToolTipRole).toString(), QString::fromStdString(clips().clipAt(row)->path));
        EXPECT_EQ(ClipItemDelegate::marksWidth(model().index(row, 0), 20), 0) << row;
    }
    for (int row : {1, 3}) {
        EXPECT_TRUE(leftOut(row).startsWith(QStringLiteral("그림 파일이 아니거나 손상되었습니다."))) << row;
        // A picture left out shows its reason as the tooltip, where a readable one shows its path.
        EXPECT_EQ(data(row, Qt::ToolTipRole).toString(), leftOut(row)) << row;
        EXPECT_FALSE(data(row, Qt::DecorationRole).value<QIcon>().isNull()) << row;
        EXPECT_GT(ClipItemDelegate::marksWidth(model().index(row, 0), 20), 0) << row;
    }
    // This one is refused for the size it claims, and the reason names that size.
    EXPECT_TRUE(leftOut(3).contains(QStringLiteral("65535 x 65535"))) << leftOut(3).toStdString();

    // The marks go with their pictures to their new places.
    const QString bombReason = leftOut(3);
    // Moving row 3 up turns a, b, c, d, e into a, b, d, c, e, so the reason has to be found at row
    // 2 and row 3 must be clear.
    select({3});
    frame->action(Command::MoveUp)->trigger();
    ASSERT_EQ(names(), (std::vector<std::string>{"a", "b", "d", "c", "e"}));
    EXPECT_EQ(leftOut(2), bombReason);
    EXPECT_TRUE(leftOut(3).isEmpty());

    frame->updateCommands();
    ASSERT_TRUE(frame->action(Command::RemoveLeftOut)->isEnabled());
    // Takes out b and d, which are not selected together, in a single undo step.
    frame->action(Command::RemoveLeftOut)->trigger();
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "c", "e"}));
    EXPECT_FALSE(frame->action(Command::RemoveLeftOut)->isEnabled());
    EXPECT_EQ(list().undoStack()->undoText(), QStringLiteral("빠지는 그림 제거"));

    list().undoStack()->undo();
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "d", "c", "e"}));
    // Read right after the undo with no new count awaited, so the marks must come back with the
    // pictures themselves.
    EXPECT_EQ(leftOut(2), bombReason);
    EXPECT_FALSE(leftOut(1).isEmpty());
    EXPECT_TRUE(frame->action(Command::RemoveLeftOut)->isEnabled());
    list().undoStack()->redo();
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "c", "e"}));
}

TEST_F(LeftOutAndCutTest, TheMarkGoesWhenThePictureReadsAtTheNextCount)
{
    openWindow();
    const QString later = garbage("b.bmp");
    list().addFiles({picture("a.bmp", 300, 400), later});
    ASSERT_EQ(countedFigures(0).skipped, 1);
    ASSERT_FALSE(leftOut(1).isEmpty());

    // The file becomes a picture; new options have it counted again.
    writeBmp(later.toStdString(), 300, 400, scanLike(300, 400, 2));
    // Read before the options change; read after it, the epoch could already be that of the new
    // count and the wait would never end.
    uint64_t epoch = frame->bookFigures()->epoch();
    // Armed before the command is triggered, because the options dialog is modal and has to be
    // answered from inside its own event loop.
    whenModalShows([](QWidget* dialog) {
        auto* paging = dialog->findChild<QCheckBox*>(QStringLiteral("autoPagingCheck"));
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("okButton"));
        ASSERT_NE(paging, nullptr);
        ASSERT_NE(ok, nullptr);
        paging->click();
        ok->click();
    });
    frame->action(Command::Options)->trigger();
    // The click toggles the box, so this makes sure the option really went from on to off; without
    // a change there would be no reason for a new count.
    ASSERT_FALSE(options.imageAutoPaging);
    EXPECT_EQ(countedFigures(epoch).skipped, 0);
    EXPECT_TRUE(leftOut(1).isEmpty());
    EXPECT_TRUE(data(1, Qt::DecorationRole).value<QIcon>().isNull());

    // Broken again, it is marked again when a cut of its own has it counted.
    writeGarbage(later.toStdString());
    epoch = frame->bookFigures()->epoch();
    select({1});
    // Only the cut changes here, on the selected row 1, yet that is enough for the file to be read
    // again and found broken.
    frame->action(Command::KeepWhole)->trigger();
    EXPECT_EQ(countedFigures(epoch).skipped, 1);
    EXPECT_FALSE(leftOut(1).isEmpty());
}

TEST_F(LeftOutAndCutTest, AnExportMarksWhatItLeftOutAndUnmarksWhatItRead)
{
    // The command opens the real export dialog, so both its worker and the message boxes are set
    // for the scope of this test.
    const ScopedExportWorker engine{exportMovies};
    CapturedWarnings warnings;
    openWindow();
    const QString first = picture("a.bmp", 300, 400);
    const QString second = garbage("b.bmp");
    list().addFiles({first, second, picture("c.bmp", 300, 400)});
    ASSERT_EQ(countedFigures(0).skipped, 1);
    ASSERT_TRUE(leftOut(0).isEmpty());
    ASSERT_FALSE(leftOut(1).isEmpty());

    // The files change behind the figures' back: only the export sees it.
    writeGarbage(first.toStdString());
    writeBmp(second.toStdString(), 300, 400, scanLike(300, 400, 2));
    // Stands in for the file dialog, which would otherwise wait for an answer.
    frame->setExportChooser([&](QWidget*) { return QString::fromStdString(folder.file("book.swf")); });
    frame->action(Command::Export)->trigger();
    ASSERT_EQ(warnings.texts().size(), 1);  // the picture skipped
    // The verdicts of the export replace the earlier marks both ways: row 0 gains one and row 1
    // loses it.
    EXPECT_TRUE(leftOut(0).startsWith(QStringLiteral("그림 파일이 아니거나 손상되었습니다.")))
        << leftOut(0).toStdString();
    EXPECT_TRUE(leftOut(1).isEmpty());
    EXPECT_TRUE(leftOut(2).isEmpty());
    EXPECT_TRUE(frame->action(Command::RemoveLeftOut)->isEnabled());
}

TEST_F(LeftOutAndCutTest, TheCutCommandsSetShowAndUndoTheCutAndThePreviewFiguresAndExportFollow)
{
    options.imageAutoPaging = false;  // the book keeps its pictures whole
    openWindow();
    list().addFiles(
        {picture("spread1.bmp", 900, 620), picture("tall.bmp", 420, 1300), picture("spread2.bmp", 900, 620)});
    ASSERT_EQ(clips().count(), 3);
    // With the book's cutting off, each of the three pictures is one page, the 900 x 620 spreads
    // included.
    ASSERT_EQ(countedFigures(0).pages, 3);
    QUndoStack& undo = *list().undoStack();

    select({0});
    EXPECT_EQ(previewPages(0), 1);
    checkMarks(PageCut::AsBook);
    EXPECT_EQ(ClipItemDelegate::marksWidth(model().index(0, 0), 20), 0);

    uint64_t epoch = frame->bookFigures()->epoch();
    frame->action(Command::CutDoublePages)->trigger();
    EXPECT_EQ(cutAt(0), PageCut::CutDoublePages);
    EXPECT_EQ(data(0, ClipListModel::CutRole).toInt(), int(PageCut::CutDoublePages));
    // The tooltip gains a last line with the name of the cut when the picture has one of its own.
    EXPECT_TRUE(data(0, Qt::ToolTipRole).toString().endsWith(QStringLiteral("\n양면 페이지 나누기")));
    EXPECT_GT(ClipItemDelegate::marksWidth(model().index(0, 0), 20), 0);
    checkMarks(PageCut::CutDoublePages);
    EXPECT_EQ(undo.undoText(), QStringLiteral("양면 페이지 나누기"));
    EXPECT_EQ(previewPages(0), 2);
    // The first spread now makes two pages and the other two pictures one each: 2 + 1 + 1 = 4.
    EXPECT_EQ(countedFigures(epoch).pages, 4);

    // The export makes the pages the figures counted.
    ExportRun cut;
    // Runs the engine without the window on the same clips and options, so figures and export are
    // compared on equal terms.
    runExport(cut, clips(), folder.file("cut.swf"), options);
    ASSERT_EQ(cut.result.status, ExportStatus::Done);
    EXPECT_EQ(cut.result.pageCount, 4);

    epoch = frame->bookFigures()->epoch();
    undo.undo();
    EXPECT_EQ(cutAt(0), PageCut::AsBook);
    checkMarks(PageCut::AsBook);
    EXPECT_EQ(previewPages(0), 1);
    EXPECT_EQ(countedFigures(epoch).pages, 3);
    undo.redo();
    EXPECT_EQ(cutAt(0), PageCut::CutDoublePages);
    EXPECT_EQ(previewPages(0), 2);

    // A selection of different cuts shows no mark; a command gives them all
    // one cut, undone in one step.
    select({0, 1, 2});
    checkNoMark();
    frame->action(Command::KeepWhole)->trigger();
    EXPECT_EQ(cutAt(0), PageCut::KeepWhole);
    EXPECT_EQ(cutAt(1), PageCut::KeepWhole);
    EXPECT_EQ(cutAt(2), PageCut::KeepWhole);
    checkMarks(PageCut::KeepWhole);
    // One undo gives every picture back its own earlier cut, not one common value.
    undo.undo();
    EXPECT_EQ(cutAt(0), PageCut::CutDoublePages);
    EXPECT_EQ(cutAt(1), PageCut::AsBook);
    EXPECT_EQ(cutAt(2), PageCut::AsBook);

    // The book's own option, where a picture follows it, and the cut kept
    // with its picture when the list is sorted.
    options.imageAutoPaging = true;
    select({2});
    frame->action(Command::KeepWhole)->trigger();
    // By name, spread2 moves from row 2 to row 1, ahead of tall, and its KeepWhole must move with
    // it.
    list().sortByNameKeepingSelection();
    ASSERT_EQ(names(), (std::vector<std::string>{"spread1", "spread2", "tall"}));
    EXPECT_EQ(cutAt(1), PageCut::KeepWhole);
    ExportRun kept;
    runExport(kept, clips(), folder.file("kept.swf"), options);
    ASSERT_EQ(kept.result.status, ExportStatus::Done);
    // spread1 is cut in two by its own setting, spread2 stays whole although the book now cuts,
    // and tall follows the book but is upright, so it stays one page.
    EXPECT_EQ(kept.result.pageCount, 2 + 1 + 1);

    select({0});
    frame->action(Command::CutAsBook)->trigger();
    EXPECT_EQ(cutAt(0), PageCut::AsBook);
    EXPECT_EQ(undo.undoText(), QStringLiteral("책 설정 따르기"));
}

} // namespace
} // namespace pagrin::test
