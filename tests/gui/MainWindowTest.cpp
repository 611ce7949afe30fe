// The application and its main window: the menu, the tool bar, the context
// menu, the shortcuts, the status bar, each command with its enable and check
// rule, the report of an export, the window rectangle (also when maximised),
// the import folder, the files of the command line and the settings at exit.

#include "GuiTestSupport.h"

#include "app/AboutDialog.h"
#include "app/ExportProgressDialog.h"
#include "app/FileDialogs.h"
#include "app/MainWindow.h"
#include "app/OptionsDialog.h"
#include "app/Application.h"
#include "app/Settings.h"
#include "app/ClipListView.h"
#include "app/BookFigures.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>

#include <memory>

namespace pagrin::test {
namespace {

// Checks the main window from its menus to its closing, command by command, with the state and
// options it shares by reference with the fixture. Most tests set a chooser callback, trigger an
// action and read the list, the status text or the shared state. Where the dialog itself matters,
// a callback registered beforehand inspects it and closes it. The tests of the window rectangle
// close a window and look at what it recorded, and the last ones run a whole Application from a
// settings file through start, close and finish.
class MainWindowTest : public ::testing::Test {
protected:
    // Auto sort is off before the window is built, so the tests see files in the order of their
    // import unless they switch it on.
    MainWindowTest()
    {
        state.autoSort = false;
        frame = std::make_unique<MainWindow>(state, options);
        frame->show();
    }

    // One file for each letter, returned in the order of the letters and not of the alphabet:
    // "cab" gives c.png, a.png, b.png.
    QStringList picturePaths(const QString& letters)
    {
        QStringList paths;
        for (QChar letter : letters)
            paths << makeFile(QDir(folder.path()), QString(letter) + QStringLiteral(".png"));
        return paths;
    }

    void run(Command command) { frame->action(command)->trigger(); }

    // The names are joined with nothing between them, so three clips c, a and b read "cab" and an
    // empty list reads as an empty string.
    QString names() const
    {
        QString text;
        const ClipList& clips = frame->clipList()->clips();
        for (int i = 0; i < clips.count(); ++i)
            text += QString::fromStdString(clips.clipAt(i)->name);
        return text;
    }

    // A separator becomes "-", and the ampersands of the mnemonics stay in the text, so one
    // comparison covers texts, mnemonics, groups and order. A submenu appears as its own action.
    QStringList menuTexts(QMenu* menu) const
    {
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    }

    // Comes before the window so that the temporary settings are in place first and outlast it.
    TemporarySettings settings;
    QTemporaryDir folder;
    CapturedWarnings warnings;
    AppState state;
    ExportOptions options;
    // Last member, so the window goes before the state and the options it refers to.
    std::unique_ptr<MainWindow> frame;
};

TEST_F(MainWindowTest, TheMenuHasItsTextsMnemonicsAndOrder)
{
    const QList<QAction*> menus = frame->menuBar()->actions();
    // An assertion, since the lines below index the list and must not run on a shorter one.
    ASSERT_EQ(menus.size(), 5);
    EXPECT_EQ(menus[0]->text(), QStringLiteral("파일(&F)"));
    EXPECT_EQ(menus[1]->text(), QStringLiteral("편집(&E)"));
    EXPECT_EQ(menus[2]->text(), QStringLiteral("보기(&V)"));
    EXPECT_EQ(menus[3]->text(), QStringLiteral("도구(&T)"));
    EXPECT_EQ(menus[4]->text(), QStringLiteral("도움말(&H)"));
    EXPECT_EQ(menuTexts(frame->viewMenu()), QStringList{QStringLiteral("미리 보기(&P)")});
    EXPECT_EQ(menuTexts(frame->fileMenu()),
              (QStringList{QStringLiteral("그림 파일 가져오기(&I)"), QStringLiteral("폴더 가져오기…"),
                           QStringLiteral("Flash 무비 내보내기(&E)"), QStringLiteral("플레이어로 보내기(&P)"),
                           QStringLiteral("-"), QStringLiteral("목록 열기(&O)..."), QStringLiteral("최근 목록(&R)"),
                           QStringLiteral("목록 저장(&S)..."), QStringLiteral("-"), QStringLiteral("끝내기(&X)")}));
    EXPECT_EQ(menuTexts(frame->toolsMenu()),
              (QStringList{QStringLiteral("이름 순 정렬(&N)"), QStringLiteral("자동 정렬(&A)"),
                           QStringLiteral("전체 목록 지우기(&D)"), QStringLiteral("-"),
                           QStringLiteral("설정(&O)...")}));
    EXPECT_EQ(menuTexts(frame->editMenu()),
              (QStringList{QStringLiteral("실행 취소(&U)"), QStringLiteral("다시 실행(&R)"), QStringLiteral("-"),
                           QStringLiteral("목록에서 제거(&M)"), QStringLiteral("모두 선택(&A)"), QStringLiteral("-"),
                           QStringLiteral("위로 이동(&P)"), QStringLiteral("아래로 이동(&W)")}));
    EXPECT_EQ(menuTexts(frame->helpMenu()), QStringList{QStringLiteral("Pagrin 정보(&A)...")});
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Pagrin"));
}

TEST_F(MainWindowTest, TheCommandsHaveTheirStandardShortcutsShownInTheMenus)
{
    // The shortcuts are written in Qt's portable form, so the comparison doesn't depend on how a
    // platform displays its keys. An empty string demands that the command has none.
    const struct {
        Command command;
        const char* keys;  // portable text; empty: none
    } shortcuts[] = {
        {Command::Import, "Ctrl+O"},     {Command::Export, "Ctrl+E"},    {Command::Exit, "Ctrl+Q"},
        {Command::About, "F1"},          {Command::Undo, "Ctrl+Z"},      {Command::Redo, "Ctrl+Shift+Z"},
        {Command::Remove, "Del"},        {Command::SelectAll, "Ctrl+A"}, {Command::MoveUp, "Alt+Up"},
        {Command::MoveDown, "Alt+Down"}, {Command::SortByName, ""},      {Command::AutoSort, ""},
        {Command::ClearList, ""},        {Command::Options, ""},         {Command::OpenExportFolder, ""},
        {Command::ImportFolder, "Ctrl+Shift+O"}, {Command::SaveList, "Ctrl+S"}, {Command::OpenList, ""},
    };
    const QList<QMenu*> menus{frame->fileMenu(), frame->editMenu(), frame->toolsMenu(), frame->helpMenu()};
    for (const auto& entry : shortcuts) {
        QAction* action = frame->action(entry.command);
        ASSERT_NE(action, nullptr);
        // Names the command in a failure message, which would otherwise show only the two key
        // texts.
        SCOPED_TRACE(action->text().toStdString());
        EXPECT_EQ(action->shortcut().toString(QKeySequence::PortableText), QString::fromLatin1(entry.keys));
        if (!action->shortcut().isEmpty()) {
            // A shortcut has to be discoverable: a command that has one must stand in at least one
            // of these four menus.
            const bool inAMenu = std::any_of(menus.begin(), menus.end(),
                                             [&](QMenu* menu) { return menu->actions().contains(action); });
            EXPECT_TRUE(inAMenu);
            // The tool tip ends with the keys in the platform's own notation, for instance
            // "(Ctrl+O)", hence the native text here and the portable one above.
            EXPECT_TRUE(action->toolTip().endsWith(
                QStringLiteral("(%1)").arg(action->shortcut().toString(QKeySequence::NativeText))))
                << action->toolTip().toStdString();
        }
    }
    // shortcut() gives only the first key sequence of an action. Ctrl+Y is a further one for Redo
    // and has to be looked up in shortcuts().
    EXPECT_TRUE(frame->action(Command::Redo)->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Y"))));
}

TEST_F(MainWindowTest, TheToolBarHoldsTheMainCommandsEachWithAnIcon)
{
    ASSERT_NE(frame->toolBar(), nullptr);
    // The order counts: the lists are compared as a whole, so a new button on the tool bar needs
    // an entry here.
    QList<QAction*> expected{frame->action(Command::Import), frame->action(Command::Export),
                             frame->action(Command::Undo),   frame->action(Command::Redo),
                             frame->action(Command::Remove), frame->action(Command::MoveUp),
                             frame->action(Command::MoveDown)};
    QList<QAction*> shown;
    for (QAction* action : frame->toolBar()->actions()) {
        // Separators are actions of the tool bar as well, but have neither icon nor command.
        if (action->isSeparator())
            continue;
        shown << action;
        EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
        // A tool tip shows an ampersand literally, so the mnemonic of the menu text must have been
        // taken out.
        EXPECT_FALSE(action->toolTip().contains(QLatin1Char('&'))) << action->toolTip().toStdString();
    }
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(frame->toolBar()->isVisible());
}

TEST_F(MainWindowTest, TheListsContextMenuOffersPreviewRemoveMoveAndSort)
{
    frame->setImportChooser([&](QWidget*) { return picturePaths(QStringLiteral("ab")); });
    run(Command::Import);
    // visualRect answers in the coordinates of the viewport. The event therefore goes to the
    // viewport, with the same point mapped to the screen as its global position.
    const QRect first = frame->clipList()->visualRect(frame->clipList()->model()->index(0, 0));
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, first.center(),
                                frame->clipList()->viewport()->mapToGlobal(first.center()));
    QCoreApplication::sendEvent(frame->clipList()->viewport(), &menuEvent);
    QMenu* menu = frame->listMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(waitUntil([&] { return menu->isVisible(); }, 2000));
    // The number takes in separators too, because actions() returns them along with the commands.
    EXPECT_EQ(menu->actions().count(), 15);
    for (Command command :
         {Command::Remove, Command::MoveUp, Command::MoveDown, Command::SortByName, Command::SelectAll,
          Command::CutDoublePages, Command::KeepWhole, Command::CutAsBook, Command::RemoveLeftOut})
        EXPECT_TRUE(menu->actions().contains(frame->action(command)));
    // The first entry shows or hides the preview, as View > Preview does.
    QAction* preview = menu->actions().value(0);
    // value(0) gives a null pointer for an empty menu, which this assertion catches; an index
    // operator would fail before it.
    ASSERT_NE(preview, nullptr);
    // It is the same QAction as in the View menu and not a copy, so the two marks can't differ.
    EXPECT_EQ(preview, frame->findChild<QAction*>(QStringLiteral("previewAction")));
    const bool shown = preview->isChecked();
    preview->trigger();
    EXPECT_NE(preview->isChecked(), shown);
    // The popup is closed by hand so that it isn't left open when the fixture takes the window
    // down.
    menu->hide();
}

TEST_F(MainWindowTest, TheEditCommandsFollowTheSelectionAndTheUndoStack)
{
    for (Command command : {Command::Undo, Command::Redo, Command::Remove, Command::SelectAll, Command::MoveUp,
                            Command::MoveDown})
        EXPECT_FALSE(frame->action(command)->isEnabled());

    frame->setImportChooser([&](QWidget*) { return picturePaths(QStringLiteral("bca")); });
    run(Command::Import);
    EXPECT_TRUE(frame->action(Command::Undo)->isEnabled());
    EXPECT_TRUE(frame->action(Command::SelectAll)->isEnabled());
    // An import selects nothing, so there is nothing to remove yet although the list can already
    // be selected and undone.
    EXPECT_FALSE(frame->action(Command::Remove)->isEnabled());

    run(Command::SelectAll);
    EXPECT_EQ(frame->clipList()->selectionModel()->selectedRows().size(), 3);
    EXPECT_TRUE(frame->action(Command::Remove)->isEnabled());
    // A selection is enough. With all three rows selected there is no room to move up, and the
    // command is enabled nevertheless.
    EXPECT_TRUE(frame->action(Command::MoveUp)->isEnabled());
    run(Command::AutoSort);  // a sorted list still moves by hand, which ends the sort
    EXPECT_TRUE(frame->action(Command::MoveUp)->isEnabled());
    EXPECT_TRUE(frame->action(Command::MoveDown)->isEnabled());
    EXPECT_EQ(names(), QStringLiteral("abc"));

    // Switching on sorted bca to abc in the same step, so one Undo restores the order and clears
    // the mark.
    run(Command::Undo);  // the switch with its sort
    EXPECT_EQ(names(), QStringLiteral("bca"));
    EXPECT_FALSE(frame->action(Command::AutoSort)->isChecked());
    EXPECT_TRUE(frame->action(Command::Redo)->isEnabled());
    // The tool tip names the step that Redo would repeat, here the auto sort just undone.
    EXPECT_TRUE(frame->action(Command::Redo)->toolTip().contains(QStringLiteral("자동 정렬")));
    // The three rows selected before are still selected after the sort and its undo, so Remove
    // empties the list. Export goes off with the last clip and comes back with the Undo.
    run(Command::Remove);
    EXPECT_EQ(names(), QString());
    EXPECT_FALSE(frame->action(Command::Export)->isEnabled());
    run(Command::Undo);
    EXPECT_EQ(names(), QStringLiteral("bca"));
    EXPECT_TRUE(frame->action(Command::Export)->isEnabled());
    // Clearing is an undo step like removing, so the list returns in its old order and Redo
    // empties it again.
    run(Command::ClearList);
    run(Command::Undo);
    EXPECT_EQ(names(), QStringLiteral("bca"));
    run(Command::Redo);
    EXPECT_EQ(names(), QString());
}

TEST_F(MainWindowTest, TheKeyboardMovesRemovesSelectsAndUndoes)
{
    frame->setImportChooser([&](QWidget*) { return picturePaths(QStringLiteral("abcd")); });
    run(Command::Import);
    frame->activateWindow();
    // Shortcuts reach an action only in the active window, so keys sent earlier would have no
    // effect.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    ClipListView* list = frame->clipList();
    list->setFocus();
    // Row 2 of abcd is c, the clip that the keys below carry about.
    list->selectionModel()->setCurrentIndex(list->model()->index(2, 0), QItemSelectionModel::ClearAndSelect);

    // Each line starts from the list the line before it left, so the order of the table matters. c
    // climbs from row 2 to row 0, stays there on the third press and comes down once; Undo and
    // Redo then repeat that last move. Delete takes c away, Ctrl+A and Delete take the rest, and
    // two Undos bring back first abd and then acbd.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* names;
    } keys[] = {
        {Qt::Key_Up, Qt::AltModifier, "acbd"},
        {Qt::Key_Up, Qt::AltModifier, "cabd"},
        {Qt::Key_Up, Qt::AltModifier, "cabd"},  // at the top already
        {Qt::Key_Down, Qt::AltModifier, "acbd"},
        {Qt::Key_Z, Qt::ControlModifier, "cabd"},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "acbd"},
        {Qt::Key_Delete, Qt::NoModifier, "abd"},
        {Qt::Key_A, Qt::ControlModifier, "abd"},
        {Qt::Key_Delete, Qt::NoModifier, ""},
        {Qt::Key_Z, Qt::ControlModifier, "abd"},
        {Qt::Key_Z, Qt::ControlModifier, "acbd"},
        {Qt::Key_Y, Qt::ControlModifier, "abd"},
    };
    for (const auto& entry : keys) {
        SCOPED_TRACE(QKeySequence(entry.key | entry.modifiers).toString().toStdString());
        QTest::keyClick(list, entry.key, entry.modifiers);
        EXPECT_EQ(names(), QString::fromLatin1(entry.names));
    }
}

TEST_F(MainWindowTest, TheStatusBarShowsReadyAndThePromptOfTheHighlightedCommand)
{
    // The idle text, shown as long as no command is highlighted and no export has been reported.
    EXPECT_EQ(frame->statusText(), QStringLiteral("준비"));
    const struct {
        Command command;
        const char* prompt;
    } prompts[] = {
        {Command::Import, "그림 파일을 가져 옵니다."},
        {Command::Export, "Flash 무비 파일을 만듭니다."},
        {Command::SortByName, "이름 순서로 정렬합니다."},
        {Command::AutoSort, "자동 정렬을 설정하거나 해제합니다."},
        {Command::Options, "설정 사항들을 지정합니다."},
        {Command::ClearList, "전체 목록을 지웁니다."},
        {Command::About, "프로그램 정보, 버전 번호, 저작권을 표시합니다."},
        {Command::Exit, "응용 프로그램을 끝냅니다."},
    };
    for (const auto& entry : prompts) {
        QAction* action = frame->action(entry.command);
        ASSERT_NE(action, nullptr);
        // Sends the status tip event that a menu sends when an item is highlighted. It starts at
        // the central widget and has to travel up to the window to be shown.
        action->showStatusText(frame->centralWidget());
        EXPECT_EQ(frame->statusText(), QString::fromUtf8(entry.prompt));
    }
    // Leaving the item brings the idle text back.
    QStatusTipEvent gone{QString()};
    // An empty tip is how Qt says that the highlight has gone.
    QCoreApplication::sendEvent(frame->centralWidget(), &gone);
    EXPECT_EQ(frame->statusText(), QStringLiteral("준비"));
}

TEST_F(MainWindowTest, ExportIsEnabledExactlyWhileTheListHoldsClips)
{
    EXPECT_FALSE(frame->action(Command::Export)->isEnabled());
    frame->setImportChooser([&](QWidget*) { return picturePaths(QStringLiteral("a")); });
    run(Command::Import);
    EXPECT_TRUE(frame->action(Command::Export)->isEnabled());
    run(Command::ClearList);
    EXPECT_FALSE(frame->action(Command::Export)->isEnabled());
    // These do not depend on the list and must stay enabled right after it was cleared.
    for (Command always : {Command::Import, Command::SortByName, Command::AutoSort, Command::ClearList,
                           Command::Options, Command::About, Command::Exit})
        EXPECT_TRUE(frame->action(always)->isEnabled());
}

TEST_F(MainWindowTest, ImportAddsTheChosenPathsInTheirOrderAndCancelAddsNothing)
{
    // The chooser returns this variable by reference capture, so clearing it later turns the next
    // import into a cancelled dialog, which is an empty list of paths.
    QStringList chosen = picturePaths(QStringLiteral("cab"));
    QWidget* asked = nullptr;
    frame->setImportChooser([&](QWidget* parent) {
        asked = parent;
        return chosen;
    });
    run(Command::Import);
    EXPECT_EQ(asked, frame.get());
    // Auto sort is off, so c, a, b stays as chosen.
    EXPECT_EQ(names(), QStringLiteral("cab"));
    chosen.clear();
    run(Command::Import);
    EXPECT_EQ(names(), QStringLiteral("cab"));
}

TEST_F(MainWindowTest, AutoSortIsCheckedWhileOnAndSortsWhenSwitchedOn)
{
    frame->setImportChooser([&](QWidget*) { return picturePaths(QStringLiteral("cab")); });
    run(Command::Import);
    frame->updateCommands();
    EXPECT_FALSE(frame->action(Command::AutoSort)->isChecked());

    run(Command::AutoSort);
    EXPECT_TRUE(state.autoSort);
    EXPECT_TRUE(frame->action(Command::AutoSort)->isChecked());
    EXPECT_EQ(names(), QStringLiteral("abc"));

    // Switching off changes only the switch: the sorted order stays, since there is no other order
    // to go to.
    run(Command::AutoSort);
    EXPECT_FALSE(state.autoSort);
    EXPECT_FALSE(frame->action(Command::AutoSort)->isChecked());
    EXPECT_EQ(names(), QStringLiteral("abc"));

    // The mark follows the record whenever a menu opens.
    state.autoSort = true;
    // The state was changed without a command, so the mark is out of date until the menu is about
    // to open. Emitting the signal stands in for that opening.
    emit frame->toolsMenu()->aboutToShow();
    EXPECT_TRUE(frame->action(Command::AutoSort)->isChecked());
}

TEST_F(MainWindowTest, SortByNameSortsAndClearEmptiesTheList)
{
    frame->setImportChooser([&](QWidget*) { return picturePaths(QStringLiteral("bca")); });
    run(Command::SortByName);  // empty: nothing happens
    run(Command::Import);
    run(Command::SortByName);
    EXPECT_EQ(names(), QStringLiteral("abc"));
    run(Command::ClearList);
    EXPECT_EQ(names(), QString());
    // A second clear meets an empty list. It has to pass without a message, as does the sort of
    // the empty list above.
    run(Command::ClearList);
    EXPECT_EQ(names(), QString());
    EXPECT_TRUE(warnings.texts().isEmpty());
}

TEST_F(MainWindowTest, TheListsMessagesAreShownOverTheWindow)
{
    // Room for two clips when three are imported. The limit is set in the shared options before
    // the second window is built.
    options.maxClipCount = 2;
    MainWindow window(state, options);
    window.setImportChooser([&](QWidget*) { return picturePaths(QStringLiteral("abc")); });
    QWidget* owner = nullptr;
    // The hook tells which widget a message belongs to. It must be the window that imported, not
    // the fixture's frame, which is open as well.
    warnings.onShow = [&](QWidget* parent, const QString&) { owner = parent; };
    window.action(Command::Import)->trigger();
    EXPECT_EQ(warnings.texts(), QStringList{QStringLiteral("목록에 파일이 너무 많습니다.")});
    EXPECT_EQ(owner, &window);
    // The files that fit are kept: a and b join the list and only c is turned away, with one
    // message.
    EXPECT_EQ(window.clipList()->clips().count(), 2);
}

TEST_F(MainWindowTest, ExportHandsTheChosenPathToTheExport)
{
    ExportJob seen;
    int exports = 0;
    // Replaces the export for this scope and notes what it was asked to do. The count is read
    // straight after the command, so the command must not return before the worker has run.
    const ScopedExportWorker worker([&](ExportJob& job) {
        ++exports;
        seen.folder = job.folder;
        seen.baseName = job.baseName;
        seen.clipCount = job.clipCount;
        seen.options = job.options;
        return ExportResult::done();
    });
    frame->setImportChooser([&](QWidget*) { return picturePaths(QStringLiteral("ab")); });
    run(Command::Import);
    // Changed after the import and before the export: the job has to carry the options as they are
    // when the export begins.
    options.imageMaxWidth = 500;

    // Still empty at the first export, which stands for a cancelled dialog, and filled in before
    // the second.
    QString chosen;
    frame->setExportChooser([&](QWidget*) { return chosen; });
    run(Command::Export);  // cancelled dialog: nothing
    EXPECT_EQ(exports, 0);

    chosen = QStringLiteral("/tmp/books/vol.1.swf");
    run(Command::Export);
    EXPECT_EQ(exports, 1);
    // The path is cut after its last slash, and the slash stays with the folder. Only the last
    // extension goes, so vol.1.swf keeps its inner dot and becomes "vol.1".
    EXPECT_EQ(seen.folder, "/tmp/books/");
    EXPECT_EQ(seen.baseName, "vol.1");
    EXPECT_EQ(seen.clipCount, 2);
    EXPECT_EQ(seen.options.imageMaxWidth, 500);
    EXPECT_TRUE(warnings.texts().isEmpty());
}

TEST_F(MainWindowTest, AfterAnExportTheStatusBarTellsWhereTheBookWentWithAButtonToItsFolder)
{
    // Captured by reference, so the same worker succeeds at first and fails once this is cleared.
    // The variable opens does the same for the folder opener.
    bool succeed = true;
    const ScopedExportWorker worker([&](ExportJob& job) {
        ExportResult result = succeed ? ExportResult::done()
                                      : ExportResult::failed(ExportFailure::IndexMovie, job.folder + "vol.1.swf");
        // The counts are set for a failure too. The status bar must not show them then, as the end
        // of the test checks.
        result.pageCount = 7;
        result.partCount = 2;
        return result;
    });
    QList<QUrl> opened;
    bool opens = true;
    frame->setFolderOpener([&](const QUrl& url) {
        opened << url;
        return opens;
    });
    auto* button = frame->findChild<QToolButton*>(QStringLiteral("openFolderButton"));
    ASSERT_NE(button, nullptr);
    // Before the first export there is no folder to open.
    EXPECT_FALSE(button->isVisible());

    frame->setImportChooser([&](QWidget*) { return picturePaths(QStringLiteral("ab")); });
    run(Command::Import);
    frame->setExportChooser([](QWidget*) { return QStringLiteral("/tmp/books/vol.1.swf"); });
    run(Command::Export);
    EXPECT_EQ(frame->statusText(), QStringLiteral("/tmp/books/vol.1.swf에 저장했습니다 (페이지: 7, 파트 무비: 2)"));
    EXPECT_TRUE(button->isVisible());
    // The button runs the shared action, so its click and the command go the same way to the
    // folder opener.
    EXPECT_EQ(button->defaultAction(), frame->action(Command::OpenExportFolder));

    button->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl::fromLocalFile(QStringLiteral("/tmp/books/")));
    EXPECT_TRUE(warnings.texts().isEmpty());
    // The opener now reports failure. The URL is still handed over, and the user gets a warning
    // with the folder's name.
    opens = false;
    button->click();
    EXPECT_EQ(warnings.texts(), QStringList{QStringLiteral("/tmp/books/ 폴더를 열 수 없습니다.")});

    // A failed export takes the report of the one before away.
    succeed = false;
    run(Command::Export);
    // The earlier success must not remain on screen, since it could be taken for the result of
    // this export.
    EXPECT_EQ(frame->statusText(), QStringLiteral("준비"));
    EXPECT_FALSE(button->isVisible());
}

TEST_F(MainWindowTest, ImportRemembersItsFolderAndTheDialogOpensThere)
{
    const QStringList chosen = picturePaths(QStringLiteral("a"));
    frame->setImportChooser([&](QWidget*) { return chosen; });
    run(Command::Import);
    EXPECT_EQ(QString::fromStdString(state.lastImportFolder), QDir(folder.path()).absolutePath());

    // A second folder, with Korean letters and a space in its name, shows that the stored path
    // survives the way into the dialog.
    QTemporaryDir other;
    const QString otherFolder = QDir(other.path()).absolutePath() + QStringLiteral("/그림 폴더");
    ASSERT_TRUE(QDir().mkpath(otherFolder));
    state.lastImportFolder = otherFolder.toStdString();
    MainWindow window(state, options);
    EXPECT_EQ(window.importStartFolder(), otherFolder);
    QString opensIn;
    // Registered before the import is triggered, because that call waits for the dialog to close.
    whenModalShows([&](QWidget* dialog) {
        opensIn = static_cast<QFileDialog*>(dialog)->directory().absolutePath();
        static_cast<QDialog*>(dialog)->reject();
    });
    window.action(Command::Import)->trigger();
    EXPECT_EQ(opensIn, otherFolder);
    EXPECT_EQ(QString::fromStdString(state.lastImportFolder), otherFolder) << "a cancel changes nothing";

    // A folder that is gone, or none yet: the pictures or the home folder,
    // never the working folder of the process.
    for (const std::string& gone : {otherFolder.toStdString() + "/gone", std::string()}) {
        // Runs once with a path that does not exist and once with an empty one. The folder is
        // worked out at each call, so the same window serves for both.
        state.lastImportFolder = gone;
        const QString start = window.importStartFolder();
        // Qt names a pictures folder without promising that it exists, so the home folder is
        // accepted as well.
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        EXPECT_TRUE(start == pictures || start == QDir::homePath()) << start.toStdString();
    }
}

TEST_F(MainWindowTest, OptionsAndAboutOpenTheirDialogsModally)
{
    QString opened;
    whenModalShows([&](QWidget* dialog) {
        // The class name from the meta object carries its namespace, which is why the expected
        // texts begin with pagrin::.
        opened = QString::fromLatin1(dialog->metaObject()->className());
        static_cast<QDialog*>(dialog)->reject();
    });
    run(Command::Options);
    EXPECT_EQ(opened, QStringLiteral("pagrin::OptionsDialog"));

    // Emptied so that an About dialog that doesn't open can't pass with the name left from the
    // options dialog.
    opened.clear();
    QWidget* owner = nullptr;
    whenModalShows([&](QWidget* dialog) {
        opened = QString::fromLatin1(dialog->metaObject()->className());
        owner = dialog->parentWidget();
        static_cast<QDialog*>(dialog)->accept();
    });
    run(Command::About);
    EXPECT_EQ(opened, QStringLiteral("pagrin::AboutDialog"));
    EXPECT_EQ(owner, frame.get());
}

TEST_F(MainWindowTest, ANewNumberOrderResortsAListKeptSorted)
{
    QStringList paths;
    // Given in falling order, so that neither sort can be mistaken for the order of the import.
    for (const char* name : {"p10", "p2", "p1"})
        paths << makeFile(QDir(folder.path()), QString::fromLatin1(name) + QStringLiteral(".png"));
    options.naturalSort = false;  // from a settings file that says so
    frame->setImportChooser([&](QWidget*) { return paths; });
    run(Command::Import);
    // Character by character 1 comes before 2, so p10 stands before p2: p1, p10, p2. By number the
    // order is p1, p2, p10.
    run(Command::AutoSort);  // on, and sorted digit by digit
    ASSERT_TRUE(state.autoSort);
    EXPECT_EQ(names(), QStringLiteral("p1p10p2"));

    // Opens the options, sets the check box and confirms, as a user would. The callback comes
    // first because the command blocks until the dialog is closed.
    const auto tickNumberOrder = [&](bool on) {
        whenModalShows([&](QWidget* dialog) {
            dialog->findChild<QCheckBox*>(QStringLiteral("naturalSortCheck"))->setChecked(on);
            dialog->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        });
        run(Command::Options);
    };
    // Auto sort is on, so confirming the changed option sorts the list at once, without a further
    // command.
    tickNumberOrder(true);
    EXPECT_TRUE(options.naturalSort);
    EXPECT_EQ(names(), QStringLiteral("p1p2p10"));

    // Without auto sort the order stays until the next sort.
    run(Command::AutoSort);
    ASSERT_FALSE(state.autoSort);
    // The option changes back but the switch is off. p1p2p10 stays, where a sort would have given
    // p1p10p2.
    tickNumberOrder(false);
    EXPECT_EQ(names(), QStringLiteral("p1p2p10"));
}

TEST_F(MainWindowTest, TheFileDialogsOfferTheirFiltersAndTitles)
{
    EXPECT_EQ(importNameFilters().size(), 15);
    // Counted from zero, so 13 is the entry for all picture files and 14, the last, the one for
    // all files.
    EXPECT_EQ(importDefaultFilter, 13);
    // The first pair of brackets is for the reader, the second for Qt, which takes its patterns
    // from the last pair. An entry with one pair, such as number 13, therefore appears without its
    // patterns in the dialog.
    EXPECT_EQ(importNameFilters().at(2), QStringLiteral("JPEG (*.jpg, *.jpeg) (*.jpg *.jpeg)"));
    EXPECT_EQ(importNameFilters().at(10), QStringLiteral("HEIF (*.heic, *.heif) (*.heic *.heif)"));
    EXPECT_EQ(importNameFilters().at(11),
              QStringLiteral("만화 압축 파일 (*.cbz, *.zip, *.cbr, *.rar, *.cb7, *.7z, *.cbt, *.tar) "
                             "(*.cbz *.zip *.cbr *.rar *.cb7 *.7z *.cbt *.tar)"));
    EXPECT_EQ(importNameFilters().at(12), QStringLiteral("PDF (*.pdf) (*.pdf)"));
    EXPECT_EQ(importNameFilters().at(13),
              QStringLiteral("모든 그림 파일 (*.bmp *.gif *.jpg *.jpeg *.pcx *.png *.tga *.tif *.tiff *.webp *.avif *.jxl "
                             "*.heic *.heif *.cbz *.zip *.cbr *.rar *.cb7 *.7z *.cbt *.tar *.pdf)"));
    EXPECT_EQ(importNameFilters().at(14), QStringLiteral("모든 파일 (*)"));
    EXPECT_EQ(exportNameFilter(), QStringLiteral("Flash 무비 (*.swf) (*.swf)"));

    // The real dialogs, as the window system shows them.
    struct Seen {
        QString title;
        QStringList filters;
        QString selected;
        QString suffix;
        QStringList shown;  // the texts of the dialog's list of file types
        QFileDialog::FileMode mode{};
        QFileDialog::AcceptMode accept{};
    } seen;
    // Reads what the dialog offers and rejects it last. The whole record is replaced each time, so
    // the values of the import dialog don't mix with those of the export dialog.
    const auto look = [&](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        ASSERT_NE(dialog, nullptr);
        QStringList shown;
        // The box with the file types exists in Qt's own dialog under this name. Without it the
        // list of shown texts stays empty and the comparison below fails.
        if (auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
            for (int i = 0; i < types->count(); ++i)
                shown << types->itemText(i);
        }
        seen = {dialog->windowTitle(), dialog->nameFilters(), dialog->selectedNameFilter(),
                dialog->defaultSuffix(), shown, dialog->fileMode(), dialog->acceptMode()};
        dialog->reject();
    };
    whenModalShows(look);
    EXPECT_TRUE(chooseImportFiles(frame.get()).isEmpty());
    EXPECT_EQ(seen.title, QStringLiteral("가져오기"));
    EXPECT_EQ(seen.filters, importNameFilters());
    // The selected filter is given as the text shown, without the patterns in the last brackets.
    EXPECT_EQ(seen.selected, QStringLiteral("모든 그림 파일"));
    EXPECT_EQ(seen.shown,
              (QStringList{QStringLiteral("비트맵 파일 (*.bmp)"), QStringLiteral("GIF (*.gif)"),
                           QStringLiteral("JPEG (*.jpg, *.jpeg)"), QStringLiteral("PCX (*.pcx)"),
                           QStringLiteral("PNG (*.png)"), QStringLiteral("TGA (*.tga)"),
                           QStringLiteral("TIFF (*.tif, *.tiff)"), QStringLiteral("WebP (*.webp)"),
                           QStringLiteral("AVIF (*.avif)"), QStringLiteral("JPEG XL (*.jxl)"),
                           QStringLiteral("HEIF (*.heic, *.heif)"),
                           QStringLiteral("만화 압축 파일 (*.cbz, *.zip, *.cbr, *.rar, *.cb7, *.7z, *.cbt, *.tar)"),
                           QStringLiteral("PDF (*.pdf)"), QStringLiteral("모든 그림 파일"),
                           QStringLiteral("모든 파일")}));
    // Several existing files can be chosen at once.
    EXPECT_EQ(seen.mode, QFileDialog::ExistingFiles);
    EXPECT_EQ(seen.accept, QFileDialog::AcceptOpen);

    // Registered again for the second dialog, before the call that opens it.
    whenModalShows(look);
    EXPECT_TRUE(chooseExportFile(frame.get()).isEmpty());
    EXPECT_EQ(seen.title, QStringLiteral("내보내기"));
    EXPECT_EQ(seen.filters, QStringList{exportNameFilter()});
    // Qt adds this suffix to a name typed without one, so "book" is saved as book.swf.
    EXPECT_EQ(seen.suffix, QStringLiteral("swf"));
    EXPECT_EQ(seen.shown, QStringList{QStringLiteral("Flash 무비 (*.swf)")});
    EXPECT_EQ(seen.accept, QFileDialog::AcceptSave);
}

TEST_F(MainWindowTest, TheWindowTakesItsRectangleFromTheStateAndRecordsItOnClose)
{
    AppState placed;
    // In the order x, y, width, height. The size is that of the window with its frame, as the
    // check of frameGeometry shows.
    placed.geometry = {40, 30, 600, 400};
    MainWindow window(placed, options);
    window.show();
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(40, 30));
    EXPECT_EQ(window.frameGeometry().size(), QSize(600, 400));

    // Partly off the left edge: a negative position is a valid one and must be recorded unchanged.
    window.move(-120, 50);
    window.resize(500, 300);
    // Exit closes the window, and it is the closing that writes the rectangle into the state.
    window.action(Command::Exit)->trigger();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(placed.geometry.x, -120);
    EXPECT_EQ(placed.geometry.y, 50);
    // resize() sets the inner size, while the state holds the outer one. The expected values are
    // therefore read from the frame and not given as 500 and 300.
    EXPECT_EQ(placed.geometry.width, window.frameGeometry().width());
    EXPECT_EQ(placed.geometry.height, window.frameGeometry().height());
}

TEST_F(MainWindowTest, AWindowClosedMaximisedKeepsItsNormalRectangle)
{
    AppState placed;
    placed.geometry = {40, 30, 600, 400};
    MainWindow window(placed, options);
    window.show();
    // Makes sure that the window really had its normal rectangle before it is maximised; otherwise
    // the values below would prove nothing.
    ASSERT_EQ(window.frameGeometry(), QRect(40, 30, 600, 400));
    window.showMaximized();
    ASSERT_TRUE(waitUntil([&] { return window.isMaximized(); }));
    // The condition is never met on purpose: this only lets events run for 50 ms, so that the size
    // of the maximised window has arrived as well as its state.
    waitUntil([] { return false; }, 50);
    EXPECT_NE(window.frameGeometry().size(), QSize(600, 400));

    window.close();
    EXPECT_TRUE(placed.maximized);
    // The maximised state is stored as a flag beside the rectangle, which stays at the values the
    // window had before. Storing the large size would leave nothing to go back to.
    EXPECT_EQ(placed.geometry.x, 40);
    EXPECT_EQ(placed.geometry.y, 30);
    EXPECT_EQ(placed.geometry.width, 600);
    EXPECT_EQ(placed.geometry.height, 400);

    // Shown in the normal state again and closed so: no longer maximised.
    window.showNormal();
    // The closed window still exists on the stack and can be shown again. Closing it in the normal
    // state has to clear the flag that the first close set.
    ASSERT_TRUE(waitUntil([&] { return !window.isMaximized(); }));
    window.close();
    EXPECT_FALSE(placed.maximized);
}

TEST_F(MainWindowTest, AWindowThatWasNeverNormalLeavesTheStoredRectangle)
{
    AppState placed;
    placed.geometry = {50, 60, 500, 300};
    placed.maximized = true;
    MainWindow window(placed, options);
    // Set before show(), so the window does not pass through a normal state and has no normal
    // rectangle of its own to record. The stored values must then be left as they are.
    window.setWindowState(Qt::WindowMaximized);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.isMaximized(); }));
    window.close();
    EXPECT_TRUE(placed.maximized);
    EXPECT_EQ(placed.geometry.x, 50);
    EXPECT_EQ(placed.geometry.y, 60);
    EXPECT_EQ(placed.geometry.width, 500);
    EXPECT_EQ(placed.geometry.height, 300);
}

TEST_F(MainWindowTest, AStoredPositionWithOneSentinelIsLeftToTheWindowSystem)
{
    AppState half;
    // A position counts only if both halves are there, so x = 200 alone must not be applied.
    half.geometry.x = 200;  // y stays at the sentinel
    MainWindow window(half, options);
    // Qt sets this attribute when a window is moved explicitly. While it is unset, the window
    // system is free to choose the place.
    EXPECT_FALSE(window.testAttribute(Qt::WA_Moved));
    // The size does not depend on the position and is applied all the same.
    EXPECT_EQ(window.size(), QSize(800, 560));
}

TEST_F(MainWindowTest, TheApplicationStartsFromTheSettingsFileAndWritesItAtExit)
{
    {
        // The settings object lives only in this scope, so its values are in the file before the
        // application starts.
        QSettings file(settings.filePath(), QSettings::IniFormat);
        file.setValue(QStringLiteral("State/autoSort"), 0);
        file.setValue(QStringLiteral("State/cx"), 640);
        file.setValue(QStringLiteral("State/cy"), 420);
    }
    Application app;
    app.start();
    MainWindow* window = app.mainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowState(), Qt::WindowNoState);
    // The stored cx and cy are the outer width and height, frame included.
    EXPECT_EQ(window->frameGeometry().size(), QSize(640, 420));
    EXPECT_EQ(window->clipList()->clips().count(), 0);
    window->updateCommands();
    EXPECT_FALSE(window->action(Command::AutoSort)->isChecked());

    // The file said 0, so this switches auto sort on. The value read back at the end can then only
    // come from the saving at exit.
    window->action(Command::AutoSort)->trigger();
    window->move(70, 80);
    // Order matters: closing records the rectangle in the state, and finish() follows so that the
    // file gets the recorded values.
    window->close();
    app.finish();

    // These locals hide the fixture's members of the same names. They start fresh, so what is
    // checked was loaded from the file.
    AppState state;
    ExportOptions options;
    loadSettings(state, options);
    EXPECT_TRUE(state.autoSort);
    EXPECT_EQ(state.geometry.x, 70);
    EXPECT_EQ(state.geometry.y, 80);
    EXPECT_EQ(state.geometry.width, 640);
}

TEST_F(MainWindowTest, TheApplicationRestoresTheMaximisedStateAndStoresItAgain)
{
    {
        QSettings file(settings.filePath(), QSettings::IniFormat);
        file.setValue(QStringLiteral("State/x"), 30);
        file.setValue(QStringLiteral("State/y"), 40);
        file.setValue(QStringLiteral("State/cx"), 500);
        file.setValue(QStringLiteral("State/cy"), 350);
        // The rectangle beside it is the one for the normal state, to be kept while the window is
        // maximised.
        file.setValue(QStringLiteral("State/maximized"), 1);
    }
    Application app;
    app.start();
    MainWindow* window = app.mainWindow();
    // The window system applies the state a little later, so it is waited for before the window is
    // closed.
    ASSERT_TRUE(waitUntil([&] { return window->isMaximized(); }));
    window->close();
    app.finish();

    AppState state;
    ExportOptions options;
    loadSettings(state, options);
    EXPECT_TRUE(state.maximized);
    // The normal rectangle has gone from the file to the window and back without taking on the
    // maximised size.
    EXPECT_EQ(state.geometry.x, 30);
    EXPECT_EQ(state.geometry.width, 500);
    EXPECT_EQ(state.geometry.height, 350);
}

TEST_F(MainWindowTest, TheFilesOfTheCommandLineJoinTheListAsADropWould)
{
    const QDir dir(folder.path());
    makeFile(dir, QStringLiteral("b.png"));
    makeFile(dir, QStringLiteral("notes.txt"));
    makeFile(dir, QStringLiteral("scans/d.jpg"));
    makeFile(dir, QStringLiteral("scans/c.gif"));
    // A file URL as a file manager may pass it, with Korean letters and a space in the name.
    const QString url = QUrl::fromLocalFile(makeFile(dir, QStringLiteral("한글 a.png"))).toString();
    const QString before = QDir::currentPath();
    // The names given below are relative, so the process has to stand in the folder when they are
    // resolved.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));

    {
        QSettings file(settings.filePath(), QSettings::IniFormat);
        file.setValue(QStringLiteral("State/autoSort"), 0);
    }
    Application app;
    // Five arguments: a picture, a file that is no picture, one that doesn't exist, a folder with
    // two pictures and a URL. That leaves 1 + 2 + 1 = 4 clips.
    app.start({QStringLiteral("b.png"), QStringLiteral("notes.txt"), QStringLiteral("missing.png"),
               QStringLiteral("scans"), url});
    // Put back as soon as the start is over, since the working folder belongs to the whole process
    // and later tests share it.
    QDir::setCurrent(before);
    MainWindow* window = app.mainWindow();
    const ClipList& clips = window->clipList()->clips();
    QStringList seen;
    for (int i = 0; i < clips.count(); ++i)
        seen << QString::fromStdString(clips.clipAt(i)->name);
    seen.sort();  // the folder gives its files in the order of the file system
    EXPECT_EQ(seen, (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                                 QStringLiteral("한글 a")}));
    // The relative b.png was stored as an absolute path, so it stays valid after the working
    // folder has changed. As the first argument it is also the first clip.
    EXPECT_EQ(QString::fromStdString(clips.clipAt(0)->path), dir.absoluteFilePath(QStringLiteral("b.png")));
    // The arguments arrive as an ordinary addition, which can be undone under the same name as a
    // drop.
    EXPECT_EQ(window->clipList()->undoStack()->undoText(), QStringLiteral("그림 추가"));
    // The text file and the missing one are passed over without a message.
    EXPECT_TRUE(warnings.texts().isEmpty());
    window->close();
    app.finish();
}

} // namespace
} // namespace pagrin::test
