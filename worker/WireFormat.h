#pragma once
// The bytes that go between the program and its decoding workers: plain
// little-endian numbers, and byte strings and texts behind a 32-bit length.
// The reader never reads past its input, checks every length against what
// is left and against a bound the caller gives, and once anything does not
// fit it stays failed and reads only zeros and empty values, so a message
// is checked once, with ok(), after it has been read whole.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pagrin {

class WireWriter {
public:
    void u8(uint8_t value) { bytes_.push_back(value); }
    void boolean(bool value) { u8(value ? 1 : 0); }
    void u32(uint32_t value);
    void i32(int32_t value) { u32(static_cast<uint32_t>(value)); }
    void u64(uint64_t value);
    void i64(int64_t value) { u64(static_cast<uint64_t>(value)); }
    // A byte string or text: its length as a u32, then its bytes.
    void bytes(std::span<const uint8_t> data);
    void text(std::string_view text);

    const std::vector<uint8_t>& data() const { return bytes_; }
    std::vector<uint8_t>& data() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

class WireReader {
public:
    explicit WireReader(std::span<const uint8_t> data) : data_(data) {}

    uint8_t u8();
    // 0 or 1; any other byte fails the message.
    bool boolean();
    uint32_t u32();
    int32_t i32() { return static_cast<int32_t>(u32()); }
    uint64_t u64();
    int64_t i64() { return static_cast<int64_t>(u64()); }
    // A byte string or text of at most maxBytes; the span points into the input.
    std::span<const uint8_t> bytes(size_t maxBytes);
    std::string text(size_t maxBytes);
    // A count of items that follow, at most maxCount, each taking at least
    // minBytesEach of the input: a count that cannot be there fails at once,
    // before anything is allocated for it.
    uint32_t count(uint32_t maxCount, size_t minBytesEach);
    // An integer that must lie in [low, high].
    int64_t inRange(int64_t value, int64_t low, int64_t high);

    void fail() { failed_ = true; }
    bool ok() const { return !failed_; }
    // Whether the whole input was read, and nothing failed.
    bool done() const { return !failed_ && at_ == data_.size(); }

private:
    bool take(size_t n);  // false (and failed) when fewer than n bytes are left

    std::span<const uint8_t> data_;
    size_t at_ = 0;
    bool failed_ = false;
};

} // namespace pagrin
