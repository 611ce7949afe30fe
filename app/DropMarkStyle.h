#pragma once
// The style of the clip list: the application's, but for the indicator that
// Qt's item view draws through its style while a drag that it would take is
// over it. The list's indicator is its drop mark: a two-pixel bar across the
// list at the line where the drop goes in, with two-pixel ticks at both ends,
// in the colour of the text.

#include <QProxyStyle>

namespace pagrin {

class DropMarkStyle : public QProxyStyle {
public:
    // `baseStyle`: the key of the style that draws everything else.
    explicit DropMarkStyle(const QString& baseStyle);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
};

} // namespace pagrin
