#pragma once
// The two file dialogs of the menu commands: the pictures to import (several
// at once) and the movie to export.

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

// The paths chosen, in the order the dialog gives them; empty on Cancel. The
// dialog opens in `startFolder` when one is given.
QStringList chooseImportFiles(QWidget* parent, const QString& startFolder = QString());
// The chosen movie file, with ".swf" appended to a name typed without an
// extension; empty on Cancel. An existing file is replaced only after asking.
QString chooseExportFile(QWidget* parent);

} // namespace pagrin
