#pragma once
// The export progress dialog and runExport, which shows it. The dialog runs
// the export worker on a thread of its own and hears from it through queued
// calls; it closes only after the worker has ended.

#include "core/ExportOptions.h"
#include "export/ExportJob.h"

#include <QDialog>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace Ui {
class ExportProgressDialog;
}

namespace pagrin {

class ClipList;

// What a finished export made, for the window to tell.
struct ExportSummary {
    QString indexPath;  // the index movie
    QString folder;     // the folder that holds it and its parts folder
    int pages = 0;
    int parts = 0;
};

class ExportProgressDialog : public QDialog, public ExportListener {
    Q_OBJECT

public:
    // The procedure run on the worker thread: exportWorker in the program,
    // something smaller in tests. Until one is set, every export fails.
    using WorkerFunction = std::function<int(ExportJob&)>;
    static WorkerFunction setWorkerFunction(WorkerFunction worker);  // returns the one before

    // The Export command: exports `clips` to `path` with the dialog, then
    // shows the failure message unless the user cancelled. Nothing happens
    // for an empty list or a path without folder or base name. True when the
    // index movie was written; then `summary`, when given, tells what was made.
    static bool runExport(const ClipList& clips, const ExportOptions& options, const QString& path,
                          QWidget* owner, ExportSummary* summary = nullptr);

    explicit ExportProgressDialog(QWidget* owner = nullptr);
    ~ExportProgressDialog() override;

    // Set before the dialog is shown; the worker starts when it first shows.
    void setJob(ExportJob* job) { job_ = job; }

    QString statusText() const { return status_; }
    QString percentText() const { return percent_; }
    int progressValue() const;
    int progressMaximum() const;

    // ExportListener: called on the worker thread, handed on to this one.
    void clipConverted(const std::string& name) override;
    void exportEnded(bool succeeded) override;
    void showMessage(const std::string& text) override;

public slots:
    // The worker's success, and every way out (the worker's failure, the
    // "취소" button, Escape, the close box): both stop the worker, wait for
    // its end with the dialog still painted, then close.
    void accept() override;
    void reject() override;

signals:
    void workerEnded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void resetProgress();
    void startWorker();
    void onProgress(int currentClip, const QString& name);
    void showTexts();
    void closeAfterWorker(DialogCode result);

    std::unique_ptr<Ui::ExportProgressDialog> ui_;
    QString status_;
    QString percent_;
    ExportJob* job_ = nullptr;
    std::thread thread_;
    WorkerFunction worker_;
    std::atomic<bool> workerDone_{false};
    std::atomic<bool> abandoned_{false};  // the dialog is going away: stop waiting for it
    bool started_ = false;
    bool closing_ = false;
};

} // namespace pagrin
