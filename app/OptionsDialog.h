#pragma once
// The options dialog: automatic cutting of wide pictures into two pages and
// which half comes first, automatic down-scaling to a page width, how the
// pages are made better for the small screen (trimming, levelling, gamma,
// sharpening, JPEG quality; its spin boxes take only the values allowed),
// and the list's number order. OK
// stores the values in the record and writes them to the settings file.

#include "core/ExportOptions.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>

class QCheckBox;

namespace Ui {
class OptionsDialog;
}

namespace pagrin {

class OptionsDialog : public QDialog {
    Q_OBJECT

public:
    OptionsDialog(ExportOptions& options, QWidget* owner = nullptr);
    ~OptionsDialog() override;

public slots:
    void accept() override;

private:
    void writeControls();
    // Reads the controls into the members in the order of the dialog; the
    // width is checked last, and a bad width is reported and fails.
    bool readControls();
    bool readWidth();
    void failWidth(const QString& message);
    void updatePagingControls();
    void updateSizingControls();

    std::unique_ptr<Ui::OptionsDialog> ui_;
    ExportOptions& options_;
    bool autoPaging_;
    bool leftPageFirst_;  // the left radio button is selected
    bool autoSizing_;
    int32_t maxWidth_;
    bool naturalSort_;
    bool trimMargins_;
    bool autoLevels_;
    double gamma_;
    bool sharpen_;
    int32_t jpegQuality_;
    QCheckBox* naturalSortCheck_ = nullptr;
};

} // namespace pagrin
