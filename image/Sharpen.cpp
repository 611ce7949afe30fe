#include "image/Sharpen.h"

#include "image/Avx2.h"

#include <algorithm>

namespace pagrin {

void RowSharpener::start(int32_t width)
{
    width_ = width;
    rowBytes_ = size_t(width) * 3;
    rows_.resize(rowBytes_ * 3);
    out_.resize(rowBytes_);
    columnSum_.resize(rowBytes_);
    columnLeast_.resize(rowBytes_);
    columnMost_.resize(rowBytes_);
    given_ = 0;
}

const uint8_t* RowSharpener::push(const uint8_t* row)
{
    std::copy(row, row + rowBytes_, slot(given_));
    ++given_;
    if (given_ < 2)
        return nullptr;
    // Row given_ - 2 now has both its neighbours (the first row stands in
    // for the one above it).
    const int64_t y = given_ - 2;
    sharpenRow(slot(y > 0 ? y - 1 : y), slot(y), slot(y + 1));
    return out_.data();
}

const uint8_t* RowSharpener::finish()
{
    if (given_ == 0)
        return nullptr;
    const int64_t y = given_ - 1;
    sharpenRow(slot(y > 0 ? y - 1 : y), slot(y), slot(y));
    given_ = 0;
    return out_.data();
}

namespace {

// The pixel's value moved away from its neighbourhood's mean (sum / 16) by
// strength / 64 of the difference, rounded, and kept within the
// neighbourhood's range.
inline uint8_t sharpened(int32_t value, int32_t sum, int32_t least, int32_t most)
{
    const int32_t step = ((value * 16 - sum) * RowSharpener::strength + 512) >> 10;
    return uint8_t(std::clamp(value + step, least, most));
}

// The binomial 3 x 3 mean (weights 1 2 1 by 1 2 1, sum 16) and the
// neighbourhood's range are made in two passes: down the three rows, then
// across three columns (three bytes apart). Each is a plain loop over the
// row's bytes, with pointers that overlap no written one (restrict), so
// that the compiler turns it into vector instructions - AVX2 ones where the
// processor has them: each is made twice, and sharpenRow picks one (see
// Avx2.h).

__attribute__((always_inline)) inline void downThreeRows(const uint8_t* __restrict above, const uint8_t* __restrict row, const uint8_t* __restrict below,
                   size_t n, int32_t* __restrict sum, int32_t* __restrict least, int32_t* __restrict most)
{
    for (size_t i = 0; i < n; ++i) {
        const int32_t a = above[i], b = row[i], c = below[i];
        sum[i] = a + 2 * b + c;
        least[i] = std::min(std::min(a, b), c);
        most[i] = std::max(std::max(a, b), c);
    }
}

// Bytes 3 to n - 4: those with a pixel on either side.
__attribute__((always_inline)) inline void acrossThreeColumns(const uint8_t* __restrict row, const int32_t* __restrict sum, const int32_t* __restrict least,
                        const int32_t* __restrict most, size_t n, uint8_t* __restrict out)
{
    for (size_t i = 3; i + 3 < n; ++i) {
        out[i] = sharpened(row[i], sum[i - 3] + 2 * sum[i] + sum[i + 3],
                           std::min(std::min(least[i - 3], least[i]), least[i + 3]),
                           std::max(std::max(most[i - 3], most[i]), most[i + 3]));
    }
}

void sumsAndRange(const uint8_t* above, const uint8_t* row, const uint8_t* below, size_t n, int32_t* sum,
                  int32_t* least, int32_t* most, uint8_t* out)
{
    downThreeRows(above, row, below, n, sum, least, most);
    acrossThreeColumns(row, sum, least, most, n, out);
}

#ifdef PAGRIN_AVX2
__attribute__((target("avx2"))) void sumsAndRangeAvx2(const uint8_t* above, const uint8_t* row, const uint8_t* below,
                                                      size_t n, int32_t* sum, int32_t* least, int32_t* most,
                                                      uint8_t* out)
{
    downThreeRows(above, row, below, n, sum, least, most);
    acrossThreeColumns(row, sum, least, most, n, out);
}
#endif

}  // namespace

void RowSharpener::sharpenRow(const uint8_t* above, const uint8_t* row, const uint8_t* below)
{
    const size_t n = rowBytes_;
    const int32_t* sum = columnSum_.data();
    const int32_t* least = columnLeast_.data();
    const int32_t* most = columnMost_.data();
    uint8_t* out = out_.data();
    auto* sumsAndRangeHere = sumsAndRange;
#ifdef PAGRIN_AVX2
    if (processorHasAvx2())
        sumsAndRangeHere = sumsAndRangeAvx2;
#endif
    sumsAndRangeHere(above, row, below, n, columnSum_.data(), columnLeast_.data(), columnMost_.data(), out);
    // The edge columns, the page's edge column standing in for the one
    // beyond it.
    const size_t edges[2] = {0, n - 3};
    for (const size_t first : edges) {
        for (size_t i = first; i < first + 3; ++i) {
            const size_t left = i >= 3 ? i - 3 : i;
            const size_t right = i + 3 < n ? i + 3 : i;
            out[i] = sharpened(row[i], sum[left] + 2 * sum[i] + sum[right],
                               std::min(std::min(least[left], least[i]), least[right]),
                               std::max(std::max(most[left], most[i]), most[right]));
        }
    }
}

}  // namespace pagrin
