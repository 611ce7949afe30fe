#pragma once
// The eight ways a picture may be stored turned or mirrored, as cameras and
// scanners record them (the numbering of the EXIF and TIFF orientation tag),
// and the placing of a stored picture's rows where they stand upright.

#include "image/PageImage.h"

#include <cstdint>

namespace pagrin {

// What the stored picture needs to stand upright. The values are the tag's;
// 1 is the picture as stored.
enum class Orientation : uint8_t {
    Upright = 1,
    MirrorLeftRight = 2,
    Turn180 = 3,
    MirrorTopBottom = 4,
    Transpose = 5,      // mirrored across the diagonal from the top left corner
    TurnClockwise = 6,  // a quarter turn clockwise
    Transverse = 7,     // mirrored across the diagonal from the top right corner
    TurnAnticlockwise = 8,
};

// The orientation a tag's value stands for: Upright for anything but 1..8.
Orientation orientationFromTag(uint32_t value);

// Whether the upright picture is as wide as the stored one is high (the
// quarter turns and the diagonal mirrors).
inline bool swapsSides(Orientation o)
{
    return uint8_t(o) >= 5;
}

// Gives upright the size of a stored w x h picture once turned upright;
// false, leaving it empty, when the memory cannot be had.
bool resetUpright(PageImage& upright, int32_t w, int32_t h, Orientation o);

// Puts row y (3 * w bytes of red, green, blue) of a stored w x h picture in
// its upright place in upright, of the size resetUpright gives.
void placeRow(const uint8_t* row, int32_t y, int32_t w, int32_t h, Orientation o, PageImage& upright);

// The whole stored picture turned upright into upright (another image than
// stored); false when the memory cannot be had.
bool orientPicture(const PageImage& stored, Orientation o, PageImage& upright);

} // namespace pagrin
