#include "app/MessageBox.h"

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

// The texts the engine can show, listed so that the translation tools see
// them; engineText looks them up at run time.
[[maybe_unused]] const char* const engineTexts[] = {
    QT_TRANSLATE_NOOP("pagrin::engine", "목록에 파일이 너무 많습니다."),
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
    return QCoreApplication::translate("pagrin::engine", text.c_str());
}

} // namespace pagrin
