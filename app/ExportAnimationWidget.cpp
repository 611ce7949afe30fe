#include "app/ExportAnimationWidget.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace pagrin {

namespace {

const QColor folderBack(222, 170, 20);
const QColor folderFront(255, 214, 64);
const QColor folderEdge(140, 96, 0);

// A folder standing on the bottom edge; `open` tilts its front flap away so
// that the sheets inside show.
void drawFolder(QPainter& p, qreal left, bool open)
{
    const qreal top = 18;
    const qreal bottom = 56;
    const qreal width = 52;

    QPainterPath back;
    back.moveTo(left, bottom);
    back.lineTo(left, top);
    back.lineTo(left + 16, top);
    back.lineTo(left + 20, top - 5);
    back.lineTo(left + 36, top - 5);
    back.lineTo(left + 40, top);
    back.lineTo(left + width, top);
    back.lineTo(left + width, bottom);
    back.closeSubpath();
    p.setPen(QPen(folderEdge, 1.2));
    p.setBrush(folderBack);
    p.drawPath(back);

    if (open) {
        // Sheets waiting in the folder.
        p.setBrush(Qt::white);
        p.setPen(QPen(QColor(150, 150, 150), 1));
        p.drawRect(QRectF(left + 6, top - 2, width - 14, 30));
        p.drawRect(QRectF(left + 10, top + 1, width - 14, 30));
    }

    QPolygonF front;
    if (open) {
        front << QPointF(left, bottom) << QPointF(left + width, bottom)
              << QPointF(left + width + 8, top + 14) << QPointF(left + 8, top + 14);
    } else {
        front << QPointF(left, bottom) << QPointF(left + width, bottom)
              << QPointF(left + width, top + 6) << QPointF(left, top + 6);
    }
    p.setPen(QPen(folderEdge, 1.2));
    p.setBrush(folderFront);
    p.drawPolygon(front);
}

// One sheet of paper at `phase` (0 .. 1) of its flight from folder to folder.
void drawSheet(QPainter& p, qreal phase)
{
    const QPointF from(34, 30);
    const QPointF to(238, 32);
    const qreal x = from.x() + (to.x() - from.x()) * phase;
    const qreal lift = 4 * phase * (1 - phase);  // a parabola: 0 at the ends, 1 halfway
    const qreal y = from.y() + (to.y() - from.y()) * phase - 18 * lift;

    p.save();
    p.translate(x, y);
    p.rotate(-35 + 70 * phase);
    // The sheet flutters: it turns about its long axis as it flies.
    p.scale(0.35 + 0.65 * std::abs(std::cos(phase * std::numbers::pi * 2)), 1);
    p.setPen(QPen(QColor(110, 110, 110), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(-7, -9, 14, 18));
    p.setPen(QPen(QColor(150, 170, 210), 1));
    for (int line = 0; line < 4; ++line)
        p.drawLine(QPointF(-4, -5 + line * 4), QPointF(4, -5 + line * 4));
    p.restore();
}

} // namespace

QImage exportAnimationFrame(int index)
{
    QImage frame(exportAnimationWidth, exportAnimationHeight, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    QPainter p(&frame);
    p.setRenderHint(QPainter::Antialiasing);

    // Three sheets in the air, a third of the flight apart. The folders are
    // drawn over them, so a sheet rises out of one and sinks into the other.
    const qreal step = qreal(index % exportAnimationFrames) / exportAnimationFrames;
    for (int sheet = 0; sheet < 3; ++sheet)
        drawSheet(p, std::fmod(step + sheet / 3.0, 1.0));

    drawFolder(p, 4, true);
    drawFolder(p, exportAnimationWidth - 60, false);
    p.end();
    return frame;
}

ExportAnimationWidget::ExportAnimationWidget(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(exportAnimationWidth, exportAnimationHeight);
    for (int i = 0; i < exportAnimationFrames; ++i)
        frames_.append(exportAnimationFrame(i));
    timer_.setInterval(exportAnimationFrameMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        frame_ = (frame_ + 1) % exportAnimationFrames;
        update();
    });
}

void ExportAnimationWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, frames_.at(frame_));
}

void ExportAnimationWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    timer_.start();
}

void ExportAnimationWidget::hideEvent(QHideEvent* event)
{
    timer_.stop();
    QWidget::hideEvent(event);
}

} // namespace pagrin
