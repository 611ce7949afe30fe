#pragma once
// The window's language: English, the language of the source texts, or one
// of the translations built into the program (translations/pagrin_*.ts),
// with Qt's own texts (the file dialogs' and message boxes' buttons) in the
// same language.

#include <QLocale>
#include <QString>

class QCoreApplication;

namespace pagrin {

// Puts in place the translation of the first of the locale's UI languages
// that the program speaks, in the order the user prefers them, and Qt's own
// translation of it when one is installed; English, when it comes first or
// none of them is spoken, needs none. Any translation put in place by an
// earlier call goes first. Returns the name of the language chosen ("ko",
// "en").
QString installTranslations(QCoreApplication& application, const QLocale& locale);

// Where the program's translations are kept: a folder of the Qt resources.
QString translationsFolder();

}  // namespace pagrin
