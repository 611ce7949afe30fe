/*
 * Sizes an image for its next picture, reusing the pixel buffer when it is already large enough.
 */
#include "image/PageImage.h"

#include <new>
#include <stdexcept>

namespace pagrin {

bool PageImage::reset(int32_t w, int32_t h)
{
    // Cleared first, so each early return leaves an empty image.
    clear();
    if (w < 0 || h < 0)
        return false;
    const size_t rowBytes = size_t(w) * 3;
    const size_t total = rowBytes * size_t(h);
    try {
        if (pixels.size() < total)
            pixels.resize(total);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    width = w;
    height = h;
    stride = rowBytes;
    return true;
}

} // namespace pagrin
