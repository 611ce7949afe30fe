#pragma once
// A 24-bit picture in memory: the form every decoder hands back and every
// page is encoded from.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace pagrin {

// Leaves new elements uninitialised: pixel memory is first touched when a
// decoder writes a row, so a damaged file that claims a huge picture and
// runs out of data after a few rows never makes the whole picture resident.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() noexcept = default;
    template <class U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}

    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using PixelBuffer = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;

// Rows are stored top row first; each pixel is three bytes red, green, blue,
// with no padding between rows (stride == 3 * width). The buffer only grows:
// an image reused picture after picture reallocates only when a picture is
// larger than any before it.
struct PageImage {
    int32_t width = 0;
    int32_t height = 0;
    size_t stride = 0;              // bytes per row
    PixelBuffer pixels;             // stride * height bytes in use

    // Gives the image the size w x h (both >= 0) with unspecified pixels.
    // Returns false, leaving an empty image, when the memory cannot be had.
    bool reset(int32_t w, int32_t h);
    void clear() { width = height = 0; stride = 0; }

    uint8_t* row(int32_t y) { return pixels.data() + size_t(y) * stride; }
    const uint8_t* row(int32_t y) const { return pixels.data() + size_t(y) * stride; }
    bool empty() const { return width <= 0 || height <= 0; }
};

} // namespace pagrin
