/*
 * Places stored rows of a picture where they stand upright, one at a time, so a caller can turn a
 * picture without holding the stored form whole. resetUpright has to size the target first,
 * because placeRow computes its positions from w and h and checks none of them. orientPicture runs
 * both over a picture already in memory.
 */
#include "image/Orientation.h"

#include <cstring>

namespace pagrin {

Orientation orientationFromTag(uint32_t value)
{
    // Tested before the cast, so the switch in placeRow, which has no default, has a case for each
    // result; 0 and 9 both give Upright.
    return value >= 1 && value <= 8 ? Orientation(value) : Orientation::Upright;
}

bool resetUpright(PageImage& upright, int32_t w, int32_t h, Orientation o)
{
    return swapsSides(o) ? upright.reset(h, w) : upright.reset(w, h);
}

void placeRow(const uint8_t* row, int32_t y, int32_t w, int32_t h, Orientation o, PageImage& upright)
{
    // Stored pixel (x, y) goes to upright (X, Y). The mirrors keep rows
    // whole; the other turns make each stored row an upright column, walked
    // down (Y = x) or up (Y = w - 1 - x).
    switch (o) {
    case Orientation::Upright:
    case Orientation::MirrorTopBottom:
    case Orientation::MirrorLeftRight:
    case Orientation::Turn180: {
        const bool flipRows = o == Orientation::MirrorTopBottom || o == Orientation::Turn180;
        uint8_t* to = upright.row(flipRows ? h - 1 - y : y);
        if (o == Orientation::Upright || o == Orientation::MirrorTopBottom) {
            std::memcpy(to, row, size_t(w) * 3);
            return;
        }
        for (int32_t x = 0; x < w; ++x)
            std::memcpy(to + size_t(w - 1 - x) * 3, row + size_t(x) * 3, 3);
        return;
    }
    case Orientation::Transpose:
    case Orientation::TurnClockwise:
    case Orientation::Transverse:
    case Orientation::TurnAnticlockwise: {
        // A stored 3 x 2 picture turned clockwise is 2 wide: row 0 fills column 2 - 1 - 0 = 1, top
        // down.
        const int32_t X = o == Orientation::Transpose || o == Orientation::TurnAnticlockwise ? y : h - 1 - y;
        const bool down = o == Orientation::Transpose || o == Orientation::TurnClockwise;
        const size_t column = size_t(X) * 3;
        for (int32_t x = 0; x < w; ++x)
            std::memcpy(upright.row(down ? x : w - 1 - x) + column, row + size_t(x) * 3, 3);
        return;
    }
    }
}

bool orientPicture(const PageImage& stored, Orientation o, PageImage& upright)
{
    if (!resetUpright(upright, stored.width, stored.height, o))
        return false;
    for (int32_t y = 0; y < stored.height; ++y)
        placeRow(stored.row(y), y, stored.width, stored.height, o, upright);
    return true;
}

} // namespace pagrin
