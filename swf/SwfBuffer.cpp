/*
 * Reads and writes share one byte vector and one cursor, which stays within 0 and the size. Bit
 * reading and bit writing each keep their own partly used byte beside it, and the rectangle,
 * matrix and colour transform methods are built from those bit fields. Bits being written reach
 * the vector only when their byte is full or flushBits pads it, so flush before writing whole
 * bytes. A read that runs short raises a flag that stays set, letting a caller make many reads and
 * check once.
 */
#include "swf/SwfBuffer.h"

#include "swf/SwfText.h"

#include <algorithm>
#include <cstring>

namespace pagrin {

void SwfBuffer::clear()
{
    // The swap gives the memory back; vector::clear would keep the capacity.
    std::vector<uint8_t>().swap(bytes_);
    cursor_ = 0;
    pendingBits_ = 0;
    freeBits_ = 0;
    clearReadBits();
    shortRead_ = false;
}

bool SwfBuffer::setData(const uint8_t* data, size_t length)
{
    // The old bytes go before the copy is made, so the source must not lie inside this buffer.
    clear();
    if (data == nullptr || length == 0)
        return false;
    bytes_.assign(data, data + length);
    return true;
}

const uint8_t* SwfBuffer::pointerAt(uint32_t offset) const
{
    if (bytes_.empty() || offset > bytes_.size())
        return nullptr;
    // The address holds only until the vector is next resized or cleared.
    return bytes_.data() + offset;
}

void SwfBuffer::seek(int64_t offset, SwfSeekOrigin origin)
{
    int64_t base = 0;
    if (origin == SwfSeekOrigin::Current)
        base = cursor_;
    else if (origin == SwfSeekOrigin::End)
        base = static_cast<int64_t>(bytes_.size());
    // Signed 64-bit arithmetic lets a target fall below 0 before the clamp: in 10 bytes, -4 from
    // the end gives 6 and -20 gives 0.
    const int64_t target = std::clamp<int64_t>(base + offset, 0, static_cast<int64_t>(bytes_.size()));
    cursor_ = static_cast<uint32_t>(target);
}

void SwfBuffer::skip(uint32_t n)
{
    // The sum is taken in 64 bits because a large n would wrap a 32-bit cursor back towards the
    // start.
    cursor_ = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(cursor_) + n, bytes_.size()));
}

void SwfBuffer::readPastEnd()
{
    cursor_ = size();
    shortRead_ = true;
}

uint8_t SwfBuffer::readU8()
{
    // This also drops bits written but not yet flushed.
    pendingBits_ = 0;
    freeBits_ = 0;
    clearReadBits();
    if (remaining() < 1) {
        readPastEnd();
        return 0;
    }
    return bytes_[cursor_++];
}

uint16_t SwfBuffer::readU16()
{
    pendingBits_ = 0;
    freeBits_ = 0;
    clearReadBits();
    // A single leftover byte is not returned: the cursor moves past it and the result is 0.
    if (remaining() < 2) {
        readPastEnd();
        return 0;
    }
    const uint16_t value = static_cast<uint16_t>(bytes_[cursor_] | (bytes_[cursor_ + 1] << 8));
    cursor_ += 2;
    return value;
}

uint32_t SwfBuffer::readU32()
{
    pendingBits_ = 0;
    freeBits_ = 0;
    clearReadBits();
    if (remaining() < 4) {
        readPastEnd();
        return 0;
    }
    uint32_t value = 0;
    // Runs from the last byte down, so the first byte stored ends up lowest: 78 56 34 12 gives
    // 0x12345678.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | bytes_[cursor_ + i];
    cursor_ += 4;
    return value;
}

uint8_t* SwfBuffer::readBytes(uint8_t* destination, uint32_t length)
{
    if (destination == nullptr)
        return nullptr;
    if (remaining() < length) {
        shortRead_ = true;
        return nullptr;
    }
    // A length of 0 still returns the destination, so it is not mistaken for a failure; the copy
    // is skipped because an empty vector may have a null data pointer.
    if (length != 0)
        std::memcpy(destination, bytes_.data() + cursor_, length);
    cursor_ += length;
    return destination;
}

std::string SwfBuffer::readString(bool utf8)
{
    pendingBits_ = 0;
    freeBits_ = 0;
    clearReadBits();
    const auto begin = bytes_.begin() + cursor_;
    const auto terminator = std::find(begin, bytes_.end(), uint8_t(0));
    std::string stored(begin, terminator);
    if (terminator == bytes_.end()) {
        readPastEnd();
    } else {
        // The cursor advances by the stored bytes, before any conversion that may change the
        // length of the text.
        cursor_ = static_cast<uint32_t>(terminator - bytes_.begin()) + 1;
    }
    return utf8 ? utf8ToAnsi(stored) : stored;
}

uint32_t SwfBuffer::readBits(unsigned count)
{
    count = std::min(count, 32u);
    uint32_t value = 0;
    for (unsigned i = 0; i < count; ++i) {
        // A new byte is fetched only when the last one is used up. From 0xA5 (10100101), a read of
        // 3 bits gives 5 and leaves 5 bits, and the next read of 5 bits gives 5 again.
        if (unreadBits_ == 0) {
            // Bits already gathered by this call are discarded, so a short read gives 0 and not
            // part of a value.
            if (atEnd()) {
                clearReadBits();
                readPastEnd();
                return 0;
            }
            readByte_ = bytes_[cursor_++];
            unreadBits_ = 8;
        }
        --unreadBits_;
        value = (value << 1) | ((readByte_ >> unreadBits_) & 1u);
    }
    return value;
}

int32_t SwfBuffer::readSignedBits(unsigned count)
{
    count = std::min(count, 32u);
    const uint32_t raw = readBits(count);
    // A count of 0 has no sign bit to shift to, and 32 bits already fill the result.
    if (count == 0 || count == 32)
        return static_cast<int32_t>(raw);
    const uint32_t sign = 1u << (count - 1);
    // Extends the sign: 5 bits 11101 are 29, 29 ^ 16 is 13, and 13 - 16 gives -3.
    return static_cast<int32_t>((raw ^ sign) - sign);
}

SwfRect SwfBuffer::readRect()
{
    // The flag is set aside and lowered so that it shows whether this rectangle alone ran short. A
    // short one is zeroed whole rather than left half filled, and the earlier state is merged back
    // at the end.
    const bool earlier = shortRead_;
    shortRead_ = false;
    clearReadBits();
    SwfRect rect;
    const unsigned bits = readBits(5);
    rect.xMin = readSignedBits(bits);
    rect.xMax = readSignedBits(bits);
    rect.yMin = readSignedBits(bits);
    rect.yMax = readSignedBits(bits);
    clearReadBits();
    if (shortRead_)
        rect = SwfRect();
    shortRead_ = shortRead_ || earlier;
    return rect;
}

SwfMatrix SwfBuffer::readMatrix()
{
    const bool earlier = shortRead_;
    shortRead_ = false;
    clearReadBits();
    SwfMatrix matrix;
    if (readBits(1)) {
        const unsigned bits = readBits(5);
        matrix.scaleX = readSignedBits(bits);
        matrix.scaleY = readSignedBits(bits);
    }
    if (readBits(1)) {
        const unsigned bits = readBits(5);
        matrix.rotateSkew0 = readSignedBits(bits);
        matrix.rotateSkew1 = readSignedBits(bits);
    }
    // The translation has no presence bit, unlike scale and rotation, which keep the values of a
    // default SwfMatrix when absent.
    const unsigned bits = readBits(5);
    matrix.translateX = readSignedBits(bits);
    matrix.translateY = readSignedBits(bits);
    clearReadBits();
    if (shortRead_)
        matrix = SwfMatrix(0, 0, 0, 0, 0, 0);
    shortRead_ = shortRead_ || earlier;
    return matrix;
}

SwfColorTransform SwfBuffer::readColorTransform(bool withAlpha)
{
    const bool earlier = shortRead_;
    shortRead_ = false;
    clearReadBits();
    SwfColorTransform t;
    // The flag for the add terms comes first, but the multiply terms are stored first. Both groups
    // share one width.
    const bool hasAdd = readBits(1) != 0;
    const bool hasMult = readBits(1) != 0;
    const unsigned bits = readBits(4);
    if (hasMult) {
        t.redMultiply = readSignedBits(bits);
        t.greenMultiply = readSignedBits(bits);
        t.blueMultiply = readSignedBits(bits);
        if (withAlpha)
            t.alphaMultiply = readSignedBits(bits);
    }
    if (hasAdd) {
        t.redAdd = readSignedBits(bits);
        t.greenAdd = readSignedBits(bits);
        t.blueAdd = readSignedBits(bits);
        if (withAlpha)
            t.alphaAdd = readSignedBits(bits);
    }
    clearReadBits();
    if (shortRead_)
        t = SwfColorTransform{0, 0, 0, 0, 0, 0, 0, 0};
    shortRead_ = shortRead_ || earlier;
    return t;
}

void SwfBuffer::writeU8(uint8_t value)
{
    // Overwriting lets a caller seek back and fill in an earlier field. As the cursor cannot lie
    // past the end, push_back puts the byte exactly at the cursor.
    if (cursor_ < bytes_.size())
        bytes_[cursor_] = value;
    else
        bytes_.push_back(value);
    ++cursor_;
}

void SwfBuffer::writeU16(uint16_t value)
{
    writeU8(static_cast<uint8_t>(value));
    writeU8(static_cast<uint8_t>(value >> 8));
}

void SwfBuffer::writeU32(uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        writeU8(static_cast<uint8_t>(value >> (8 * i)));
}

void SwfBuffer::writeBytes(const uint8_t* data, size_t length)
{
    if (data == nullptr || length == 0)
        return;
    if (!bytes_.empty() && data >= bytes_.data() && data < bytes_.data() + bytes_.size()) {
        // Growing may move our own bytes: copy them out first.
        const std::vector<uint8_t> copy(data, data + length);
        writeBytes(copy.data(), copy.size());
        return;
    }
    // A write may overwrite and grow at once: with 10 bytes, the cursor at 8 and a length of 5,
    // two bytes are replaced and three added.
    const size_t end = size_t(cursor_) + length;
    if (bytes_.size() < end)
        bytes_.resize(end);
    std::memmove(bytes_.data() + cursor_, data, length);
    cursor_ = static_cast<uint32_t>(end);
}

void SwfBuffer::append(const SwfBuffer& other)
{
    // Takes all stored bytes of the other buffer, whatever its cursor, but not its unflushed bits.
    // They go in at this buffer's cursor.
    writeBytes(other.bytes_.data(), other.bytes_.size());
}

void SwfBuffer::beginBits()
{
    pendingBits_ = 0;
    freeBits_ = 8;
}

void SwfBuffer::writeBits(uint32_t value, unsigned count)
{
    count = std::min(count, 32u);
    // No free places means that no bit run is open, as in a new buffer or after an aligned read.
    if (freeBits_ == 0 || freeBits_ > 8)
        beginBits();
    while (count > 0) {
        const unsigned take = std::min(count, freeBits_);
        // Takes the highest bits still due, as many as fit. Writing 10110 with 3 places free
        // stores 101 and completes the byte; the remaining 10 starts the next one as 0x80.
        const uint32_t chunk = (value >> (count - take)) & ((1u << take) - 1u);
        pendingBits_ = static_cast<uint8_t>(pendingBits_ | (chunk << (freeBits_ - take)));
        freeBits_ -= take;
        count -= take;
        if (freeBits_ == 0) {
            writeU8(pendingBits_);
            beginBits();
        }
    }
}

void SwfBuffer::writeSignedBits(int32_t value, unsigned count)
{
    // The low bits of the two's complement form are enough for readSignedBits to restore the
    // value, provided it fits: -3 in 5 bits is 11101.
    writeBits(static_cast<uint32_t>(value), count);
}

void SwfBuffer::flushBits()
{
    // Unused low places stay 0: three pending bits 101 are stored as 0xA0. With nothing pending no
    // byte is added, so a second flush is harmless.
    if (freeBits_ != 8 && freeBits_ != 0)
        writeU8(pendingBits_);
    beginBits();
}

void SwfBuffer::writeColor(SwfColor color, bool withAlpha)
{
    writeU8(color.red);
    writeU8(color.green);
    writeU8(color.blue);
    if (withAlpha)
        writeU8(color.alpha);
}

void SwfBuffer::writeString(std::string_view text, bool utf8)
{
    if (utf8) {
        const std::string converted = ansiToUtf8(text);
        writeBytes(reinterpret_cast<const uint8_t*>(converted.data()), converted.size());
    } else {
        writeBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    writeU8(0);
}

void SwfBuffer::writeRect(const SwfRect& rect)
{
    beginBits();
    // One width serves all four fields, so the largest magnitude sets it. At 15 bits the rectangle
    // takes 5 + 4 * 15 = 65 bits, padded to 9 bytes.
    const unsigned bits = swfSignedBits(swfMaxMagnitude(rect.xMin, rect.xMax, rect.yMin, rect.yMax));
    writeBits(bits, 5);
    writeSignedBits(rect.xMin, bits);
    writeSignedBits(rect.xMax, bits);
    writeSignedBits(rect.yMin, bits);
    writeSignedBits(rect.yMax, bits);
    flushBits();
}

void SwfBuffer::writeMatrix(const SwfMatrix& m)
{
    beginBits();
    // 0x10000 is 1.0 in 16.16 fixed point; the scale is left out only when both factors equal it.
    const bool hasScale = m.scaleX != 0x10000 || m.scaleY != 0x10000;
    writeBits(hasScale ? 1 : 0, 1);
    if (hasScale) {
        const unsigned bits = swfSignedBits(swfMaxMagnitude(m.scaleX, m.scaleY));
        writeBits(bits, 5);
        writeSignedBits(m.scaleX, bits);
        writeSignedBits(m.scaleY, bits);
    }
    const bool hasRotate = m.rotateSkew0 != 0 || m.rotateSkew1 != 0;
    writeBits(hasRotate ? 1 : 0, 1);
    if (hasRotate) {
        const unsigned bits = swfSignedBits(swfMaxMagnitude(m.rotateSkew0, m.rotateSkew1));
        writeBits(bits, 5);
        writeSignedBits(m.rotateSkew0, bits);
        writeSignedBits(m.rotateSkew1, bits);
    }
    const unsigned bits = swfSignedBits(swfMaxMagnitude(m.translateX, m.translateY));
    writeBits(bits, 5);
    writeSignedBits(m.translateX, bits);
    writeSignedBits(m.translateY, bits);
    flushBits();
}

void SwfBuffer::writeColorTransform(const SwfColorTransform& t, bool withAlpha)
{
    // Terms are cut to 16 bits before the flags and width are worked out, so these agree with what
    // is written: 65792 counts as 256.
    auto term = [](int32_t v) { return static_cast<int32_t>(static_cast<int16_t>(v)); };
    const int32_t mult[4] = {term(t.redMultiply), term(t.greenMultiply), term(t.blueMultiply), term(t.alphaMultiply)};
    const int32_t add[4] = {term(t.redAdd), term(t.greenAdd), term(t.blueAdd), term(t.alphaAdd)};
    const int terms = withAlpha ? 4 : 3;
    bool hasAdd = false;
    bool hasMult = false;
    int32_t largest = 0;
    for (int i = 0; i < terms; ++i) {
        hasAdd = hasAdd || add[i] != 0;
        // 256 stands for a factor of 1.0. Without alpha the loop stops at three terms, so an alpha
        // value affects neither the flags nor the width.
        hasMult = hasMult || mult[i] != 256;
        largest = swfMaxMagnitude(largest, mult[i], add[i]);
    }
    const unsigned bits = swfSignedBits(largest);
    beginBits();
    writeBits(hasAdd ? 1 : 0, 1);
    writeBits(hasMult ? 1 : 0, 1);
    writeBits(bits, 4);
    if (hasMult) {
        for (int i = 0; i < terms; ++i)
            writeSignedBits(mult[i], bits);
    }
    if (hasAdd) {
        for (int i = 0; i < terms; ++i)
            writeSignedBits(add[i], bits);
    }
    flushBits();
}

}  // namespace pagrin
