/*
 * Both showWarning forms end in one function, which hands the message to the sink kept in
 * currentSink() if one is set and otherwise blocks in a modal box.
 */
#include "app/MessageBox.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>

#include <utility>

namespace pagrin {

namespace {

// Empty until setWarningSink assigns through this reference.
WarningSink& currentSink()
{
    static WarningSink sink;
    return sink;
}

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
        // This call creates the label looked up below, so it has to come first.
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
    // The old sink is moved out to the caller, who can pass it back to restore it.
    return std::exchange(currentSink(), std::move(sink));
}

} // namespace pagrin
