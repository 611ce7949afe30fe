/*
 * Builds a message by appending to one vector, and takes it apart with a cursor, at_, over a
 * borrowed span. Numbers are shifted out and in byte by byte, so the host's own byte order does
 * not matter. Readers ask take() before they move at_, which keeps at_ from passing the end;
 * bytes() and count() add the caller's bounds to a length read with u32().
 */
#include "worker/WireFormat.h"

namespace pagrin {

void WireWriter::u32(uint32_t value)
{
    // 0x01020304 goes out as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void WireWriter::u64(uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void WireWriter::bytes(std::span<const uint8_t> data)
{
    u32(static_cast<uint32_t>(data.size()));
    bytes_.insert(bytes_.end(), data.begin(), data.end());
}

void WireWriter::text(std::string_view text)
{
    bytes(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

bool WireReader::take(size_t n)
{
    // Compares with what is left instead of adding n to at_, which could overflow; at_ never
    // exceeds the size, so the subtraction cannot wrap. With 3 bytes left take(4) fails and at_
    // stays.
    if (failed_ || n > data_.size() - at_) {
        failed_ = true;
        return false;
    }
    return true;
}

uint8_t WireReader::u8()
{
    if (!take(1))
        return 0;
    return data_[at_++];
}

bool WireReader::boolean()
{
    const uint8_t value = u8();
    if (value > 1)
        failed_ = true;
    return value == 1 && !failed_;
}

uint32_t WireReader::u32()
{
    if (!take(4))
        return 0;
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= uint32_t(data_[at_++]) << (8 * i);
    return value;
}

uint64_t WireReader::u64()
{
    if (!take(8))
        return 0;
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value |= uint64_t(data_[at_++]) << (8 * i);
    return value;
}

std::span<const uint8_t> WireReader::bytes(size_t maxBytes)
{
    const uint32_t length = u32();
    // failed_ is tested first because a failed u32() gives 0, which would pass as an empty string.
    if (failed_ || length > maxBytes || !take(length)) {
        failed_ = true;
        return {};
    }
    const std::span<const uint8_t> result = data_.subspan(at_, length);
    at_ += length;
    return result;
}

std::string WireReader::text(size_t maxBytes)
{
    const std::span<const uint8_t> data = bytes(maxBytes);
    return std::string(reinterpret_cast<const char*>(data.data()), data.size());
}

uint32_t WireReader::count(uint32_t maxCount, size_t minBytesEach)
{
    const uint32_t n = u32();
    // Dividing avoids the overflow of n * minBytesEach: with 10 bytes left and 4 for each item, 2
    // fit and a count of 3 fails. A minBytesEach of 0 leaves only the maxCount bound.
    if (failed_ || n > maxCount || (minBytesEach > 0 && n > (data_.size() - at_) / minBytesEach)) {
        failed_ = true;
        return 0;
    }
    return n;
}

int64_t WireReader::inRange(int64_t value, int64_t low, int64_t high)
{
    if (value < low || value > high) {
        failed_ = true;
        // The caller goes on with a value inside its range even though the message has failed.
        return low;
    }
    return value;
}

} // namespace pagrin
