#include "app/ExportProgressDialog.h"

#include "app/DialogUnits.h"
#include "app/MessageBox.h"
#include "core/ClipList.h"
#include "ui_ExportProgressDialog.h"

#include <QShowEvent>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace pagrin {

namespace {

// Without an export engine every export ends at once as a failure.
ExportResult unavailableWorker(ExportJob&)
{
    return ExportResult::failed(ExportFailure::None);
}

ExportProgressDialog::WorkerFunction& installedWorker()
{
    static ExportProgressDialog::WorkerFunction worker = unavailableWorker;
    return worker;
}

} // namespace

ExportProgressDialog::WorkerFunction ExportProgressDialog::setWorkerFunction(WorkerFunction worker)
{
    return std::exchange(installedWorker(), worker ? std::move(worker) : WorkerFunction(unavailableWorker));
}

bool ExportProgressDialog::runExport(const ClipList& clips, const ExportOptions& options,
                                const QString& path, QWidget* owner, ExportSummary* summary)
{
    if (clips.count() == 0)
        return false;
    std::string folder, baseName;
    if (!splitTargetPath(path.toStdString(), folder, baseName))
        return false;

    ExportJob job;
    job.clips = &clips;
    job.clipCount = clips.count();
    job.baseName = baseName;
    job.folder = folder;
    job.options = options;

    ExportProgressDialog dialog(owner);
    job.listener = &dialog;
    dialog.setJob(&job);
    dialog.exec();

    // The export's own end decides, not the way the dialog closed: a cancel
    // that came after the last clip leaves a whole, written export.
    const ExportResult& result = dialog.exportResult();
    if (summary)
        summary->verdicts = dialog.verdicts();
    switch (result.status) {
    case ExportStatus::Done:
        if (summary)
            *summary = {QString::fromStdString(indexMoviePath(job)), QString::fromStdString(job.folder),
                        result.pageCount, result.partCount, dialog.verdicts()};
        if (!dialog.skippedPictures().empty())
            showWarning(owner, ExportMessages::skipped(dialog.skippedPictures()));
        if (!result.keptFiles.empty())
            showWarning(owner, ExportMessages::keptFiles(QString::fromStdString(partsFolderPath(job)), result.keptFiles));
        return true;
    case ExportStatus::Cancelled:
        return false;
    case ExportStatus::Failed:
        showWarning(owner, ExportMessages::failure(result, dialog.skippedPictures()));
        return false;
    }
    return false;
}

ExportProgressDialog::ExportProgressDialog(QWidget* owner)
    : QDialog(owner)
    , ui_(std::make_unique<Ui::ExportProgressDialog>())
    , worker_(installedWorker())
{
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &ExportProgressDialog::reject);
    connect(&watcher_, &QFutureWatcher<ExportResult>::finished, this, &ExportProgressDialog::onWorkerEnded);
    fixDialogSize(*this, dialogUnits(200, 100));
}

ExportProgressDialog::~ExportProgressDialog()
{
    // Only reached with a running export if the dialog never closed; the
    // export must not outlive the job it reads, nor call this dialog.
    if (watcher_.isRunning()) {
        if (job_)
            job_->cancelRequested = true;
        watcher_.waitForFinished();
    }
}

int ExportProgressDialog::progressValue() const
{
    return ui_->progressBar->value();
}

int ExportProgressDialog::progressMaximum() const
{
    return ui_->progressBar->maximum();
}

void ExportProgressDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (started_ || event->spontaneous())
        return;
    started_ = true;
    resetProgress();
    startWorker();
}

void ExportProgressDialog::resetProgress()
{
    ui_->progressBar->setRange(0, job_ ? job_->clipCount : 0);
    ui_->progressBar->setValue(0);
    status_.clear();
    percent_ = tr("%1% done").arg(0);
    showTexts();
}

void ExportProgressDialog::startWorker()
{
    if (!job_) {
        result_ = ExportResult::failed(ExportFailure::None);
        QMetaObject::invokeMethod(this, [this] { QDialog::done(QDialog::Rejected); }, Qt::QueuedConnection);
        return;
    }
    if (cancelled_)
        job_->cancelRequested = true;
    watcher_.setFuture(QtConcurrent::run([worker = worker_, job = job_] { return worker(*job); }));
}

void ExportProgressDialog::onWorkerEnded()
{
    result_ = watcher_.result();
    // The user's cancel wins in how the dialog closes, even when the export
    // got to its end first.
    const bool ok = result_.ok() && !cancelled_;
    QDialog::done(ok ? QDialog::Accepted : QDialog::Rejected);
}

void ExportProgressDialog::clipConverted(int32_t index, int32_t, const std::string& name)
{
    const QString text = QString::fromStdString(name);
    QMetaObject::invokeMethod(
        this,
        [this, index, text] {
            addVerdict(index, true, {});
            onProgress(index, text);
        },
        Qt::QueuedConnection);
}

void ExportProgressDialog::clipSkipped(int32_t index, const std::string& name, const SkipReason& reason)
{
    SkippedPicture picture{QString::fromStdString(name), reason};
    QMetaObject::invokeMethod(
        this,
        [this, index, picture = std::move(picture)] {
            addVerdict(index, false, picture.reason);
            skipped_.push_back(picture);
        },
        Qt::QueuedConnection);
}

void ExportProgressDialog::addVerdict(int32_t index, bool usable, const SkipReason& reason)
{
    // The list does not change while the dialog is shown: the index still
    // names the clip the export read.
    const int32_t id = job_ && job_->clips ? job_->clips->idAt(index) : -1;
    if (id > 0)
        verdicts_.push_back({id, usable, reason});
}

void ExportProgressDialog::onProgress(int currentClip, const QString& name)
{
    const int clipCount = job_ ? job_->clipCount : 0;
    ui_->progressBar->setValue(currentClip + 1);
    status_ = tr("Converting %1").arg(name);
    const qint64 percent = clipCount > 0 ? qint64(currentClip) * 100 / clipCount : 0;
    percent_ = tr("%1% done").arg(percent);
    showTexts();
}

void ExportProgressDialog::showTexts()
{
    ui_->statusLabel->setText(status_);
    ui_->percentLabel->setText(percent_);
}

void ExportProgressDialog::accept()
{
    // Enter and the like must not close the dialog under a running export.
}

void ExportProgressDialog::reject()
{
    cancelled_ = true;
    if (job_)
        job_->cancelRequested = true;
    // Closed as soon as the export's end arrives; a dialog that never
    // started one has nothing to wait for.
    if (!started_ || !job_)
        QDialog::done(QDialog::Rejected);
}

} // namespace pagrin
