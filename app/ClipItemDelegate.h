#pragma once
// Draws one line of the clip list: "%d. %s" in the palette's text colour on
// its base colour, or on a light blue when selected (whether or not the list
// has the focus), with a dotted focus rectangle on the item that has the
// caret. A name too long for the line loses its middle to "…". At the
// line's right end stand its marks: the warning icon of a picture the book
// leaves out, and a small sheet for a clip with a cut of its own (whole, or
// with its fold where it is cut).

#include <QAbstractItemDelegate>
#include <QFont>

class QFontMetrics;
class QModelIndex;
class QPalette;

namespace pagrin {

class ClipItemDelegate : public QAbstractItemDelegate {
public:
    // The selection of a light palette; a dark one takes its highlight half
    // into its base instead, so that the light text stays readable.
    static inline const QColor selectedColor{193, 210, 238};
    static QColor selectionColor(const QPalette& palette);

    // Pixels between the left edge and the text.
    static constexpr int leftPadding = 4;

    explicit ClipItemDelegate(int itemHeight, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    int itemHeight() const { return itemHeight_; }
    void setItemHeight(int height) { itemHeight_ = height; }

    // Every line is drawn in this font.
    QFont lineFont() const { return lineFont_; }
    void setLineFont(const QFont& font) { lineFont_ = font; }

    // `base`, or when its own family has no Hangul, the family that Qt would
    // fall back to for Korean text, with `base` behind it for anything else.
    static QFont hangulFontFor(const QFont& base);

    // The text of the line at `row` for `name`, fitted into `width` pixels.
    static QString fittedLine(int row, const QString& name, const QFontMetrics& metrics, int width);

    // The side of a mark on a line of that height, and the pixels the
    // marks of the line at `index` take from its right end.
    static int markSize(int lineHeight);
    static int marksWidth(const QModelIndex& index, int lineHeight);

private:
    static constexpr int markGap = 3;
    // Draws the marks of the line; returns marksWidth.
    int paintMarks(QPainter* painter, const QRect& line, const QModelIndex& index, const QColor& ink) const;

    int itemHeight_;
    QFont lineFont_;
};

} // namespace pagrin
