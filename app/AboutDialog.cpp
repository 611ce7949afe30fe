/*
 * Fills the About box from build-time macros and decides which of its two addresses become links.
 * The constructor without addresses passes the macros' values to the other one, which checks each
 * address and keeps a target URL only if it passes. showLink then turns that target into a link or
 * hides its label, so an empty target and a hidden line go together.
 */
#include "app/AboutDialog.h"

#include "app/AppIcon.h"
#include "app/DialogUnits.h"
#include "ui_AboutDialog.h"

#include <QDesktopServices>
#include <QLabel>
#include <QUrl>

#ifndef PAGRIN_CONTACT_EMAIL
#define PAGRIN_CONTACT_EMAIL ""
#endif
#ifndef PAGRIN_HOMEPAGE_URL
#define PAGRIN_HOMEPAGE_URL ""
#endif
#ifndef PAGRIN_COPYRIGHT_YEAR
#define PAGRIN_COPYRIGHT_YEAR 2026
#endif

namespace pagrin {

namespace {

void showLink(QLabel& label, const QUrl& target, const QString& text)
{
    if (target.isEmpty()) {
        label.clear();
        label.hide();
        return;
    }
    // Both values go into one arg() call, which replaces in a single pass. Chained calls would
    // take the start of an escape such as %2F in the URL for the second marker.
    label.setText(QStringLiteral("<a href=\"%1\">%2</a>")
                      .arg(target.toString(QUrl::FullyEncoded).toHtmlEscaped(), text.toHtmlEscaped()));
    QObject::connect(&label, &QLabel::linkActivated, &label,
                     [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
}

} // namespace

QString contactAddress()
{
    return QStringLiteral(PAGRIN_CONTACT_EMAIL);
}

QString homepageAddress()
{
    return QStringLiteral(PAGRIN_HOMEPAGE_URL);
}

bool isRealMailAddress(const QString& address)
{
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
    // Both sides of the last @ need at least one character; without any @ the index is -1 and
    // fails the first test.
    if (at <= 0 || at == address.size() - 1)
        return false;
    // RFC 2606 and RFC 6761 keep these for examples and tests.
    const QString domain = address.mid(at + 1).toLower();
    // Subdomains count too, but only from a dot on: mail.example.org is refused, while
    // myexample.org passes.
    for (const char* reserved : {"example.org", "example.com", "example.net", "example", "invalid", "test",
                                 "localhost"}) {
        const QString name = QString::fromLatin1(reserved);
        if (domain == name || domain.endsWith(QLatin1Char('.') + name))
            return false;
    }
    return true;
}

AboutDialog::AboutDialog(QWidget* owner)
    : AboutDialog({homepageAddress(), contactAddress()}, owner)
{
}

AboutDialog::AboutDialog(const AboutAddresses& addresses, QWidget* owner)
    : QDialog(owner)
    , ui_(std::make_unique<Ui::AboutDialog>())
{
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    ui_->iconLabel->setPixmap(pagrinIcon().pixmap(32, 32));
    ui_->descriptionLabel->setText(
        tr("Turns scanned comic pages into Flash Lite movies for a pocket player with a 320 × 240 screen."));
    ui_->copyrightLabel->setText(tr("Copyright © %1 Pagrin contributors").arg(PAGRIN_COPYRIGHT_YEAR));
    // The label's own text holds the marker that the version replaces. This has to come before the
    // label's width is measured below.
    ui_->versionLabel->setText(ui_->versionLabel->text().arg(QStringLiteral(PAGRIN_VERSION)));

    const QUrl homepage = QUrl(addresses.homepage, QUrl::StrictMode);
    // A relative reference such as home/index is a valid QUrl as well, so a scheme is asked for
    // too.
    if (homepage.isValid() && !homepage.scheme().isEmpty())
        homepageTarget_ = homepage;
    showLink(*ui_->homepageLabel, homepageTarget_, addresses.homepage);
    if (isRealMailAddress(addresses.mail))
        mailTarget_ = QUrl(QStringLiteral("mailto:") + addresses.mail);
    showLink(*ui_->mailLabel, mailTarget_, addresses.mail);

    connect(ui_->okButton, &QPushButton::clicked, this, &AboutDialog::accept);
    // The description wraps at the width of the text column, at least as
    // wide as the version line.
    ui_->descriptionLabel->setMinimumWidth(ui_->versionLabel->sizeHint().width()
                                           + ui_->versionLabel->fontMetrics().averageCharWidth() * 30);
    fixDialogSize(*this, dialogUnits(235, 68));
    ui_->okButton->setFocus();
}

// Defined here, where Ui::AboutDialog is a complete type, because unique_ptr needs that to delete
// it.
AboutDialog::~AboutDialog() = default;

QUrl AboutDialog::mailTarget() const
{
    return mailTarget_;
}

QUrl AboutDialog::homepageTarget() const
{
    return homepageTarget_;
}

} // namespace pagrin
