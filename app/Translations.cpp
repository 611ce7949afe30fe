#include "app/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace pagrin {

namespace {

// The translators this file installs are children of the application under
// this name, so that a later call can find and replace them.
const QString translatorName = QStringLiteral("pagrinTranslator");

void removeInstalled(QCoreApplication& application)
{
    const auto installed = application.findChildren<QTranslator*>(translatorName, Qt::FindDirectChildrenOnly);
    for (QTranslator* translator : installed) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

// Installs `file` from `folder` for `language`; a missing file is no error.
bool install(QCoreApplication& application, const QLocale& language, const QString& file, const QString& folder)
{
    auto translator = std::make_unique<QTranslator>(&application);
    translator->setObjectName(translatorName);
    if (!translator->load(language, file, QStringLiteral("_"), folder))
        return false;
    QCoreApplication::installTranslator(translator.release());
    return true;
}

}  // namespace

QString translationsFolder()
{
    return QStringLiteral(":/i18n");
}

QString installTranslations(QCoreApplication& application, const QLocale& locale)
{
    removeInstalled(application);
    for (const QString& name : locale.uiLanguages()) {
        const QLocale language(name);
        if (language.language() == QLocale::English || language.language() == QLocale::C)
            break;
        // QTranslator::load tries the language's names from the most to the
        // least specific (pagrin_ko_KR, then pagrin_ko); a language the
        // program does not speak gives way to the next one the user reads.
        if (!install(application, QLocale(language.language()), QStringLiteral("pagrin"), translationsFolder()))
            continue;
        install(application, QLocale(language.language()), QStringLiteral("qtbase"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        return QLocale::languageToCode(language.language());
    }
    return QStringLiteral("en");
}

}  // namespace pagrin
