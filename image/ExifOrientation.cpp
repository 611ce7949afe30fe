/*
 * Finds the orientation by walking the TIFF structure: the first two bytes choose the byte order,
 * the offset at byte 4 leads to a directory, and its entries are scanned for the tag. All
 * multi-byte fields go through a Reader fixed to that byte order, and a failed read ends the
 * search.
 */
#include "image/ExifOrientation.h"

#include <cstring>

namespace pagrin {
namespace {

constexpr uint16_t orientationTag = 0x0112;
constexpr uint16_t shortType = 3;
constexpr size_t entryBytes = 12;

class Reader {
public:
    Reader(const uint8_t* data, size_t size, bool bigEndian) : data_(data), size_(size), bigEndian_(bigEndian) {}

    // False when [at, at + 2) or [at, at + 4) lies outside the block.
    bool u16(size_t at, uint16_t& value) const
    {
        // Testing at first keeps size_ - at from wrapping: with 10 bytes, at 9 leaves 1 and is
        // refused, as is at 11.
        if (at > size_ || size_ - at < 2)
            return false;
        const uint8_t* p = data_ + at;
        value = bigEndian_ ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
        return true;
    }
    bool u32(size_t at, uint32_t& value) const
    {
        uint16_t first = 0, second = 0;
        if (!u16(at, first) || !u16(at + 2, second))
            return false;
        value = bigEndian_ ? uint32_t(first) << 16 | second : uint32_t(second) << 16 | first;
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    bool bigEndian_;
};

} // namespace

Orientation exifOrientation(const uint8_t* data, size_t size)
{
    static constexpr uint8_t exifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (size >= sizeof exifHeader && std::memcmp(data, exifHeader, sizeof exifHeader) == 0) {
        // Offsets inside the block count from the byte order mark, so the header has to go before
        // anything is read.
        data += sizeof exifHeader;
        size -= sizeof exifHeader;
    }
    if (size < 8)
        return Orientation::Upright;
    bool bigEndian = false;
    if (data[0] == 'M' && data[1] == 'M')
        bigEndian = true;
    else if (!(data[0] == 'I' && data[1] == 'I'))
        return Orientation::Upright;
    const Reader read(data, size, bigEndian);
    uint16_t magic = 0, entries = 0;
    uint32_t directory = 0;
    // The TIFF header fills bytes 0 to 7, so a directory offset below 8 would point into it.
    if (!read.u16(2, magic) || magic != 42 || !read.u32(4, directory) || directory < 8 || !read.u16(directory, entries))
        return Orientation::Upright;
    // Only the first directory is looked at, so no chain of directories is
    // followed: a directory pointing back at itself is never walked again.
    const size_t first = size_t(directory) + 2;
    for (size_t i = 0; i < entries; ++i) {
        const size_t at = first + i * entryBytes;
        uint16_t tag = 0, type = 0, value = 0;
        uint32_t count = 0;
        // A single 16-bit value sits in the first two bytes of the entry's four-byte value field,
        // in either byte order.
        if (!read.u16(at, tag) || !read.u16(at + 2, type) || !read.u32(at + 4, count) || !read.u16(at + 8, value))
            return Orientation::Upright;
        if (tag != orientationTag)
            continue;
        if (type != shortType || count != 1)
            return Orientation::Upright;
        return orientationFromTag(value);
    }
    return Orientation::Upright;
}

} // namespace pagrin
