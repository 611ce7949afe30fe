// The window's languages: English under an English locale (and any language
// the program does not speak), Korean under a Korean one, Qt's own texts in
// the same language; and the Korean translation in step with the sources.

#include "GuiTestSupport.h"

#include "app/AboutDialog.h"
#include "app/FileDialogs.h"
#include "app/MainWindow.h"
#include "app/OptionsDialog.h"
#include "app/Translations.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QXmlStreamReader>

#include <vector>

namespace pagrin::test {
namespace {

// What the window and its dialogs show in one language.
struct WindowTexts {
    // In the order of the menu bar and with the mnemonics, as the whole list is compared at once.
    QStringList menus;
    const char* importCommand;
    const char* idleText;
    const char* optionsTitle;
    const char* optionsOk;
    const char* aboutTitle;
    const char* licence;
};

const WindowTexts englishTexts{
    {"&File", "&Edit", "&View", "&Tools", "&Help"},
    "&Import Pictures...",
    "Ready",
    "Options",
    "OK",
    "About Pagrin",
    "Pagrin is free software under the GNU GPL version 3 or later.",
};

const WindowTexts koreanTexts{
    {"파일(&F)", "편집(&E)", "보기(&V)", "도구(&T)", "도움말(&H)"},
    "그림 파일 가져오기(&I)",
    "준비",
    "설정",
    "확인",
    "Pagrin 정보",
    "Pagrin은 GNU GPL 버전 3 이상을 따르는 자유 소프트웨어입니다.",
};

// The texts are a reference, so several locales share one set of expected texts.
struct LanguageCase {
    const char* name;
    QLocale locale;
    const char* language;
    const WindowTexts& texts;
};

// The language is the one the program settles on, not the locale's own: French and the C locale
// are both expected to give "en".
const LanguageCase languageCases[] = {
    {"English", englishLocale(), "en", englishTexts},
    {"British English", QLocale(QLocale::English, QLocale::UnitedKingdom), "en", englishTexts},
    {"a language without a translation", QLocale(QLocale::French, QLocale::France), "en", englishTexts},
    {"the C locale", QLocale::c(), "en", englishTexts},
    {"Korean", koreanLocale(), "ko", koreanTexts},
    {"Korean without a country", QLocale(QLocale::Korean), "ko", koreanTexts},
};

// Each round sets the language before it builds the window and the dialogs, so their texts are
// made in that language. As locals they are also gone before the language is put back at the end
// of the round.
TEST(Translations, TheWindowAndItsDialogsSpeakTheLanguageOfTheLocale)
{
    TemporarySettings settings;
    for (const LanguageCase& c : languageCases) {
        SCOPED_TRACE(c.name);
        TemporaryLanguage language(c.locale);
        EXPECT_EQ(language.language(), QString::fromUtf8(c.language));

        AppState state;
        ExportOptions options;
        MainWindow frame(state, options);
        QStringList menus;
        for (QAction* menu : frame.menuBar()->actions())
            menus << menu->text();
        EXPECT_EQ(menus, c.texts.menus);
        EXPECT_EQ(frame.action(Command::Import)->text(), QString::fromUtf8(c.texts.importCommand));
        EXPECT_EQ(frame.statusText(), QString::fromUtf8(c.texts.idleText));

        OptionsDialog optionsDialog(options);
        EXPECT_EQ(optionsDialog.windowTitle(), QString::fromUtf8(c.texts.optionsTitle));
        EXPECT_EQ(optionsDialog.findChild<QPushButton*>(QStringLiteral("okButton"))->text(),
                  QString::fromUtf8(c.texts.optionsOk));

        AboutDialog about;
        EXPECT_EQ(about.windowTitle(), QString::fromUtf8(c.texts.aboutTitle));
        EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("licenceLabel"))->text(), QString::fromUtf8(c.texts.licence));
    }
}

// Qt's own texts: the message box's button, the save dialog's buttons and its
// question before a file is overwritten.
struct QtTexts {
    QString messageBoxOk;
    QStringList saveButtons;
    QString overwriteQuestion;
};

// The file must exist, or the save dialog has nothing to ask about and the question stays empty.
// The message box is only built, never shown, as its button has its text from the start.
QtTexts qtTexts(const QString& existingFile)
{
    QtTexts seen;
    {
        QMessageBox box(QMessageBox::Warning, QString(), QString(), QMessageBox::Ok);
        seen.messageBoxOk = box.button(QMessageBox::Ok)->text();
    }
    // Set up before chooseExportFile, because that call returns only when its dialog has closed;
    // everything in here happens while it is still running. The result is captured by reference
    // and outlives the call.
    whenModalShows([&](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        if (!dialog)
            return;
        for (QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons())
            seen.saveButtons << button->text();
        // The question opens over the dialog; it is answered No, and the
        // dialog then closes without a file.
        auto* poll = new QTimer(dialog);
        // The timer has to run before accept is called: accept opens the question in an event loop
        // of its own and does not come back until it is answered. As a child of the dialog, the
        // timer goes away with it.
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, poll, [&seen, poll, dialog] {
            // Until the question opens, the active modal widget is not a message box; the cast
            // then gives null and the next tick looks again.
            auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!question)
                return;
            // Stopped before the click, so that no further tick handles the question a second
            // time.
            poll->stop();
            seen.overwriteQuestion = question->text();
            question->button(QMessageBox::No)->click();
            // Put off to a later turn of the event loop, so that the question can close and accept
            // can return before the dialog is rejected.
            QTimer::singleShot(0, dialog, &QFileDialog::reject);
        });
        poll->start();
        dialog->selectFile(existingFile);
        // QFileDialog makes accept protected while it is public in QDialog; the call is virtual,
        // so the cast still reaches the file dialog's own version.
        static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, the Save button
    });
    chooseExportFile(nullptr);
    return seen;
}

TEST(Translations, QtsOwnTextsFollowTheLanguage)
{
    const QString qtKorean = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ko.qm");
    // Without Qt's own catalogue the Korean case could not pass, whatever the program does.
    if (!QFile::exists(qtKorean))
        GTEST_SKIP() << "Qt's Korean translation is not installed (" << qtKorean.toStdString() << ")";
    QTemporaryDir folder;
    const QString existing = makeFile(QDir(folder.path()), QStringLiteral("book.swf"));

    const struct {
        QLocale locale;
        QtTexts expected;
    } cases[] = {
        {englishLocale(),
         {QStringLiteral("OK"),
          {QStringLiteral("&Save"), QStringLiteral("Cancel")},
          QStringLiteral("book.swf already exists.\nDo you want to replace it?")}},
        {koreanLocale(),
         {QStringLiteral("확인"),
          {QStringLiteral("저장(&S)"), QStringLiteral("취소")},
          QStringLiteral("book.swf이(가) 이미 존재합니다.\n바꾸시겠습니까?")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        TemporaryLanguage language(c.locale);
        const QtTexts seen = qtTexts(existing);
        // As UTF-8, for a readable report.
        EXPECT_EQ(seen.messageBoxOk.toStdString(), c.expected.messageBoxOk.toStdString());
        // Joined into one string, such as "&Save|Cancel", so the order and the number of the
        // buttons count too.
        EXPECT_EQ(seen.saveButtons.join(u'|').toStdString(), c.expected.saveButtons.join(u'|').toStdString());
        EXPECT_EQ(seen.overwriteQuestion.toStdString(), c.expected.overwriteQuestion.toStdString());
    }
}

// ------------------------------------------------ the translation file

struct Message {
    QString context;
    QString source;
    QString comment;
    QString translation;
    QString type;  // "unfinished", "vanished", "obsolete" or empty
};

// Reads the file as a stream and adds a message when its translation element is reached, so source
// and comment must come before the translation, as they do in Qt's ts files. A file that can't be
// opened fails the test and gives an empty list.
std::vector<Message> readMessages(const QString& path)
{
    std::vector<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return messages;
    }
    QXmlStreamReader xml(&file);
    QString context;
    Message message;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"name") {
            // A context names itself once, ahead of its messages; the name is kept for each
            // message until the next context.
            context = xml.readElementText();
        } else if (xml.name() == u"message") {
            // Starts from empty fields, so a message without a comment does not inherit the one
            // before it.
            message = Message{context, {}, {}, {}, {}};
        } else if (xml.name() == u"source") {
            message.source = xml.readElementText();
        } else if (xml.name() == u"comment") {
            message.comment = xml.readElementText();
        } else if (xml.name() == u"translation") {
            // The attribute is read first, because readElementText moves the reader on to the end
            // tag, where the attributes are gone.
            message.type = xml.attributes().value(QStringLiteral("type")).toString();
            message.translation = xml.readElementText();
            messages.push_back(message);
        }
    }
    // Malformed XML also ends the loop; the messages read up to that point are still returned, but
    // the test fails.
    EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
    return messages;
}

// For failure reports: context X, source Ready and type unfinished give X "Ready" (unfinished);
// without a type the brackets are left out.
std::string describe(const Message& m)
{
    return (m.context + QStringLiteral(" \"") + m.source + QStringLiteral("\"")
            + (m.type.isEmpty() ? QString() : QStringLiteral(" (") + m.type + QLatin1Char(')')))
        .toStdString();
}

// lupdate brings a copy of the checked-in file up to date with the sources:
// a text new or changed in the sources comes out unfinished, a text gone from
// them vanished; either means the file is out of step with the code.
TEST(Translations, EveryTextOfTheSourcesHasItsKoreanTranslation)
{
    QTemporaryDir folder;
    // lupdate rewrites the file it is given, so it works on a copy and the checked-in file stays
    // as it is.
    const QString updated = folder.filePath(QStringLiteral("pagrin_ko.ts"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(PAGRIN_KOREAN_TS), updated));
    // QFile::copy carries the permissions over, so a read-only source tree would give a copy that
    // lupdate can't write.
    QFile::setPermissions(updated, QFile::ReadOwner | QFile::WriteOwner);

    QProcess lupdate;
    // Error output joins the normal output, so the readAll below reports both.
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start(QStringLiteral(PAGRIN_LUPDATE),
                  {QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none"),
                   // the headers as the sources include them, for the classes' namespace
                   QStringLiteral("-I"), QStringLiteral(PAGRIN_SOURCE_DIR), QStringLiteral(PAGRIN_SOURCE_DIR "/app"),
                   QStringLiteral(PAGRIN_SOURCE_DIR "/resources"), QStringLiteral("-ts"), updated});
    ASSERT_TRUE(lupdate.waitForFinished(60000)) << lupdate.errorString().toStdString();
    // Checked before the exit code, which means nothing after a crash.
    ASSERT_EQ(lupdate.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAll().toStdString();

    const std::vector<Message> messages = readMessages(updated);
    // Guards the loop below, which would find nothing wrong in an empty or nearly empty list; at
    // least 51 messages are needed.
    ASSERT_GT(messages.size(), 50u) << "lupdate found too few texts in the sources";
    std::vector<std::string> outOfStep;
    for (const Message& m : messages) {
        // A finished message has no type. The second test catches one that carries no mark but has
        // no text either.
        if (!m.type.isEmpty() || m.translation.isEmpty())
            outOfStep.push_back(describe(m));
    }
    // Compared with an empty list rather than tested for emptiness, so that a failure prints the
    // messages concerned.
    EXPECT_EQ(outOfStep, std::vector<std::string>{})
        << "bring translations/pagrin_ko.ts up to date: cmake --build --preset default --target "
           "pagrin_gui_lupdate, then translate what is unfinished";
}

// What the program looks up under the Korean locale (the tests' own) is
// what the checked-in file says: the built-in translation is the current one.
TEST(Translations, TheBuiltInKoreanTranslationIsTheCheckedInFile)
{
    // No language is set here: the lookups below depend on the Korean that the tests run under by
    // default.
    const std::vector<Message> messages = readMessages(QStringLiteral(PAGRIN_KOREAN_TS));
    ASSERT_FALSE(messages.empty());
    for (const Message& m : messages) {
        const QByteArray context = m.context.toUtf8();
        const QByteArray source = m.source.toUtf8();
        const QByteArray comment = m.comment.toUtf8();
        // The comment is part of the lookup key, and null stands for none. A text that isn't found
        // comes back as its source, so a missing entry shows up as a difference wherever the
        // translation is not the same as the source.
        EXPECT_EQ(QCoreApplication::translate(context.constData(), source.constData(),
                                              m.comment.isEmpty() ? nullptr : comment.constData()),
                  m.translation)
            << describe(m);
    }
}

}  // namespace
}  // namespace pagrin::test
