#include "app/OptionsDialog.h"

#include "app/DialogUnits.h"
#include "app/MessageBox.h"
#include "app/Settings.h"
#include "ui_OptionsDialog.h"

#include <QCheckBox>
#include <QIntValidator>

#include <algorithm>
#include <limits>

namespace pagrin {

namespace {

// The page width box takes the digits 0 to 9 alone, up to the largest int:
// QIntValidator by itself would also let a sign or a group separator
// through. Whether the number is an allowed width is told on OK.
class DigitsValidator final : public QIntValidator {
public:
    explicit DigitsValidator(QObject* parent)
        : QIntValidator(0, std::numeric_limits<int>::max(), parent)
    {
    }

    State validate(QString& input, int& pos) const override
    {
        const bool digitsOnly =
            std::all_of(input.cbegin(), input.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        return digitsOnly ? QIntValidator::validate(input, pos) : Invalid;
    }
};

} // namespace

OptionsDialog::OptionsDialog(ExportOptions& options, QWidget* owner)
    : QDialog(owner)
    , ui_(std::make_unique<Ui::OptionsDialog>())
    , options_(options)
    , autoPaging_(options.imageAutoPaging)
    , leftPageFirst_(options.imageLeftPageFirst)
    , autoSizing_(options.imageAutoSizing)
    , maxWidth_(options.imageMaxWidth)
    , naturalSort_(options.naturalSort)
    , trimMargins_(options.trimMargins)
    , autoLevels_(options.autoLevels)
    , gamma_(options.gamma)
    , sharpen_(options.sharpen)
    , jpegQuality_(options.jpegQuality)
{
    ui_->setupUi(this);
    // How the list sorts is no matter of picture conversion: the check box
    // stands below the conversion group, before the buttons.
    naturalSortCheck_ = ui_->naturalSortCheck;
    ui_->maxWidthEdit->setValidator(new DigitsValidator(ui_->maxWidthEdit));
    // The widths OK takes, beside the box, so that none is refused unawares.
    ui_->maxWidthRangeLabel->setText(QStringLiteral("%1–%2").arg(pageWidths.minimum).arg(pageWidths.maximum));
    ui_->gammaSpin->setRange(leastGamma, greatestGamma);
    ui_->jpegQualitySpin->setRange(1, 100);
    QWidget::setTabOrder(ui_->maxWidthEdit, ui_->trimMarginsCheck);
    QWidget::setTabOrder(ui_->trimMarginsCheck, ui_->autoLevelsCheck);
    QWidget::setTabOrder(ui_->autoLevelsCheck, ui_->gammaSpin);
    QWidget::setTabOrder(ui_->gammaSpin, ui_->sharpenCheck);
    QWidget::setTabOrder(ui_->sharpenCheck, ui_->jpegQualitySpin);
    QWidget::setTabOrder(ui_->jpegQualitySpin, naturalSortCheck_);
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
    ui_->trimMarginsCheck->setChecked(trimMargins_);
    ui_->autoLevelsCheck->setChecked(autoLevels_);
    // The spin boxes keep a value they are given within their ranges.
    ui_->gammaSpin->setValue(isAllowedGamma(gamma_) ? gamma_ : ExportOptions{}.gamma);
    ui_->sharpenCheck->setChecked(sharpen_);
    ui_->jpegQualitySpin->setValue(isAllowedJpegQuality(jpegQuality_) ? jpegQuality_ : defaultJpegQuality);
}

bool OptionsDialog::readControls()
{
    autoPaging_ = ui_->autoPagingCheck->isChecked();
    leftPageFirst_ = ui_->leftFirstRadio->isChecked();
    autoSizing_ = ui_->autoSizingCheck->isChecked();
    naturalSort_ = naturalSortCheck_->isChecked();
    trimMargins_ = ui_->trimMarginsCheck->isChecked();
    autoLevels_ = ui_->autoLevelsCheck->isChecked();
    // A gamma of more decimals than the box shows (from the file) stays as
    // it is unless another one is chosen.
    if (ui_->gammaSpin->value() != ui_->gammaSpin->valueFromText(ui_->gammaSpin->textFromValue(gamma_)))
        gamma_ = ui_->gammaSpin->value();
    sharpen_ = ui_->sharpenCheck->isChecked();
    jpegQuality_ = ui_->jpegQualitySpin->value();
    return readWidth();
}

bool OptionsDialog::readWidth()
{
    // Typed, the box holds digits alone; the width it opens with comes from
    // the settings file unchecked and may be negative.
    bool isNumber = false;
    const qlonglong number = ui_->maxWidthEdit->text().toLongLong(&isNumber);
    if (!isNumber) {
        failWidth(tr("Please enter a whole number."));
        return false;
    }
    // More digits than 32 bits hold are out of range all the same.
    const auto width = static_cast<int32_t>(
        std::clamp<qlonglong>(number, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    if (!isAllowedPageWidth(width)) {
        failWidth(tr("Please enter a whole number from %1 to %2.").arg(pageWidths.minimum).arg(pageWidths.maximum));
        return false;
    }
    maxWidth_ = width;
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
    ui_->maxWidthRangeLabel->setEnabled(autoSizing_);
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
    options_.trimMargins = trimMargins_;
    options_.autoLevels = autoLevels_;
    options_.gamma = gamma_;
    options_.sharpen = sharpen_;
    options_.jpegQuality = jpegQuality_;
    saveOptions(options_);  // a file that cannot be written changes nothing here
    saveNaturalSort(options_);
    savePageOptions(options_);
    QDialog::accept();
}

} // namespace pagrin
