#pragma once
// Dialog sizes are given in dialog units of a 9-point font; at 96 dpi one
// horizontal unit is taken as 1.75 pixels and one vertical unit as 2 pixels.

#include <QDialog>
#include <QSize>

namespace pagrin {

inline QSize dialogUnits(int x, int y)
{
    return QSize((x * 7 + 2) / 4, y * 2);
}

// Gives a dialog its stated size, or the size its layout needs when that is
// larger (a larger font), and keeps it from being resized.
inline void fixDialogSize(QDialog& dialog, QSize stated)
{
    dialog.setFixedSize(dialog.sizeHint().expandedTo(stated));
}

} // namespace pagrin
