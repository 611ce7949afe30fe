#pragma once
// The program's icon, drawn in code: two comic pages side by side with a
// flash across them, on a blue tile.

#include <QIcon>
#include <QImage>

namespace pagrin {

// One size of the icon; needs no running application (the build draws the
// desktop entry's picture with it).
QImage drawPagrinIcon(int size);

// Every size the window system asks for (16 to 256 pixels).
QIcon pagrinIcon();

} // namespace pagrin
