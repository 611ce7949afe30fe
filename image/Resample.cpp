// The hot loops of page preparation: a portable form of each pass, and one
// written for AVX2, picked when the resampler is made. This file is compiled
// with -O3.

#include "image/Resample.h"

#include "image/Avx2.h"

#include <cmath>
#include <cstring>
#include <exception>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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
// (2 dstSize) so the integer part and fraction carry no rounding. The first
// neighbour before clamping goes to firsts[x] when asked for.
void precompute(int32_t srcSize, int32_t dstSize, int bits, int32_t* indices, int32_t* weights,
                int32_t* firsts = nullptr)
{
    const int64_t den = int64_t(2) * dstSize;
    for (int32_t x = 0; x < dstSize; ++x) {
        const int64_t num = int64_t(2) * x * srcSize - dstSize;
        int64_t base = num / den;
        if (num % den != 0 && num < 0)
            --base;
        const double f = double(num - base * den) / double(den);
        kernelWeights(f, bits, weights + 4 * size_t(x));
        if (firsts)
            firsts[x] = int32_t(base - 1);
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

// The intermediate row: each source pixel after the vertical pass, less
// half the 16-bit range so that it fits a signed 16-bit lane (the AVX2
// horizontal pass multiplies signed 16-bit pairs). As the column weights
// sum to 1 << columnBits, the horizontal pass adds the half back as one
// constant. The row starts and ends with its edge pixel repeated edgePixels
// times, so every target column's four source pixels lie side by side,
// clamping included; slack elements past the end let the vector loads run
// over.
constexpr int32_t bias = 32768;
constexpr int32_t columnBias = bias << columnBits;
constexpr int32_t edgePixels = 2;
constexpr size_t slack = 16;

// Each target column's 8 weights are kept as two halves of 8 lanes: the
// first two neighbours' weights (w0 w1 w0 w1 w0 w1 0 0, one pair a
// channel), then the last two's. The columns go in pairs, the two first
// halves side by side, then the two last halves, as the AVX2 pass takes
// them.
size_t firstHalf(int32_t x)
{
    return 32 * size_t(x / 2) + 8 * size_t(x % 2);
}

constexpr size_t secondHalf = 16;

void verticalPortable(const uint8_t* __restrict r0, const uint8_t* __restrict r1, const uint8_t* __restrict r2,
                      const uint8_t* __restrict r3, const int32_t* w, int16_t* __restrict out, size_t n)
{
    const int32_t w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3];
    for (size_t i = 0; i < n; ++i) {
        const int32_t sum = w0 * r0[i] + w1 * r1[i] + w2 * r2[i] + w3 * r3[i];
        out[i] = int16_t((sum >> rowFractionShift) - bias);
    }
}

void horizontalPortable(const int16_t* __restrict in, const int32_t* __restrict starts,
                        const int16_t* __restrict weights, uint8_t* __restrict out, int32_t width)
{
    for (int32_t x = 0; x < width; ++x) {
        const int16_t* p = in + starts[x];
        const int16_t* wa = weights + firstHalf(x);
        const int16_t* wb = wa + secondHalf;
        const int32_t w[4] = {wa[0], wa[1], wb[0], wb[1]};
        for (int c = 0; c < 3; ++c) {
            const int32_t sum = w[0] * p[c] + w[1] * p[3 + c] + w[2] * p[6 + c] + w[3] * p[9 + c] + columnBias;
            out[3 * size_t(x) + c] = uint8_t(uint32_t(sum) >> finalShift);
        }
    }
}

#ifdef PAGRIN_AVX2

// Sixteen bytes of four rows at a time, in 16-bit lanes: each weight w is
// split as 64 h + l (h < 256, l < 64), so that the sum is 64 A + B with
// A = sum of h * byte (at most 256 * 255) and B = sum of l * byte (at most
// 4 * 63 * 255), both within 16 bits without sign, and the sum shifted by
// rowFractionShift is exactly A + (B >> rowFractionShift).
static_assert(rowFractionShift == 6);

__attribute__((target("avx2"))) void verticalAvx2(const uint8_t* r0, const uint8_t* r1, const uint8_t* r2,
                                                  const uint8_t* r3, const int32_t* w, int16_t* out, size_t n)
{
    const __m256i h0 = _mm256_set1_epi16(int16_t(w[0] >> 6)), l0 = _mm256_set1_epi16(int16_t(w[0] & 63));
    const __m256i h1 = _mm256_set1_epi16(int16_t(w[1] >> 6)), l1 = _mm256_set1_epi16(int16_t(w[1] & 63));
    const __m256i h2 = _mm256_set1_epi16(int16_t(w[2] >> 6)), l2 = _mm256_set1_epi16(int16_t(w[2] & 63));
    const __m256i h3 = _mm256_set1_epi16(int16_t(w[3] >> 6)), l3 = _mm256_set1_epi16(int16_t(w[3] & 63));
    const __m256i half = _mm256_set1_epi16(int16_t(-bias));
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i a = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + i)));
        const __m256i b = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + i)));
        const __m256i c = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r2 + i)));
        const __m256i d = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r3 + i)));
        const __m256i high = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, h0), _mm256_mullo_epi16(b, h1)),
                                              _mm256_add_epi16(_mm256_mullo_epi16(c, h2), _mm256_mullo_epi16(d, h3)));
        const __m256i low = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, l0), _mm256_mullo_epi16(b, l1)),
                                             _mm256_add_epi16(_mm256_mullo_epi16(c, l2), _mm256_mullo_epi16(d, l3)));
        const __m256i sum = _mm256_add_epi16(high, _mm256_srli_epi16(low, rowFractionShift));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_xor_si256(sum, half));
    }
    verticalPortable(r0 + i, r1 + i, r2 + i, r3 + i, w, out + i, n - i);
}

// One target pixel in a 128-bit lane: the 12 values of its four source
// pixels are loaded as two overlapping halves, each shuffled to channel
// pairs (R0 R1 G0 G1 B0 B1) and multiplied by its weight pairs (pmaddwd);
// the two halves add to the pixel's three sums less the bias.
__attribute__((target("avx2"))) inline __m128i pixelSums(const int16_t* p, const int16_t* wa,
                                                         __m128i order)
{
    const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), order);
    const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 6)), order);
    return _mm_add_epi32(_mm_madd_epi16(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(wa))),
                         _mm_madd_epi16(b, _mm_loadu_si128(reinterpret_cast<const __m128i*>(wa + secondHalf))));
}

// Two target pixels at a time, one in each 128-bit lane.
__attribute__((target("avx2"))) void horizontalAvx2(const int16_t* in, const int32_t* starts,
                                                    const int16_t* weights, uint8_t* out, int32_t width)
{
    const __m256i order = _mm256_setr_epi8(0, 1, 6, 7, 2, 3, 8, 9, 4, 5, 10, 11, -1, -1, -1, -1, 0, 1, 6, 7, 2, 3,
                                           8, 9, 4, 5, 10, 11, -1, -1, -1, -1);
    const __m256i half = _mm256_set1_epi32(columnBias);
    int32_t x = 0;
    // Each pixel is stored as 4 bytes, the fourth overwritten by the next
    // pixel; the last pixel of the row is stored on its own.
    for (; x + 2 < width; x += 2) {
        const int16_t* p = in + starts[x];
        const int16_t* q = in + starts[x + 1];
        const int16_t* w = weights + firstHalf(x);
        const __m256i a = _mm256_shuffle_epi8(
            _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(q), reinterpret_cast<const __m128i*>(p)), order);
        const __m256i b = _mm256_shuffle_epi8(_mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(q + 6),
                                                                  reinterpret_cast<const __m128i*>(p + 6)),
                                              order);
        __m256i sums = _mm256_add_epi32(
            _mm256_madd_epi16(a, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w))),
            _mm256_madd_epi16(b, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + secondHalf))));
        sums = _mm256_srli_epi32(_mm256_add_epi32(sums, half), finalShift);
        const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(sums, sums), sums);
        _mm_storeu_si32(out + 3 * size_t(x), _mm256_castsi256_si128(bytes));
        _mm_storeu_si32(out + 3 * size_t(x) + 3, _mm256_extracti128_si256(bytes, 1));
    }
    const __m128i order1 = _mm256_castsi256_si128(order);
    for (; x < width; ++x) {
        __m128i sums = pixelSums(in + starts[x], weights + firstHalf(x), order1);
        sums = _mm_srli_epi32(_mm_add_epi32(sums, _mm256_castsi256_si128(half)), finalShift);
        const uint32_t rgb = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(sums, sums), sums)));
        std::memcpy(out + 3 * size_t(x), &rgb, 3);
    }
}
#endif

} // namespace

BSplineResampler::BSplineResampler(Instructions use)
{
#ifdef PAGRIN_AVX2
    avx2_ = use == Instructions::Best && processorHasAvx2();
#else
    (void)use;
#endif
}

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
    // Pages of one book are mostly of one size: the tables of the last plan
    // are kept and serve again.
    if (srcWidth == srcWidth_ && srcHeight == srcHeight_ && width == width_ && height == height_)
        return true;
    srcWidth_ = srcHeight_ = width_ = height_ = 0;
    std::vector<int32_t> indices;
    std::vector<int32_t> weights;
    try {
        indices.resize(4 * size_t(width));
        weights.resize(4 * size_t(width));
        columnStarts_.resize(size_t(width));
        columnWeights_.assign(firstHalf(width + 1), 0);
        rowIndices_.resize(4 * size_t(height));
        rowWeights_.resize(4 * size_t(height));
        rowBuffer_.assign(3 * (size_t(srcWidth) + 2 * edgePixels) + slack, 0);
    } catch (const std::exception&) {
        return false;
    }
    precompute(srcWidth, width, columnBits, indices.data(), weights.data(), columnStarts_.data());
    for (int32_t x = 0; x < width; ++x) {
        // The first neighbour is at most edgePixels left of the picture and
        // the last at most edgePixels - 1 right of it: clamped, the four are
        // the same pixels of the row with its edges repeated.
        const int32_t* w = weights.data() + 4 * size_t(x);
        columnStarts_[size_t(x)] = 3 * (columnStarts_[size_t(x)] + edgePixels);
        int16_t* wa = columnWeights_.data() + firstHalf(x);
        int16_t* wb = wa + secondHalf;
        for (int c = 0; c < 3; ++c) {
            wa[2 * c] = int16_t(w[0]);
            wa[2 * c + 1] = int16_t(w[1]);
            wb[2 * c] = int16_t(w[2]);
            wb[2 * c + 1] = int16_t(w[3]);
        }
    }
    precompute(srcHeight, height, rowBits, rowIndices_.data(), rowWeights_.data());
    srcWidth_ = srcWidth;
    srcHeight_ = srcHeight;
    width_ = width;
    height_ = height;
    return true;
}

void BSplineResampler::resampleRow(const uint8_t* const rows[4], int32_t y, uint8_t* out)
{
    const size_t n = 3 * size_t(srcWidth_);
    int16_t* row = rowBuffer_.data() + 3 * edgePixels;
    const int32_t* w = rowWeights_.data() + 4 * size_t(y);
#ifdef PAGRIN_AVX2
    if (avx2_)
        verticalAvx2(rows[0], rows[1], rows[2], rows[3], w, row, n);
    else
#endif
        verticalPortable(rows[0], rows[1], rows[2], rows[3], w, row, n);
    for (int32_t e = 1; e <= edgePixels; ++e) {
        std::memcpy(row - 3 * e, row, 3 * sizeof(int16_t));
        std::memcpy(row + n + 3 * (e - 1), row + n - 3, 3 * sizeof(int16_t));
    }
#ifdef PAGRIN_AVX2
    if (avx2_) {
        horizontalAvx2(rowBuffer_.data(), columnStarts_.data(), columnWeights_.data(), out, width_);
        return;
    }
#endif
    horizontalPortable(rowBuffer_.data(), columnStarts_.data(), columnWeights_.data(), out, width_);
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
