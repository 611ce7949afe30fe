#include "app/AboutDialog.h"

#include "app/AppIcon.h"
#include "app/DialogUnits.h"
#include "ui_AboutDialog.h"

#include <QDesktopServices>
#include <QUrl>

#ifndef PAGRIN_CONTACT_EMAIL
#define PAGRIN_CONTACT_EMAIL "pagrin@example.org"
#endif
#ifndef PAGRIN_COPYRIGHT_YEAR
#define PAGRIN_COPYRIGHT_YEAR 2026
#endif

namespace pagrin {

QString contactAddress()
{
    return QStringLiteral(PAGRIN_CONTACT_EMAIL);
}

AboutDialog::AboutDialog(QWidget* owner)
    : QDialog(owner)
    , ui_(std::make_unique<Ui::AboutDialog>())
{
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    ui_->iconLabel->setPixmap(pagrinIcon().pixmap(32, 32));
    ui_->copyrightLabel->setText(tr("Copyright © %1 Pagrin contributors").arg(PAGRIN_COPYRIGHT_YEAR));
    const QString address = contactAddress().toHtmlEscaped();
    ui_->mailLabel->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                               .arg(mailTarget().toString(QUrl::FullyEncoded).toHtmlEscaped(), address));
    connect(ui_->mailLabel, &QLabel::linkActivated, this,
            [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
    connect(ui_->okButton, &QPushButton::clicked, this, &AboutDialog::accept);
    fixDialogSize(*this, dialogUnits(235, 68));
    ui_->okButton->setFocus();
}

AboutDialog::~AboutDialog() = default;

QUrl AboutDialog::mailTarget() const
{
    return QUrl(QStringLiteral("mailto:") + contactAddress());
}

} // namespace pagrin
