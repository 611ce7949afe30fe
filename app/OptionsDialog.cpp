#include "app/OptionsDialog.h"

#include "app/DialogUnits.h"
#include "app/MessageBox.h"
#include "app/Settings.h"
#include "ui_OptionsDialog.h"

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
    , ui(std::make_unique<Ui::OptionsDialog>())
    , options_(options)
    , m_autoPaging(options.imageAutoPaging)
    , m_pageOrder(options.imageLeftPageFirst != 0 ? 0 : 1)
    , m_autoSizing(options.imageAutoSizing)
    , m_maxWidth(options.imageMaxWidth)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    connect(ui->okButton, &QPushButton::clicked, this, &OptionsDialog::accept);
    connect(ui->cancelButton, &QPushButton::clicked, this, &OptionsDialog::reject);

    // Every click on either check box reads the whole dialog back, with the
    // width check, before the dependent controls follow the new state.
    connect(ui->autoPagingCheck, &QCheckBox::clicked, this, [this] {
        readControls();
        updatePagingControls();
    });
    connect(ui->autoSizingCheck, &QCheckBox::clicked, this, [this] {
        readControls();
        updateSizingControls();
    });

    writeControls();
    updatePagingControls();
    updateSizingControls();
    fixDialogSize(*this, dialogUnits(210, 112));
    ui->autoPagingCheck->setFocus();
}

OptionsDialog::~OptionsDialog() = default;

void OptionsDialog::writeControls()
{
    ui->autoPagingCheck->setChecked(m_autoPaging == 1);
    (m_pageOrder == 0 ? ui->leftFirstRadio : ui->rightFirstRadio)->setChecked(true);
    ui->autoSizingCheck->setChecked(m_autoSizing == 1);
    ui->maxWidthEdit->setText(QString::number(m_maxWidth));
}

bool OptionsDialog::readControls()
{
    m_autoPaging = ui->autoPagingCheck->isChecked() ? 1 : 0;
    m_pageOrder = ui->leftFirstRadio->isChecked() ? 0 : ui->rightFirstRadio->isChecked() ? 1 : -1;
    m_autoSizing = ui->autoSizingCheck->isChecked() ? 1 : 0;
    return readWidth();
}

bool OptionsDialog::readWidth()
{
    const std::optional<int32_t> width = readDecimalInt(ui->maxWidthEdit->text());
    if (!width) {
        failWidth(tr("정수를 입력하십시오."));
        return false;
    }
    if (*width < minImageMaxWidth || *width > maxImageMaxWidth) {
        failWidth(tr("%1에서 %2 사이의 정수를 입력하십시오.").arg(minImageMaxWidth).arg(maxImageMaxWidth));
        return false;
    }
    m_maxWidth = *width;
    return true;
}

void OptionsDialog::failWidth(const QString& message)
{
    showWarning(this, message);
    // Back into the box with its whole text selected, even while it is
    // disabled (the focus then stays where it was).
    ui->maxWidthEdit->setFocus();
    ui->maxWidthEdit->selectAll();
}

void OptionsDialog::updatePagingControls()
{
    ui->leftFirstRadio->setEnabled(m_autoPaging != 0);
    ui->rightFirstRadio->setEnabled(m_autoPaging != 0);
}

void OptionsDialog::updateSizingControls()
{
    ui->maxWidthLabel->setEnabled(m_autoSizing != 0);
    ui->maxWidthEdit->setEnabled(m_autoSizing != 0);
}

void OptionsDialog::accept()
{
    if (!readControls())
        return;
    options_.imageAutoPaging = m_autoPaging;
    options_.imageLeftPageFirst = m_pageOrder == 0 ? 1 : 0;
    options_.imageAutoSizing = m_autoSizing;
    options_.imageMaxWidth = m_maxWidth;
    saveOptions(options_);  // a file that cannot be written changes nothing here
    QDialog::accept();
}

} // namespace pagrin
