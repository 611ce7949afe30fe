/*
 * Draws one line of the clip list: background, marks at the right edge, then the numbered name in
 * the room that is left, and a dotted frame if the item has the focus. paint calls paintMarks
 * before the text because the width it returns sets where the text must end. marksWidth serves
 * both paint and sizeHint, so the room asked for matches the room used. Text is measured and drawn
 * with lineFont_, not with the font of the style option.
 */
#include "app/ClipItemDelegate.h"

#include "app/ClipListModel.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QRawFont>
#include <QStyleOptionViewItem>

#include <algorithm>

namespace pagrin {

ClipItemDelegate::ClipItemDelegate(int itemHeight, QObject* parent)
    : QAbstractItemDelegate(parent)
    , itemHeight_(itemHeight)
{
}

QColor ClipItemDelegate::selectionColor(const QPalette& palette)
{
    const QColor base = palette.color(QPalette::Base);
    // A base at least as light as the text means a light palette, which gets the fixed colour. A
    // dark one gets the midpoint of base and highlight: reds of 40 and 200 give 120.
    if (base.lightness() >= palette.color(QPalette::Text).lightness())
        return selectedColor;
    const QColor highlight = palette.color(QPalette::Highlight);
    return QColor((base.red() + highlight.red()) / 2, (base.green() + highlight.green()) / 2,
                  (base.blue() + highlight.blue()) / 2);
}

QFont ClipItemDelegate::hangulFontFor(const QFont& base)
{
    const QString family = QFontInfo(base).family();
    if (QFontDatabase::writingSystems(family).contains(QFontDatabase::Korean))
        return base;
    const QRawFont korean = QRawFont::fromFont(base, QFontDatabase::Korean);
    if (!korean.isValid() || korean.familyName().isEmpty())
        return base;
    QFont font = base;
    // The Korean family comes first and draws what it has glyphs for; the base family stands in
    // for the rest. Size and weight stay those of the base font.
    font.setFamilies({korean.familyName(), family});
    return font;
}

QString ClipItemDelegate::fittedLine(int row, const QString& name, const QFontMetrics& metrics, int width)
{
    const QString whole = ClipListModel::lineText(row, name);
    if (metrics.horizontalAdvance(whole) <= width)
        return whole;
    // The number stays whole; the name gives up its middle, where two pages
    // of one book differ the least.
    const int numberWidth = metrics.horizontalAdvance(ClipListModel::lineText(row, QString()));
    // With 200 pixels in all and a number 30 wide, the name is shortened to fit 170.
    return ClipListModel::lineText(row, metrics.elidedText(name, Qt::ElideMiddle, width - numberWidth));
}

void ClipItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    if (!index.isValid() || index.row() < 0)
        return;
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    const QColor ink = option.palette.color(QPalette::Text);

    // The view paints its items with a shared painter, so the font, pen and brush set here must
    // not reach the next one.
    painter->save();
    painter->fillRect(r, selected ? selectionColor(option.palette) : option.palette.color(QPalette::Base));

    // QPainter knows no mnemonic prefixes unless asked, so an '&' in a file
    // name shows as itself.
    const int marks = paintMarks(painter, r, index, ink);
    const QRect textArea = r.adjusted(leftPadding, 0, -marks, 0);
    const QFontMetrics metrics(lineFont_);
    painter->setFont(lineFont_);
    painter->setPen(ink);
    painter->drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      fittedLine(index.row(), index.data(ClipListModel::NameRole).toString(), metrics,
                                 textArea.width()));

    if (option.state & QStyle::State_HasFocus) {
        // A dotted rectangle on the item's outermost pixels, one dot, one gap.
        QPen dots(ink, 1, Qt::CustomDashLine);
        dots.setDashPattern({1, 1});
        painter->setPen(dots);
        painter->setBrush(Qt::NoBrush);
        // With a pen one pixel wide, drawRect covers one pixel more than the rectangle each way;
        // without the -1 the frame would leave the item.
        painter->drawRect(r.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

int ClipItemDelegate::markSize(int lineHeight)
{
    return std::max(8, lineHeight - 6);
}

int ClipItemDelegate::marksWidth(const QModelIndex& index, int lineHeight)
{
    const int size = markSize(lineHeight);
    int width = 0;
    // The room is reckoned from LeftOutRole, while paintMarks draws the icon of DecorationRole.
    // The model has to supply both for the same clips, or the icon and the text would overlap.
    if (!index.data(ClipListModel::LeftOutRole).toString().isEmpty())
        width += size + markGap;
    if (PageCut(index.data(ClipListModel::CutRole).toInt()) != PageCut::AsBook)
        width += size + markGap;
    // Each mark brings one gap, and the last one added keeps the text off the marks: two marks of
    // 16 take 32 pixels and three gaps.
    return width == 0 ? 0 : width + markGap;
}

int ClipItemDelegate::paintMarks(QPainter* painter, const QRect& line, const QModelIndex& index,
                                 const QColor& ink) const
{
    const int size = markSize(line.height());
    const int top = line.top() + (line.height() - size) / 2;
    // QRect::right() is the last pixel inside the line, so a mark ending there starts at right -
    // size + 1.
    int right = line.right() - markGap;
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    if (!icon.isNull()) {
        icon.paint(painter, QRect(right - size + 1, top, size, size));
        right -= size + markGap;
    }
    const PageCut cut = PageCut(index.data(ClipListModel::CutRole).toInt());
    if (cut != PageCut::AsBook) {
        // A sheet on its side: whole, or with the fold where it is cut.
        const QRect sheet(right - size + 1, top + size / 6, size - 1, size - size / 3 - 1);
        painter->setPen(QPen(ink, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(sheet);
        if (cut == PageCut::CutDoublePages) {
            const int middle = sheet.left() + sheet.width() / 2;
            painter->drawLine(middle, sheet.top() - 1, middle, sheet.bottom() + 1);
        }
    }
    return marksWidth(index, line.height());
}

QSize ClipItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const int width = QFontMetrics(lineFont_).horizontalAdvance(index.data(Qt::DisplayRole).toString());
    return QSize(leftPadding + width + marksWidth(index, itemHeight_), itemHeight_);
}

} // namespace pagrin
