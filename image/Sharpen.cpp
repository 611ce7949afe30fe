#include "image/Sharpen.h"

#include <algorithm>

namespace pagrin {

void RowSharpener::start(int32_t width)
{
    width_ = width;
    rowBytes_ = size_t(width) * 3;
    rows_.resize(rowBytes_ * 3);
    out_.resize(rowBytes_);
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

void RowSharpener::sharpenRow(const uint8_t* above, const uint8_t* row, const uint8_t* below)
{
    const uint8_t* lines[3] = {above, row, below};
    for (int32_t x = 0; x < width_; ++x) {
        // The neighbours' columns, the page's edge column repeated beyond it.
        const size_t columns[3] = {size_t(x > 0 ? x - 1 : x) * 3, size_t(x) * 3,
                                   size_t(x + 1 < width_ ? x + 1 : x) * 3};
        for (size_t c = 0; c < 3; ++c) {
            // The binomial 3 x 3 mean (weights 1 2 1 by 1 2 1, sum 16), and
            // the neighbourhood's range.
            int32_t sum = 0;
            int32_t least = 255;
            int32_t most = 0;
            for (int dy = 0; dy < 3; ++dy) {
                const int32_t rowWeight = dy == 1 ? 2 : 1;
                for (int dx = 0; dx < 3; ++dx) {
                    const int32_t value = lines[dy][columns[dx] + c];
                    sum += value * rowWeight * (dx == 1 ? 2 : 1);
                    least = std::min(least, value);
                    most = std::max(most, value);
                }
            }
            const int32_t value = row[columns[1] + c];
            // (value - sum / 16) * strength / 64, rounded half away from zero.
            const int32_t lift = value * 16 - sum;
            const int32_t scaled = lift * strength;
            const int32_t step = scaled >= 0 ? (scaled + 512) / 1024 : -((-scaled + 512) / 1024);
            out_[size_t(x) * 3 + c] = uint8_t(std::clamp(value + step, least, most));
        }
    }
}

}  // namespace pagrin
