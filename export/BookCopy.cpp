/*
 * Checks the source book and counts its part movies before anything is written at the target. The
 * parts and then the index movie go into the staging folder of a BookReplacement, and commit()
 * puts them in place together. Every return before commit() destroys `book`, whose destructor
 * removes what was staged, so no branch cleans up by itself. Reading and writing failures are kept
 * apart, because the result names the source file for one and the final target path for the other.
 */
#include "export/BookCopy.h"

#include "export/BookReplacement.h"
#include "export/ExportJob.h"
#include "export/Folders.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace pagrin {

namespace {

std::error_code lastSystemError()
{
    return {errno, std::system_category()};
}

// An empty `error` means the copy succeeded; `reading` has a meaning only beside an error.
struct FileCopyError {
    bool reading = false;
    std::error_code error;
};

// Copies `from` to the new file `to`, synced before it is closed.
FileCopyError copyFile(const std::string& from, const std::string& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return {true, lastSystemError()};
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        // The error is taken before close(), which may change errno.
        const FileCopyError failed{false, lastSystemError()};
        ::close(in);
        return failed;
    }
    FileCopyError failed;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            failed = {true, lastSystemError()};
            break;
        }
        if (got == 0)
            break;
        // One write may take less than it was given: of 65536 bytes read, 40000 may go first, and
        // the next call starts at 40000 with 25536 left.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer.data() + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            // A write of 0 bytes sets no errno, so it is reported as a full disk rather than with
            // a stale code.
            if (put <= 0) {
                failed = {false, put < 0 ? lastSystemError() : std::make_error_code(std::errc::no_space_on_device)};
                break;
            }
            done += put;
        }
        // The break above leaves only the write loop; this one ends the copy.
        if (failed.error)
            break;
    }
    if (!failed.error && ::fsync(out) != 0)
        failed = {false, lastSystemError()};
    // close() can still report a failed write, but an earlier error is the one kept.
    if (::close(out) != 0 && !failed.error)
        failed = {false, lastSystemError()};
    ::close(in);
    return failed;
}

bool isFile(const std::string& path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

} // namespace

ExportResult copyBook(const std::string& indexPath, const std::string& toFolder, const CopyProgress& progress)
{
    std::string sourceFolder, baseName;
    if (!splitTargetPath(indexPath, sourceFolder, baseName))
        return ExportResult::failed(ExportFailure::None, indexPath, std::make_error_code(std::errc::invalid_argument));
    if (::access(indexPath.c_str(), R_OK) != 0)
        return ExportResult::failed(ExportFailure::None, indexPath, lastSystemError());
    const std::string sourceParts = sourceFolder + baseName + "_files/";
    int32_t partCount = 0;
    // Numbering must run without gaps: with 1.swf, 2.swf and 4.swf the count is 2.
    while (isFile(sourceParts + std::to_string(partCount + 1) + ".swf"))
        ++partCount;
    if (partCount == 0)
        return ExportResult::failed(ExportFailure::None, sourceParts + "1.swf",
                                    std::make_error_code(std::errc::no_such_file_or_directory));

    BookReplacement book(toFolder, baseName);
    if (ExportResult opened = book.open(); !opened.ok())
        return opened;
    if (std::error_code error = makeFolder(book.stagedPartsFolder()))
        return ExportResult::failed(ExportFailure::PartsFolder, book.finalPathOf(book.stagedPartsFolder()), error);

    // The index movie counts as one more file: three parts give progress 1, 2 and 3 of 4, and 4 of
    // 4 only after commit().
    const int32_t total = partCount + 1;
    for (int32_t n = 1; n <= partCount; ++n) {
        const std::string name = std::to_string(n) + ".swf";
        const std::string to = book.stagedPartsFolder() + name;
        if (const FileCopyError failed = copyFile(sourceParts + name, to); failed.error) {
            ExportResult result =
                failed.reading ? ExportResult::failed(ExportFailure::None, sourceParts + name, failed.error)
                               : ExportResult::failed(ExportFailure::PartMovie, book.finalPathOf(to), failed.error);
            result.partNumber = n;
            return result;
        }
        if (progress && !progress(n, total))
            return ExportResult::cancelled();
    }
    if (const FileCopyError failed = copyFile(indexPath, book.stagedIndexPath()); failed.error)
        return failed.reading ? ExportResult::failed(ExportFailure::None, indexPath, failed.error)
                              : ExportResult::failed(ExportFailure::IndexMovie,
                                                     book.finalPathOf(book.stagedIndexPath()), failed.error);
    ExportResult placed = book.commit();
    placed.keptFiles = book.keptFiles();
    placed.partCount = partCount;
    // The answer is ignored here, since the book is already in place.
    if (placed.ok() && progress)
        progress(total, total);
    return placed;
}

} // namespace pagrin
