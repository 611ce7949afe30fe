/*
 * Paints the program's icon from vector shapes, so that one drawing serves each size.
 * drawPagrinIcon scales the painter from the grid to the pixels asked for, then paints from back
 * to front: tile, open book, flash. The painter keeps its pen and brush between these steps, so
 * each one sets its own. pagrinIcon gathers the finished images into one QIcon.
 */
#include "app/AppIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace pagrin {

namespace {

// The drawing is laid out on a 256 x 256 grid and scaled to the size asked for.
void drawTile(QPainter& p)
{
    QLinearGradient sky(0, 0, 0, 256);
    sky.setColorAt(0, QColor(72, 128, 206));
    sky.setColorAt(1, QColor(30, 70, 140));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 44, 44);
}

void drawPage(QPainter& p, const QPolygonF& outline, const QPolygonF& panels)
{
    p.setPen(QPen(QColor(20, 40, 80), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(252, 252, 246));
    p.drawPolygon(outline);
    // Comic panels: two grey frames on each page.
    p.setPen(QPen(QColor(120, 130, 150), 5, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    // Two opposite corners make a frame: (50, 84) and (112, 124) give one 62 wide and 40 high. An
    // odd point at the end is passed over.
    for (int i = 0; i + 1 < panels.size(); i += 2)
        p.drawRect(QRectF(panels[i], panels[i + 1]));
}

void drawPages(QPainter& p)
{
    // Drop shadow under the open book.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawRoundedRect(QRectF(40, 70, 184, 150), 10, 10);

    // The pages stand 4 units apart. Their outlines are 4 wide and centred on the edge, so each
    // reaches 2 units out and they meet at x = 128.
    const QPolygonF left({QPointF(36, 60), QPointF(126, 72), QPointF(126, 212), QPointF(36, 200)});
    const QPolygonF right({QPointF(130, 72), QPointF(220, 60), QPointF(220, 200), QPointF(130, 212)});
    drawPage(p, left, QPolygonF({QPointF(50, 84), QPointF(112, 124), QPointF(50, 138), QPointF(112, 190)}));
    drawPage(p, right, QPolygonF({QPointF(144, 84), QPointF(206, 134), QPointF(144, 148), QPointF(206, 190)}));
}

void drawFlash(QPainter& p)
{
    QPainterPath bolt;
    bolt.moveTo(150, 22);
    bolt.lineTo(92, 132);
    bolt.lineTo(128, 132);
    bolt.lineTo(100, 234);
    bolt.lineTo(172, 112);
    bolt.lineTo(136, 112);
    bolt.lineTo(170, 22);
    bolt.closeSubpath();

    QLinearGradient fire(0, 22, 0, 234);
    fire.setColorAt(0, QColor(255, 236, 90));
    fire.setColorAt(1, QColor(250, 140, 20));
    p.setPen(QPen(QColor(120, 50, 0), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fire);
    p.drawPath(bolt);
}

} // namespace

QImage drawPagrinIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, which would show around the tile's rounded corners.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // At size 32 the factor is 0.125, so the 240-unit tile comes out 30 pixels wide.
    p.scale(size / 256.0, size / 256.0);
    drawTile(p);
    drawPages(p);
    drawFlash(p);
    p.end();
    return image;
}

QIcon pagrinIcon()
{
    // Not kept in a static: pixmaps must not outlive the application object.
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(drawPagrinIcon(size)));
    return icon;
}

} // namespace pagrin
