#include "image/ToneCurve.h"

#include <cmath>

namespace pagrin {
namespace {

// Tones closer together than this are not stretched apart: the page is
// flat, and stretching would only make its noise loud.
constexpr int32_t leastSpread = 32;

} // namespace

ToneLevels measureLevels(const PixelView& pixels, int32_t paperLuma, int32_t step)
{
    int64_t histogram[256] = {};
    int64_t count = 0;
    const size_t stride = size_t(step) * 3;
    for (int32_t y = 0; y < pixels.height; y += step) {
        const uint8_t* p = pixels.row(y);
        for (int32_t x = 0; x < pixels.width; x += step, p += stride) {
            ++histogram[(77 * p[0] + 150 * p[1] + 29 * p[2] + 128) >> 8];
            ++count;
        }
    }
    ToneLevels levels;
    if (count == 0)
        return levels;
    // The darkest half per cent: the tone at which it is reached.
    const int64_t share = count / 200;
    int32_t black = 0;
    for (int64_t seen = histogram[0]; black < 255 && seen <= share;)
        seen += histogram[++black];
    int32_t white = 255;
    for (int64_t seen = histogram[255]; white > 0 && seen <= share;)
        seen += histogram[--white];
    white = white > paperLuma ? white : paperLuma;
    if (white - black < leastSpread)
        return levels;
    levels.black = black;
    levels.white = white;
    return levels;
}

ToneCurve::ToneCurve()
{
    for (int v = 0; v < 256; ++v)
        map_[v] = uint8_t(v);
}

ToneCurve::ToneCurve(const ToneLevels& levels, double gamma)
{
    const double span = double(levels.white - levels.black);
    identity_ = true;
    for (int v = 0; v < 256; ++v) {
        double t = span > 0 ? (double(v) - levels.black) / span : double(v) / 255.0;
        t = t < 0 ? 0 : t > 1 ? 1 : t;
        if (gamma != 1.0)
            t = std::pow(t, gamma);
        map_[v] = uint8_t(std::lround(255.0 * t));
        identity_ = identity_ && map_[v] == v;
    }
}

void ToneCurve::apply(uint8_t* pixels, size_t bytes) const
{
    if (identity_)
        return;
    // Table look-ups do not vectorise; unrolled, they overlap.
    size_t i = 0;
    for (; i + 4 <= bytes; i += 4) {
        const uint8_t a = map_[pixels[i]], b = map_[pixels[i + 1]], c = map_[pixels[i + 2]], d = map_[pixels[i + 3]];
        pixels[i] = a;
        pixels[i + 1] = b;
        pixels[i + 2] = c;
        pixels[i + 3] = d;
    }
    for (; i < bytes; ++i)
        pixels[i] = map_[pixels[i]];
}

} // namespace pagrin
