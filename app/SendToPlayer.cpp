/*
 * Runs copyBook on a pool thread while a local event loop keeps the progress dialog responsive,
 * then reports the outcome on the calling thread. Cancelling reaches the worker through an atomic
 * flag read in the progress callback; progress comes back as calls queued to the dialog. The
 * worker uses locals of run by reference and pointer, so run must not return before the copy has
 * ended.
 */
#include "app/SendToPlayer.h"

#include "app/ExportMessages.h"
#include "export/BookCopy.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QProgressDialog>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

namespace pagrin {

namespace {

bool isFull(const std::error_code& error)
{
    // std::errc has no name for an exceeded disk quota, so EDQUOT is compared by number.
    return error == std::errc::no_space_on_device || error == std::errc::file_too_large || error.value() == EDQUOT;
}

bool takesNoWrites(const std::error_code& error)
{
    return error == std::errc::read_only_file_system || error == std::errc::permission_denied
           || error == std::errc::operation_not_permitted;
}

} // namespace

Warning SendToPlayer::failure(const ExportResult& result)
{
    const QString path = QDir::toNativeSeparators(QString::fromStdString(result.path));
    // The cause is filled in for every failure; the branches below replace only the text.
    // ExportFailure::None is tested first and so wins over whatever the error code says.
    Warning warning{tr("Sending the book to the player failed."), ExportMessages::cause(path, result.error), {}};
    if (result.failure == ExportFailure::None)
        warning.text = tr("The book exported last cannot be read.");
    else if (isFull(result.error))
        warning.text = tr("The player is full: there is no room for the book.");
    else if (takesNoWrites(result.error))
        warning.text = tr("The player is read-only: the book cannot be written to it.");
    return warning;
}

ExportResult SendToPlayer::run(const QString& indexPath, const QString& playerFolder, QWidget* owner)
{
    QProgressDialog dialog(tr("Sending %1 to the player...").arg(QFileInfo(indexPath).completeBaseName()), tr("Cancel"),
                           0, 1, owner);
    dialog.setWindowTitle(tr("Send to Player"));
    dialog.setWindowModality(Qt::WindowModal);
    // Reaching the maximum must neither hide nor reset the dialog, since the copy may still be
    // finishing; it is hidden once the loop ends.
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(0);
    dialog.setValue(0);

    std::atomic<bool> cancelled{false};
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&cancelled] { cancelled.store(true); });
    const std::string from = QDir::cleanPath(indexPath).toStdString();
    const std::string to = QDir::cleanPath(playerFolder).toStdString() + "/";
    QProgressDialog* shown = &dialog;
    QFutureWatcher<ExportResult> watcher;
    QEventLoop loop;
    // Connected before setFuture, so that even a copy that ends at once quits the loop.
    QObject::connect(&watcher, &QFutureWatcher<ExportResult>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run([from, to, shown, &cancelled] {
        return copyBook(from, to, [shown, &cancelled](int32_t done, int32_t total) {
            // Widgets may be touched only on their own thread, hence the queued call. With the
            // dialog as context object, calls still pending when it is destroyed are dropped.
            QMetaObject::invokeMethod(
                shown,
                [shown, done, total] {
                    shown->setMaximum(total);
                    shown->setValue(done);
                },
                Qt::QueuedConnection);
            // The flag is read only here, so a cancel is noticed at the next progress report, not
            // in between.
            return !cancelled.load();
        });
    }));
    loop.exec();
    dialog.hide();

    const ExportResult result = watcher.result();
    if (result.status == ExportStatus::Failed)
        showWarning(owner, failure(result));
    else if (result.ok() && !result.keptFiles.empty())
        showWarning(owner, ExportMessages::keptFiles(
                               QDir(playerFolder).filePath(QFileInfo(indexPath).completeBaseName() + "_files"),
                               result.keptFiles));
    return result;
}

} // namespace pagrin
