#pragma once
// A light unsharp mask for scaled pages, a row at a time: the B-spline scale
// softens lettering, and this gives the edges back some of their steepness.
// Each pixel moves away from the mean of its 3 x 3 neighbourhood, but never
// beyond the darkest or lightest value of that neighbourhood, so a flat
// area stays exactly flat and a black-on-white edge gets no halo.

#include "image/PageImage.h"

#include <cstdint>
#include <vector>

namespace pagrin {

class RowSharpener {
public:
    // How much of the difference from the neighbourhood's mean is added, in
    // sixty-fourths.
    static constexpr int32_t strength = 48;

    // Begins a page `width` pixels wide (>= 1), of three bytes a pixel.
    // Throws std::bad_alloc when the rows cannot be had; reusable page
    // after page, keeping its memory.
    void start(int32_t width);

    // Takes the page's next row (3 * width bytes, only read). The rows come
    // out one behind: the first call gives null, each later one the row
    // before the one given, sharpened. Valid until the next call.
    const uint8_t* push(const uint8_t* row);
    // After the page's last row, that row sharpened; null when no row came.
    const uint8_t* finish();

private:
    // Sharpens the middle one of three rows (the edge rows stand in for
    // the rows beyond the page) into out_.
    void sharpenRow(const uint8_t* above, const uint8_t* row, const uint8_t* below);
    uint8_t* slot(int64_t y) { return rows_.data() + rowBytes_ * size_t(y % 3); }

    PixelBuffer rows_;  // the last three rows given
    PixelBuffer out_;
    // Per byte of the row, over the three rows: the weighted sum 1 2 1, the
    // least and the greatest value.
    std::vector<int32_t> columnSum_;
    std::vector<int32_t> columnLeast_;
    std::vector<int32_t> columnMost_;
    size_t rowBytes_ = 0;
    int32_t width_ = 0;
    int64_t given_ = 0;  // rows given on this page
};

}  // namespace pagrin
