#include "app/FileDialogs.h"

#include <QCoreApplication>
#include <QFileDialog>

namespace pagrin {

namespace {

// The display text as it is shown, and the patterns the dialog filters by.
QString filter(const QString& text, const QString& patterns)
{
    return text + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

} // namespace

QStringList importNameFilters()
{
    return {
        filter(QCoreApplication::translate("MainWindow", "비트맵 파일 (*.bmp)"), QStringLiteral("*.bmp")),
        filter(QCoreApplication::translate("MainWindow", "GIF (*.gif)"), QStringLiteral("*.gif")),
        filter(QCoreApplication::translate("MainWindow", "JPEG (*.jpg, *.jpeg)"), QStringLiteral("*.jpg *.jpeg")),
        filter(QCoreApplication::translate("MainWindow", "PCX (*.pcx)"), QStringLiteral("*.pcx")),
        filter(QCoreApplication::translate("MainWindow", "PNG (*.png)"), QStringLiteral("*.png")),
        filter(QCoreApplication::translate("MainWindow", "TGA (*.tga)"), QStringLiteral("*.tga")),
        filter(QCoreApplication::translate("MainWindow", "TIFF (*.tif, *.tiff)"), QStringLiteral("*.tif *.tiff")),
        filter(QCoreApplication::translate("MainWindow", "모든 그림 파일"),
               QStringLiteral("*.bmp *.gif *.jpg *.jpeg *.pcx *.png *.tga *.tif *.tiff")),
        filter(QCoreApplication::translate("MainWindow", "모든 파일"), QStringLiteral("*")),
    };
}

QString exportNameFilter()
{
    return filter(QCoreApplication::translate("MainWindow", "Flash 무비 (*.swf)"), QStringLiteral("*.swf"));
}

QStringList chooseImportFiles(QWidget* parent, const QString& startFolder)
{
    QFileDialog dialog(parent, QCoreApplication::translate("MainWindow", "가져오기"));
    if (!startFolder.isEmpty())
        dialog.setDirectory(startFolder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    const QStringList filters = importNameFilters();
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.at(importDefaultFilter));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString chooseExportFile(QWidget* parent)
{
    QFileDialog dialog(parent, QCoreApplication::translate("MainWindow", "내보내기"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilter(exportNameFilter());
    dialog.setDefaultSuffix(QStringLiteral("swf"));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

} // namespace pagrin
