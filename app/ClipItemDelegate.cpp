#include "app/ClipItemDelegate.h"

#include <QPainter>
#include <QStyleOptionViewItem>

namespace pagrin {

ClipItemDelegate::ClipItemDelegate(int itemHeight, QObject* parent)
    : QAbstractItemDelegate(parent)
    , itemHeight_(itemHeight)
{
}

void ClipItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    if (!index.isValid() || index.row() < 0)
        return;
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;

    painter->save();
    painter->fillRect(r, selected ? selectedColor : QColor(Qt::white));

    // QPainter knows no mnemonic prefixes unless asked, so an '&' in a file
    // name shows as itself.
    painter->setFont(option.font);
    painter->setPen(Qt::black);
    painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());

    if (option.state & QStyle::State_HasFocus) {
        // A dotted rectangle on the item's outermost pixels, one dot, one gap.
        QPen dots(Qt::black, 1, Qt::CustomDashLine);
        dots.setDashPattern({1, 1});
        painter->setPen(dots);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(r.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

QSize ClipItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int width = option.fontMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString());
    return QSize(width, itemHeight_);
}

} // namespace pagrin
