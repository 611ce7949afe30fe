#pragma once
// Helpers of the image tests: the reference pictures that make_fixtures.py
// writes into tests/image/fixtures (the same formulas on both sides), file
// reading, and pictures made inside the tests.

#include "image/PageImage.h"
#include "tests/support/Files.h"
#include "tests/support/PictureWriters.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace pagrin::testing {

constexpr int32_t fixtureWidth = 13;
constexpr int32_t fixtureHeight = 7;

struct Rgb {
    int r, g, b;
};

inline Rgb paletteColour(int i, int n)
{
    return {(i * 67 + 31 + n) % 256, (i * 151 + 7) % 256, (i * 29 + 200) % 256};
}

inline int paletteIndex(int x, int y, int n)
{
    return (x * 37 + y * 11) % n;
}

inline Rgb rgbPixel(int x, int y)
{
    return {(x * 19 + y * 7) * 3 % 256, (x * 11 + y * 23) % 256, (x * y * 13 + 5) % 256};
}

inline int greyPixel(int x, int y)
{
    return (x * 20 + y * 31) % 256;
}

// 5-bit channels of the 16-bit fixtures.
inline Rgb rgb5Pixel(int x, int y)
{
    return {(x * 3 + y) % 32, (x + y * 5) % 32, (x * y + 7) % 32};
}

inline int expand5(int v)
{
    return v << 3 | v >> 2;
}

inline int expand6(int v)
{
    return v << 2 | v >> 4;
}

inline std::string fixturePath(const std::string& name)
{
    return std::string(PAGRIN_IMAGE_FIXTURES) + "/" + name;
}

using test::readBytes;

inline std::vector<uint8_t> readFixture(const std::string& name)
{
    return readBytes(fixturePath(name));
}

inline Rgb pixelAt(const PageImage& p, int x, int y)
{
    const uint8_t* q = p.row(y) + 3 * x;
    return {q[0], q[1], q[2]};
}

inline void setPixel(PageImage& p, int x, int y, Rgb c)
{
    uint8_t* q = p.row(y) + 3 * x;
    q[0] = uint8_t(c.r), q[1] = uint8_t(c.g), q[2] = uint8_t(c.b);
}

// A 24-bit bottom-up BMP of the picture: the simplest way to hand a picture
// of any size to the page preparer.
inline std::vector<uint8_t> bmpOf(const PageImage& p)
{
    return test::encodeBmp(p.width, p.height,
                           [&p](int y, uint8_t* rgb) { std::memcpy(rgb, p.row(y), size_t(p.width) * 3); });
}

// A picture where every pixel tells its own column and row apart, so a
// crop or an order mix-up shows.
inline PageImage coordinatePicture(int w, int h)
{
    PageImage p;
    p.reset(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            setPixel(p, x, y, {x % 256, (x / 256) * 16 + y % 16, y / 16 % 256});
    return p;
}

inline PageImage uniformPicture(int w, int h, Rgb c)
{
    PageImage p;
    p.reset(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            setPixel(p, x, y, c);
    return p;
}

} // namespace pagrin::testing
