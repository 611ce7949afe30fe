/*
 * Sorts a refused picture into a SkipKind by opening its file again: failures of the system come
 * first, then the size, then the preparer's text, and what is left counts as not a picture.
 */
#include "export/SkipReason.h"

#include "image/PagePreparer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace pagrin {

namespace {

// The page preparer's words when an allocation failed on the way.
constexpr const char* preparerOutOfMemory = "out of memory";

} // namespace

SkipReason skipReasonFor(const std::string& path, std::string preparerError)
{
    SkipReason reason;
    reason.detail = std::move(preparerError);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason.kind = SkipKind::CannotRead;
        reason.error = std::error_code(errno, std::system_category());
        return reason;
    }
    struct stat status {};
    const bool known = ::fstat(fd, &status) == 0;
    // errno is copied before close(), which may overwrite it.
    const std::error_code statError = known ? std::error_code() : std::error_code(errno, std::system_category());
    ::close(fd);
    if (!known) {
        reason.kind = SkipKind::CannotRead;
        reason.error = statError;
    } else if (S_ISDIR(status.st_mode)) {
        reason.kind = SkipKind::CannotRead;
        // Opening a directory read-only succeeds, so it has to be caught here by its mode.
        reason.error = std::make_error_code(std::errc::is_a_directory);
    } else if (uint64_t(status.st_size) > maxPictureFileBytes) {
        reason.kind = SkipKind::TooLarge;
    } else if (reason.detail == preparerOutOfMemory) {
        // Found by exact comparison, so preparerOutOfMemory must match the preparer's wording to
        // the letter.
        reason.kind = SkipKind::OutOfMemory;
    } else {
        reason.kind = SkipKind::NotAPicture;
    }
    return reason;
}

} // namespace pagrin
