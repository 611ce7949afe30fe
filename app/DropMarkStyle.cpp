/*
 * Draws the clip list's drop mark in place of the item view's indicator and hands everything else
 * to the base style. The list is asked for the pixel row at each paint, so the rectangle in the
 * option goes unused.
 */
#include "app/DropMarkStyle.h"

#include "app/ClipListView.h"

#include <QPainter>
#include <QStyleOption>

namespace pagrin {

DropMarkStyle::DropMarkStyle(const QString& baseStyle)
    : QProxyStyle(baseStyle)
{
}

void DropMarkStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const
{
    const auto* list = qobject_cast<const ClipListView*>(widget);
    if (element != PE_IndicatorItemViewItemDrop || !list) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const int y = list->dropMarkLine();
    if (y < 0)
        return;

    // Each run ends before its second coordinate.
    const int l = 0;
    const int r = list->viewport()->width() - 1;
    const QColor ink = list->palette().color(QPalette::Text);
    const auto vertical = [&](int x, int from, int to) { painter->fillRect(x, from, 1, to - from, ink); };
    const auto horizontal = [&](int row, int from, int to) { painter->fillRect(from, row, to - from, 1, ink); };
    // With y = 10 the bar fills rows 10 and 11, the outer ticks rows 8 to 13 and the inner ones 9
    // to 12.
    vertical(l, y - 2, y + 4);
    vertical(l + 1, y - 1, y + 3);
    horizontal(y, l, r);
    horizontal(y + 1, l, r);
    vertical(r, y - 2, y + 4);
    vertical(r - 1, y - 1, y + 3);
}

} // namespace pagrin
