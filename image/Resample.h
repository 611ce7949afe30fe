#pragma once
// Copying and bicubic B-spline resampling of 24-bit pixels.

#include "image/PageImage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pagrin {

// A read-only rectangle of 24-bit pixels inside a larger picture: a crop
// without a copy.
struct PixelView {
    const uint8_t* data = nullptr;  // first pixel of the top row
    int32_t width = 0;
    int32_t height = 0;
    size_t stride = 0;              // bytes from one row to the next

    const uint8_t* row(int32_t y) const { return data + size_t(y) * stride; }
};

// The columns left .. left + width - 1 of all rows of the picture; the
// caller keeps them inside the picture.
PixelView columnsOf(const PageImage& picture, int32_t left, int32_t width);

// dst becomes a copy of the view. False only when memory runs out.
bool copyPixels(const PixelView& src, PageImage& dst);

// Resamples with the cubic B-spline kernel: target pixel (x, y) is taken
// at source position (x * w / W - 0.5, y * h / H - 0.5) from its 4 x 4
// neighbours (coordinates clamped to the picture), each channel's weighted
// sum truncated. Weights are precomputed per column and row in fixed point
// and kept between calls, as is the one intermediate row, so a resampler
// reused page after page allocates only when a page is larger than before.
// The kernel's weights are never negative and sum exactly to one in fixed
// point: a uniform area stays exactly uniform.
class BSplineResampler {
public:
    // Which instructions the passes run on. Every choice gives the same
    // bytes: the arithmetic is exact integer arithmetic either way.
    enum class Instructions {
        Best,      // AVX2 where the processor has it
        Portable,  // plain C++
    };

    explicit BSplineResampler(Instructions use = Instructions::Best);

    // Whether the passes run on AVX2.
    bool vectorised() const { return avx2_; }

    // dst becomes the view resampled to width x height (both >= 1; the view
    // not empty). False when memory runs out or the sizes are not usable.
    bool resample(const PixelView& src, int32_t width, int32_t height, PageImage& dst);

    // The same row by row, for a source that arrives a row at a time.
    // plan() makes the tables for a srcWidth x srcHeight source resampled
    // to width x height (all >= 1); false when memory runs out.
    bool plan(int32_t srcWidth, int32_t srcHeight, int32_t width, int32_t height);
    // The four source rows target row y is made from, ascending; the last
    // of them never decreases from one target row to the next.
    const int32_t* sourceRows(int32_t y) const { return rowIndices_.data() + 4 * size_t(y); }
    // Makes target row y of the plan (3 * width bytes at out); rows[k] is
    // the first pixel of source row sourceRows(y)[k], srcWidth pixels long.
    void resampleRow(const uint8_t* const rows[4], int32_t y, uint8_t* out);

private:
    // Per target column, the first of its four source pixels in rowBuffer_
    // (whose edge pixels are repeated, so the four are always side by side)
    // and its weights, laid out for the horizontal pass (see Resample.cpp).
    std::vector<int32_t> columnStarts_;
    std::vector<int16_t> columnWeights_;
    std::vector<int32_t> rowIndices_;     // 4 per target row: source rows
    std::vector<int32_t> rowWeights_;     // 4 per target row, summing to 1 << rowBits
    std::vector<int16_t> rowBuffer_;      // one source-wide row after the vertical pass
    int32_t srcWidth_ = 0;                // of the plan; all 0 while there is none
    int32_t srcHeight_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool avx2_ = false;
};

} // namespace pagrin
