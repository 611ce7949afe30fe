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

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>

#include <algorithm>
#include <optional>
#include <utility>

namespace pagrin {

namespace {

// A command's text without its mnemonic, for a tool tip: "&Undo" gives
// "Undo", and "가져오기(&I)..." gives "가져오기".
QString plainText(QString text)
{
    static const QRegularExpression mnemonicSuffix(QStringLiteral("\\(&.\\)"));
    text.remove(mnemonicSuffix);
    text.remove(QStringLiteral("..."));
    text.remove(QLatin1Char('&'));
    return text.trimmed();
}

// A command with no icon of the style's own to fall back on.
constexpr QStyle::StandardPixmap noFallback = QStyle::SP_CustomBase;

QString withShortcut(const QString& tip, const QAction* action)
{
    const QKeySequence key = action->shortcut();
    if (key.isEmpty())
        return tip;
    return QStringLiteral("%1 (%2)").arg(tip, key.toString(QKeySequence::NativeText));
}

} // namespace

MainWindow::MainWindow(AppState& state, ExportOptions& options, QWidget* parent)
    : QMainWindow(parent)
    , state_(state)
    , options_(options)
    , clipList_(new ClipListView(state, options, this))
    , idleText_(new QLabel(tr("Ready"), this))
    , chooseImport_([this](QWidget* owner) { return chooseImportFiles(owner, importStartFolder()); })
    , chooseExport_(chooseExportFile)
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
    readyText_ = idleText_->text();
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
    openFolderButton_->setDefaultAction(action(Command::OpenExportFolder));
    openFolderButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    openFolderButton_->setAutoRaise(true);
    statusBar()->addPermanentWidget(openFolderButton_);
    openFolderButton_->hide();

    buildPreview();
    connectLeftOutMarks();
    connect(clipList_, &ClipListView::clipsChanged, this, &MainWindow::updateCommands);
    connect(clipList_, &ClipListView::warningRaised, this, &MainWindow::onWarning);
    connect(clipList_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWindow::updateCommands);
    QUndoStack* undo = clipList_->undoStack();
    connect(undo, &QUndoStack::indexChanged, this, &MainWindow::updateCommands);
    connect(undo, &QUndoStack::undoTextChanged, this, &MainWindow::onUndoTextChanged);
    connect(undo, &QUndoStack::redoTextChanged, this, &MainWindow::onUndoTextChanged);
    clipList_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(clipList_, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        updateCommands();
        listMenu_->popup(clipList_->viewport()->mapToGlobal(point));
    });
    updateCommands();

    const WindowGeometry& geometry = state_.geometry;
    if (geometry.x != WindowGeometry::noPosition && geometry.y != WindowGeometry::noPosition)
        move(geometry.x, geometry.y);
    resize(geometry.width, geometry.height);
}

MainWindow::~MainWindow() = default;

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

void MainWindow::buildMenu()
{
    fileMenu_ = menuBar()->addMenu(tr("&File"));
    connect(addCommand(fileMenu_, Command::Import, tr("&Import Pictures..."),
                       tr("Imports picture files.")),
            &QAction::triggered, this, &MainWindow::onImport);
    connect(addCommand(fileMenu_, Command::Export, tr("&Export Flash Movie..."),
                       tr("Creates the Flash movie files.")),
            &QAction::triggered, this, &MainWindow::onExport);
    connect(addCommand(fileMenu_, Command::SendToPlayer, tr("Send to &Player"),
                       tr("Copies the book exported last to the connected player.")),
            &QAction::triggered, this, &MainWindow::onSendToPlayer);
    fileMenu_->addSeparator();
    connect(addCommand(fileMenu_, Command::Exit, tr("E&xit"), tr("Quits the application.")),
            &QAction::triggered, this, &QWidget::close);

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

    connect(addCommand(nullptr, Command::OpenExportFolder, tr("Open &Folder"),
                       tr("Shows the folder of the book last exported in the file manager.")),
            &QAction::triggered, this, &MainWindow::onOpenExportFolder);
}

void MainWindow::buildEditMenu()
{
    editMenu_ = new QMenu(tr("&Edit"), this);
    menuBar()->insertMenu(toolsMenu_->menuAction(), editMenu_);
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

    for (QMenu* menu : {fileMenu_, editMenu_, toolsMenu_, helpMenu_})
        connect(menu, &QMenu::aboutToShow, this, &MainWindow::updateCommands);
}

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
    const struct {
        Command command;
        QKeySequence key;
        const char* theme;  // freedesktop icon name; empty: none
        QStyle::StandardPixmap fallback;
    } commands[] = {
        {Command::Import, QKeySequence(Qt::CTRL | Qt::Key_O), "document-open", QStyle::SP_DialogOpenButton},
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
        const QIcon fallback = entry.fallback == noFallback ? QIcon() : style()->standardIcon(entry.fallback);
        command->setIcon(QIcon::fromTheme(QString::fromLatin1(entry.theme), fallback));
    }
    // Ctrl+Y as well, as on other desktops.
    action(Command::Redo)->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                                         QKeySequence(Qt::CTRL | Qt::Key_Y)});
    for (const auto& [command, each] : actions_)
        each->setToolTip(withShortcut(plainText(each->text()), each));
}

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
    const auto found = actions_.find(command);
    return found == actions_.end() ? nullptr : found->second;
}

QString MainWindow::statusText() const
{
    const QString prompt = statusBar()->currentMessage();
    return prompt.isEmpty() ? idleText_->text() : prompt;
}

void MainWindow::updateCommands()
{
    const bool any = clipList_->clips().count() > 0;
    action(Command::Export)->setEnabled(any);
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
}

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

// ------------------------------------------------------------ commands

void MainWindow::onImport()
{
    const QStringList paths = chooseImport_(this);
    if (paths.isEmpty())
        return;
    state_.lastImportFolder = QFileInfo(paths.first()).absolutePath().toStdString();
    clipList_->addFiles(paths);
}

void MainWindow::onExport()
{
    const QString path = chooseExport_(this);
    if (path.isEmpty())
        return;
    clearExportReport();
    ExportSummary summary;
    const bool done = ExportProgressDialog::runExport(clipList_->clips(), options_, path, this, &summary);
    clipListModel().judge(summary.verdicts);
    updateCommands();
    if (done)
        showExportReport(summary);
    updateCommands();
}

void MainWindow::showExportReport(const ExportSummary& summary)
{
    exportFolder_ = summary.folder;
    lastBook_ = summary.indexPath;
    const QString report = tr("Saved %1 (pages: %2, part movies: %3)")
                               .arg(QDir::toNativeSeparators(summary.indexPath), QString::number(summary.pages),
                                    QString::number(summary.parts));
    idleText_->setText(report);
    idleText_->setToolTip(report);
    openFolderButton_->show();
}

void MainWindow::clearExportReport()
{
    exportFolder_.clear();
    idleText_->setText(readyText_);
    idleText_->setToolTip(QString());
    openFolderButton_->hide();
}

void MainWindow::onOpenExportFolder()
{
    if (exportFolder_.isEmpty())
        return;
    if (!openFolder_(QUrl::fromLocalFile(exportFolder_)))
        showWarning(this, tr("The folder %1 could not be opened.").arg(QDir::toNativeSeparators(exportFolder_)));
}

void MainWindow::onSendToPlayer()
{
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
    clipList_->setAutoSort(!state_.autoSort);
    updateCommands();
}

void MainWindow::onClearList()
{
    clipList_->clearAll();
}

void MainWindow::onOptions()
{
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
    if (!shownAt_.isValid())
        shownAt_.start();
    settleOuterSize();
}

bool MainWindow::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
        settleOuterSize();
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
    const QSize frame = frameGeometry().size() - geometry().size();
    if (frame.width() <= 0 && frame.height() <= 0)
        return;
    sizeSettled_ = true;
    resize(state_.geometry.width - frame.width(), state_.geometry.height - frame.height());
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A maximised (or minimised) window keeps the normal rectangle it last
    // had; one that never had one leaves the stored rectangle as it was.
    state_.maximized = windowState().testFlag(Qt::WindowMaximized);
    const bool normal = windowState() == Qt::WindowNoState;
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
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName(QStringLiteral("splitter"));
    splitter_->setChildrenCollapsible(false);
    preview_ = new PreviewPane(options_, splitter_);
    preview_->setObjectName(QStringLiteral("previewPane"));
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
    QAction* firstOfList = listMenu_->actions().value(0);
    listMenu_->insertAction(firstOfList, previewAction_);
    listMenu_->insertSeparator(firstOfList);
    connect(previewAction_, &QAction::toggled, this, [this](bool on) {
        preview_->setVisible(on);
        updatePreview();
    });

    const QItemSelectionModel* selection = clipList_->selectionModel();
    connect(selection, &QItemSelectionModel::currentChanged, this, &MainWindow::updatePreview);
    connect(selection, &QItemSelectionModel::selectionChanged, this, &MainWindow::updatePreview);

    bookFigures_ = new BookFigures(windowWorkers(options_.workerMemoryMiB), this);
    bookText_ = new QLabel(this);
    bookText_->setObjectName(QStringLiteral("bookText"));
    statusBar()->addPermanentWidget(bookText_);
    connect(bookFigures_, &BookFigures::changed, this, [this] { bookText_->setText(bookFigures_->text()); });
    bookCountTimer_ = new QTimer(this);
    bookCountTimer_->setSingleShot(true);
    bookCountTimer_->setInterval(0);
    connect(bookCountTimer_, &QTimer::timeout, this,
            [this] { bookFigures_->count(clipList_->clips(), options_); });

    // Every edit of the list, whatever made it, reaches the model.
    const QAbstractItemModel* model = clipList_->model();
    const auto listReordered = [this] {
        countBookSoon();
        updatePreview();
    };
    connect(model, &QAbstractItemModel::modelReset, this, listReordered);
    connect(model, &QAbstractItemModel::layoutChanged, this, listReordered);
    connect(model, &QAbstractItemModel::rowsInserted, this, &MainWindow::countBookSoon);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &MainWindow::countBookSoon);
    connect(model, &QAbstractItemModel::rowsMoved, this, &MainWindow::countBookSoon);
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                // A picture's own cut makes other pages of it; the marks of
                // what the figures found change nothing they count.
                if (roles.contains(ClipListModel::CutRole)) {
                    countBookSoon();
                    updatePreview();
                } else if (!roles.contains(ClipListModel::LeftOutRole)) {
                    countBookSoon();
                }
            });

    restorePreviewState();
    bookFigures_->count(clipList_->clips(), options_);
    updatePreview();
}

void MainWindow::restorePreviewState()
{
    const int width = state_.previewWidth > 0 ? state_.previewWidth : preview_->sizeHint().width();
    splitter_->setSizes({std::max(1, state_.geometry.width - width), width});
    preview_->setVisible(state_.previewVisible);
    previewAction_->setChecked(state_.previewVisible);
}

void MainWindow::recordPreviewState()
{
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
    if (preview_->isHidden()) {
        preview_->showClip(nullptr);
        return;
    }
    // The caret's picture when it is selected, else the first one selected.
    const QItemSelectionModel* selection = clipList_->selectionModel();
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
    return *static_cast<ClipListModel*>(clipList_->model());
}

void MainWindow::connectLeftOutMarks()
{
    connect(bookFigures_, &BookFigures::clipsJudged, this, [this](const ClipVerdicts& verdicts) {
        clipListModel().judge(verdicts);
        updateCommands();
    });
}

void MainWindow::updatePictureCommands()
{
    action(Command::RemoveLeftOut)->setEnabled(clipList_->hasLeftOut());
    const bool any = clipList_->hasSelection();
    const std::optional<PageCut> shared = clipList_->selectionCut();
    for (const auto& [command, cut] :
         {std::pair{Command::CutDoublePages, PageCut::CutDoublePages},
          std::pair{Command::KeepWhole, PageCut::KeepWhole}, std::pair{Command::CutAsBook, PageCut::AsBook}}) {
        action(command)->setEnabled(any);
        action(command)->setChecked(shared == cut);
    }
}

} // namespace pagrin
