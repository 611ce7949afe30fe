// The About box: its texts, the icon and the mail link.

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
    EXPECT_TRUE(authors.contains(QRegularExpression(QStringLiteral("20[0-9][0-9]")))) << authors.toStdString();
    EXPECT_FALSE(dialog.findChild<QLabel*>(QStringLiteral("iconLabel"))->pixmap().isNull());
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("okButton"));
    EXPECT_EQ(ok->text(), QStringLiteral("확인"));
    EXPECT_TRUE(ok->isDefault());
    EXPECT_GE(dialog.width(), 411);
    EXPECT_GE(dialog.height(), 136);
}

TEST(AboutDialog, TheLinkStartsAMailToTheProjectsAddress)
{
    AboutDialog dialog;
    EXPECT_FALSE(contactAddress().isEmpty());
    EXPECT_EQ(dialog.mailTarget(), QUrl(QStringLiteral("mailto:") + contactAddress()));
    auto* link = dialog.findChild<QLabel*>(QStringLiteral("mailLabel"));
    EXPECT_TRUE(link->text().contains(contactAddress().toHtmlEscaped()));

    MailCatcher mail;
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &mail, "open");
    const QString href = link->text().section(QLatin1Char('"'), 1, 1);
    emit link->linkActivated(href);
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    ASSERT_EQ(mail.opened.size(), 1);
    EXPECT_EQ(mail.opened.first(), dialog.mailTarget());
}

TEST(AboutDialog, OkClosesIt)
{
    AboutDialog dialog;
    dialog.show();
    dialog.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
} // namespace pagrin::test

#include "AboutDialogTest.moc"
