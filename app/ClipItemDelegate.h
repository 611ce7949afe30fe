#pragma once
// Draws one line of the clip list: "%d. %s" in black on white, or on light
// blue when selected (whether or not the list has the focus), with a dotted
// focus rectangle on the item that has the caret.

#include <QAbstractItemDelegate>

namespace pagrin {

class ClipItemDelegate : public QAbstractItemDelegate {
public:
    static inline const QColor selectedColor{193, 210, 238};

    explicit ClipItemDelegate(int itemHeight, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    int itemHeight() const { return itemHeight_; }
    void setItemHeight(int height) { itemHeight_ = height; }

private:
    int itemHeight_;
};

} // namespace pagrin
