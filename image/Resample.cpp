// The hot loops of page preparation; this file is compiled with -O3, at
// which GCC vectorises the vertical pass.

#include "image/Resample.h"

#include <cmath>
#include <cstring>
#include <exception>

namespace pagrin {
namespace {

// Fixed point: the vertical pass weighs source bytes with 14-bit weights
// and keeps 8 fraction bits (at most 255 << 8, fits 16 bits); the
// horizontal pass weighs those with 15-bit weights, at most 255 << 23,
// within 32 bits. Total rounding error stays below 0.1 of a level.
constexpr int rowBits = 14;
constexpr int rowFractionShift = rowBits - 8;
constexpr int columnBits = 15;
constexpr int finalShift = 8 + columnBits;

// The four kernel weights for a source position whose fraction past its
// integer part is f (0 <= f < 1), for the neighbours at -1, 0, +1, +2;
// scaled to 1 << bits, rounded, and corrected so they sum exactly to it.
void kernelWeights(double f, int bits, int32_t* out)
{
    const double f2 = f * f, f3 = f2 * f;
    const double g = 1.0 - f;
    const double w[4] = {
        g * g * g / 6.0,
        (3.0 * f3 - 6.0 * f2 + 4.0) / 6.0,
        (-3.0 * f3 + 3.0 * f2 + 3.0 * f + 1.0) / 6.0,
        f3 / 6.0,
    };
    const int32_t one = int32_t(1) << bits;
    int32_t sum = 0;
    int largest = 1;
    for (int k = 0; k < 4; ++k) {
        out[k] = int32_t(std::lround(w[k] * one));
        sum += out[k];
        if (w[k] > w[largest])
            largest = k;
    }
    out[largest] += one - sum;
}

// Fills 4 source indices (clamped to 0 .. srcSize - 1) and 4 weights for
// each of the dstSize target positions. Position x maps to
// x * srcSize / dstSize - 0.5, taken exactly as (2 x srcSize - dstSize) /
// (2 dstSize) so the integer part and fraction carry no rounding.
void precompute(int32_t srcSize, int32_t dstSize, int bits, int32_t* indices, int32_t* weights)
{
    const int64_t den = int64_t(2) * dstSize;
    for (int32_t x = 0; x < dstSize; ++x) {
        const int64_t num = int64_t(2) * x * srcSize - dstSize;
        int64_t base = num / den;
        if (num % den != 0 && num < 0)
            --base;
        const double f = double(num - base * den) / double(den);
        kernelWeights(f, bits, weights + 4 * size_t(x));
        for (int k = 0; k < 4; ++k) {
            int64_t i = base - 1 + k;
            if (i < 0)
                i = 0;
            if (i > srcSize - 1)
                i = srcSize - 1;
            indices[4 * size_t(x) + k] = int32_t(i);
        }
    }
}

// Built twice, for AVX2 and for any x86-64, and picked when the program
// starts: with AVX2 the 32-bit multiplies of both passes run eight at a time.
// The arithmetic is the same integer arithmetic either way. Not under
// ThreadSanitizer: the loader runs the clones' resolver before the sanitizer's
// runtime is up, and the resolver's instrumented entry crashes the program.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define PAGRIN_HOT_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define PAGRIN_HOT_LOOP
#endif

PAGRIN_HOT_LOOP
void verticalPass(const uint8_t* __restrict r0, const uint8_t* __restrict r1, const uint8_t* __restrict r2,
                  const uint8_t* __restrict r3, const int32_t* w, uint16_t* __restrict out, size_t n)
{
    const int32_t w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3];
    for (size_t i = 0; i < n; ++i) {
        const int32_t sum = w0 * r0[i] + w1 * r1[i] + w2 * r2[i] + w3 * r3[i];
        out[i] = uint16_t(sum >> rowFractionShift);
    }
}

PAGRIN_HOT_LOOP
void horizontalPass(const uint16_t* __restrict in, const int32_t* __restrict offsets,
                    const int32_t* __restrict weights, uint8_t* __restrict out, int32_t width)
{
    for (int32_t x = 0; x < width; ++x) {
        const int32_t* o = offsets + 4 * size_t(x);
        const int32_t* w = weights + 4 * size_t(x);
        const uint16_t* p0 = in + o[0];
        const uint16_t* p1 = in + o[1];
        const uint16_t* p2 = in + o[2];
        const uint16_t* p3 = in + o[3];
        for (int c = 0; c < 3; ++c) {
            const uint32_t sum = uint32_t(w[0]) * p0[c] + uint32_t(w[1]) * p1[c] + uint32_t(w[2]) * p2[c]
                + uint32_t(w[3]) * p3[c];
            out[3 * size_t(x) + c] = uint8_t(sum >> finalShift);
        }
    }
}

} // namespace

PixelView columnsOf(const PageImage& picture, int32_t left, int32_t width)
{
    PixelView v;
    v.data = picture.pixels.data() + size_t(left) * 3;
    v.width = width;
    v.height = picture.height;
    v.stride = picture.stride;
    return v;
}

bool copyPixels(const PixelView& src, PageImage& dst)
{
    if (!dst.reset(src.width, src.height))
        return false;
    const size_t bytes = size_t(src.width) * 3;
    for (int32_t y = 0; y < src.height; ++y)
        std::memcpy(dst.row(y), src.row(y), bytes);
    return true;
}

bool BSplineResampler::plan(int32_t srcWidth, int32_t srcHeight, int32_t width, int32_t height)
{
    if (srcWidth <= 0 || srcHeight <= 0 || width <= 0 || height <= 0)
        return false;
    try {
        columnOffsets_.resize(4 * size_t(width));
        columnWeights_.resize(4 * size_t(width));
        rowIndices_.resize(4 * size_t(height));
        rowWeights_.resize(4 * size_t(height));
        rowBuffer_.resize(3 * size_t(srcWidth));
    } catch (const std::exception&) {
        return false;
    }
    precompute(srcWidth, width, columnBits, columnOffsets_.data(), columnWeights_.data());
    for (int32_t& o : columnOffsets_)
        o *= 3;
    precompute(srcHeight, height, rowBits, rowIndices_.data(), rowWeights_.data());
    width_ = width;
    return true;
}

void BSplineResampler::resampleRow(const uint8_t* const rows[4], int32_t y, uint8_t* out)
{
    verticalPass(rows[0], rows[1], rows[2], rows[3], rowWeights_.data() + 4 * size_t(y), rowBuffer_.data(),
                 rowBuffer_.size());
    horizontalPass(rowBuffer_.data(), columnOffsets_.data(), columnWeights_.data(), out, width_);
}

bool BSplineResampler::resample(const PixelView& src, int32_t width, int32_t height, PageImage& dst)
{
    if (!src.data || !plan(src.width, src.height, width, height) || !dst.reset(width, height))
        return false;
    for (int32_t y = 0; y < height; ++y) {
        const int32_t* r = sourceRows(y);
        const uint8_t* rows[4] = {src.row(r[0]), src.row(r[1]), src.row(r[2]), src.row(r[3])};
        resampleRow(rows, y, dst.row(y));
    }
    return true;
}

} // namespace pagrin
