#pragma once
// The orientation an EXIF block records: the Orientation tag (0x0112) of its
// first image directory. Read with bounds checked at every step from the
// bytes given alone; a block that is cut short, points outside itself or
// holds an unknown value reads as Upright.

#include "image/Orientation.h"

#include <cstddef>
#include <cstdint>

namespace pagrin {

// data[0, size) is a TIFF structure ("II*\0" or "MM\0*" and what follows),
// optionally behind the "Exif\0\0" header of a JPEG's APP1 segment.
Orientation exifOrientation(const uint8_t* data, size_t size);

} // namespace pagrin
