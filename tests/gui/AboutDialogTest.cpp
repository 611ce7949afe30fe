// The About box: its texts, the icon, the home page and the mail link, and
// no placeholder address shown as if it were one.

#include "GuiTestSupport.h"

#include "app/AboutDialog.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>

namespace pagrin::test {
namespace {

// Stands in for the mail program: QDesktopServices hands mailto links to it.
class MailCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    // setUrlHandler finds this slot by the string "open", so renaming it or changing its QUrl
    // argument breaks the tests at run time and not at compile time.
    void open(const QUrl& url) { opened.append(url); }
};

TEST(AboutDialog, ShowsTheNameVersionYearAndAuthors)
{
    AboutDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Pagrin 정보"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("versionLabel"))->text(),
              QStringLiteral("Pagrin 버전 0.2 (베타)"));
    const QString authors = dialog.findChild<QLabel*>(QStringLiteral("copyrightLabel"))->text();
    EXPECT_TRUE(authors.contains(QStringLiteral("Pagrin contributors"))) << authors.toStdString();
    // The pattern takes any year from 2000 to 2099, so the test does not fail when the year in the
    // box changes.
    EXPECT_TRUE(authors.contains(QRegularExpression(QStringLiteral("20[0-9][0-9]")))) << authors.toStdString();
    EXPECT_FALSE(dialog.findChild<QLabel*>(QStringLiteral("iconLabel"))->pixmap().isNull());
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("okButton"));
    EXPECT_EQ(ok->text(), QStringLiteral("확인"));
    EXPECT_TRUE(ok->isDefault());
    // These are lower bounds, so a font that makes the box larger does not fail the test.
    EXPECT_GE(dialog.width(), 411);
    EXPECT_GE(dialog.height(), 136);
}

TEST(AboutDialog, TheLinkStartsAMailToTheProjectsAddress)
{
    EXPECT_FALSE(contactAddress().isEmpty());
    const QString address = QStringLiteral("maintainers+pagrin@pagrin.dev");
    // The pair is the home page first and the mail address second. The empty home page leaves the
    // mail link as the one address under test.
    AboutDialog dialog({QString(), address});
    EXPECT_EQ(dialog.mailTarget(), QUrl(QStringLiteral("mailto:") + address));
    auto* link = dialog.findChild<QLabel*>(QStringLiteral("mailLabel"));
    EXPECT_FALSE(link->isHidden());
    // The label holds markup, so the address is looked for in its escaped form.
    EXPECT_TRUE(link->text().contains(address.toHtmlEscaped()));

    MailCatcher mail;
    // The handler is registered for the whole process and points at a local object. It is taken
    // away again before the ASSERT below, which could leave the function early.
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &mail, "open");
    // Section 1 between quotes is the target of the first attribute: from <a href="mailto:x"> it
    // takes mailto:x. This relies on href being the first quoted text in the label.
    const QString href = link->text().section(QLatin1Char('"'), 1, 1);
    // Emitting the signal stands in for a click on the link and runs whatever the dialog connected
    // to it.
    emit link->linkActivated(href);
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    ASSERT_EQ(mail.opened.size(), 1);
    EXPECT_EQ(mail.opened.first(), dialog.mailTarget());
}

TEST(AboutDialog, SaysWhatTheProgramDoes)
{
    AboutDialog dialog;
    const QString line = dialog.findChild<QLabel*>(QStringLiteral("descriptionLabel"))->text();
    EXPECT_TRUE(line.contains(QStringLiteral("Flash Lite"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("만화"))) << line.toStdString();
}

TEST(AboutDialog, ShowsOnlyTheAddressesTheBuildReallyNames)
{
    const struct {
        const char* homepage;
        const char* mail;
        bool homepageShown;
        bool mailShown;
    } cases[] = {
        {"https://pagrin.dev/", "team@pagrin.dev", true, true},
        {"", "pagrin@example.org", false, false},
        {"", "", false, false},
        {"https://github.com/pagrin/pagrin", "someone@mail.example.com", true, false},
        {"not a url", "no-at-sign", false, false},
    };
    for (const auto& c : cases) {
        // The trace names the pair of addresses, since the expectations below are the same lines
        // for each case.
        SCOPED_TRACE(std::string(c.homepage) + " " + c.mail);
        AboutDialog dialog({QString::fromLatin1(c.homepage), QString::fromLatin1(c.mail)});
        auto* homepage = dialog.findChild<QLabel*>(QStringLiteral("homepageLabel"));
        auto* mail = dialog.findChild<QLabel*>(QStringLiteral("mailLabel"));
        // The dialog is never shown here, so isVisible() would be false for each label. isHidden()
        // tells whether the label itself was hidden.
        EXPECT_EQ(!homepage->isHidden(), c.homepageShown);
        EXPECT_EQ(!mail->isHidden(), c.mailShown);
        // A hidden label must also have an empty target, so that no link remains behind an address
        // the box does not show.
        EXPECT_EQ(dialog.homepageTarget().isEmpty(), !c.homepageShown);
        EXPECT_EQ(dialog.mailTarget().isEmpty(), !c.mailShown);
        if (c.homepageShown) {
            EXPECT_TRUE(homepage->text().contains(QString::fromLatin1(c.homepage)));
        }
        // The sweep covers every label and not just the two named ones, so a placeholder in some
        // other text is caught as well.
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            if (!label->isHidden()) {
                EXPECT_FALSE(label->text().contains(QStringLiteral("example."))) << label->text().toStdString();
            }
        }
    }
}

TEST(AboutDialog, TheBuiltBoxShowsNoPlaceholderAddress)
{
    AboutDialog dialog;
    // Both sides come from the addresses of the build, so the test holds for a build with a real
    // address and for one without.
    EXPECT_EQ(dialog.mailTarget().isEmpty(), !isRealMailAddress(contactAddress()));
    EXPECT_EQ(dialog.homepageTarget(), homepageAddress().isEmpty() ? QUrl() : QUrl(homepageAddress()));
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (!label->isHidden()) {
            EXPECT_FALSE(label->text().contains(QStringLiteral("@example."))) << label->text().toStdString();
        }
    }
}

TEST(AboutDialog, OnlyAddressesOutsideTheExampleDomainsAreReal)
{
    // The near misses matter most: EXAMPLE.COM shows that case is ignored, sub.example.net that
    // subdomains count too, and examples.org that a name merely starting like a reserved one is
    // still real. The entries with an empty side of the @, or none at all, are not addresses.
    const struct {
        const char* address;
        bool real;
    } cases[] = {
        {"team@pagrin.dev", true},          {"a.b@mail.kr", true},      {"pagrin@example.org", false},
        {"x@EXAMPLE.COM", false},           {"x@sub.example.net", false}, {"x@host.invalid", false},
        {"x@box.test", false},              {"x@localhost", false},     {"", false},
        {"@pagrin.dev", false},             {"team@", false},           {"team", false},
        {"x@examples.org", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isRealMailAddress(QString::fromLatin1(c.address)), c.real) << c.address;
}

TEST(AboutDialog, TheHomePageLinkOpensTheHomePage)
{
    AboutDialog dialog({QStringLiteral("https://pagrin.dev/about"), QString()});
    auto* link = dialog.findChild<QLabel*>(QStringLiteral("homepageLabel"));
    // The catcher is not tied to mail: registered for https, it takes the page address in place of
    // the browser.
    MailCatcher browser;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    emit link->linkActivated(link->text().section(QLatin1Char('"'), 1, 1));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened.first(), QUrl(QStringLiteral("https://pagrin.dev/about")));
}

TEST(AboutDialog, OkClosesIt)
{
    AboutDialog dialog;
    // Shown first, so that isVisible() being false afterwards proves the click closed the box.
    dialog.show();
    dialog.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
} // namespace pagrin::test

#include "AboutDialogTest.moc"
