#pragma once
// The About box: icon, name and version, the year and the authors, and a
// link that starts a new mail to the project's address.

#include <QDialog>
#include <QString>
#include <QUrl>

#include <memory>

namespace Ui {
class AboutDialog;
}

namespace pagrin {

// The address of the mail link; the build sets it (PAGRIN_CONTACT_EMAIL).
QString contactAddress();

class AboutDialog : public QDialog {
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* owner = nullptr);
    ~AboutDialog() override;

    // What a click on the link opens: "mailto:" and the address.
    QUrl mailTarget() const;

private:
    std::unique_ptr<Ui::AboutDialog> ui_;
};

} // namespace pagrin
