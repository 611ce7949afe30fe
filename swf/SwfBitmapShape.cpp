/*
 * Converts a pixel rectangle to twips, adds a bitmap fill whose matrix matches it, and then traces
 * the four edges.
 */
#include "swf/SwfBitmapShape.h"

namespace pagrin {

std::unique_ptr<SwfShape> swfBitmapRectangle(uint16_t bitmapId, int32_t x, int32_t y, int32_t width, int32_t height,
                                             SwfOutlineStart start)
{
    const int32_t left = x * twipsPerPixel;
    const int32_t top = y * twipsPerPixel;
    const int32_t right = left + width * twipsPerPixel;
    const int32_t bottom = top + height * twipsPerPixel;

    auto shape = std::make_unique<SwfShape>();
    // The matrix maps bitmap pixels to twips, so it enlarges by twipsPerPixel and moves the
    // bitmap's origin to the rectangle's corner.
    const SwfMatrix scale(swfFixed16(twipsPerPixel), swfFixed16(twipsPerPixel), 0, 0, left, top);
    const int fill = shape->addFillStyle(SwfFillStyle::bitmap(bitmapId, scale, SwfFillStyle::ClippedBitmap));

    // The corners clockwise from the top-left one; the outline starts at
    // `start` and closes on it again.
    const int32_t corners[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    const int first = start == SwfOutlineStart::TopLeft ? 0 : 2;
    const int32_t startX = corners[first][0];
    const int32_t startY = corners[first][1];
    if (startX == 0 && startY == 0)
        shape->addStyleChange(-1, fill, -1);
    else
        shape->addMoveStyleChange(startX, startY, -1, fill, -1);
    // Four steps bring the index back to the first corner, which closes the outline. From corner 2
    // the edges end at 3, 0, 1 and 2.
    for (int i = 1; i <= 4; ++i) {
        const int32_t* corner = corners[(first + i) % 4];
        shape->addStraightEdge(corner[0], corner[1]);
    }
    return shape;
}

}  // namespace pagrin
