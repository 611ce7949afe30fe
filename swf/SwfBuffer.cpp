#include "swf/SwfBuffer.h"

#include "swf/SwfText.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace pagrin {

void SwfBuffer::clear()
{
    std::vector<uint8_t>().swap(bytes_);
    cursor_ = 0;
    pendingBits_ = 0;
    freeBits_ = 0;
    clearReadBits();
    shortRead_ = false;
}

bool SwfBuffer::setData(const uint8_t* data, size_t length)
{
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
    return bytes_.data() + offset;
}

void SwfBuffer::seek(int64_t offset, SwfSeekOrigin origin)
{
    int64_t base = 0;
    if (origin == SwfSeekOrigin::Current)
        base = cursor_;
    else if (origin == SwfSeekOrigin::End)
        base = static_cast<int64_t>(bytes_.size());
    const int64_t target = std::clamp<int64_t>(base + offset, 0, static_cast<int64_t>(bytes_.size()));
    cursor_ = static_cast<uint32_t>(target);
}

void SwfBuffer::skip(uint32_t n)
{
    cursor_ = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(cursor_) + n, bytes_.size()));
}

void SwfBuffer::readPastEnd()
{
    cursor_ = size();
    shortRead_ = true;
}

uint8_t SwfBuffer::readU8()
{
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
        cursor_ = static_cast<uint32_t>(terminator - bytes_.begin()) + 1;
    }
    return utf8 ? utf8ToAnsi(stored) : stored;
}

uint32_t SwfBuffer::readBits(unsigned count)
{
    count = std::min(count, 32u);
    uint32_t value = 0;
    for (unsigned i = 0; i < count; ++i) {
        if (unreadBits_ == 0) {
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
    if (count == 0 || count == 32)
        return static_cast<int32_t>(raw);
    const uint32_t sign = 1u << (count - 1);
    return static_cast<int32_t>((raw ^ sign) - sign);
}

SwfRect SwfBuffer::readRect()
{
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
    const size_t end = size_t(cursor_) + length;
    if (bytes_.size() < end)
        bytes_.resize(end);
    std::memmove(bytes_.data() + cursor_, data, length);
    cursor_ = static_cast<uint32_t>(end);
}

void SwfBuffer::append(const SwfBuffer& other)
{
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
    if (freeBits_ == 0 || freeBits_ > 8)
        beginBits();
    while (count > 0) {
        const unsigned take = std::min(count, freeBits_);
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
    writeBits(static_cast<uint32_t>(value), count);
}

void SwfBuffer::flushBits()
{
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
    auto term = [](int32_t v) { return static_cast<int32_t>(static_cast<int16_t>(v)); };
    const int32_t mult[4] = {term(t.redMultiply), term(t.greenMultiply), term(t.blueMultiply), term(t.alphaMultiply)};
    const int32_t add[4] = {term(t.redAdd), term(t.greenAdd), term(t.blueAdd), term(t.alphaAdd)};
    const int terms = withAlpha ? 4 : 3;
    bool hasAdd = false;
    bool hasMult = false;
    int32_t largest = 0;
    for (int i = 0; i < terms; ++i) {
        hasAdd = hasAdd || add[i] != 0;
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

namespace {

std::error_code lastSystemError()
{
    return {errno, std::system_category()};
}

std::error_code writeAll(int fd, const uint8_t* data, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return lastSystemError();
        }
        if (written == 0)
            return std::make_error_code(std::errc::no_space_on_device);
        data += written;
        length -= static_cast<size_t>(written);
    }
    return {};
}

// Every byte to the file and on disk before the file gets a name, so that a
// named file is always a whole one.
std::error_code writeAndSync(int fd, const std::vector<uint8_t>& bytes)
{
    if (std::error_code error = writeAll(fd, bytes.data(), bytes.size()))
        return error;
    if (::fsync(fd) != 0)
        return lastSystemError();
    return {};
}

std::string temporaryNameBeside(const std::string& folder, const std::string& name)
{
    static std::atomic<unsigned> counter{0};
    static thread_local std::random_device seed;
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%ld-%u-%08x.tmp", static_cast<long>(::getpid()), counter.fetch_add(1),
                  static_cast<unsigned>(seed()));
    return folder + "." + name + suffix;
}

// Gives the unnamed file `fd` the name `temporaryPath` (found free) beside the
// target. Linking a file made with O_TMPFILE goes through its /proc entry,
// which needs no privilege, unlike AT_EMPTY_PATH.
std::error_code linkUnnamed(int fd, const std::string& folder, const std::string& name, std::string& temporaryPath)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporaryPath = temporaryNameBeside(folder, name);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporaryPath.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return {};
        if (errno != EEXIST)
            return lastSystemError();
    }
    return std::make_error_code(std::errc::file_exists);
}

// Where the file system has no unnamed files: a named temporary file, which a
// process killed while writing it leaves behind.
std::error_code writeNamedTemporary(const std::vector<uint8_t>& bytes, const std::string& folder,
                                    const std::string& name, std::string& temporaryPath)
{
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporaryPath = temporaryNameBeside(folder, name);
        fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return lastSystemError();
    }
    if (fd < 0)
        return std::make_error_code(std::errc::file_exists);
    std::error_code error = writeAndSync(fd, bytes);
    if (::close(fd) != 0 && !error)
        error = lastSystemError();
    if (error)
        ::unlink(temporaryPath.c_str());
    return error;
}

// Writes `bytes` to a file beside the target (same folder, so that the final
// rename stays on one file system) and names it `temporaryPath`. Made with
// mode 0666 so the umask applies as for any other file the program writes.
std::error_code writeTemporaryBeside(const std::vector<uint8_t>& bytes, const std::string& path,
                                     std::string& temporaryPath)
{
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);

    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        // The folder itself is missing or refused: that is the reason to give.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return lastSystemError();
        return writeNamedTemporary(bytes, folder, name, temporaryPath);
    }
    std::error_code error = writeAndSync(fd, bytes);
    if (!error)
        error = linkUnnamed(fd, folder, name, temporaryPath);
    if (::close(fd) != 0 && !error) {
        error = lastSystemError();
        ::unlink(temporaryPath.c_str());
    }
    return error;
}

}  // namespace

std::error_code SwfBuffer::saveToFile(const std::string& path) const
{
    if (bytes_.empty() || path.empty() || path.back() == '/')
        return std::make_error_code(std::errc::invalid_argument);
    std::string temporaryPath;
    if (std::error_code error = writeTemporaryBeside(bytes_, path, temporaryPath))
        return error;
    if (::rename(temporaryPath.c_str(), path.c_str()) != 0) {
        const std::error_code error = lastSystemError();
        ::unlink(temporaryPath.c_str());
        return error;
    }
    return {};
}

}  // namespace pagrin
