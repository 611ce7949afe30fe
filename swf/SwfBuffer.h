#pragma once
// The one byte container of the SWF library: a growable byte array with a
// cursor, bit packing, and the read and write primitives of the SWF encodings
// (little-endian integers, bit fields, RECT, MATRIX, CXFORM, colours, strings).
//
// Writers build every record body in a buffer of its own first, so that its
// length is known before its header is written.
//
// Reading never goes past the contents. A read that needs more bytes than
// remain (readU8/readU16/readU32, readBits, readRect, readMatrix,
// readColorTransform) yields 0 (or an all-zero value), leaves the cursor at the
// end and sets shortRead(). readString without a terminator yields the bytes up
// to the end, leaves the cursor at the end and sets shortRead(). readBytes
// refuses a short read: it copies nothing, returns null, keeps the cursor and
// sets shortRead().

#include "swf/SwfTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pagrin {

enum class SwfSeekOrigin : uint8_t { Start = 0, Current = 1, End = 2 };

class SwfBuffer {
public:
    SwfBuffer() = default;

    // Releases the bytes; cursor and bit state become 0, shortRead() false.
    void clear();
    // Replaces the contents by a copy of `length` bytes; cursor 0, bit state
    // and shortRead() cleared. False, and an empty buffer, for null or 0.
    bool setData(const uint8_t* data, size_t length);

    uint32_t size() const { return static_cast<uint32_t>(bytes_.size()); }
    uint32_t position() const { return cursor_; }
    uint32_t remaining() const { return size() - cursor_; }
    bool atEnd() const { return cursor_ >= bytes_.size(); }
    // Address of the byte at `offset`, or null when the buffer is empty or
    // `offset` lies beyond the end (the end itself is allowed).
    const uint8_t* pointerAt(uint32_t offset) const;
    const std::vector<uint8_t>& bytes() const { return bytes_; }

    // The resulting position is clamped to 0 .. size().
    void seek(int64_t offset, SwfSeekOrigin origin);
    void skip(uint32_t n);

    // True once a read has asked for more bytes than remained, until cleared.
    bool shortRead() const { return shortRead_; }
    void clearShortRead() { shortRead_ = false; }

    // Byte-aligned reads; each first clears the bit state.
    uint8_t readU8();
    uint16_t readU16();
    uint32_t readU32();
    uint8_t* readBytes(uint8_t* destination, uint32_t length);
    // The NUL-terminated string at the cursor; with `utf8` the stored UTF-8 is
    // converted to local text. The cursor moves past the stored terminator.
    std::string readString(bool utf8);

    // Bit-field reads, most significant bit first, continuing the bit stream
    // begun by the previous bit read; any byte read realigns to a whole byte.
    uint32_t readBits(unsigned count);
    int32_t readSignedBits(unsigned count);
    // Each starts on a fresh byte and ends padded to a whole byte.
    SwfRect readRect();
    SwfMatrix readMatrix();
    SwfColorTransform readColorTransform(bool withAlpha);

    // Overwrites at the cursor when it is below the size, otherwise appends.
    // Never touches pending bits.
    void writeU8(uint8_t value);
    void writeU16(uint16_t value);
    void writeU32(uint32_t value);
    void writeBytes(const uint8_t* data, size_t length);
    void append(const SwfBuffer& other);

    void beginBits();
    // The low `count` (up to 32) bits of `value`, most significant bit first.
    void writeBits(uint32_t value, unsigned count);
    void writeSignedBits(int32_t value, unsigned count);
    void flushBits();

    void writeColor(SwfColor color, bool withAlpha);
    // The string's bytes and one 0 byte; with `utf8` the local text is
    // converted to UTF-8 first.
    void writeString(std::string_view text, bool utf8);
    void writeRect(const SwfRect& rect);
    void writeMatrix(const SwfMatrix& matrix);
    void writeColorTransform(const SwfColorTransform& transform, bool withAlpha);

private:
    void readPastEnd();
    void clearReadBits()
    {
        readByte_ = 0;
        unreadBits_ = 0;
    }

    std::vector<uint8_t> bytes_;
    uint32_t cursor_ = 0;
    // Bits written but not yet stored, and the free places left in that byte
    // (8: nothing pending).
    uint8_t pendingBits_ = 0;
    unsigned freeBits_ = 0;
    // The byte being read bit by bit, and how many of its bits are unread.
    uint8_t readByte_ = 0;
    unsigned unreadBits_ = 0;
    bool shortRead_ = false;
};

}  // namespace pagrin
