#include "app/Application.h"

#include "app/AboutDialog.h"
#include "app/AppIcon.h"
#include "app/MainWindow.h"
#include "app/Settings.h"

#include <QApplication>

namespace pagrin {

Application::Application() = default;

Application::~Application() = default;

bool Application::initInstance()
{
    QApplication::setApplicationName(QStringLiteral("Pagrin"));
    QApplication::setApplicationDisplayName(tr("Pagrin"));
    QApplication::setWindowIcon(pagrinIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("pagrin"));

    loadSettings(state_, options_);

    frame_ = std::make_unique<MainWindow>(state_, options_);
    connect(frame_.get(), &MainWindow::aboutRequested, this, &Application::onAppAbout);
    // Always the normal state, whatever the desktop asked for at start.
    frame_->setWindowState(Qt::WindowNoState);
    frame_->show();
    frame_->raise();
    return true;
}

int Application::exitInstance()
{
    saveState(state_, options_);  // a file that cannot be written is passed over
    frame_.reset();
    return 0;
}

void Application::onAppAbout()
{
    AboutDialog dialog(frame_.get());
    dialog.exec();
}

} // namespace pagrin
