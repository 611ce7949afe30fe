#include "app/MainWindow.h"

#include "app/AboutDialog.h"
#include "app/AppIcon.h"
#include "app/BookFigures.h"
#include "app/ClipListView.h"
#include "app/ExportProgressDialog.h"
#include "app/FileDialogs.h"
#include "app/MessageBox.h"
#include "app/OptionsDialog.h"
#include "app/PreviewPane.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

namespace pagrin {

MainWindow::MainWindow(AppState& state, ExportOptions& options, QWidget* parent)
    : QMainWindow(parent)
    , state_(state)
    , options_(options)
    , clipList_(new ClipListView(state, options, this))
    , idleText_(new QLabel(tr("Ready"), this))
    , chooseImport_(chooseImportFiles)
    , chooseExport_(chooseExportFile)
{
    setWindowTitle(tr("Pagrin"));
    setWindowIcon(pagrinIcon());

    clipList_->setObjectName(QStringLiteral("clipList"));
    setCentralWidget(clipList_);
    setFocusProxy(clipList_);

    // A plain widget of the status bar hides while a prompt is shown and
    // comes back when the prompt goes: the idle text of the message pane.
    idleText_->setObjectName(QStringLiteral("idleText"));
    statusBar()->addWidget(idleText_, 1);
    statusBar()->setSizeGripEnabled(true);

    buildMenu();
    buildPreview();
    connect(clipList_, &ClipListView::clipsChanged, this, &MainWindow::updateCommands);
    connect(clipList_, &ClipListView::warningRaised, this, &MainWindow::onWarning);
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
    menu->addAction(action);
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

    for (QMenu* menu : {fileMenu_, toolsMenu_, helpMenu_})
        connect(menu, &QMenu::aboutToShow, this, &MainWindow::updateCommands);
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
    action(Command::Export)->setEnabled(clipList_->clips().count() > 0);
    action(Command::AutoSort)->setChecked(state_.autoSort);
}

// ------------------------------------------------------------ commands

void MainWindow::onImport()
{
    const QStringList paths = chooseImport_(this);
    if (!paths.isEmpty())
        clipList_->addFiles(paths);
}

void MainWindow::onExport()
{
    const QString path = chooseExport_(this);
    if (!path.isEmpty())
        ExportProgressDialog::runExport(clipList_->clips(), options_, path, this);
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
    OptionsDialog dialog(options_, this);
    if (dialog.exec() == QDialog::Accepted)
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
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        settleOuterSize();
    return handled;
}

void MainWindow::settleOuterSize()
{
    // The stored size is the outer one, frame included, while resize() sets
    // the inner one. The window manager tells the frame only some time after
    // the window shows; until then (and for a short while at most, so that a
    // later resize by the user is left alone) the frame is taken off once.
    constexpr qint64 frameNewsMs = 3000;
    if (sizeSettled_ || !isVisible() || !shownAt_.isValid() || shownAt_.elapsed() > frameNewsMs)
        return;
    const QSize frame = frameGeometry().size() - geometry().size();
    if (frame.width() <= 0 && frame.height() <= 0)
        return;
    sizeSettled_ = true;
    resize(state_.geometry.width - frame.width(), state_.geometry.height - frame.height());
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    const QRect outer = frameGeometry();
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
    connect(previewAction_, &QAction::toggled, this, [this](bool on) {
        preview_->setVisible(on);
        updatePreview();
    });

    const QItemSelectionModel* selection = clipList_->selectionModel();
    connect(selection, &QItemSelectionModel::currentChanged, this, &MainWindow::updatePreview);
    connect(selection, &QItemSelectionModel::selectionChanged, this, &MainWindow::updatePreview);

    bookFigures_ = new BookFigures(this);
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
    connect(model, &QAbstractItemModel::dataChanged, this, &MainWindow::countBookSoon);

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

} // namespace pagrin
