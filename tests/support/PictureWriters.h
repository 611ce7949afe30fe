#pragma once
// Pictures the tests and the benchmarks' corpus writer make themselves: JPEG
// streams written by libjpeg with the few settings they vary, and 24-bit BMP
// files written by hand. The pixels come a row at a time from the caller.

#include <cstdint>
#include <functional>
#include <vector>

namespace pagrin::test {

// Fills `samples` with row `y` of the picture (rows top first): for each pixel
// of the row, one byte for each channel of the picture, packed.
using RowFiller = std::function<void(int y, uint8_t* samples)>;

// The channels of a JPEG's input: RGB (3), grey (1), or CMYK (4), stored
// inverted the way Adobe's programs write it, which libjpeg marks as such.
enum class JpegColour { Rgb, Grey, Cmyk };

int channelsOf(JpegColour colour);

// What a test varies of libjpeg's defaults.
struct JpegSettings {
    JpegColour colour = JpegColour::Rgb;
    int quality = 75;          // libjpeg's own default: its standard tables unscaled
    bool progressive = false;  // libjpeg's simple progression instead of one baseline scan
    bool fullChroma = false;   // 4:4:4: colour kept at full resolution, not halved both ways
};

// A whole JPEG stream of `width` x `height` pixels; throws std::runtime_error
// when libjpeg refuses (a size it cannot code).
std::vector<uint8_t> encodeJpeg(int width, int height, const JpegSettings& settings, const RowFiller& fill);

// The 54 bytes in front of the pixels of a 24-bit bottom-up BMP (the file
// header and a BITMAPINFOHEADER at 2835 pixels a metre), claiming the file
// size and pixel bytes given, so that a test can write one that lies.
std::vector<uint8_t> bmpHeader(int32_t width, int32_t height, uint32_t fileSize, uint32_t pixelBytes);

// A whole 24-bit bottom-up BMP, its rows padded to four bytes; `fill` hands
// out RGB rows.
std::vector<uint8_t> encodeBmp(int width, int height, const RowFiller& fill);

} // namespace pagrin::test
