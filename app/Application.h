#pragma once
// The desktop program around its main window: the settings records, read
// from Pagrin.ini when the window opens and written back when the program
// ends.

#include "core/ExportOptions.h"

#include <QCoreApplication>
#include <QStringList>

#include <memory>

namespace pagrin {

class MainWindow;

class Application {
    Q_DECLARE_TR_FUNCTIONS(Application)

public:
    Application();
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Loads the settings and shows the main window, maximised if it was
    // closed so, then adds `paths` (files and folders of the command line,
    // relative to the working folder) as a drop below the list would.
    // Needs a QApplication.
    void start(const QStringList& paths = {});
    // After the event loop: writes the "State" keys and maxPartSize (a file
    // that cannot be written is passed over) and lets the window go.
    void finish();

    MainWindow* mainWindow() const { return window_.get(); }

private:
    ExportOptions options_;
    AppState state_;
    std::unique_ptr<MainWindow> window_;
};

} // namespace pagrin
