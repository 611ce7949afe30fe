#pragma once
// The payload of the bitmap tags: a JPEG stream (with or without an alpha
// plane) or a lossless bitmap.
//
// Written body (after the identifier of the bitmap tags; JPEGTables has none):
// - isJpeg, no alpha: `data` unchanged (DefineBits, DefineBitsJPEG2, JPEGTables);
// - isJpeg with alpha: size of `data` (u32), `data`, then `alphaData` as is when
//   alphaCompressed, otherwise zlib-compressed (DefineBitsJPEG3);
// - otherwise lossless: format (u8), width, height (u16); for format 3 the
//   colour-table byte; then `data` as is when dataCompressed, otherwise zlib of
//   the palette (format 3, RGB or RGBA by hasAlpha) followed by `data`.

#include "swf/SwfTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace pagrin {

class SwfBitmap {
public:
    static constexpr uint8_t ColorMapped8 = 3;
    static constexpr uint8_t Rgb15 = 4;
    static constexpr uint8_t Rgb32 = 5;

    virtual ~SwfBitmap() = default;

    // A JPEG bitmap without alpha holding `jpegData` (a stream or tables).
    static std::unique_ptr<SwfBitmap> jpeg(std::vector<uint8_t> jpegData);

    uint8_t format = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t colorTableSize = 0;     // palette entries; used only with dataCompressed
    std::vector<SwfColor> palette;  // format 3
    bool hasAlpha = false;
    bool isJpeg = false;
    bool dataCompressed = false;
    bool alphaCompressed = false;
    std::vector<uint8_t> data;
    std::vector<uint8_t> alphaData;
};

}  // namespace pagrin
