#pragma once
// A 24-bit picture in memory: the form every decoder hands back and every
// page is encoded from.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pagrin {

// Rows are stored top row first; each pixel is three bytes red, green, blue,
// with no padding between rows (stride == 3 * width). The buffer only grows:
// an image reused picture after picture reallocates only when a picture is
// larger than any before it.
struct PageImage {
    int32_t width = 0;
    int32_t height = 0;
    size_t stride = 0;              // bytes per row
    std::vector<uint8_t> pixels;    // stride * height bytes in use

    // Gives the image the size w x h (both >= 0) with unspecified pixels.
    // Returns false, leaving an empty image, when the memory cannot be had.
    bool reset(int32_t w, int32_t h);
    void clear() { width = height = 0; stride = 0; }

    uint8_t* row(int32_t y) { return pixels.data() + size_t(y) * stride; }
    const uint8_t* row(int32_t y) const { return pixels.data() + size_t(y) * stride; }
    bool empty() const { return width <= 0 || height <= 0; }
};

} // namespace pagrin
