#include "container/BookKind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <string_view>

namespace pagrin {

namespace {

// Bytes the file starts with, one per kind of archive libarchive reads here.
constexpr std::string_view archiveStarts[] = {
    std::string_view("PK\x03\x04", 4),                  // ZIP, its first entry
    std::string_view("PK\x05\x06", 4),                  // ZIP without entries
    std::string_view("Rar!\x1A\x07", 6),                // RAR 4 and RAR 5
    std::string_view("7z\xBC\xAF\x27\x1C", 6),          // 7z
    std::string_view("\x1F\x8B\x08", 3),                // gzip (deflate)
    std::string_view("\xFD\x37\x7A\x58\x5A\x00", 6),    // xz
    std::string_view("\x28\xB5\x2F\xFD", 4),            // zstd
};

// "ustar" at 257: a POSIX or a GNU TAR header.
constexpr size_t tarMagicAt = 257;

} // namespace

BookKind bookKindOfFile(const std::string& path)
{
    // Without blocking: a FIFO's open would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return BookKind::None;
    const BookKind kind = bookKindOfDescriptor(fd);
    ::close(fd);
    return kind;
}

BookKind bookKindOfDescriptor(int fd)
{
    struct stat info {};
    std::array<char, bookKindBytes> start{};
    size_t have = 0;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        while (have < start.size()) {
            const ssize_t got = ::pread(fd, start.data() + have, start.size() - have, off_t(have));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            have += size_t(got);
        }
    }
    const std::string_view bytes(start.data(), have);

    for (const std::string_view magic : archiveStarts) {
        if (bytes.starts_with(magic))
            return BookKind::Archive;
    }
    if (bytes.size() >= 4 && bytes.starts_with("BZh") && bytes[3] >= '1' && bytes[3] <= '9')
        return BookKind::Archive;
    if (bytes.size() >= tarMagicAt + 5 && bytes.substr(tarMagicAt, 5) == "ustar")
        return BookKind::Archive;
    if (bytes.find("%PDF-") != std::string_view::npos)
        return BookKind::Pdf;
    return BookKind::None;
}

} // namespace pagrin
