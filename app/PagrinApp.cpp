#include "app/PagrinApp.h"

#include "app/AboutDlg.h"
#include "app/AppIcon.h"
#include "app/MainFrame.h"
#include "app/Settings.h"

#include <QApplication>

namespace pagrin {

CPagrinApp::CPagrinApp() = default;

CPagrinApp::~CPagrinApp() = default;

bool CPagrinApp::initInstance()
{
    QApplication::setApplicationName(QStringLiteral("Pagrin"));
    QApplication::setApplicationDisplayName(tr("Pagrin"));
    QApplication::setWindowIcon(pagrinIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("pagrin"));

    loadSettings(state_, options_);

    frame_ = std::make_unique<CMainFrame>(state_, options_);
    connect(frame_.get(), &CMainFrame::aboutRequested, this, &CPagrinApp::onAppAbout);
    // Always the normal state, whatever the desktop asked for at start.
    frame_->setWindowState(Qt::WindowNoState);
    frame_->show();
    frame_->raise();
    return true;
}

int CPagrinApp::exitInstance()
{
    saveState(state_, options_);  // a file that cannot be written is passed over
    frame_.reset();
    return 0;
}

void CPagrinApp::onAppAbout()
{
    CAboutDlg dialog(frame_.get());
    dialog.exec();
}

} // namespace pagrin
