#include "app/OptionsDialog.h"

#include "app/DialogUnits.h"
#include "app/MessageBox.h"
#include "app/Settings.h"
#include "ui_OptionsDialog.h"

#include <QCheckBox>

#include <algorithm>
#include <limits>

namespace pagrin {

std::optional<int32_t> readDecimalInt(const QString& text)
{
    const QString head = text.left(63);
    qsizetype i = 0;
    // The white space of the C locale.
    while (i < head.size() && (head[i] == u' ' || (head[i] >= u'\t' && head[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < head.size() && (head[i] == u'+' || head[i] == u'-')) {
        negative = head[i] == u'-';
        ++i;
    }
    const qsizetype digitsStart = i;
    int64_t value = 0;
    constexpr int64_t limit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    while (i < head.size() && head[i] >= u'0' && head[i] <= u'9') {
        value = std::min(value * 10 + (head[i].unicode() - u'0'), limit);
        ++i;
    }
    if (i == digitsStart)
        return std::nullopt;
    value = negative ? -value : value;
    value = std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(value);
}

OptionsDialog::OptionsDialog(ExportOptions& options, QWidget* owner)
    : QDialog(owner)
    , ui_(std::make_unique<Ui::OptionsDialog>())
    , options_(options)
    , autoPaging_(options.imageAutoPaging)
    , leftPageFirst_(options.imageLeftPageFirst)
    , autoSizing_(options.imageAutoSizing)
    , maxWidth_(options.imageMaxWidth)
    , naturalSort_(options.naturalSort)
{
    ui_->setupUi(this);
    // How the list sorts is no matter of picture conversion: the check box
    // stands below the conversion group, before the buttons.
    naturalSortCheck_ = ui_->naturalSortCheck;
    QWidget::setTabOrder(ui_->maxWidthEdit, naturalSortCheck_);
    QWidget::setTabOrder(naturalSortCheck_, ui_->okButton);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    connect(ui_->okButton, &QPushButton::clicked, this, &OptionsDialog::accept);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &OptionsDialog::reject);

    // Every click on either check box reads the whole dialog back, with the
    // width check, before the dependent controls follow the new state.
    connect(ui_->autoPagingCheck, &QCheckBox::clicked, this, [this] {
        readControls();
        updatePagingControls();
    });
    connect(ui_->autoSizingCheck, &QCheckBox::clicked, this, [this] {
        readControls();
        updateSizingControls();
    });

    writeControls();
    updatePagingControls();
    updateSizingControls();
    fixDialogSize(*this, dialogUnits(210, 112));
    ui_->autoPagingCheck->setFocus();
}

OptionsDialog::~OptionsDialog() = default;

void OptionsDialog::writeControls()
{
    ui_->autoPagingCheck->setChecked(autoPaging_);
    (leftPageFirst_ ? ui_->leftFirstRadio : ui_->rightFirstRadio)->setChecked(true);
    ui_->autoSizingCheck->setChecked(autoSizing_);
    ui_->maxWidthEdit->setText(QString::number(maxWidth_));
    naturalSortCheck_->setChecked(naturalSort_);
}

bool OptionsDialog::readControls()
{
    autoPaging_ = ui_->autoPagingCheck->isChecked();
    leftPageFirst_ = ui_->leftFirstRadio->isChecked();
    autoSizing_ = ui_->autoSizingCheck->isChecked();
    naturalSort_ = naturalSortCheck_->isChecked();
    return readWidth();
}

bool OptionsDialog::readWidth()
{
    const std::optional<int32_t> width = readDecimalInt(ui_->maxWidthEdit->text());
    if (!width) {
        failWidth(tr("Please enter a whole number."));
        return false;
    }
    if (!isAllowedPageWidth(*width, windowPageWidths)) {
        failWidth(tr("Please enter a whole number from %1 to %2.")
                      .arg(windowPageWidths.minimum)
                      .arg(windowPageWidths.maximum));
        return false;
    }
    maxWidth_ = *width;
    return true;
}

void OptionsDialog::failWidth(const QString& message)
{
    showWarning(this, message);
    // Back into the box with its whole text selected, even while it is
    // disabled (the focus then stays where it was).
    ui_->maxWidthEdit->setFocus();
    ui_->maxWidthEdit->selectAll();
}

void OptionsDialog::updatePagingControls()
{
    ui_->leftFirstRadio->setEnabled(autoPaging_);
    ui_->rightFirstRadio->setEnabled(autoPaging_);
}

void OptionsDialog::updateSizingControls()
{
    ui_->maxWidthLabel->setEnabled(autoSizing_);
    ui_->maxWidthEdit->setEnabled(autoSizing_);
}

void OptionsDialog::accept()
{
    if (!readControls())
        return;
    options_.imageAutoPaging = autoPaging_;
    options_.imageLeftPageFirst = leftPageFirst_;
    options_.imageAutoSizing = autoSizing_;
    options_.imageMaxWidth = maxWidth_;
    options_.naturalSort = naturalSort_;
    saveOptions(options_);  // a file that cannot be written changes nothing here
    saveNaturalSort(options_);
    QDialog::accept();
}

} // namespace pagrin
