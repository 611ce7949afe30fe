#pragma once
// The decoder objects, one per format (internal to the image library; use
// decoderFor() and allDecoders() from PictureDecoder.h).

#include "image/PictureDecoder.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace pagrin {

const PictureDecoder& jpegDecoder();
const PictureDecoder& pngDecoder();
const PictureDecoder& gifDecoder();
const PictureDecoder& tiffDecoder();
const PictureDecoder& bmpDecoder();
const PictureDecoder& pcxDecoder();
const PictureDecoder& tgaDecoder();
const PictureDecoder& webpDecoder();
const PictureDecoder& avifDecoder();
const PictureDecoder& jxlDecoder();
const PictureDecoder& heifDecoder();

// TIFF rows are converted a band at a time so that libtiff's 32-bit raster
// stays small; a band spans whole strips or tiles where it can, because a
// strip that a band cuts is decoded again for the next band. The band size
// is a parameter so that tests can make bands of single rows.
inline constexpr size_t tiffBandBytes = size_t(64) << 20;
bool decodeTiffInBands(const uint8_t* data, size_t size, PageImage& out, std::string& error, int64_t maxPixels,
                       size_t bandBytes);

// Whether a picture of w x h may be decoded under the pixel limit.
inline bool withinPixelLimit(int64_t w, int64_t h, int64_t maxPixels)
{
    return w > 0 && h > 0 && w <= INT32_MAX && h <= INT32_MAX && maxPixels > 0 && w <= maxPixels / h;
}

inline std::string pixelLimitMessage(int64_t w, int64_t h)
{
    return "picture of " + std::to_string(w) + " x " + std::to_string(h) + " pixels is empty or too large to decode";
}

} // namespace pagrin
