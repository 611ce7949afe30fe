/*
 * Sets up and runs the file dialogs and hands back plain paths. Each choose function builds a
 * QFileDialog, gives it its folder, mode and filters, runs it, and returns an empty list or string
 * unless it was accepted. The filters are put together by filter(), and the two save dialogs share
 * chooseFileToSave(). Nothing is kept between calls: the caller supplies the starting folder or
 * the proposed path each time.
 */
#include "app/FileDialogs.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>

namespace pagrin {

namespace {

// The display text as it is shown, and the patterns the dialog filters by.
QString filter(const QString& text, const QString& patterns)
{
    // Qt takes the patterns from the last parentheses, and HideNameFilterDetails cuts off just
    // these. So "GIF (*.gif)" with "*.gif" makes "GIF (*.gif) (*.gif)", which the dialog shows as
    // "GIF (*.gif)".
    return text + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

// Opens in the folder of `proposed` with its name filled in; a proposal of
// a folder alone (ending in '/') fills in no name.
void propose(QFileDialog& dialog, const QString& proposed)
{
    if (proposed.isEmpty())
        return;
    // "/books/Vol 1.swf" gives the folder "/books" and the name "Vol 1.swf"; "/books/" gives the
    // same folder and an empty name. The folder is set first, so that the name is selected within
    // it.
    const QFileInfo info(proposed);
    dialog.setDirectory(info.absolutePath());
    if (!info.fileName().isEmpty())
        dialog.selectFile(info.fileName());
}

} // namespace

// The order counts: importDefaultFilter is an index into this list, and counted from 0 its 13 is
// "All picture files". An entry added or removed before that one shifts it. The patterns of a new
// kind of picture belong in two places, its own entry and the one for all pictures.
QStringList importNameFilters()
{
    return {
        filter(QCoreApplication::translate("pagrin::FileDialogs", "Bitmap files (*.bmp)"), QStringLiteral("*.bmp")),
        filter(QCoreApplication::translate("pagrin::FileDialogs", "GIF (*.gif)"), QStringLiteral("*.gif")),
        filter(QCoreApplication::translate("pagrin::FileDialogs", "JPEG (*.jpg, *.jpeg)"),
               QStringLiteral("*.jpg *.jpeg")),
        filter(QCoreApplication::translate("pagrin::FileDialogs", "PCX (*.pcx)"), QStringLiteral("*.pcx")),
        filter(QCoreApplication::translate("pagrin::FileDialogs", "PNG (*.png)"), QStringLiteral("*.png")),
        filter(QCoreApplication::translate("pagrin::FileDialogs", "TGA (*.tga)"), QStringLiteral("*.tga")),
        filter(QCoreApplication::translate("pagrin::FileDialogs", "TIFF (*.tif, *.tiff)"),
               QStringLiteral("*.tif *.tiff")),
        filter(QCoreApplication::translate("pagrin::FileDialogs", "WebP (*.webp)"), QStringLiteral("*.webp")),
        filter(QCoreApplication::translate("pagrin::FileDialogs", "AVIF (*.avif)"), QStringLiteral("*.avif")),
        filter(QCoreApplication::translate("pagrin::FileDialogs", "JPEG XL (*.jxl)"), QStringLiteral("*.jxl")),
        filter(QCoreApplication::translate("pagrin::FileDialogs", "HEIF (*.heic, *.heif)"),
               QStringLiteral("*.heic *.heif")),
        filter(QCoreApplication::translate("pagrin::FileDialogs",
                                           "Comic archives (*.cbz, *.zip, *.cbr, *.rar, *.cb7, *.7z, *.cbt, *.tar)"),
               QStringLiteral("*.cbz *.zip *.cbr *.rar *.cb7 *.7z *.cbt *.tar")),
        filter(QCoreApplication::translate("pagrin::FileDialogs", "PDF (*.pdf)"), QStringLiteral("*.pdf")),
        // Books are taken as the pictures they hold, so the default shows them too.
        filter(QCoreApplication::translate("pagrin::FileDialogs", "All picture files"),
               QStringLiteral("*.bmp *.gif *.jpg *.jpeg *.pcx *.png *.tga *.tif *.tiff *.webp *.avif *.jxl *.heic *.heif "
                              "*.cbz *.zip *.cbr *.rar *.cb7 *.7z *.cbt *.tar *.pdf")),
        filter(QCoreApplication::translate("pagrin::FileDialogs", "All files"), QStringLiteral("*")),
    };
}

QString exportNameFilter()
{
    return filter(QCoreApplication::translate("pagrin::FileDialogs", "Flash movie (*.swf)"), QStringLiteral("*.swf"));
}

QString listNameFilter()
{
    return filter(QCoreApplication::translate("pagrin::FileDialogs", "Pagrin list (*.pagrinlist)"),
                  QStringLiteral("*.") + listSuffix);
}

QStringList chooseImportFiles(QWidget* parent, const QString& startFolder)
{
    QFileDialog dialog(parent, QCoreApplication::translate("pagrin::FileDialogs", "Import"));
    if (!startFolder.isEmpty())
        dialog.setDirectory(startFolder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    const QStringList filters = importNameFilters();
    dialog.setNameFilters(filters);
    // The filter is chosen by its full text, patterns included, so it is read from the same list
    // that setNameFilters() was given.
    dialog.selectNameFilter(filters.at(importDefaultFilter));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString chooseImportFolder(QWidget* parent, const QString& startFolder)
{
    QFileDialog dialog(parent, QCoreApplication::translate("pagrin::FileDialogs", "Import Folder"));
    if (!startFolder.isEmpty())
        dialog.setDirectory(startFolder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // The mode allows a single folder, yet the dialog answers with a list; first() needs a list
    // that is not empty, hence the check.
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

namespace {

// Shared by the export and the clip list. With AcceptSave the dialog itself asks before it takes
// the name of an existing file; nothing is written here.
QString chooseFileToSave(QWidget* parent, const QString& title, const QString& nameFilter, const QString& suffix,
                         const QString& proposed)
{
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilter(nameFilter);
    // Goes onto a name typed without an extension: with the suffix "swf", "Vol 1" comes back as
    // "Vol 1.swf".
    dialog.setDefaultSuffix(suffix);
    propose(dialog, proposed);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

} // namespace

QString chooseExportFile(QWidget* parent, const QString& proposed)
{
    return chooseFileToSave(parent, QCoreApplication::translate("pagrin::FileDialogs", "Export"), exportNameFilter(),
                            QStringLiteral("swf"), proposed);
}

QString chooseListToSave(QWidget* parent, const QString& proposed)
{
    return chooseFileToSave(parent, QCoreApplication::translate("pagrin::FileDialogs", "Save List"), listNameFilter(),
                            listSuffix, proposed);
}

QString chooseListToOpen(QWidget* parent, const QString& startFolder)
{
    QFileDialog dialog(parent, QCoreApplication::translate("pagrin::FileDialogs", "Open List"));
    if (!startFolder.isEmpty())
        dialog.setDirectory(startFolder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // The first filter is in force as the dialog opens; the second lets a list with another
    // extension be chosen.
    dialog.setNameFilters({listNameFilter(), filter(QCoreApplication::translate("pagrin::FileDialogs", "All files"),
                                                    QStringLiteral("*"))});
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

} // namespace pagrin
