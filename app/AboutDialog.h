#pragma once
// The About box: icon, name and version, a line on what the program does,
// the year and the authors, and links to the project's home page and its
// mail address when the build names them.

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
// The project's home page; the build sets it (PAGRIN_HOMEPAGE_URL), empty
// when none is known.
QString homepageAddress();

// A mail address worth a link: not empty, and not on a domain kept for
// examples (example.org and the like), which reaches nobody.
bool isRealMailAddress(const QString& address);

// What the box links to.
struct AboutAddresses {
    QString homepage;  // empty: no line
    QString mail;      // no line unless isRealMailAddress
};

class AboutDialog : public QDialog {
    Q_OBJECT

public:
    // With the addresses the build names.
    explicit AboutDialog(QWidget* owner = nullptr);
    AboutDialog(const AboutAddresses& addresses, QWidget* owner = nullptr);
    ~AboutDialog() override;

    // What a click on the mail link opens: "mailto:" and the address; empty
    // when the box shows no mail link.
    QUrl mailTarget() const;
    // What a click on the home page link opens; empty when there is none.
    QUrl homepageTarget() const;

private:
    std::unique_ptr<Ui::AboutDialog> ui_;
    QUrl mailTarget_;
    QUrl homepageTarget_;
};

} // namespace pagrin
