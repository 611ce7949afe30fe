#include "app/MessageBox.h"

#include <QCoreApplication>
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
    QT_TRANSLATE_NOOP("pagrin::engine", "파일을 넣을 폴더를 만들 수 없습니다."),
};

} // namespace

void showWarning(QWidget* parent, const QString& text)
{
    if (const WarningSink& sink = currentSink()) {
        sink(parent, text);
        return;
    }
    QMessageBox box(QMessageBox::Warning, QCoreApplication::translate("pagrin", "Pagrin"), text,
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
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
