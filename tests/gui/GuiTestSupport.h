#pragma once
// Helpers of the window tests: the language of the window, settings in a
// temporary folder, captured message boxes, the export dialog's worker for a
// scope, waiting on the event loop, modal dialogs answered by timer,
// synthetic mouse and drag events, and picture files to add.

#include "app/ExportProgressDialog.h"
#include "app/MessageBox.h"
#include "app/Settings.h"
#include "tests/support/ScopedSeam.h"

#include <QDir>
#include <QList>
#include <QLocale>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <gtest/gtest.h>

class QMimeData;
class QWidget;

namespace pagrin::test {

// The window tests compare the Korean texts: every test starts in Korean.
QLocale koreanLocale();
QLocale englishLocale();

// The window in the language of `locale` for the life of the object, then
// back in Korean.
class TemporaryLanguage {
public:
    explicit TemporaryLanguage(const QLocale& locale);
    ~TemporaryLanguage();
    TemporaryLanguage(const TemporaryLanguage&) = delete;
    TemporaryLanguage& operator=(const TemporaryLanguage&) = delete;
    // The language chosen for the locale ("ko", "en").
    const QString& language() const { return language_; }

private:
    QString language_;
};

// What runs the export dialog's exports, for the life of the object.
using ScopedExportWorker = ScopedSeam<&ExportProgressDialog::setWorkerFunction>;

// Points Pagrin.ini into a temporary folder for the life of the object.
class TemporarySettings {
public:
    TemporarySettings();
    QString filePath() const;
    QString folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    ScopedSeam<&setSettingsFilePath> path_;
};

// Every message box shown while the object lives, in order, instead of the box.
class CapturedWarnings {
public:
    CapturedWarnings();
    // The main texts, and the whole messages with their informative lines
    // and details.
    const QStringList& texts() const { return texts_; }
    const QList<Warning>& warnings() const { return warnings_; }
    // Called with each message as it is shown, before it is recorded.
    std::function<void(QWidget* parent, const QString& text)> onShow;

private:
    QStringList texts_;
    QList<Warning> warnings_;
    ScopedSeam<&setWarningSink> sink_;  // last: it goes before what it records into
};

// Runs the event loop until `done` holds or `timeoutMs` passed; the answer is
// whether it held.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000);

// Calls `act` with the next modal dialog that opens (from a timer, so the
// caller may then open the dialog with exec()).
void whenModalShows(std::function<void(QWidget* dialog)> act);

// Creates the file (empty unless `bytes` is given) and any missing folders.
QString makeFile(const QDir& dir, const QString& relativePath, const QByteArray& bytes = {});

// Sends a mouse event to `widget` at `point` (widget coordinates).
void sendMouse(QWidget* widget, int type, const QPoint& point, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// A whole drag over `target` ending in a drop at `point`: enter, move, drop.
// Returns whether the drop was taken.
bool dragAndDrop(QWidget* target, const QPoint& point, const QMimeData* data,
                 Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);

// Answer of a drag move at `point` (after an enter there): accepted or not.
bool dragMoveAccepted(QWidget* target, const QPoint& point, const QMimeData* data);

// File URLs for paths, as a file manager offers them.
std::unique_ptr<QMimeData> fileDrop(const QStringList& paths);

} // namespace pagrin::test
