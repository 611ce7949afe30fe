#include "app/Application.h"

#include "app/AppIcon.h"
#include "app/ClipListView.h"
#include "app/MainWindow.h"
#include "app/Settings.h"

#include <QApplication>
#include <QFileInfo>
#include <QUrl>

namespace pagrin {

Application::Application() = default;

Application::~Application() = default;

namespace {

// A path of the command line as an absolute one; a file URL, as some file
// managers hand over, as its path.
QString commandLinePath(const QString& argument)
{
    const QString path = argument.startsWith(QStringLiteral("file:")) ? QUrl(argument).toLocalFile() : argument;
    return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

} // namespace

void Application::start(const QStringList& paths)
{
    QApplication::setApplicationName(QStringLiteral("Pagrin"));
    QApplication::setApplicationDisplayName(tr("Pagrin"));
    QApplication::setWindowIcon(pagrinIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("pagrin"));

    loadSettings(state_, options_);

    window_ = std::make_unique<MainWindow>(state_, options_);
    // The state of the last exit, whatever the desktop asked for at start.
    window_->setWindowState(state_.maximized ? Qt::WindowMaximized : Qt::WindowNoState);
    window_->show();
    window_->raise();

    QStringList added;
    for (const QString& argument : paths) {
        const QString path = commandLinePath(argument);
        if (!path.isEmpty())
            added << path;
    }
    if (!added.isEmpty())
        window_->clipList()->addPaths(added);
}

void Application::finish()
{
    saveState(state_, options_);
    window_.reset();
}

} // namespace pagrin
