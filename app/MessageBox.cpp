#include "app/MessageBox.h"

#include "core/ClipList.h"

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

// The texts the engine can show, as it hands them up, each with the window's
// English source text; listed here so that the translation tools see them.
struct EngineText {
    const char* engine;
    const char* source;
};
const EngineText engineTexts[] = {
    {listFullMessage, QT_TRANSLATE_NOOP("pagrin::engine", "There are too many files in the list.")},
    {"파일을 넣을 폴더를 만들 수 없습니다.",
     QT_TRANSLATE_NOOP("pagrin::engine", "Cannot create the folder to put the files in.")},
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
    for (const EngineText& known : engineTexts) {
        if (text == known.engine)
            return QCoreApplication::translate("pagrin::engine", known.source);
    }
    return QString::fromStdString(text);
}

} // namespace pagrin
