#include "app/ScreenPageView.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pagrin {

ScreenPageView::ScreenPageView(QImage page, QWidget* parent) : QWidget(parent), page_(std::move(page))
{
    page_.setDevicePixelRatio(1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ScreenPageView::deviceSize() const
{
    return QSize(std::max(screenWidth, page_.width()) + 2 * outline,
                 std::max(screenHeight, page_.height()) + 2 * outline);
}

QSize ScreenPageView::sizeHint() const
{
    const qreal ratio = devicePixelRatioF();
    const QSize device = deviceSize();
    return QSize(int(std::ceil(device.width() / ratio)), int(std::ceil(device.height() / ratio)));
}

void ScreenPageView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ScreenChangeInternal)
        updateGeometry();
}

void ScreenPageView::paintEvent(QPaintEvent*)
{
    const qreal ratio = devicePixelRatioF();
    if (ratio != paintedRatio_) {
        // Moved to a screen of another pixel ratio: the size follows.
        paintedRatio_ = ratio;
        updateGeometry();
    }
    QPainter painter(this);
    // Painting in device pixels: the page is copied, never resampled.
    painter.scale(1 / ratio, 1 / ratio);
    const QRect screen(outline, outline, screenWidth, screenHeight);
    const QRect pageRect(screen.topLeft(), page_.size());

    painter.fillRect(QRect(QPoint(0, 0), deviceSize()), palette().window());
    painter.fillRect(screen, Qt::white);
    painter.drawImage(pageRect.topLeft(), page_);

    QColor veil = palette().window().color();
    veil.setAlpha(150);
    const QRegion beyond = QRegion(pageRect).subtracted(QRegion(screen));
    for (const QRect& part : beyond)
        painter.fillRect(part, veil);

    painter.setPen(QPen(palette().windowText().color(), 1));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws a rectangle's outline on its right and bottom
    // edges, so this lies just outside the screen all round.
    painter.drawRect(screen.adjusted(-outline, -outline, 0, 0));
}

} // namespace pagrin
