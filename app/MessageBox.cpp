#include "app/MessageBox.h"

#include "core/ClipList.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>

#include <utility>

namespace pagrin {

namespace {

WarningSink& currentSink()
{
    static WarningSink sink;
    return sink;
}

// The texts the engine can show, as it hands them up, each with the window's
// English source text; listed here so that the translation tools see them.
struct EngineText {
    const char* engine;
    const char* source;
};
const EngineText engineTexts[] = {
    {listFullMessage, QT_TRANSLATE_NOOP("pagrin::engine", "There are too many files in the list.")},
};

} // namespace

void showWarning(QWidget* parent, const QString& text)
{
    showWarning(parent, Warning{text, QString(), QString()});
}

void showWarning(QWidget* parent, const Warning& warning)
{
    if (const WarningSink& sink = currentSink()) {
        sink(parent, warning);
        return;
    }
    QMessageBox box(QMessageBox::Warning, QCoreApplication::translate("pagrin", "Pagrin"), warning.text,
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    if (!warning.informative.isEmpty()) {
        box.setInformativeText(warning.informative);
        // Paths and the system's words are shown as they are, never as markup.
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            label->setTextFormat(Qt::PlainText);
    }
    if (!warning.details.isEmpty())
        box.setDetailedText(warning.details);
    box.exec();
}

WarningSink setWarningSink(WarningSink sink)
{
    return std::exchange(currentSink(), std::move(sink));
}

QString engineText(const std::string& text)
{
    for (const EngineText& known : engineTexts) {
        if (text == known.engine)
            return QCoreApplication::translate("pagrin::engine", known.source);
    }
    return QString::fromStdString(text);
}

} // namespace pagrin
