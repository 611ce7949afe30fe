// The main window on the way from a folder of scans to a book: Auto Sort and
// what turns it off, Import Folder, lists saved and opened again with the
// recent ones, the first window's size, the report of an export that fits
// the status bar, and what the export dialog proposes.

#include "BookFixtures.h"
#include "GuiTestSupport.h"

#include "app/Application.h"
#include "app/BookFigures.h"
#include "app/ClipListView.h"
#include "app/FileDialogs.h"
#include "app/MainWindow.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QUndoStack>

#include <filesystem>
#include <fstream>
#include <memory>

namespace pagrin::test {
namespace {

// Puts a MainWindow through the commands a reader of scans uses and then checks the list, the auto
// sort switch, the status text and the stored state. The window works on the fixture's AppState
// and ExportOptions by reference, so a test can set a field and see the window follow, or run a
// command and read the field back. Pictures are made in a temporary folder, chooser callbacks
// mostly stand in for the dialogs, and warnings are collected for reading. Tests about the start
// of the program or a second window build these beside the fixture's own.
class MainWindowBookTest : public ::testing::Test {
protected:
    // The switch goes off before the window exists, so files stay in the order they are added. A
    // test that wants sorting sets state.autoSort itself; the window sees that, since it refers to
    // the same state.
    MainWindowBookTest()
    {
        state.autoSort = false;
        frame = std::make_unique<MainWindow>(state, options);
        frame->show();
    }

    QDir dir() const { return QDir(folder.path()); }

    // Makes one file for each letter and keeps the order of the letters: "db" gives d.png, then
    // b.png. The subfolder is simply put before the name, so it has to end in a slash: "more/" and
    // f give more/f.png.
    QStringList picturePaths(const QString& letters, const QString& subfolder = QString())
    {
        QStringList paths;
        for (QChar letter : letters)
            paths << makeFile(dir(), subfolder + QString(letter) + QStringLiteral(".png"));
        return paths;
    }

    // Goes through the QAction as a click in the menu does, so a checkable action changes its mark
    // before its handler runs.
    void run(Command command) { frame->action(command)->trigger(); }

    // The names come without their extension: b.png and d.png read "b,d". An empty list gives an
    // empty string.
    QString names() const
    {
        QStringList text;
        const ClipList& clips = frame->clipList()->clips();
        for (int i = 0; i < clips.count(); ++i)
            text << QString::fromStdString(clips.clipAt(i)->name);
        return text.join(QLatin1Char(','));
    }

    // Paths stay std::string and are not turned into QString, so a name that is no valid UTF-8 is
    // compared byte for byte.
    std::vector<std::string> paths() const
    {
        std::vector<std::string> all;
        const ClipList& clips = frame->clipList()->clips();
        for (int i = 0; i < clips.count(); ++i)
            all.push_back(clips.clipAt(i)->path);
        return all;
    }

    // Selects exactly one row. The current index is set with NoUpdate so that moving it leaves the
    // selection just made alone.
    void selectRow(int row)
    {
        ClipListView* list = frame->clipList();
        const QModelIndex index = list->model()->index(row, 0);
        list->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
        list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }

    // Declared before the state and the window, so the temporary settings are in place while those
    // are built and until they are gone. Its path is the file that Application reads in these
    // tests.
    TemporarySettings settings;
    QTemporaryDir folder;
    CapturedWarnings warnings;
    AppState state;
    ExportOptions options;
    // Declared last and therefore destroyed first, while the state and the options it refers to
    // still live.
    std::unique_ptr<MainWindow> frame;
};

// ------------------------------------------------------------ Auto Sort

TEST_F(MainWindowBookTest, WithAutoSortOnEveryAdditionLandsSorted)
{
    // Set after the window was built: the window looks at the switch when files arrive, not once
    // at the start.
    state.autoSort = true;
    frame->setImportChooser([&](QWidget*) { return picturePaths(QStringLiteral("db")); });
    run(Command::Import);
    EXPECT_EQ(names(), QStringLiteral("b,d"));

    // A drop below the last line, and a folder chosen by Import Folder.
    std::unique_ptr<QMimeData> drop = fileDrop(picturePaths(QStringLiteral("ca")));
    // The point lies below the two lines already there, so the drop by itself would go to the end.
    // Sorting puts a before b and c between b and d all the same.
    ASSERT_TRUE(dragAndDrop(frame->clipList()->viewport(), QPoint(5, 200), drop.get()));
    EXPECT_EQ(names(), QStringLiteral("a,b,c,d"));
    // Only the files are wanted here. The paths returned are dropped because the chooser hands
    // over the folder itself.
    picturePaths(QStringLiteral("fe"), QStringLiteral("more/"));
    frame->setImportFolderChooser([&](QWidget*) { return dir().filePath(QStringLiteral("more")); });
    run(Command::ImportFolder);
    EXPECT_EQ(names(), QStringLiteral("a,b,c,d,e,f"));
    EXPECT_TRUE(state.autoSort);

    // The paths of the command line.
    const QStringList given = picturePaths(QStringLiteral("zyx"), QStringLiteral("args/"));
    {
        // The inner scope ends the QSettings object, which writes the file, before the application
        // below reads it.
        QSettings file(settings.filePath(), QSettings::IniFormat);
        file.setValue(QStringLiteral("State/autoSort"), 1);
    }
    Application app;
    app.start(given);
    QStringList seen;
    // The list belongs to the window that Application made, not to the fixture's frame, so names()
    // can't be used.
    const ClipList& clips = app.mainWindow()->clipList()->clips();
    for (int i = 0; i < clips.count(); ++i)
        seen << QString::fromStdString(clips.clipAt(i)->name);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}));
    app.mainWindow()->close();
    app.finish();
}

TEST_F(MainWindowBookTest, AMoveTurnsAutoSortOffSaysSoAndUndoBringsBothBack)
{
    state.autoSort = true;
    frame->setImportChooser([&](QWidget*) { return picturePaths(QStringLiteral("cab")); });
    run(Command::Import);
    ASSERT_EQ(names(), QStringLiteral("a,b,c"));
    selectRow(0);
    // Brings the enable states up to date with the selection just made before one of them is read.
    frame->updateCommands();
    ASSERT_TRUE(frame->action(Command::MoveDown)->isEnabled());

    // Moving a below b breaks the order of names, so the switch can't stay on. Both changes make
    // up one undo step, which is why a single Undo below restores a,b,c together with the mark.
    run(Command::MoveDown);
    EXPECT_EQ(names(), QStringLiteral("b,a,c"));
    EXPECT_FALSE(state.autoSort);
    EXPECT_FALSE(frame->action(Command::AutoSort)->isChecked());
    EXPECT_EQ(frame->statusText(), QStringLiteral("자동 정렬을 해제했습니다. 목록은 직접 정한 순서를 따릅니다."));

    run(Command::Undo);
    EXPECT_EQ(names(), QStringLiteral("a,b,c"));
    EXPECT_TRUE(state.autoSort);
    EXPECT_TRUE(frame->action(Command::AutoSort)->isChecked());
    run(Command::Redo);
    EXPECT_EQ(names(), QStringLiteral("b,a,c"));
    EXPECT_FALSE(frame->action(Command::AutoSort)->isChecked());

    // Switched on again it sorts; undoing that gives the arranged list with
    // the switch off.
    run(Command::AutoSort);
    EXPECT_EQ(names(), QStringLiteral("a,b,c"));
    EXPECT_TRUE(frame->action(Command::AutoSort)->isChecked());
    // The stack holds the import, the move and now the switch with its sort. One Undo takes only
    // the last away, which leads back to b,a,c and not to the imported order.
    run(Command::Undo);
    EXPECT_EQ(names(), QStringLiteral("b,a,c"));
    EXPECT_FALSE(state.autoSort);
    EXPECT_FALSE(frame->action(Command::AutoSort)->isChecked());
}

// ------------------------------------------------------------ Import Folder

TEST_F(MainWindowBookTest, ImportFolderIsInTheFileMenuAndTakesTheFolderAsADropOfIt)
{
    QAction* command = frame->action(Command::ImportFolder);
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(frame->fileMenu()->actions().contains(command));
    EXPECT_EQ(command->text(), QStringLiteral("폴더 가져오기…"));
    EXPECT_EQ(command->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+O")));
    EXPECT_TRUE(command->isEnabled());

    // The folder gets two pictures, one more in a subfolder and a text file. The count of 3
    // further down shows that the subfolder is searched and the text file left out.
    picturePaths(QStringLiteral("ba"), QStringLiteral("Vol 1/"));
    picturePaths(QStringLiteral("c"), QStringLiteral("Vol 1/extra/"));
    makeFile(dir(), QStringLiteral("Vol 1/notes.txt"));
    const QString chosen = dir().filePath(QStringLiteral("Vol 1"));
    QWidget* asked = nullptr;
    frame->setImportFolderChooser([&](QWidget* parent) {
        asked = parent;
        return chosen;
    });
    run(Command::ImportFolder);
    EXPECT_EQ(asked, frame.get());
    EXPECT_EQ(frame->clipList()->undoStack()->undoText(), QStringLiteral("그림 추가"));
    // Next time the dialog opens beside it.
    EXPECT_EQ(QString::fromStdString(state.lastImportFolder), dir().absolutePath());

    // The same as a drop of the folder onto the list.
    AppState otherState;
    // The second window gets a state of its own, so that neither window changes what the other one
    // records. Auto sort is off here too, or the two orders could not be compared.
    otherState.autoSort = false;
    MainWindow other(otherState, options);
    std::unique_ptr<QMimeData> drop = fileDrop({chosen});
    ASSERT_TRUE(dragAndDrop(other.clipList()->viewport(), QPoint(5, 5), drop.get()));
    QStringList dropped;
    for (int i = 0; i < other.clipList()->clips().count(); ++i)
        dropped << QString::fromStdString(other.clipList()->clips().clipAt(i)->name);
    // The two lists are compared with each other and not with a fixed order, so the test holds in
    // whatever order the folder gives its files. The count after it keeps two empty lists from
    // passing as equal.
    EXPECT_EQ(names(), dropped.join(QLatin1Char(',')));
    EXPECT_EQ(frame->clipList()->clips().count(), 3);

    // A cancelled dialog adds nothing.
    frame->setImportFolderChooser([](QWidget*) { return QString(); });
    run(Command::ImportFolder);
    EXPECT_EQ(frame->clipList()->clips().count(), 3);
}

TEST_F(MainWindowBookTest, TheFolderDialogIsTitledAndChoosesFolders)
{
    QString title;
    // Starts at a value other than the expected one, so the check fails if the dialog is not seen.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QString opensIn;
    // Has to be registered before the dialog opens, because chooseImportFolder returns only once
    // the dialog is closed. The callback reads what it needs first and rejects last; the rejection
    // comes back as an empty path.
    whenModalShows([&](QWidget* dialog) {
        auto* files = static_cast<QFileDialog*>(dialog);
        title = files->windowTitle();
        mode = files->fileMode();
        opensIn = files->directory().absolutePath();
        files->reject();
    });
    EXPECT_TRUE(chooseImportFolder(frame.get(), folder.path()).isEmpty());
    EXPECT_EQ(title, QStringLiteral("폴더 가져오기"));
    EXPECT_EQ(mode, QFileDialog::Directory);
    EXPECT_EQ(opensIn, dir().absolutePath());
}

// ------------------------------------------------------------ lists

TEST_F(MainWindowBookTest, ASavedListComesBackInItsOrderWithKoreanAndOddByteNames)
{
    // A folder with a Korean name, a name that is no UTF-8 and a book.
    const std::filesystem::path root = folder.path().toStdString();
    // The folder and its files are made through std::filesystem, which takes the bytes of a name
    // as they are.
    std::filesystem::create_directories(root / "scans");
    // The second name is not valid UTF-8; the space after \xE8 also ends the hex escape. The third
    // holds a tab, the character that separates the fields of a saved line.
    for (const std::string& name : std::vector<std::string>{"한글 1.png", "\xB1\xE8 2.png", "3\tb.png"})
        std::ofstream(root / "scans" / name).put('x');
    writeArchive((root / "scans" / "4.cbz").string(), ArchiveKind::Zip,
                 {BookEntry::file("p1.jpg", "a"), BookEntry::file("p2.jpg", "b")});
    frame->clipList()->addPaths({QString::fromStdString((root / "scans").string())});
    // Three pictures and the two pages of the archive: each page is a clip of its own.
    ASSERT_EQ(frame->clipList()->clips().count(), 5);
    // Arranged by hand: the last picture first.
    frame->clipList()->selectAll();
    selectRow(4);
    // Each call moves the selected line up by one, so the line at row 4 ends at row 2. The order
    // is now one that neither the folder nor a sort gave.
    frame->clipList()->moveSelection(-1);
    frame->clipList()->moveSelection(-1);
    // Taken from the list as it stands, since the order in which the folder gave its files is not
    // known here.
    const std::vector<std::string> arranged = paths();
    const QString arrangedNames = names();

    const QString list = dir().filePath(QStringLiteral("책 목록.pagrinlist"));
    ASSERT_TRUE(frame->saveList(list));
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith("Pagrin list 1\n"));
    // One header line and one line for each of the five clips: 1 + 5 = 6. A name can't add a line.
    EXPECT_EQ(text.count('\n'), 6);
    // Bytes that are no UTF-8 are written as a backslash, x and two hex digits. Valid Korean text
    // stays readable, as the next check shows.
    EXPECT_TRUE(text.contains("\\xB1\\xE8 2.png"));
    EXPECT_TRUE(text.contains("한글 1.png"));
    // A page of an archive is stored as the path of the archive, the word entry and the page's
    // name in it, with tabs between them.
    EXPECT_TRUE(text.contains("4.cbz\tentry\tp"));

    // The saved list comes back into an empty one, so what is compared below was read from the
    // file.
    run(Command::ClearList);
    state.autoSort = true;  // the saved order is not the names': it wins
    frame->setOpenListChooser([&](QWidget*) { return list; });
    run(Command::OpenList);
    EXPECT_EQ(paths(), arranged);
    EXPECT_EQ(names(), arrangedNames);
    EXPECT_FALSE(state.autoSort);
    EXPECT_EQ(frame->statusText(), QStringLiteral("자동 정렬을 해제했습니다. 목록은 저장된 순서를 따릅니다."));
    // No warning means that each stored path, the odd bytes and the tab included, led to its file
    // again.
    EXPECT_TRUE(warnings.texts().isEmpty()) << warnings.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(frame->clipList()->undoStack()->undoText(), QStringLiteral("목록 열기"));

    // One edit: undo gives the empty list with the switch on.
    run(Command::Undo);
    EXPECT_EQ(frame->clipList()->clips().count(), 0);
    EXPECT_TRUE(state.autoSort);
}

TEST_F(MainWindowBookTest, PicturesThatAreGoneAreNamedInOneMessage)
{
    const QStringList pictures = picturePaths(QStringLiteral("abcd"));
    frame->clipList()->addFiles(pictures);
    const QString list = dir().filePath(QStringLiteral("book.pagrinlist"));
    ASSERT_TRUE(frame->saveList(list));
    // b.png and d.png are deleted after the save, so the list file still names them.
    ASSERT_TRUE(QFile::remove(pictures[1]));
    ASSERT_TRUE(QFile::remove(pictures[3]));

    run(Command::ClearList);
    // Missing pictures don't make opening fail: the call succeeds with a and c, and one warning
    // lists both missing paths.
    ASSERT_TRUE(frame->openList(list));
    EXPECT_EQ(names(), QStringLiteral("a,c"));
    ASSERT_EQ(warnings.texts().size(), 1);
    EXPECT_EQ(warnings.texts().first(), QStringLiteral("목록의 다음 그림이 더 이상 없습니다:\n")
                                            + QDir::toNativeSeparators(pictures[1]) + QLatin1Char('\n')
                                            + QDir::toNativeSeparators(pictures[3]));
}

TEST_F(MainWindowBookTest, AFileThatIsNotAListIsRefusedAndTheListStays)
{
    frame->clipList()->addFiles(picturePaths(QStringLiteral("ab")));
    // The text names pictures line by line but lacks the header line that a saved list begins
    // with. It is refused before the list on screen changes, and it does not become a recent one.
    const QString other = makeFile(dir(), QStringLiteral("notes.txt"), "a.png\nb.png\n");
    EXPECT_FALSE(frame->openList(other));
    EXPECT_EQ(names(), QStringLiteral("a,b"));
    EXPECT_EQ(warnings.texts(),
              QStringList{QDir::toNativeSeparators(other) + QStringLiteral("은(는) Pagrin 목록이 아닙니다.")});
    EXPECT_TRUE(state.recentLists.empty());
}

TEST_F(MainWindowBookTest, OpenRecentKeepsTheLastFiveListsTheLatestFirst)
{
    frame->clipList()->addFiles(picturePaths(QStringLiteral("a")));
    QMenu* recent = frame->recentMenu();
    ASSERT_NE(recent, nullptr);
    EXPECT_TRUE(frame->fileMenu()->actions().contains(recent->menuAction()));
    EXPECT_FALSE(recent->menuAction()->isEnabled());

    QStringList saved;
    for (int i = 1; i <= 7; ++i) {
        // Prepending keeps the newest first: after the loop the order is list 7 down to list 1,
        // and the first five are 7, 6, 5, 4 and 3.
        saved.prepend(dir().filePath(QStringLiteral("list %1.pagrinlist").arg(i)));
        ASSERT_TRUE(frame->saveList(saved.first()));
    }
    const QStringList latestFive = saved.mid(0, 5);
    // Stands in for opening the menu, so that its entries are up to date. Each entry carries its
    // full path as data, while its text begins with a number as mnemonic.
    emit recent->aboutToShow();
    QStringList shown;
    for (QAction* item : recent->actions())
        shown << item->data().toString();
    EXPECT_EQ(shown, latestFive);
    EXPECT_TRUE(recent->actions().first()->text().startsWith(QStringLiteral("&1 ")));
    EXPECT_TRUE(recent->menuAction()->isEnabled());
    ASSERT_EQ(state.recentLists.size(), 5u);
    EXPECT_EQ(QString::fromStdString(state.recentLists.front()), latestFive.first());

    // Opening one from the menu puts it first; it is kept at exit.
    frame->clipList()->clearAll();
    // The last entry is list 3. Opening it moves it to the front, so the order becomes 3, 7, 6, 5,
    // 4.
    recent->actions().last()->trigger();
    EXPECT_EQ(names(), QStringLiteral("a"));
    EXPECT_EQ(QString::fromStdString(state.recentLists.front()), latestFive.last());
    ASSERT_TRUE(saveState(state, options));
    AppState loaded;
    ExportOptions loadedOptions;
    loadSettings(loaded, loadedOptions);
    EXPECT_EQ(loaded.recentLists, state.recentLists);
}

// ------------------------------------------------------------ the window

TEST_F(MainWindowBookTest, TheFirstWindowHasRoomForTheListAndThePreviewWithinTheScreen)
{
    AppState first;
    MainWindow window(first, options);
    window.show();
    // The expected size is the smaller of 800 by 560 and the free area of the screen: 1920 by 1040
    // leaves 800 by 560, while 640 by 480 would give 640 by 480.
    const QSize room = window.screen()->availableGeometry().size();
    // The outer size, frame included, as the stored one is.
    EXPECT_EQ(window.frameGeometry().size(), QSize(std::min(800, room.width()), std::min(560, room.height())));

    AppState huge;
    // A stored size 500 larger than the screen each way, as after a change to a smaller screen,
    // must not be taken as it is.
    huge.geometry.width = room.width() + 500;
    huge.geometry.height = room.height() + 500;
    MainWindow large(huge, options);
    large.show();
    EXPECT_LE(large.frameGeometry().width(), room.width());
    EXPECT_LE(large.frameGeometry().height(), room.height());
}

TEST_F(MainWindowBookTest, TheSavedReportElidesThePathInItsMiddle)
{
    // Takes the place of the export for this scope. Nothing is written; the counts 12 and 3 are
    // there to be found in the report.
    const ScopedExportWorker worker([](ExportJob&) {
        ExportResult result = ExportResult::done();
        result.pageCount = 12;
        result.partCount = 3;
        return result;
    });
    frame->resize(700, 500);
    frame->clipList()->addFiles(picturePaths(QStringLiteral("a")));
    // The start, thirty folders and the file name come to 312 characters, more than a window of
    // 700 pixels can show.
    QString deep = QStringLiteral("/tmp/start");
    for (int i = 0; i < 30; ++i)
        deep += QStringLiteral("/folder %1").arg(i);
    const QString path = deep + QStringLiteral("/the end.swf");
    frame->setExportChooser([&](QWidget*) { return path; });
    run(Command::Export);

    const auto* pane = frame->findChild<QLabel*>(QStringLiteral("idleText"));
    ASSERT_NE(pane, nullptr);
    const QString shown = frame->statusText();
    // The start of the path and the tail with the counts survive; the ellipsis, U+2026, stands for
    // what was cut between them.
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/tmp/"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral(".swf에 저장했습니다 (페이지: 12, 파트 무비: 3)")))
        << shown.toStdString();
    // Measured with the label's own font, so the check holds whatever font the system uses. The
    // tool tip keeps the full text.
    EXPECT_LE(QFontMetrics(pane->font()).horizontalAdvance(shown), pane->contentsRect().width());
    EXPECT_EQ(pane->toolTip(), path + QStringLiteral("에 저장했습니다 (페이지: 12, 파트 무비: 3)"));

    // A wider window shows more of the path.
    frame->resize(1000, 500);
    // The new width reaches the label through events, so the longer text is waited for.
    ASSERT_TRUE(waitUntil([&] { return frame->statusText().size() > shown.size(); }));
}

TEST_F(MainWindowBookTest, TheExportDialogProposesTheBooksNameInTheFolderOfTheLastExport)
{
    const ScopedExportWorker worker([](ExportJob&) { return ExportResult::done(); });
    EXPECT_TRUE(frame->bookName().isEmpty());

    // A folder's pictures: the folder's name.
    picturePaths(QStringLiteral("ab"), QStringLiteral("Vol 3/"));
    frame->clipList()->addPaths({dir().filePath(QStringLiteral("Vol 3"))});
    EXPECT_EQ(frame->bookName(), QStringLiteral("Vol 3"));
    // With no export yet, the folder in which an import would start is proposed.
    EXPECT_EQ(frame->proposedExportPath(), QDir(frame->importStartFolder()).filePath(QStringLiteral("Vol 3.swf")));

    // An export goes somewhere: the next one is proposed there.
    const QString books = dir().filePath(QStringLiteral("books"));
    ASSERT_TRUE(QDir().mkpath(books));
    frame->setExportChooser([&](QWidget*) { return books + QStringLiteral("/first.swf"); });
    run(Command::Export);
    // Stored without the slash at its end. From here on the folder comes from the last export and
    // the name still from the list, not from first.swf.
    EXPECT_EQ(QString::fromStdString(state.lastExportFolder), books);
    EXPECT_EQ(frame->proposedExportPath(), books + QStringLiteral("/Vol 3.swf"));

    // An archive's pictures: the archive's name; a picture of its own: its name.
    frame->clipList()->clearAll();
    writeArchive(dir().filePath(QStringLiteral("Tome 2.cbz")).toStdString(), ArchiveKind::Zip,
                 {BookEntry::file("01.jpg", "a")});
    frame->clipList()->addFiles({dir().filePath(QStringLiteral("Tome 2.cbz"))});
    EXPECT_EQ(frame->bookName(), QStringLiteral("Tome 2"));
    frame->clipList()->clearAll();
    frame->clipList()->addFiles(picturePaths(QStringLiteral("p")));
    EXPECT_EQ(frame->proposedExportPath(), books + QStringLiteral("/p.swf"));

    // The dialog opens there with the name filled in.
    QString opensIn;
    QStringList selected;
    whenModalShows([&](QWidget* dialog) {
        auto* files = static_cast<QFileDialog*>(dialog);
        opensIn = files->directory().absolutePath();
        selected = files->selectedFiles();
        files->reject();
    });
    // The chooser returns empty because the callback rejects the dialog. Folder and file name were
    // read before that.
    EXPECT_TRUE(chooseExportFile(frame.get(), frame->proposedExportPath()).isEmpty());
    EXPECT_EQ(opensIn, books);
    EXPECT_EQ(selected, QStringList{books + QStringLiteral("/p.swf")});
}

TEST_F(MainWindowBookTest, TheFiguresSayCountingOnlyUntilTheyAreCounted)
{
    frame->clipList()->addFiles(picturePaths(QStringLiteral("cab")));
    frame->clipList()->addPaths({makeFile(dir(), QStringLiteral("more/d.png"))});
    // The sort and its undo change the list while its pictures may still be counted. The figures
    // must nevertheless settle on 3 + 1 = 4.
    frame->clipList()->sortByNameKeepingSelection();
    frame->clipList()->undoStack()->undo();
    BookFigures& figures = *frame->bookFigures();
    ASSERT_TRUE(waitUntil([&] { return figures.figures().pictures == 4 && figures.figures().complete(); }));
    // Complete figures and a counter at rest are two conditions; the text is read only when both
    // hold.
    ASSERT_TRUE(waitUntil([&] { return !figures.counting(); }));
    EXPECT_FALSE(frame->bookText().contains(QStringLiteral("세는 중"))) << frame->bookText().toStdString();
    EXPECT_TRUE(frame->bookText().startsWith(QStringLiteral("그림: 4 · 쪽: 0"))) << frame->bookText().toStdString();
}

} // namespace
} // namespace pagrin::test
