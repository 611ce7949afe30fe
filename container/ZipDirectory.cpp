#include "container/ZipDirectory.h"

#include "container/EntryNames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

namespace pagrin {

namespace {

constexpr size_t endRecordBytes = 22;        // without its comment
constexpr size_t largestComment = 0xFFFF;
constexpr size_t entryHeaderBytes = 46;      // without name, extra field and comment
// A directory of maxArchiveHeaders entries with long names fits many times.
constexpr uint64_t largestDirectory = uint64_t(64) << 20;

uint16_t le16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

class File {
public:
    explicit File(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)), owned_(true)
    {
    }
    // A descriptor someone else owns and closes; only pread() is used on it,
    // so its offset stays where it is.
    explicit File(int fd) : fd_(fd), owned_(false) {}
    ~File()
    {
        if (owned_ && fd_ >= 0)
            ::close(fd_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // The size of a regular file; none for anything else.
    std::optional<uint64_t> size() const
    {
        struct stat info {};
        if (fd_ < 0 || ::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0)
            return std::nullopt;
        return uint64_t(info.st_size);
    }

    // Exactly `count` bytes from `offset`, which the caller has checked lie
    // inside the file.
    bool readAt(uint64_t offset, size_t count, std::vector<uint8_t>& out) const
    {
        out.resize(count);
        size_t done = 0;
        while (done < count) {
            const ssize_t got = ::pread(fd_, out.data() + done, count - done, off_t(offset + done));
            if (got <= 0)
                return false;
            done += size_t(got);
        }
        return true;
    }

private:
    int fd_ = -1;
    bool owned_ = false;
};

struct EndRecord {
    uint64_t directoryOffset = 0;
    uint64_t directorySize = 0;
    uint32_t entries = 0;
    uint64_t position = 0;  // of the record in the file
};

// The last end of central directory record of the file whose fields make
// sense; none when there is none, or when it says ZIP64.
std::optional<EndRecord> findEndRecord(const File& file, uint64_t fileSize)
{
    if (fileSize < endRecordBytes)
        return std::nullopt;
    const uint64_t tailSize = std::min<uint64_t>(fileSize, endRecordBytes + largestComment);
    const uint64_t tailStart = fileSize - tailSize;
    std::vector<uint8_t> tail;
    if (!file.readAt(tailStart, size_t(tailSize), tail))
        return std::nullopt;
    for (size_t at = tail.size() - endRecordBytes + 1; at-- > 0;) {
        const uint8_t* p = tail.data() + at;
        if (std::memcmp(p, "PK\x05\x06", 4) != 0)
            continue;
        const uint16_t disk = le16(p + 4), directoryDisk = le16(p + 6);
        const uint16_t entriesHere = le16(p + 8), entries = le16(p + 10);
        const uint32_t size = le32(p + 12), offset = le32(p + 16);
        const uint16_t comment = le16(p + 20);
        if (at + endRecordBytes + comment > tail.size())
            continue;
        if (entries == 0xFFFF || size == 0xFFFFFFFF || offset == 0xFFFFFFFF)
            return std::nullopt;
        // A ZIP64 locator just before the record: the directory is told
        // there, which this reader does not follow.
        if (at >= 20 && std::memcmp(p - 20, "PK\x06\x07", 4) == 0)
            return std::nullopt;
        const uint64_t position = tailStart + at;
        if (disk != 0 || directoryDisk != 0 || entriesHere != entries || size > position)
            return std::nullopt;
        EndRecord record;
        record.directoryOffset = offset;
        record.directorySize = size;
        record.entries = entries;
        record.position = position;
        return record;
    }
    return std::nullopt;
}

// Info-ZIP's Unicode path field (0x7075): version 1, the CRC-32 of the
// stored name, then the name in UTF-8.
std::optional<std::string> unicodePath(std::string_view extra)
{
    size_t at = 0;
    while (extra.size() - at >= 4) {
        const auto* p = reinterpret_cast<const uint8_t*>(extra.data() + at);
        const uint16_t id = le16(p), length = le16(p + 2);
        if (extra.size() - at - 4 < length)
            return std::nullopt;
        if (id == 0x7075 && length >= 5 && p[4] == 1) {
            const std::string_view name = extra.substr(at + 4 + 5, length - 5);
            if (isUtf8(name))
                return std::string(name);
        }
        at += 4 + size_t(length);
    }
    return std::nullopt;
}

} // namespace

namespace {

std::optional<std::vector<ZipDirectoryEntry>> readDirectory(const File& file, size_t maxEntries);

} // namespace

std::optional<std::vector<ZipDirectoryEntry>> readZipDirectory(const std::string& path, size_t maxEntries)
{
    return readDirectory(File(path), maxEntries);
}

std::optional<std::vector<ZipDirectoryEntry>> readZipDirectory(int fd, size_t maxEntries)
{
    return readDirectory(File(fd), maxEntries);
}

namespace {

std::optional<std::vector<ZipDirectoryEntry>> readDirectory(const File& file, size_t maxEntries)
{
    const std::optional<uint64_t> fileSize = file.size();
    if (!fileSize)
        return std::nullopt;
    const std::optional<EndRecord> end = findEndRecord(file, *fileSize);
    if (!end || end->entries > maxEntries || end->directorySize > largestDirectory)
        return std::nullopt;

    // The directory where the record says, or, in an archive with data
    // before it (a self-extracting one), just before the record.
    std::vector<uint8_t> directory;
    bool found = false;
    for (const uint64_t start : {end->directoryOffset, end->position - end->directorySize}) {
        if (start > end->position || end->directorySize > end->position - start)
            continue;
        if (!file.readAt(start, size_t(end->directorySize), directory))
            return std::nullopt;
        if (end->entries == 0 || (directory.size() >= 4 && std::memcmp(directory.data(), "PK\x01\x02", 4) == 0)) {
            found = true;
            break;
        }
    }
    if (!found)
        return std::nullopt;

    std::vector<ZipDirectoryEntry> entries;
    entries.reserve(end->entries);
    size_t at = 0;
    for (uint32_t i = 0; i < end->entries; ++i) {
        if (directory.size() - at < entryHeaderBytes)
            return std::nullopt;
        const uint8_t* p = directory.data() + at;
        if (std::memcmp(p, "PK\x01\x02", 4) != 0)
            return std::nullopt;
        const uint16_t flags = le16(p + 8);
        const size_t nameLength = le16(p + 28), extraLength = le16(p + 30), commentLength = le16(p + 32);
        const uint32_t offset = le32(p + 42);
        if (directory.size() - at - entryHeaderBytes < nameLength + extraLength + commentLength)
            return std::nullopt;
        if (offset == 0xFFFFFFFF)
            return std::nullopt;
        const auto* text = reinterpret_cast<const char*>(p + entryHeaderBytes);
        const std::string_view stored(text, nameLength);
        const std::string_view extra(text + nameLength, extraLength);
        ZipDirectoryEntry entry;
        if ((flags & 0x0800) != 0 && isUtf8(stored)) {
            entry.name = std::string(stored);
        } else if (std::optional<std::string> unicode = unicodePath(extra)) {
            entry.name = std::move(*unicode);
        } else {
            entry.name = nameFromLegacyBytes(stored);
        }
        entry.localHeaderOffset = offset;
        entries.push_back(std::move(entry));
        at += entryHeaderBytes + nameLength + extraLength + commentLength;
    }
    return entries;
}

} // namespace

} // namespace pagrin
