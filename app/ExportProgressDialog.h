#pragma once
// The export progress dialog and runExport, which shows it. The dialog runs
// the export on a thread of the pool (QtConcurrent), hears from it through
// queued calls, and closes when the export's end arrives as a signal: never
// before the export has ended.

#include "app/ClipVerdict.h"
#include "app/ExportMessages.h"
#include "core/ExportOptions.h"
#include "export/ExportJob.h"

#include <QDialog>
#include <QFutureWatcher>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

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
    // The pictures the export got to, however it ended, in list order: those
    // it converted and those it left out.
    ClipVerdicts verdicts;
};

class ExportProgressDialog : public QDialog, public ExportListener {
    Q_OBJECT

public:
    // What runs the export on the pool's thread: exportMovies in the program,
    // something smaller in tests. Until one is set, every export fails.
    using WorkerFunction = std::function<ExportResult(ExportJob&)>;
    static WorkerFunction setWorkerFunction(WorkerFunction worker);  // returns the one before

    // The Export command: exports `clips` to `path` with the dialog, then
    // shows how it ended: nothing after a cancel or a clean success; the
    // skipped pictures after a success that skipped some; the failure with
    // its cause. Nothing happens for an empty list or a path without folder
    // or base name. True when the index movie was written; then `summary`,
    // when given, tells what was made. Its verdicts are filled in however
    // the export ended.
    static bool runExport(const ClipList& clips, const ExportOptions& options, const QString& path,
                          QWidget* owner, ExportSummary* summary = nullptr);

    explicit ExportProgressDialog(QWidget* owner = nullptr);
    ~ExportProgressDialog() override;

    // Set before the dialog is shown; the export starts when it first shows.
    void setJob(ExportJob* job) { job_ = job; }

    QString statusText() const { return status_; }
    QString percentText() const { return percent_; }
    int progressValue() const;
    int progressMaximum() const;

    // How the export ended (once the dialog has closed), and the pictures
    // it skipped on the way, in list order.
    const ExportResult& exportResult() const { return result_; }
    const std::vector<SkippedPicture>& skippedPictures() const { return skipped_; }
    // The pictures it converted and left out, by clip.
    const ClipVerdicts& verdicts() const { return verdicts_; }

    // ExportListener: called on the export's thread, handed on to this one.
    void clipConverted(int32_t index, int32_t partNumber, const std::string& name) override;
    void clipSkipped(int32_t index, const std::string& name, const SkipReason& reason) override;

public slots:
    // Only the export's end closes the dialog with OK.
    void accept() override;
    // The "Cancel" button, Escape, the close box: asks the export to stop; the
    // dialog stays, painted and answering, until the export has ended.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void resetProgress();
    void startWorker();
    void onWorkerEnded();
    void onProgress(int currentClip, const QString& name);
    void addVerdict(int32_t index, bool usable, const SkipReason& reason);
    void showTexts();

    std::unique_ptr<Ui::ExportProgressDialog> ui_;
    QString status_;
    QString percent_;
    ExportJob* job_ = nullptr;
    WorkerFunction worker_;
    QFutureWatcher<ExportResult> watcher_;
    ExportResult result_ = ExportResult::cancelled();  // until an export has ended
    std::vector<SkippedPicture> skipped_;
    ClipVerdicts verdicts_;
    bool started_ = false;
    bool cancelled_ = false;  // the user asked to stop
};

} // namespace pagrin
