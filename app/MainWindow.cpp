/*
 * Builds the program's window around the clip list and turns its commands into calls on the list,
 * the dialogs and the files. Each command is one QAction, kept in actions_ and shared by the
 * menus, the tool bar and the status bar; updateCommands() sets which can be chosen. Edits of the
 * list arrive as signals of its model and start a new count of the book's figures, whose verdicts
 * come back as marks on the pictures. Window size, folders and recent lists are kept in state_,
 * read as the window is built and written as it is used and closed.
 */
#include "app/MainWindow.h"

#include "app/AboutDialog.h"
#include "app/AppIcon.h"
#include "app/BookFigures.h"
#include "app/ClipEditCommand.h"
#include "app/ClipListView.h"
#include "app/ExportProgressDialog.h"
#include "app/FileDialogs.h"
#include "app/MessageBox.h"
#include "app/OptionsDialog.h"
#include "app/PlayerVolumes.h"
#include "app/PreviewPane.h"
#include "app/SendToPlayer.h"
#include "app/WindowWorkers.h"
#include "core/ClipListFile.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

namespace pagrin {

namespace {

// A command's text without its mnemonic, for a tool tip: "&Undo" gives
// "Undo", and "가져오기(&I)..." gives "가져오기".
QString plainText(QString text)
{
    // Static, so the pattern is compiled once. It must be applied before the bare "&" is removed
    // below: the other way round "(&I)" would turn into "(I)", which the pattern does not match.
    static const QRegularExpression mnemonicSuffix(QStringLiteral("\\(&.\\)"));
    text.remove(mnemonicSuffix);
    text.remove(QStringLiteral("..."));
    text.remove(QChar(0x2026));  // "…"
    text.remove(QLatin1Char('&'));
    return text.trimmed();
}

// A command with no icon of the style's own to fall back on.
constexpr QStyle::StandardPixmap noFallback = QStyle::SP_CustomBase;

// Adds the key in the platform's spelling: "Undo" with Ctrl+Z gives "Undo (Ctrl+Z)". Of several
// shortcuts, shortcut() tells the first, so Redo shows Ctrl+Shift+Z and not Ctrl+Y.
QString withShortcut(const QString& tip, const QAction* action)
{
    const QKeySequence key = action->shortcut();
    if (key.isEmpty())
        return tip;
    return QStringLiteral("%1 (%2)").arg(tip, key.toString(QKeySequence::NativeText));
}

// Where the list dialogs open: the folder of the latest list while it
// exists, else the user's documents or home folder.
QString listStartFolder(const AppState& state)
{
    // Latest first, as rememberRecentList() puts each list at the front. The folder is tested and
    // not the list itself, so a deleted list still leads to where it was; if the folder is gone
    // too, the next list has its turn.
    for (const std::string& list : state.recentLists) {
        const QString folder = QFileInfo(QString::fromStdString(list)).absolutePath();
        if (QFileInfo(folder).isDir())
            return folder;
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

// A name cut before its last '.', when that leaves something.
QString stem(const QString& name)
{
    // "Vol.1.cbz" gives "Vol.1". The test for more than 0 keeps ".cbz" (dot at 0) and a name
    // without a dot (-1) whole.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

} // namespace

// The order of the build steps matters. buildMenu() makes toolsMenu_, before which buildEditMenu()
// inserts its menu; buildListMenu() takes actions that both have made; setShortcutsAndIcons()
// needs each command of its table; buildPreview() inserts into listMenu_ and makes bookFigures_,
// which connectLeftOutMarks() uses. The choosers are callables that run with a command and not
// here, so they go by the state of that moment.
MainWindow::MainWindow(AppState& state, ExportOptions& options, QWidget* parent)
    : QMainWindow(parent)
    , state_(state)
    , options_(options)
    , clipList_(new ClipListView(state, options, this))
    , idleText_(new QLabel(tr("Ready"), this))
    , chooseImport_([this](QWidget* owner) { return chooseImportFiles(owner, importStartFolder()); })
    , chooseExport_([this](QWidget* owner) { return chooseExportFile(owner, proposedExportPath()); })
    , chooseImportFolder_([this](QWidget* owner) { return chooseImportFolder(owner, importStartFolder()); })
    , chooseListToSave_([this](QWidget* owner) {
        // With a name the proposal is "FOLDER/NAME.pagrinlist". Without one it ends in '/', which
        // the save dialog takes as a folder with no name to fill in.
        const QString name = bookName();
        const QString folder = listStartFolder(state_) + QLatin1Char('/');
        return chooseListToSave(owner, name.isEmpty() ? folder : folder + name + QLatin1Char('.') + listSuffix);
    })
    , chooseListToOpen_([this](QWidget* owner) { return chooseListToOpen(owner, listStartFolder(state_)); })
    , openFolder_([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
    setWindowTitle(tr("Pagrin"));
    setWindowIcon(pagrinIcon());

    clipList_->setObjectName(QStringLiteral("clipList"));
    setCentralWidget(clipList_);
    setFocusProxy(clipList_);

    // A plain widget of the status bar hides while a prompt is shown and
    // comes back when the prompt goes: the idle text of the message pane.
    idleText_->setObjectName(QStringLiteral("idleText"));
    // A long path of an export must not widen the window.
    idleText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Kept for clearExportReport(), which puts it back after a report has taken its place. The
    // event filter set next lets layOutReport() fit the path anew at each new width.
    readyText_ = idleText_->text();
    idleText_->installEventFilter(this);
    statusBar()->addWidget(idleText_, 1);
    statusBar()->setSizeGripEnabled(true);

    buildMenu();
    buildEditMenu();
    buildListMenu();
    buildPictureCommands();
    setShortcutsAndIcons();
    buildToolBar();

    openFolderButton_ = new QToolButton(this);
    openFolderButton_->setObjectName(QStringLiteral("openFolderButton"));
    // Text, icon, tip and enabled state come from the action, which buildMenu() must have made by
    // now. showExportReport() shows the button and clearExportReport() hides it again.
    openFolderButton_->setDefaultAction(action(Command::OpenExportFolder));
    openFolderButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    openFolderButton_->setAutoRaise(true);
    statusBar()->addPermanentWidget(openFolderButton_);
    openFolderButton_->hide();

    buildPreview();
    connectLeftOutMarks();
    connect(clipList_, &ClipListView::clipsChanged, this, &MainWindow::updateCommands);
    connect(clipList_, &ClipListView::warningRaised, this, &MainWindow::onWarning);
    // For ten seconds the message covers the idle text, which then comes back by itself.
    // updateCommands() reads the check mark of Auto Sort again from state_.autoSort.
    connect(clipList_, &ClipListView::autoSortEnded, this, [this](const QString& text) {
        constexpr int shownMs = 10000;
        statusBar()->showMessage(text, shownMs);
        updateCommands();
    });
    // This is the selection model the view has now. A later setModel() on the view would give it a
    // new one and leave this connection, and those made in buildPreview(), on the old.
    connect(clipList_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWindow::updateCommands);
    QUndoStack* undo = clipList_->undoStack();
    connect(undo, &QUndoStack::indexChanged, this, &MainWindow::updateCommands);
    connect(undo, &QUndoStack::undoTextChanged, this, &MainWindow::onUndoTextChanged);
    connect(undo, &QUndoStack::redoTextChanged, this, &MainWindow::onUndoTextChanged);
    clipList_->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area gives the point in the coordinates of its viewport, hence the mapping from
    // there. This menu is not among those that buildEditMenu() has refreshed as they open, so its
    // commands are brought up to date first.
    connect(clipList_, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        updateCommands();
        listMenu_->popup(clipList_->viewport()->mapToGlobal(point));
    });
    updateCommands();

    // A reference: the limits below change state_ itself, and settleOuterSize() later works from
    // the limited size. A stored 2000 x 1200 on a screen with room for 1920 x 1040 becomes 1920 x
    // 1040.
    WindowGeometry& geometry = state_.geometry;
    // Never larger than the screen's room, the first window above all,
    // whose size is made for a larger screen.
    if (const QScreen* screen = this->screen()) {
        const QSize room = screen->availableGeometry().size();
        geometry.width = std::min(geometry.width, int32_t(room.width()));
        geometry.height = std::min(geometry.height, int32_t(room.height()));
    }
    // With either coordinate unset no move() is made, which leaves the place to the window
    // manager.
    if (geometry.x != WindowGeometry::noPosition && geometry.y != WindowGeometry::noPosition)
        move(geometry.x, geometry.y);
    // move() places the frame's corner, while resize() sets the size without the frame;
    // settleOuterSize() makes up for the difference once the frame is known.
    resize(geometry.width, geometry.height);
}

MainWindow::~MainWindow() = default;

// Makes the one action of a command. The window owns it, whichever menus show it, and the prompt
// appears in the status bar while the pointer is on it. A null menu leaves the command on the
// window alone. Add each command once: a second call would replace the entry in actions_ while the
// first action stayed on the window.
QAction* MainWindow::addCommand(QMenu* menu, Command command, const QString& text,
                                const QString& prompt)
{
    auto* action = new QAction(text, this);
    action->setStatusTip(prompt);
    if (menu)
        menu->addAction(action);
    // On the window too, so that its shortcut works wherever it is shown.
    addAction(action);
    actions_[command] = action;
    return action;
}

// Makes the File, Tools and Help menus; the others are inserted between them later. Exit goes
// through close(), so it passes closeEvent() and the window's state is recorded as with the close
// box.
void MainWindow::buildMenu()
{
    fileMenu_ = menuBar()->addMenu(tr("&File"));
    connect(addCommand(fileMenu_, Command::Import, tr("&Import Pictures..."),
                       tr("Imports picture files.")),
            &QAction::triggered, this, &MainWindow::onImport);
    connect(addCommand(fileMenu_, Command::ImportFolder, tr("Import &Folder..."),
                       tr("Imports the pictures and books of a folder, as a drop of it does.")),
            &QAction::triggered, this, &MainWindow::onImportFolder);
    connect(addCommand(fileMenu_, Command::Export, tr("&Export Flash Movie..."),
                       tr("Creates the Flash movie files.")),
            &QAction::triggered, this, &MainWindow::onExport);
    connect(addCommand(fileMenu_, Command::SendToPlayer, tr("Send to &Player"),
                       tr("Copies the book exported last to the connected player.")),
            &QAction::triggered, this, &MainWindow::onSendToPlayer);
    fileMenu_->addSeparator();
    connect(addCommand(fileMenu_, Command::OpenList, tr("&Open List..."),
                       tr("Puts the pictures of a saved list in place of the list.")),
            &QAction::triggered, this, &MainWindow::onOpenList);
    recentMenu_ = fileMenu_->addMenu(tr("Open &Recent"));
    recentMenu_->setObjectName(QStringLiteral("recentMenu"));
    connect(recentMenu_, &QMenu::aboutToShow, this, &MainWindow::fillRecentMenu);
    connect(addCommand(fileMenu_, Command::SaveList, tr("&Save List..."),
                       tr("Writes the list to a file, to be opened again later.")),
            &QAction::triggered, this, &MainWindow::onSaveList);
    fileMenu_->addSeparator();
    connect(addCommand(fileMenu_, Command::Exit, tr("E&xit"), tr("Quits the application.")), &QAction::triggered, this,
            &QWidget::close);

    toolsMenu_ = menuBar()->addMenu(tr("&Tools"));
    connect(addCommand(toolsMenu_, Command::SortByName, tr("Sort by &Name"),
                       tr("Sorts the list by name.")),
            &QAction::triggered, this, &MainWindow::onSortByName);
    QAction* autoSort = addCommand(toolsMenu_, Command::AutoSort, tr("&Auto Sort"),
                                   tr("Turns automatic sorting on or off."));
    autoSort->setCheckable(true);
    connect(autoSort, &QAction::triggered, this, &MainWindow::onAutoSort);
    connect(addCommand(toolsMenu_, Command::ClearList, tr("&Clear List"),
                       tr("Clears the whole list.")),
            &QAction::triggered, this, &MainWindow::onClearList);
    toolsMenu_->addSeparator();
    connect(addCommand(toolsMenu_, Command::Options, tr("&Options..."), tr("Sets the options.")),
            &QAction::triggered, this, &MainWindow::onOptions);

    helpMenu_ = menuBar()->addMenu(tr("&Help"));
    connect(addCommand(helpMenu_, Command::About, tr("&About Pagrin..."),
                       tr("Shows the program's information, version number and copyright.")),
            &QAction::triggered, this, &MainWindow::onAbout);

    // In no menu: the command is offered by openFolderButton_ in the status bar.
    connect(addCommand(nullptr, Command::OpenExportFolder, tr("Open &Folder"),
                       tr("Shows the folder of the book last exported in the file manager.")),
            &QAction::triggered, this, &MainWindow::onOpenExportFolder);
}

void MainWindow::buildEditMenu()
{
    // Inserted before Tools. buildPreview() later puts View before Tools as well, so the bar reads
    // File, Edit, View, Tools, Help.
    editMenu_ = new QMenu(tr("&Edit"), this);
    menuBar()->insertMenu(toolsMenu_->menuAction(), editMenu_);
    // Undo and Redo go straight to the list's undo stack; the window hears of the outcome through
    // the stack's indexChanged signal.
    connect(addCommand(editMenu_, Command::Undo, tr("&Undo"), tr("Undoes the last change to the list.")),
            &QAction::triggered, clipList_->undoStack(), &QUndoStack::undo);
    connect(addCommand(editMenu_, Command::Redo, tr("&Redo"), tr("Makes the change last undone again.")),
            &QAction::triggered, clipList_->undoStack(), &QUndoStack::redo);
    editMenu_->addSeparator();
    connect(addCommand(editMenu_, Command::Remove, tr("Re&move"),
                       tr("Removes the selected pictures from the list.")),
            &QAction::triggered, clipList_, &ClipListView::removeSelection);
    connect(addCommand(editMenu_, Command::SelectAll, tr("Select &All"),
                       tr("Selects every picture of the list.")),
            &QAction::triggered, clipList_, &QAbstractItemView::selectAll);
    editMenu_->addSeparator();
    connect(addCommand(editMenu_, Command::MoveUp, tr("Move U&p"),
                       tr("Moves the selected pictures one line up.")),
            &QAction::triggered, this, [this] { clipList_->moveSelection(-1); });
    connect(addCommand(editMenu_, Command::MoveDown, tr("Move Do&wn"),
                       tr("Moves the selected pictures one line down.")),
            &QAction::triggered, this, [this] { clipList_->moveSelection(1); });

    // Some conditions change without a signal to the window, such as a player being connected or
    // the exported book being deleted, so they are looked at again as a menu opens.
    for (QMenu* menu : {fileMenu_, editMenu_, toolsMenu_, helpMenu_})
        connect(menu, &QMenu::aboutToShow, this, &MainWindow::updateCommands);
}

// The entries are the same actions as in the menu bar, so their state is set for both at once.
// buildPictureCommands() adds its commands at the end, and buildPreview() puts its switch before
// whatever then stands first.
void MainWindow::buildListMenu()
{
    // The preview's switch joins these when the pane is built.
    listMenu_ = new QMenu(this);
    listMenu_->setObjectName(QStringLiteral("listMenu"));
    listMenu_->addAction(action(Command::Remove));
    listMenu_->addSeparator();
    listMenu_->addAction(action(Command::MoveUp));
    listMenu_->addAction(action(Command::MoveDown));
    listMenu_->addSeparator();
    listMenu_->addAction(action(Command::SortByName));
    listMenu_->addAction(action(Command::SelectAll));
}

void MainWindow::setShortcutsAndIcons()
{
    // Each command named here must have been added before, as the loop counts on action() finding
    // it.
    const struct {
        Command command;
        QKeySequence key;
        const char* theme;  // freedesktop icon name; empty: none
        QStyle::StandardPixmap fallback;
    } commands[] = {
        {Command::Import, QKeySequence(Qt::CTRL | Qt::Key_O), "document-open", QStyle::SP_DialogOpenButton},
        {Command::ImportFolder, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), "folder-open", QStyle::SP_DirOpenIcon},
        {Command::OpenList, QKeySequence(), "document-open", noFallback},
        {Command::SaveList, QKeySequence(Qt::CTRL | Qt::Key_S), "document-save", noFallback},
        {Command::Export, QKeySequence(Qt::CTRL | Qt::Key_E), "document-save-as", QStyle::SP_DialogSaveButton},
        {Command::Exit, QKeySequence(Qt::CTRL | Qt::Key_Q), "application-exit", QStyle::SP_DialogCloseButton},
        {Command::Undo, QKeySequence(Qt::CTRL | Qt::Key_Z), "edit-undo", QStyle::SP_ArrowBack},
        {Command::Redo, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), "edit-redo", QStyle::SP_ArrowForward},
        {Command::Remove, QKeySequence(Qt::Key_Delete), "list-remove", QStyle::SP_TrashIcon},
        {Command::SelectAll, QKeySequence(Qt::CTRL | Qt::Key_A), "edit-select-all", noFallback},
        {Command::MoveUp, QKeySequence(Qt::ALT | Qt::Key_Up), "go-up", QStyle::SP_ArrowUp},
        {Command::MoveDown, QKeySequence(Qt::ALT | Qt::Key_Down), "go-down", QStyle::SP_ArrowDown},
        {Command::Options, QKeySequence(), "configure", noFallback},
        {Command::About, QKeySequence(Qt::Key_F1), "help-about", QStyle::SP_MessageBoxInformation},
        {Command::OpenExportFolder, QKeySequence(), "folder-open", QStyle::SP_DirOpenIcon},
    };
    for (const auto& entry : commands) {
        QAction* command = action(entry.command);
        command->setShortcut(entry.key);
        // The theme's icon is preferred and the style's stands in where the theme lacks it. With
        // noFallback the command then goes without an icon.
        const QIcon fallback = entry.fallback == noFallback ? QIcon() : style()->standardIcon(entry.fallback);
        command->setIcon(QIcon::fromTheme(QString::fromLatin1(entry.theme), fallback));
    }
    // Ctrl+Y as well, as on other desktops.
    action(Command::Redo)->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                                         QKeySequence(Qt::CTRL | Qt::Key_Y)});
    // Only now, with the shortcuts in place, can the tips name them. Commands without a key are
    // covered too: "&Save List..." gives "Save List (Ctrl+S)", and "&Clear List" gives "Clear
    // List".
    for (const auto& [command, each] : actions_)
        each->setToolTip(withShortcut(plainText(each->text()), each));
}

// The buttons show the same actions as the menus, so updateCommands() needs no separate care for
// them.
void MainWindow::buildToolBar()
{
    toolBar_ = addToolBar(tr("Tool Bar"));
    toolBar_->setObjectName(QStringLiteral("mainToolBar"));
    toolBar_->setMovable(false);
    toolBar_->addAction(action(Command::Import));
    toolBar_->addAction(action(Command::Export));
    toolBar_->addSeparator();
    toolBar_->addAction(action(Command::Undo));
    toolBar_->addAction(action(Command::Redo));
    toolBar_->addSeparator();
    toolBar_->addAction(action(Command::Remove));
    toolBar_->addAction(action(Command::MoveUp));
    toolBar_->addAction(action(Command::MoveDown));
}

// Tells in the tips what the next step would undo or redo: with the undo text "Remove" the tip is
// "Undo Remove (Ctrl+Z)". An empty text brings back the plain tip. The actions' own texts stay as
// they are, since plainText() reads the command's name from them. The signals for undo and redo
// both lead here, and both tips are made anew each time.
void MainWindow::onUndoTextChanged()
{
    const QUndoStack* stack = clipList_->undoStack();
    QAction* undo = action(Command::Undo);
    QAction* redo = action(Command::Redo);
    const QString undoTip = stack->undoText().isEmpty() ? plainText(undo->text())
                                                        : tr("Undo %1").arg(stack->undoText());
    const QString redoTip = stack->redoText().isEmpty() ? plainText(redo->text())
                                                        : tr("Redo %1").arg(stack->redoText());
    undo->setToolTip(withShortcut(undoTip, undo));
    redo->setToolTip(withShortcut(redoTip, redo));
}

QAction* MainWindow::action(Command command) const
{
    // find() and not [], which would add an empty entry for a command without an action and is not
    // allowed in a const method.
    const auto found = actions_.find(command);
    return found == actions_.end() ? nullptr : found->second;
}

QString MainWindow::statusText() const
{
    const QString prompt = statusBar()->currentMessage();
    return prompt.isEmpty() ? idleText_->text() : prompt;
}

// Brings the commands in line with the list, the undo stack and state_. It may run as often as
// wanted: setChecked() sends toggled but not triggered, so setting the mark of Auto Sort does not
// run onAutoSort().
void MainWindow::updateCommands()
{
    const bool any = clipList_->clips().count() > 0;
    action(Command::Export)->setEnabled(any);
    // Needs a book exported from this window, its file still in place, and a player. The tests run
    // in this order, so players are looked for only when there is a book to send.
    action(Command::SendToPlayer)->setEnabled(!lastBook_.isEmpty() && QFileInfo::exists(lastBook_)
                                              && !playerBookFolders().isEmpty());
    action(Command::AutoSort)->setChecked(state_.autoSort);
    action(Command::Undo)->setEnabled(clipList_->undoStack()->canUndo());
    action(Command::Redo)->setEnabled(clipList_->undoStack()->canRedo());
    action(Command::Remove)->setEnabled(clipList_->hasSelection());
    action(Command::SelectAll)->setEnabled(any);
    action(Command::MoveUp)->setEnabled(clipList_->canMoveSelection());
    action(Command::MoveDown)->setEnabled(clipList_->canMoveSelection());
    updatePictureCommands();
    action(Command::SaveList)->setEnabled(any);
    updateRecentMenu();
}

// Falls back step by step: the folder last imported from, the user's pictures, the home folder.
// The isDir() tests keep a folder that has since gone from being proposed.
QString MainWindow::importStartFolder() const
{
    const QString last = QString::fromStdString(state_.lastImportFolder);
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return pictures;
    return QDir::homePath();
}

// The name proposed for an export or a saved list. It comes from the first clip alone: the last
// part of its folderRoot, else its book's name without the extension, else its own name. Moving
// another clip to the top can therefore change the proposal. An empty list gives an empty name.
QString MainWindow::bookName() const
{
    const Clip* first = clipList_->clips().clipAt(0);
    if (!first)
        return {};
    if (!first->folderRoot.empty()) {
        // cleanPath() drops a trailing '/', with which fileName() would be empty: "/comics/Vol 1/"
        // gives "Vol 1". The root "/" has no name even so, and the next source is tried.
        const QString folder = QDir::cleanPath(QString::fromStdString(first->folderRoot));
        const QString name = QFileInfo(folder).fileName();
        if (!name.isEmpty())
            return name;
    }
    if (first->isInBook())
        return stem(QString::fromStdString(first->bookName));
    return QString::fromStdString(first->name);
}

QString MainWindow::proposedExportPath() const
{
    const QString last = QString::fromStdString(state_.lastExportFolder);
    const QDir folder(!last.isEmpty() && QFileInfo(last).isDir() ? last : importStartFolder());
    const QString name = bookName();
    // The suffix is added and does not replace what follows a dot: "Vol.1" becomes "Vol.1.swf".
    // Without a name, the '/' at the end tells the dialog to fill in none.
    return name.isEmpty() ? folder.path() + QLatin1Char('/') : folder.filePath(name + QStringLiteral(".swf"));
}

// ------------------------------------------------------------ commands

void MainWindow::onImport()
{
    const QStringList paths = chooseImport_(this);
    if (paths.isEmpty())
        return;
    // Set only after a choice, so that a Cancel leaves the remembered folder alone. The first file
    // stands for all that were chosen.
    state_.lastImportFolder = QFileInfo(paths.first()).absolutePath().toStdString();
    clipList_->addFiles(paths);
}

void MainWindow::onImportFolder()
{
    // The answer may end in '/', and such a folder would count as its own parent below; cleaned
    // first, "/comics/Vol 1/" leaves "/comics" to be remembered.
    const QString folder = chooseImportFolder_(this);
    if (folder.isEmpty())
        return;
    // The next dialog opens beside it, where the next volume likely is.
    state_.lastImportFolder = QFileInfo(QDir::cleanPath(folder)).absolutePath().toStdString();
    clipList_->addPaths({folder});
}

void MainWindow::onSaveList()
{
    const QString path = chooseListToSave_(this);
    if (!path.isEmpty())
        saveList(path);
}

void MainWindow::onOpenList()
{
    const QString path = chooseListToOpen_(this);
    if (!path.isEmpty())
        openList(path);
}

// Writes the clips in list order and tells whether the file is in place. Only a list that was
// written joins the recent ones.
bool MainWindow::saveList(const QString& path)
{
    std::vector<ClipListEntry> entries;
    const ClipList& clips = clipList_->clips();
    entries.reserve(size_t(clips.count()));
    for (int32_t i = 0; i < clips.count(); ++i) {
        ClipListEntry entry = clipListEntryOf(*clips.clipAt(i));
        // The list is opened again from anywhere: no path of it may depend
        // on the folder the program was started in.
        std::error_code error;
        // The form with an error code reports a failure of the system instead of throwing; the
        // entry then keeps its path as it was.
        const std::filesystem::path absolute = std::filesystem::absolute(entry.path, error);
        if (!error)
            entry.path = absolute.string();
        entries.push_back(std::move(entry));
    }
    const std::string text = writeClipListFile(entries);
    QSaveFile file(path);
    // The steps stop at the first that fails. QSaveFile writes to a temporary file and puts it in
    // place of the old one only in commit(), so a full disk leaves a list saved earlier as it was.
    const bool written = file.open(QIODevice::WriteOnly)
                         && file.write(text.data(), qint64(text.size())) == qint64(text.size()) && file.commit();
    if (!written) {
        showWarning(this, tr("The list could not be saved to %1.").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    rememberRecentList(path);
    return true;
}

// Puts a saved list in place of the current one. The window's list is not touched until the file
// has been read and recognised; a file that fails before that is also dropped from the recent
// lists. The result is true even when some pictures or lines are missing, which a message then
// tells.
bool MainWindow::openList(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    // A list of the largest book the list holds stays far below this.
    constexpr qint64 largestList = qint64(64) << 20;
    QFile file(path);
    QByteArray bytes;
    // The limit is 64 MiB, or 67108864 bytes. size() turns away a larger file before it is read.
    // One byte more than the limit is then asked for, so that a file that has grown meanwhile
    // shows itself by the length of what was read.
    const bool read = file.open(QIODevice::ReadOnly) && file.size() <= largestList
                      && (bytes = file.read(largestList + 1), file.error() == QFileDevice::NoError)
                      && bytes.size() <= largestList;
    if (!read) {
        forgetRecentList(path);
        showWarning(this, tr("The list %1 cannot be read.").arg(shown));
        return false;
    }
    // The view points into bytes, which must stay unchanged while it is read.
    const ClipListFileContents contents = readClipListFile(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (contents.fault != ClipListFileFault::None) {
        forgetRecentList(path);
        showWarning(this, contents.fault == ClipListFileFault::NewerVersion
                              ? tr("The list %1 was saved by a newer version of Pagrin.").arg(shown)
                              : tr("%1 is not a list of Pagrin.").arg(shown));
        return false;
    }
    std::vector<std::string> gone;
    clipList_->openList(contents.entries, gone);
    rememberRecentList(path);
    if (gone.empty() && contents.badLines.empty())
        return true;

    // One message for the whole list, however much of it is gone.
    constexpr size_t shownLines = 20;
    QStringList lines;
    if (!gone.empty())
        lines << tr("These pictures of the list are no longer there:");
    for (size_t i = 0; i < gone.size() && i < shownLines; ++i)
        lines << QDir::toNativeSeparators(QString::fromStdString(gone[i]));
    // The limit holds for each of the two kinds on its own: 25 missing pictures give 20 paths and
    // "...and 5 more", and up to 20 unreadable lines can still follow.
    if (gone.size() > shownLines)
        lines << tr("...and %1 more").arg(gone.size() - shownLines);
    for (size_t i = 0; i < contents.badLines.size() && i < shownLines; ++i)
        lines << tr("Line %1 of the list cannot be read.").arg(contents.badLines[i].lineNumber);
    if (contents.badLines.size() > shownLines)
        lines << tr("...and %1 more").arg(contents.badLines.size() - shownLines);
    showWarning(this, lines.join(QLatin1Char('\n')));
    return true;
}

// Keeps the latest list first and each list once. The path is made absolute before it is compared,
// so a relative and a full path to one file make a single entry. With A, B, C stored, opening B
// gives B, A, C.
void MainWindow::rememberRecentList(const QString& path)
{
    const std::string list = QFileInfo(path).absoluteFilePath().toStdString();
    std::vector<std::string>& recent = state_.recentLists;
    recent.erase(std::remove(recent.begin(), recent.end(), list), recent.end());
    recent.insert(recent.begin(), list);
    // The oldest stand at the end, so they are the ones dropped.
    if (recent.size() > size_t(maxRecentLists))
        recent.resize(size_t(maxRecentLists));
    updateRecentMenu();
}

// The path is made absolute just as when it was stored, or the comparison would miss it. A path
// that is not among the recent lists changes nothing.
void MainWindow::forgetRecentList(const QString& path)
{
    const std::string list = QFileInfo(path).absoluteFilePath().toStdString();
    std::vector<std::string>& recent = state_.recentLists;
    recent.erase(std::remove(recent.begin(), recent.end(), list), recent.end());
    updateRecentMenu();
}

void MainWindow::updateRecentMenu()
{
    recentMenu_->menuAction()->setEnabled(!state_.recentLists.empty());
}

void MainWindow::fillRecentMenu()
{
    // Filled as it opens, never while one of its items is being chosen.
    recentMenu_->clear();
    int number = 0;
    for (const std::string& list : state_.recentLists) {
        const QString path = QString::fromStdString(list);
        // Only the shown text is changed: a single '&' would be taken as a mnemonic, so "R&D" is
        // written "R&&D". The mnemonic is the number in front, which starts at 1.
        QString shown = QDir::toNativeSeparators(path);
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* open = recentMenu_->addAction(QStringLiteral("&%1 %2").arg(QString::number(++number), shown));
        open->setData(path);
        // The path is copied into the slot, since openList() changes state_.recentLists, which the
        // loop's reference points into.
        connect(open, &QAction::triggered, this, [this, path] { openList(path); });
    }
}

void MainWindow::onExport()
{
    const QString path = chooseExport_(this);
    if (path.isEmpty())
        return;
    // Remembered as soon as a path is chosen, so also when the export is then cancelled or fails.
    state_.lastExportFolder = QFileInfo(path).absolutePath().toStdString();
    clearExportReport();
    ExportSummary summary;
    // Returns only when the export has ended. The verdicts are set however it ended, so the
    // pictures are marked before done is looked at.
    const bool done = ExportProgressDialog::runExport(clipList_->clips(), options_, path, this, &summary);
    clipListModel().judge(summary.verdicts);
    updateCommands();
    if (done)
        showExportReport(summary);
    // Once more, as showExportReport() has set lastBook_, on which Send to Player depends.
    updateCommands();
}

// Keeps the report in pieces, so that layOutReport() can make the label's text anew for each
// width, while the tool tip holds the whole path.
void MainWindow::showExportReport(const ExportSummary& summary)
{
    exportFolder_ = summary.folder;
    lastBook_ = summary.indexPath;
    reportPath_ = QDir::toNativeSeparators(summary.indexPath);
    // The first place is filled with "%1" itself, which leaves it open for the path: 40 pages and
    // 3 part movies give "Saved %1 (pages: 40, part movies: 3)". One arg() call fills all three
    // places, so the new "%1" is not taken up again.
    reportFormat_ = tr("Saved %1 (pages: %2, part movies: %3)")
                        .arg(QStringLiteral("%1"), QString::number(summary.pages), QString::number(summary.parts));
    idleText_->setToolTip(reportFormat_.arg(reportPath_));
    openFolderButton_->show();
    layOutReport();
}

// Does nothing while no report is held. The label's size policy ignores its text, so setting a new
// one does not change its width and set off the resize filter again.
void MainWindow::layOutReport()
{
    if (reportPath_.isEmpty())
        return;
    // The path gives way in its middle: its start and the book's name at
    // its end, and the figures after it, stay in view.
    const QFontMetrics metrics(idleText_->font());
    const int room = idleText_->contentsRect().width() - 2 * idleText_->margin();
    // The width of the sentence without its path. With 600 pixels of room and 220 for the rest,
    // the path gets 380; where the rest alone is too wide, it gets 0 and not a negative width.
    const int others = metrics.horizontalAdvance(reportFormat_.arg(QString()));
    idleText_->setText(reportFormat_.arg(metrics.elidedText(reportPath_, Qt::ElideMiddle, std::max(0, room - others))));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The filter only listens: the event goes on to the base class, whose answer is returned, so
    // the label still gets its resize.
    if (watched == idleText_ && event->type() == QEvent::Resize)
        layOutReport();
    return QMainWindow::eventFilter(watched, event);
}

// lastBook_ stays, so the book can still be sent after its report has gone. The empty reportPath_
// keeps layOutReport() from writing the old report over the idle text.
void MainWindow::clearExportReport()
{
    exportFolder_.clear();
    reportPath_.clear();
    reportFormat_.clear();
    idleText_->setText(readyText_);
    idleText_->setToolTip(QString());
    openFolderButton_->hide();
}

void MainWindow::onOpenExportFolder()
{
    if (exportFolder_.isEmpty())
        return;
    // fromLocalFile() takes the path literally, so a '#' or '?' in a folder's name is not read as
    // part of a URL.
    if (!openFolder_(QUrl::fromLocalFile(exportFolder_)))
        showWarning(this, tr("The folder %1 could not be opened.").arg(QDir::toNativeSeparators(exportFolder_)));
}

void MainWindow::onSendToPlayer()
{
    // Asked again, as the player may have gone since the command was enabled. With several folders
    // the first is used.
    const QStringList players = playerBookFolders();
    if (lastBook_.isEmpty() || players.isEmpty())
        return;
    if (SendToPlayer::run(lastBook_, players.first(), this).ok())
        idleText_->setText(tr("Sent %1 to the player").arg(QFileInfo(lastBook_).completeBaseName()));
}

void MainWindow::onSortByName()
{
    clipList_->sortByNameKeepingSelection();
}

void MainWindow::onAutoSort()
{
    // Goes by state_.autoSort and not by the action's mark, which Qt has already flipped at the
    // click. updateCommands() then sets the mark from the state, so that the two agree.
    clipList_->setAutoSort(!state_.autoSort);
    updateCommands();
}

void MainWindow::onClearList()
{
    clipList_->clearAll();
}

void MainWindow::onOptions()
{
    // Noted before the dialog, which is given options_ itself, so that a change can be told
    // afterwards.
    const bool naturalSort = options_.naturalSort;
    OptionsDialog dialog(options_, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A list kept sorted follows the new number order at once.
    if (options_.naturalSort != naturalSort && state_.autoSort && clipList_->clips().count() > 1)
        clipList_->sortByNameKeepingSelection();
    onOptionsChanged();
}

void MainWindow::onAbout()
{
    AboutDialog dialog(this);
    dialog.exec();
}

void MainWindow::onWarning(const QString& text)
{
    showWarning(this, text);
}

// ------------------------------------------------------------ window

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Started at the first show only: a window hidden and shown again later must not reopen the
    // short time in which settleOuterSize() may resize it.
    if (!shownAt_.isValid())
        shownAt_.start();
    settleOuterSize();
}

bool MainWindow::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
        settleOuterSize();
        // A maximised, minimised or full-screen window does not overwrite the last normal
        // rectangle, which closeEvent() falls back on.
        if (isVisible() && windowState() == Qt::WindowNoState)
            normalFrame_ = frameGeometry();
    }
    return handled;
}

void MainWindow::settleOuterSize()
{
    // The stored size is the outer one, frame included, while resize() sets
    // the inner one. The window manager tells the frame only some time after
    // the window shows; until then (and for a short while at most, so that a
    // later resize by the user is left alone) the frame is taken off once.
    constexpr qint64 frameNewsMs = 3000;
    if (sizeSettled_ || !isVisible() || !shownAt_.isValid() || shownAt_.elapsed() > frameNewsMs
        || windowState() != Qt::WindowNoState)
        return;
    // No difference in either direction means that the frame is not known yet, or that there is
    // none; the next move or resize event tries again.
    const QSize frame = frameGeometry().size() - geometry().size();
    if (frame.width() <= 0 && frame.height() <= 0)
        return;
    // Set before resize(), whose event leads back here through event() and would otherwise take
    // the frame off again.
    sizeSettled_ = true;
    // A stored 800 x 600 and a frame that adds 2 to the width and 30 to the height give an inner
    // size of 798 x 570.
    resize(state_.geometry.width - frame.width(), state_.geometry.height - frame.height());
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A maximised (or minimised) window keeps the normal rectangle it last
    // had; one that never had one leaves the stored rectangle as it was.
    state_.maximized = windowState().testFlag(Qt::WindowMaximized);
    const bool normal = windowState() == Qt::WindowNoState;
    // The rectangle includes the frame, the same measure that settleOuterSize() expects when the
    // window is next opened.
    const QRect outer = normal ? frameGeometry() : normalFrame_;
    if (outer.isValid())
        state_.geometry = {outer.x(), outer.y(), outer.width(), outer.height()};
    recordPreviewState();
    bookFigures_->stop();
    QMainWindow::closeEvent(event);
}

// ------------------------------------------------------------ preview and book

void MainWindow::buildPreview()
{
    // The list stays the central widget's first part and keeps the focus;
    // the pane beside it keeps its width when the window is resized.
    takeCentralWidget();
    // The list has been taken out of the window first, since setCentralWidget() below deletes a
    // central widget it replaces.
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName(QStringLiteral("splitter"));
    splitter_->setChildrenCollapsible(false);
    preview_ = new PreviewPane(options_, splitter_);
    preview_->setObjectName(QStringLiteral("previewPane"));
    // The pane is in the splitter already, as its child; adding it again after the list moves it
    // to the end. So index 0 is the list and 1 the pane, both in the stretch factors here and in
    // the sizes that restorePreviewState() and recordPreviewState() use.
    splitter_->addWidget(clipList_);
    splitter_->addWidget(preview_);
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    setCentralWidget(splitter_);

    viewMenu_ = new QMenu(tr("&View"), this);
    menuBar()->insertMenu(toolsMenu_->menuAction(), viewMenu_);
    previewAction_ = new QAction(tr("&Preview"), this);
    previewAction_->setObjectName(QStringLiteral("previewAction"));
    previewAction_->setStatusTip(tr("Shows or hides the pages of the selected picture as the book holds them."));
    previewAction_->setCheckable(true);
    viewMenu_->addAction(previewAction_);
    // The entry that is first now. Both inserts go before it, which puts the switch at the top and
    // the separator below it.
    QAction* firstOfList = listMenu_->actions().value(0);
    listMenu_->insertAction(firstOfList, previewAction_);
    listMenu_->insertSeparator(firstOfList);
    // toggled comes from setChecked() as well as from a click. The pane is shown or hidden before
    // updatePreview() is called, which asks whether it is hidden.
    connect(previewAction_, &QAction::toggled, this, [this](bool on) {
        preview_->setVisible(on);
        updatePreview();
    });

    const QItemSelectionModel* selection = clipList_->selectionModel();
    // Both signals are needed: the caret can move while the selection stays, and the selection can
    // change while the caret stays, and updatePreview() goes by both.
    connect(selection, &QItemSelectionModel::currentChanged, this, &MainWindow::updatePreview);
    connect(selection, &QItemSelectionModel::selectionChanged, this, &MainWindow::updatePreview);

    bookFigures_ = new BookFigures(windowWorkers(options_.workerMemoryMiB), this);
    bookText_ = new QLabel(this);
    bookText_->setObjectName(QStringLiteral("bookText"));
    statusBar()->addPermanentWidget(bookText_);
    connect(bookFigures_, &BookFigures::changed, this, [this] { bookText_->setText(bookFigures_->text()); });
    bookCountTimer_ = new QTimer(this);
    bookCountTimer_->setSingleShot(true);
    // With 0 ms the timer fires when control is back in the event loop. A start() while it waits
    // only starts it anew, so a hundred changes made in one go lead to a single count.
    bookCountTimer_->setInterval(0);
    connect(bookCountTimer_, &QTimer::timeout, this,
            [this] { bookFigures_->count(clipList_->clips(), options_); });

    // Every edit of the list, whatever made it, reaches the model.
    const QAbstractItemModel* model = clipList_->model();
    // After a reset or a new layout the selected row may hold another clip. A reset also clears
    // the selection model without sending its signals, so the preview has to be updated from here.
    const auto listReordered = [this] {
        countBookSoon();
        updatePreview();
    };
    connect(model, &QAbstractItemModel::modelReset, this, listReordered);
    connect(model, &QAbstractItemModel::layoutChanged, this, listReordered);
    connect(model, &QAbstractItemModel::rowsInserted, this, &MainWindow::countBookSoon);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &MainWindow::countBookSoon);
    connect(model, &QAbstractItemModel::rowsMoved, this, &MainWindow::countBookSoon);
    // What a count finds is marked on the clips and comes back here as LeftOutRole; if that
    // started a count, each count would bring on the next.
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                // A picture's own cut makes other pages of it; the marks of
                // what the figures found change nothing they count.
                if (roles.contains(ClipListModel::CutRole)) {
                    countBookSoon();
                    updatePreview();
                } else if (!roles.contains(ClipListModel::LeftOutRole)) {
                    // An empty list of roles, which in Qt means that anything may have changed,
                    // ends up here and is counted too.
                    countBookSoon();
                }
            });

    restorePreviewState();
    bookFigures_->count(clipList_->clips(), options_);
    updatePreview();
}

void MainWindow::restorePreviewState()
{
    // Without a stored width the pane's own hint is used. The list gets the rest, but at least 1:
    // a window 900 wide with a pane of 300 gives 600 and 300.
    const int width = state_.previewWidth > 0 ? state_.previewWidth : preview_->sizeHint().width();
    splitter_->setSizes({std::max(1, state_.geometry.width - width), width});
    // Set here as well as through the switch: the switch starts unchecked, so setChecked(false)
    // sends no signal and would leave the pane as it is.
    preview_->setVisible(state_.previewVisible);
    previewAction_->setChecked(state_.previewVisible);
}

void MainWindow::recordPreviewState()
{
    // isHidden() tells whether the pane itself was switched off, while isVisible() would also be
    // false in a window that is not shown. For a hidden pane the stored width is kept, as the
    // splitter then gives it none.
    state_.previewVisible = !preview_->isHidden();
    if (state_.previewVisible)
        state_.previewWidth = splitter_->sizes().value(1, state_.previewWidth);
}

QString MainWindow::bookText() const
{
    return bookText_->text();
}

void MainWindow::updatePreview()
{
    // A hidden pane is given no clip; the switch calls this method again once the pane is shown.
    if (preview_->isHidden()) {
        preview_->showClip(nullptr);
        return;
    }
    // The caret's picture when it is selected, else the first one selected.
    const QItemSelectionModel* selection = clipList_->selectionModel();
    // -1 stands for no row. The selected rows come in no promised order, so the smallest is looked
    // for: rows 7, 3 and 5, with the caret on an unselected row 9, give 3. With nothing selected,
    // -1 is passed to clipAt(), which has to accept it.
    int row = -1;
    const QModelIndex current = selection->currentIndex();
    if (current.isValid() && selection->isSelected(current)) {
        row = current.row();
    } else {
        const QModelIndexList rows = selection->selectedRows();
        for (const QModelIndex& index : rows)
            row = row < 0 ? index.row() : std::min(row, index.row());
    }
    preview_->showClip(clipList_->clips().clipAt(row));
}

void MainWindow::countBookSoon()
{
    bookCountTimer_->start();
}

void MainWindow::onOptionsChanged()
{
    // The options bear on the pages shown as well as on the figures, so both are renewed.
    preview_->optionsChanged();
    countBookSoon();
}

// ------------------------------------------------------------ left-out pictures and own cuts

void MainWindow::buildPictureCommands()
{
    listMenu_->addSeparator();
    const struct {
        Command command;
        PageCut cut;
        QString prompt;
    } cuts[] = {
        {Command::CutDoublePages, PageCut::CutDoublePages,
         tr("Cuts the double pages of the selected pictures in two, whatever the options say.")},
        {Command::KeepWhole, PageCut::KeepWhole, tr("Keeps the selected pictures whole, whatever the options say.")},
        {Command::CutAsBook, PageCut::AsBook, tr("The selected pictures are cut as the options say.")},
    };
    for (const auto& entry : cuts) {
        QAction* cut = addCommand(listMenu_, entry.command, pageCutName(entry.cut), entry.prompt);
        // The three marks are not tied together by an action group, as none is checked for
        // pictures whose cuts differ. Qt flips the mark at a click; updateCommands() then sets all
        // three from the selection.
        cut->setCheckable(true);
        connect(cut, &QAction::triggered, this, [this, cut = entry.cut] {
            clipList_->setSelectionCut(cut);
            updateCommands();
        });
    }
    listMenu_->addSeparator();
    connect(addCommand(listMenu_, Command::RemoveLeftOut, clipEditName(ClipEdit::RemoveLeftOut),
                       tr("Removes the pictures that the book leaves out from the list.")),
            &QAction::triggered, clipList_, &ClipListView::removeLeftOut);
}

ClipListModel& MainWindow::clipListModel() const
{
    // The cast makes no test at run time: the list's model must be a ClipListModel for as long as
    // the window uses it.
    return *static_cast<ClipListModel*>(clipList_->model());
}

void MainWindow::connectLeftOutMarks()
{
    // A count ends the same way as an export does in onExport(): its verdicts are handed to the
    // model, and the commands are updated because hasLeftOut() may now answer differently.
    connect(bookFigures_, &BookFigures::clipsJudged, this, [this](const ClipVerdicts& verdicts) {
        clipListModel().judge(verdicts);
        updateCommands();
    });
}

void MainWindow::updatePictureCommands()
{
    action(Command::RemoveLeftOut)->setEnabled(clipList_->hasLeftOut());
    const bool any = clipList_->hasSelection();
    // Without a common cut the optional is empty, and an empty optional equals none of the values,
    // so all three marks are cleared.
    const std::optional<PageCut> shared = clipList_->selectionCut();
    for (const auto& [command, cut] :
         {std::pair{Command::CutDoublePages, PageCut::CutDoublePages},
          std::pair{Command::KeepWhole, PageCut::KeepWhole}, std::pair{Command::CutAsBook, PageCut::AsBook}}) {
        action(command)->setEnabled(any);
        action(command)->setChecked(shared == cut);
    }
}

} // namespace pagrin
