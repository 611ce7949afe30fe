/*
 * Drives the windows from the test's own thread: synthetic events are delivered directly to a
 * widget, while waiting and answering modal dialogs rely on a running event loop. Language,
 * settings path and message sink are application-wide, so they are changed by objects that put
 * them back at the end of their scope. A test arms whenModalShows() first and then opens the
 * dialog, whose nested loop fires the timer.
 */
#include "GuiTestSupport.h"

#include "app/Translations.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace pagrin::test {

QLocale koreanLocale()
{
    return QLocale(QLocale::Korean, QLocale::SouthKorea);
}

QLocale englishLocale()
{
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

TemporaryLanguage::TemporaryLanguage(const QLocale& locale)
    : language_(installTranslations(*QCoreApplication::instance(), locale))
{
}

// Goes back to Korean and not to the language before, so objects of this kind don't nest: after an
// inner one ends, the outer one's language is gone.
TemporaryLanguage::~TemporaryLanguage()
{
    installTranslations(*QCoreApplication::instance(), koreanLocale());
}

// `dir_` is declared before `path_`, so the folder exists when filePath() is first used and
// outlives the redirected path.
TemporarySettings::TemporarySettings() : path_(filePath()) {}

QString TemporarySettings::filePath() const
{
    return dir_.filePath(QStringLiteral("Pagrin.ini"));
}

CapturedWarnings::CapturedWarnings()
    : sink_([this](QWidget* parent, const Warning& warning) {
        if (onShow)
            onShow(parent, warning.text);
        texts_.append(warning.text);
        warnings_.append(warning);
    })
{
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of 0.
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

void whenModalShows(std::function<void(QWidget* dialog)> act)
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act = std::move(act)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // Stopped before `act` runs, since `act` may open an event loop in which the timer would
        // tick again. Deletion is deferred because this function still belongs to the timer's
        // connection.
        poll->stop();
        poll->deleteLater();
        act(modal);
    });
    poll->start();
}

QString makeFile(const QDir& dir, const QString& relativePath, const QByteArray& bytes)
{
    const QString path = dir.filePath(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as a failure too. The failure does not end the test, and the path is
    // returned regardless.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

void sendMouse(QWidget* widget, int type, const QPoint& point, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    QMouseEvent event(static_cast<QEvent::Type>(type), QPointF(point),
                      QPointF(widget->mapToGlobal(point)), button, buttons, modifiers);
    QCoreApplication::sendEvent(widget, &event);
}

bool dragAndDrop(QWidget* target, const QPoint& point, const QMimeData* data, Qt::DropActions actions)
{
    QDragEnterEvent enter(point, actions, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(point, actions, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    // The button is up by the time of the drop. The drop is sent even if the enter or the move was
    // refused, and its answer alone is returned.
    QDropEvent drop(QPointF(point), actions, data, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

bool dragMoveAccepted(QWidget* target, const QPoint& point, const QMimeData* data)
{
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(point, actions, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(point, actions, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    return move.isAccepted();
}

std::unique_ptr<QMimeData> fileDrop(const QStringList& paths)
{
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

} // namespace pagrin::test
