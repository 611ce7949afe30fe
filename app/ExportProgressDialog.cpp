#include "app/ExportProgressDialog.h"

#include "app/DialogUnits.h"
#include "app/MessageBox.h"
#include "core/ClipList.h"
#include "ui_ExportProgressDialog.h"

#include <QEventLoop>
#include <QPointer>
#include <QShowEvent>

#include <chrono>
#include <future>
#include <system_error>
#include <utility>

namespace pagrin {

namespace {

// Without an export engine every export ends at once as a failure, in the
// manner of the real worker: it reports, then waits to be released.
int unavailableWorker(ExportJob& job)
{
    if (job.listener)
        job.listener->exportEnded(false);
    while (job.running.load() == 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return 0;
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
    if (dialog.exec() == QDialog::Accepted) {
        if (summary)
            *summary = {QString::fromStdString(indexMoviePath(job)), QString::fromStdString(job.folder),
                        job.pageTotal.load(), job.partCount.load()};
        return true;
    }
    if (job.cancelled.load() == 0)
        showWarning(owner, tr("Flash Movie 로 내보내기에 실패 했습니다."));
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
    fixDialogSize(*this, dialogUnits(200, 100));
}

ExportProgressDialog::~ExportProgressDialog()
{
    // Only reached with a live worker if the dialog never closed; the worker
    // must not outlive the job it reads.
    if (thread_.joinable()) {
        abandoned_ = true;
        if (job_)
            job_->running = 0;
        thread_.join();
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
    percent_ = tr("%1% 완료").arg(0);
    showTexts();
}

void ExportProgressDialog::startWorker()
{
    if (!job_) {
        QMetaObject::invokeMethod(this, &ExportProgressDialog::reject, Qt::QueuedConnection);
        return;
    }
    try {
        thread_ = std::thread([this] {
            worker_(*job_);
            workerDone_ = true;
            QMetaObject::invokeMethod(this, [this] { emit workerEnded(); }, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        // No thread, no export: the dialog closes as after a failed export.
        QMetaObject::invokeMethod(this, &ExportProgressDialog::reject, Qt::QueuedConnection);
    }
}

void ExportProgressDialog::clipConverted(const std::string& name)
{
    // The worker has set currentClip just before this call and goes on at
    // once: the number travels with the name.
    const int current = job_ ? job_->currentClip.load() : 0;
    const QString text = QString::fromStdString(name);
    QMetaObject::invokeMethod(this, [this, current, text] { onProgress(current, text); },
                              Qt::QueuedConnection);
}

void ExportProgressDialog::exportEnded(bool succeeded)
{
    QMetaObject::invokeMethod(
        this, [this, succeeded] { succeeded ? accept() : reject(); }, Qt::QueuedConnection);
}

void ExportProgressDialog::showMessage(const std::string& text)
{
    // The box is shown by the window's thread while this one waits; the wait
    // gives up if the dialog is going away, so it can never hold the worker.
    auto shown = std::make_shared<std::promise<void>>();
    std::future<void> seen = shown->get_future();
    QMetaObject::invokeMethod(
        this,
        [this, shown, text] {
            showWarning(this, engineText(text));
            shown->set_value();
        },
        Qt::QueuedConnection);
    while (seen.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        if (abandoned_)
            return;
    }
}

void ExportProgressDialog::onProgress(int currentClip, const QString& name)
{
    const int clipCount = job_ ? job_->clipCount : 0;
    ui_->progressBar->setValue(currentClip + 1);
    status_ = tr("%1 변환 중").arg(name);
    const qint64 percent = clipCount > 0 ? qint64(currentClip) * 100 / clipCount : 0;
    percent_ = tr("%1% 완료").arg(percent);
    showTexts();
}

void ExportProgressDialog::showTexts()
{
    ui_->statusLabel->setText(status_);
    ui_->percentLabel->setText(percent_);
}

void ExportProgressDialog::accept()
{
    if (!closing_)
        closeAfterWorker(QDialog::Accepted);
}

void ExportProgressDialog::reject()
{
    if (!closing_)
        closeAfterWorker(QDialog::Rejected);
}

void ExportProgressDialog::closeAfterWorker(DialogCode result)
{
    // Whatever arrives while the worker is awaited (a second click, the
    // worker's own end) finds the dialog closing and is passed over.
    closing_ = true;
    if (job_)
        job_->running = 0;
    if (thread_.joinable()) {
        if (!workerDone_) {
            // The worker stops at its next look at `running`; until then the
            // dialog goes on painting and showing the worker's messages.
            QEventLoop waiting;
            connect(this, &ExportProgressDialog::workerEnded, &waiting, &QEventLoop::quit);
            if (!workerDone_)
                waiting.exec();
        }
        thread_.join();
    }
    QDialog::done(result);
}

} // namespace pagrin
