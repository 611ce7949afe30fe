#include "app/MainWindow.h"

#include "app/AboutDialog.h"
#include "app/AppIcon.h"
#include "app/ClipListView.h"
#include "app/ExportProgressDialog.h"
#include "app/FileDialogs.h"
#include "app/MessageBox.h"
#include "app/OptionsDialog.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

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
    dialog.exec();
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
    QMainWindow::closeEvent(event);
}

} // namespace pagrin
