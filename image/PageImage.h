#pragma once
// A 24-bit picture in memory: the form every decoder hands back and every
// page is encoded from.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace pagrin {

// A byte buffer whose new bytes are left uninitialised: pixel memory is
// first touched when a decoder writes a row, so a damaged file that claims a
// huge picture and runs out of data after a few rows never makes the whole
// picture resident. (A std::vector zero-fills, or, with an allocator that
// does not, still visits every byte, which takes seconds in a debug build.)
// The part of std::vector<uint8_t> the image code uses.
class PixelBuffer {
public:
    PixelBuffer() = default;
    PixelBuffer(const PixelBuffer& other) { *this = other; }
    PixelBuffer(PixelBuffer&& other) noexcept { swap(other); }
    PixelBuffer& operator=(const PixelBuffer& other)
    {
        if (this != &other) {
            resize(other.size_);
            if (size_ > 0)
                std::memcpy(bytes_.get(), other.bytes_.get(), size_);
        }
        return *this;
    }
    PixelBuffer& operator=(PixelBuffer&& other) noexcept
    {
        swap(other);
        return *this;
    }
    void swap(PixelBuffer& other) noexcept
    {
        std::swap(bytes_, other.bytes_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    // Keeps the bytes already there; throws std::bad_alloc when the memory
    // cannot be had.
    void resize(size_t size)
    {
        if (size > capacity_) {
            std::unique_ptr<uint8_t[]> grown(new uint8_t[size]);
            if (size_ > 0)
                std::memcpy(grown.get(), bytes_.get(), size_);
            bytes_ = std::move(grown);
            capacity_ = size;
        }
        size_ = size;
    }
    void clear() { size_ = 0; }

    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    uint8_t* data() { return bytes_.get(); }
    const uint8_t* data() const { return bytes_.get(); }
    uint8_t* begin() { return bytes_.get(); }
    uint8_t* end() { return bytes_.get() + size_; }
    const uint8_t* begin() const { return bytes_.get(); }
    const uint8_t* end() const { return bytes_.get() + size_; }
    uint8_t& operator[](size_t i) { return bytes_[i]; }
    const uint8_t& operator[](size_t i) const { return bytes_[i]; }

    friend bool operator==(const PixelBuffer& a, const PixelBuffer& b)
    {
        return a.size_ == b.size_ && (a.size_ == 0 || std::memcmp(a.bytes_.get(), b.bytes_.get(), a.size_) == 0);
    }

private:
    std::unique_ptr<uint8_t[]> bytes_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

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
