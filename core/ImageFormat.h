#pragma once
// Picture format codes of a clip, chosen by the file's extension.

#include <cstdint>

namespace pagrin {

enum class ImageFormat : int32_t {
    None = 0,
    Bmp = 1,
    Gif = 2,
    Jpeg = 3,
    Png = 4,
    Tiff = 6,
    Tga = 7,
    Pcx = 8,
    Webp = 9,
    Avif = 10,
    Jxl = 11,
    Heif = 12,
};

} // namespace pagrin
