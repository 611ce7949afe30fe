#include "swf/SwfFileSave.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>

namespace pagrin {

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

// Every byte to the file (and on disk, unless the caller syncs it) before
// the file gets a name, so that a named file is always a whole one.
std::error_code writeAndSync(int fd, std::span<const uint8_t> bytes, FileSync sync)
{
    if (std::error_code error = writeAll(fd, bytes.data(), bytes.size()))
        return error;
    if (sync == FileSync::BeforeNaming) {
        if (::fsync(fd) != 0)
            return lastSystemError();
    } else {
        // The disk starts writing now, so that the caller's sync later
        // finds little left to wait for.
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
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
std::error_code writeNamedTemporary(std::span<const uint8_t> bytes, const std::string& folder,
                                    const std::string& name, FileSync sync, std::string& temporaryPath)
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
    std::error_code error = writeAndSync(fd, bytes, sync);
    if (::close(fd) != 0 && !error)
        error = lastSystemError();
    if (error)
        ::unlink(temporaryPath.c_str());
    return error;
}

// Writes `bytes` to a file beside the target (same folder, so that the final
// rename stays on one file system) and names it `temporaryPath`. Made with
// mode 0666 so the umask applies as for any other file the program writes.
std::error_code writeTemporaryBeside(std::span<const uint8_t> bytes, const std::string& path, FileSync sync,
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
        return writeNamedTemporary(bytes, folder, name, sync, temporaryPath);
    }
    std::error_code error = writeAndSync(fd, bytes, sync);
    if (!error)
        error = linkUnnamed(fd, folder, name, temporaryPath);
    if (::close(fd) != 0 && !error) {
        error = lastSystemError();
        ::unlink(temporaryPath.c_str());
    }
    return error;
}

}  // namespace

std::error_code saveFileWhole(const std::string& path, std::span<const uint8_t> bytes, FileSync sync)
{
    if (bytes.empty() || path.empty() || path.back() == '/')
        return std::make_error_code(std::errc::invalid_argument);
    std::string temporaryPath;
    if (std::error_code error = writeTemporaryBeside(bytes, path, sync, temporaryPath))
        return error;
    if (::rename(temporaryPath.c_str(), path.c_str()) != 0) {
        const std::error_code error = lastSystemError();
        ::unlink(temporaryPath.c_str());
        return error;
    }
    return {};
}

}  // namespace pagrin
