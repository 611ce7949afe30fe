#include "app/Application.h"

#include "app/AppIcon.h"
#include "app/MainWindow.h"
#include "app/Settings.h"

#include <QApplication>

namespace pagrin {

Application::Application() = default;

Application::~Application() = default;

void Application::start()
{
    QApplication::setApplicationName(QStringLiteral("Pagrin"));
    QApplication::setApplicationDisplayName(tr("Pagrin"));
    QApplication::setWindowIcon(pagrinIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("pagrin"));

    loadSettings(state_, options_);

    window_ = std::make_unique<MainWindow>(state_, options_);
    // Always the normal state, whatever the desktop asked for at start.
    window_->setWindowState(Qt::WindowNoState);
    window_->show();
    window_->raise();
}

void Application::finish()
{
    saveState(state_, options_);
    window_.reset();
}

} // namespace pagrin
