/*
 * Reads a PNG file into 8-bit RGB pixels through libpng's simplified API, reporting failure as no
 * value plus a message.
 */
#include "templates/PngPicture.h"

#include <png.h>

#include <limits>

namespace pagrin {

std::optional<TemplateRgbImage> readPngPicture(const std::string& path, std::string& error)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = path + ": " + image.message;
        return std::nullopt;
    }
    if (image.width > std::numeric_limits<uint16_t>::max() || image.height > std::numeric_limits<uint16_t>::max()) {
        png_image_free(&image);
        error = path + ": picture too large";
        return std::nullopt;
    }
    // The format must be set before PNG_IMAGE_SIZE, which depends on it: at three bytes a pixel,
    // 10 by 4 needs 120.
    image.format = PNG_FORMAT_RGB;
    TemplateRgbImage picture;
    picture.width = static_cast<uint16_t>(image.width);
    picture.height = static_cast<uint16_t>(image.height);
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    // The output has no alpha channel, so transparent pixels are blended onto white.
    const png_color white{255, 255, 255};
    if (!png_image_finish_read(&image, &white, picture.rgb.data(), 0, nullptr)) {
        error = path + ": " + image.message;
        png_image_free(&image);
        return std::nullopt;
    }
    return picture;
}

} // namespace pagrin
