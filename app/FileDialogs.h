#pragma once
// The file dialogs of the menu commands: the pictures or the folder to
// import, the movie to export, and the clip list to save or open.

#include <QString>
#include <QStringList>

class QWidget;

namespace pagrin {

// The filters of the import dialog, in the order shown; each is its display
// text followed by its patterns in parentheses (the dialog shows the display
// text only). The eighth is chosen when the dialog opens.
QStringList importNameFilters();
inline constexpr int importDefaultFilter = 13;

QString exportNameFilter();
// The filter of the list dialogs, and the extension of a list file.
QString listNameFilter();
inline const QString listSuffix = QStringLiteral("pagrinlist");

// The paths chosen, in the order the dialog gives them; empty on Cancel. The
// dialog opens in `startFolder` when one is given.
QStringList chooseImportFiles(QWidget* parent, const QString& startFolder = QString());
// The folder chosen, in a dialog titled "Import Folder"; empty on Cancel.
QString chooseImportFolder(QWidget* parent, const QString& startFolder = QString());
// The chosen movie file, with ".swf" appended to a name typed without an
// extension; empty on Cancel. An existing file is replaced only after asking.
// The dialog proposes `proposed` (its folder and its name) when one is given.
QString chooseExportFile(QWidget* parent, const QString& proposed = QString());
// The list file to write (".pagrinlist" appended as above, asking before one
// is replaced) or to read; empty on Cancel.
QString chooseListToSave(QWidget* parent, const QString& proposed = QString());
QString chooseListToOpen(QWidget* parent, const QString& startFolder = QString());

} // namespace pagrin
