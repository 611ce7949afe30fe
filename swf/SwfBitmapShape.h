#pragma once
// The shape every movie shows a bitmap with: a rectangle filled with it, one
// bitmap pixel to a screen pixel.

#include "swf/SwfShape.h"

#include <cstdint>
#include <memory>

namespace pagrin {

// The corner a rectangle's outline starts from. From there it runs clockwise
// on the screen, so the inside lies on its right (fill style 1).
enum class SwfOutlineStart { TopLeft, BottomRight };

// A shape of one rectangle, `width` x `height` pixels with its top-left corner
// at (x, y) pixels, filled with bitmap `bitmapId` (a clipped bitmap fill) one
// bitmap pixel to a screen pixel from that corner. The pen starts at the
// origin: the outline begins with a move unless its first corner is there.
std::unique_ptr<SwfShape> swfBitmapRectangle(uint16_t bitmapId, int32_t x, int32_t y, int32_t width, int32_t height,
                                             SwfOutlineStart start = SwfOutlineStart::TopLeft);

}  // namespace pagrin
