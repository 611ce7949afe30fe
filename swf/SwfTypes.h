#pragma once
// Plain values of the SWF encodings (rectangles, matrices, colour transforms,
// colours) and the fixed-point and bit-count rules the encoders share.

#include <cstdint>

namespace pagrin {

// Lengths in a movie are twips; one pixel of the player's screen is 20 of them.
inline constexpr int32_t twipsPerPixel = 20;

// A rectangle in twips. The constructor takes the corners as
// (xMin, yMin, xMax, yMax); the fields are stored in file order.
struct SwfRect {
    SwfRect() = default;
    SwfRect(int32_t xMinValue, int32_t yMinValue, int32_t xMaxValue, int32_t yMaxValue)
        : xMin(xMinValue), xMax(xMaxValue), yMin(yMinValue), yMax(yMaxValue)
    {
    }

    int32_t xMin = 0;
    int32_t xMax = 0;
    int32_t yMin = 0;
    int32_t yMax = 0;

    bool operator==(const SwfRect&) const = default;
};

// Scale and rotate terms are 16.16 fixed point, translations twips.
struct SwfMatrix {
    SwfMatrix() = default;
    SwfMatrix(int32_t scaleXValue, int32_t scaleYValue, int32_t rotateSkew0Value, int32_t rotateSkew1Value,
              int32_t translateXValue, int32_t translateYValue)
        : scaleX(scaleXValue), scaleY(scaleYValue), rotateSkew0(rotateSkew0Value), rotateSkew1(rotateSkew1Value),
          translateX(translateXValue), translateY(translateYValue)
    {
    }

    static SwfMatrix identity() { return SwfMatrix(); }
    static SwfMatrix translation(int32_t x, int32_t y) { return SwfMatrix(0x10000, 0x10000, 0, 0, x, y); }

    int32_t scaleX = 0x10000;
    int32_t scaleY = 0x10000;
    int32_t rotateSkew0 = 0;
    int32_t rotateSkew1 = 0;
    int32_t translateX = 0;
    int32_t translateY = 0;

    bool operator==(const SwfMatrix&) const = default;
};

// Multiply terms are 8.8 fixed point (256 is 1.0); add terms plain values.
// Every term is taken as a signed 16-bit value when written.
struct SwfColorTransform {
    int32_t redMultiply = 256;
    int32_t greenMultiply = 256;
    int32_t blueMultiply = 256;
    int32_t alphaMultiply = 256;
    int32_t redAdd = 0;
    int32_t greenAdd = 0;
    int32_t blueAdd = 0;
    int32_t alphaAdd = 0;

    bool operator==(const SwfColorTransform&) const = default;
};

// Red, green, blue, alpha; written as RGB or RGBA as the caller selects.
// A default colour is opaque black.
struct SwfColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 255;

    bool operator==(const SwfColor&) const = default;
};

// Integer to 16.16 fixed point.
constexpr int32_t swfFixed16(int32_t n)
{
    return static_cast<int32_t>(static_cast<uint32_t>(n) << 16);
}
// Integer to 8.8 fixed point (the low 24 bits of n).
constexpr int32_t swfFixed8(int32_t n)
{
    return static_cast<int32_t>((static_cast<uint32_t>(n) & 0xFFFFFF) << 8);
}

// The argument of the largest magnitude; pass 0 for places not needed.
int32_t swfMaxMagnitude(int32_t a, int32_t b, int32_t c = 0, int32_t d = 0);

// Bits of a signed field able to hold v: 0 for 0, 2 for 1 and -1, 3 for 2 and
// 3, 4 for 4 to 7, and 4 for -4 (one more than needed for negative powers of 2).
unsigned swfSignedBits(int32_t v);

// Base-2 digits of v: 0 for 0, 1 for 1, 2 for 2 and 3, 3 for 4 to 7.
unsigned swfUnsignedBits(uint32_t v);

}  // namespace pagrin
