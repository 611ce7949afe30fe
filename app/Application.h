#pragma once
// The application object: holds the settings records and the main window,
// reads the settings at start-up and writes them back at exit.

#include "core/ExportOptions.h"

#include <QObject>

#include <memory>

namespace pagrin {

class MainWindow;

class Application : public QObject {
    Q_OBJECT

public:
    Application();
    ~Application() override;

    // Loads the settings and opens the main window in its normal state.
    // Needs a QApplication. False when the window cannot be made.
    bool initInstance();
    // After the event loop: writes the "State" keys and maxPartSize.
    int exitInstance();

    ExportOptions& options() { return options_; }
    AppState& state() { return state_; }
    MainWindow* mainFrame() const { return frame_.get(); }

public slots:
    void onAppAbout();

private:
    ExportOptions options_;
    AppState state_;
    std::unique_ptr<MainWindow> frame_;
};

} // namespace pagrin
