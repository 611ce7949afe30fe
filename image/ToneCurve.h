#pragma once
// The tones of a page: one 256-entry curve, applied alike to red, green
// and blue so that colours keep their hue, that levels the page (its
// darkest ink becomes black, its paper white) and applies a gamma.

#include "image/Resample.h"

#include <cstddef>
#include <cstdint>

namespace pagrin {

// A page's darkest and lightest tones, as luma: what the curve makes black
// and white.
struct ToneLevels {
    int32_t black = 0;
    int32_t white = 255;
};

// The levels of a page from its pixels (every step-th of every step-th
// row): black where the darkest half per cent of them begins, white at its
// paper (paperLuma), or higher when the lightest half per cent is lighter
// still. A page whose tones lie too close together to stretch (a blank or
// flat page) keeps 0 and 255.
ToneLevels measureLevels(const PixelView& pixels, int32_t paperLuma, int32_t step = 1);

class ToneCurve {
public:
    // The identity.
    ToneCurve();
    // levels, then out = 255 * (in / 255)^gamma, rounded.
    ToneCurve(const ToneLevels& levels, double gamma);

    bool identity() const { return identity_; }
    uint8_t operator[](uint8_t v) const { return map_[v]; }
    // Maps `bytes` bytes of pixels in place.
    void apply(uint8_t* pixels, size_t bytes) const;

private:
    uint8_t map_[256];
    bool identity_ = true;
};

} // namespace pagrin
