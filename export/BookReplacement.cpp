#include "export/BookReplacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <regex>
#include <system_error>
#include <thread>
#include <utility>

namespace pagrin {

namespace {

constexpr const char* stagingMark = ".pagrin-tmp-";
constexpr size_t stagingSuffixLength = 6;  // mkdtemp's XXXXXX

std::error_code lastSystemError()
{
    return {errno, std::system_category()};
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

bool statNoFollow(const std::string& path, struct stat& status)
{
    return ::lstat(path.c_str(), &status) == 0;
}

// The temporary a file save leaves when it is killed on a file system
// without unnamed files: ".NAME.PID-COUNT-XXXXXXXX.tmp".
bool isSaveTemporaryName(const std::string& name)
{
    static const std::regex pattern(R"(\..+\.[0-9]+-[0-9]+-[0-9a-f]{8}\.tmp)");
    return std::regex_match(name, pattern);
}

bool isOwnPartsFolderFile(const std::string& name)
{
    return BookReplacement::isPartMovieName(name) || isSaveTemporaryName(name);
}

// A rename that is then on disk: the folder's entry is synced.
std::error_code syncFolder(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return lastSystemError();
    std::error_code error;
    if (::fsync(fd) != 0 && errno != EINVAL)  // EINVAL: a file system that cannot sync folders
        error = lastSystemError();
    ::close(fd);
    return error;
}

// Puts every regular file of `folders` on disk, several at once: the waits
// for the disk overlap (a journaling file system commits them together),
// where one file after the other would wait for each. The first failure,
// with the file it was met on.
std::error_code syncFilesIn(const std::vector<std::string>& folders, std::string& failedPath)
{
    std::vector<std::string> paths;
    for (const std::string& folder : folders) {
        for (const std::string& name : namesIn(folder)) {
            struct stat status {};
            const std::string path = folder + (folder.ends_with('/') ? "" : "/") + name;
            if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode))
                paths.push_back(path);
        }
    }
    std::atomic<size_t> next{0};
    std::mutex guard;
    std::error_code first;
    const auto syncSome = [&] {
        for (size_t i = next++; i < paths.size(); i = next++) {
            const int fd = ::open(paths[i].c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            std::error_code error;
            if (fd < 0 || ::fsync(fd) != 0)
                error = lastSystemError();
            if (fd >= 0)
                ::close(fd);
            if (error) {
                std::lock_guard lock(guard);
                if (!first) {
                    first = error;
                    failedPath = paths[i];
                }
            }
        }
    };
    std::vector<std::thread> helpers;
    const size_t most = std::min<size_t>(paths.size(), 8);
    try {
        for (size_t i = 1; i < most; ++i)
            helpers.emplace_back(syncSome);
    } catch (const std::system_error&) {
        // Fewer threads: the calling one syncs what is left.
    }
    syncSome();
    for (std::thread& helper : helpers)
        helper.join();
    return first;
}


// Renames without ever replacing what stands at `to`.
bool renameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    struct stat status {};
    if (statNoFollow(to, status))
        return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// Removes from a parts folder the files an export makes there, and the
// folder if nothing else is left in it.
void removeOwnPartsFolder(const std::string& folder)
{
    for (const std::string& name : namesIn(folder)) {
        struct stat status {};
        const std::string path = folder + "/" + name;
        if (statNoFollow(path, status) && S_ISREG(status.st_mode) && isOwnPartsFolderFile(name))
            ::unlink(path.c_str());
    }
    ::rmdir(folder.c_str());
}

} // namespace

BookReplacement::BookReplacement(std::string folder, std::string baseName)
    : folder_(std::move(folder)), baseName_(std::move(baseName))
{
}

BookReplacement::~BookReplacement()
{
    if (!staging_.empty() && !committed_)
        removeStaging(staging_);
    if (stagingLock_ >= 0)
        ::close(stagingLock_);
}

bool BookReplacement::isPartMovieName(const std::string& name)
{
    static const std::regex pattern(R"([1-9][0-9]*\.swf)");
    return std::regex_match(name, pattern);
}

std::string BookReplacement::targetIndexPath() const
{
    return folder_ + baseName_ + ".swf";
}

std::string BookReplacement::targetPartsFolder() const
{
    return folder_ + baseName_ + "_files";
}

std::string BookReplacement::stagedIndexPath() const
{
    return staging_ + baseName_ + ".swf";
}

std::string BookReplacement::stagedPartsFolder() const
{
    return staging_ + baseName_ + "_files/";
}

std::string BookReplacement::finalPathOf(const std::string& path) const
{
    if (staging_.empty() || path.compare(0, staging_.size(), staging_) != 0)
        return path;
    return folder_ + path.substr(staging_.size());
}

// Only what an export puts in its staging folder is removed: the index
// movie, the parts folders with their part movies, save temporaries. A file
// of the user's that was on its way from an earlier parts folder to the new
// one when the process was killed keeps the folder, and is not lost.
void BookReplacement::removeStaging(const std::string& staging) const
{
    const std::string partsName = baseName_ + "_files";
    for (const std::string& name : namesIn(staging)) {
        struct stat status {};
        const std::string path = staging + name;
        if (!statNoFollow(path, status))
            continue;
        if (S_ISDIR(status.st_mode) && (name == partsName || name == partsName + ".earlier"))
            removeOwnPartsFolder(path);
        else if (S_ISLNK(status.st_mode) && name == partsName)
            ::unlink(path.c_str());  // an earlier parts folder that was a link: the link goes
        else if (S_ISREG(status.st_mode) && (name == baseName_ + ".swf" || isSaveTemporaryName(name)))
            ::unlink(path.c_str());
    }
    ::rmdir(staging.c_str());
}

void BookReplacement::removeLeftovers() const
{
    const std::string prefix = "." + baseName_ + stagingMark;
    for (const std::string& name : namesIn(folder_)) {
        if (name.size() != prefix.size() + stagingSuffixLength || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        struct stat status {};
        if (!statNoFollow(folder_ + name, status) || !S_ISDIR(status.st_mode))
            continue;
        // A staging folder whose export still runs (another process writing
        // the same book) is locked by it; a killed one's lock went with it.
        const int fd = ::open((folder_ + name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            removeStaging(folder_ + name + "/");
        ::close(fd);
    }
}

ExportResult BookReplacement::open()
{
    removeLeftovers();
    const std::string parts = targetPartsFolder();
    struct stat status {};
    if (::stat(parts.c_str(), &status) == 0 && !S_ISDIR(status.st_mode))
        return ExportResult::failed(ExportFailure::PartsFolder, parts + "/",
                                    std::make_error_code(std::errc::file_exists));
    // A folder of the user's by a part movie's name would have to go for
    // the new part: that part cannot be written.
    for (const std::string& name : namesIn(parts)) {
        struct stat entry {};
        if (isPartMovieName(name) && statNoFollow(parts + "/" + name, entry) && !S_ISREG(entry.st_mode)) {
            ExportResult failed = ExportResult::failed(ExportFailure::PartMovie, parts + "/" + name,
                                                       std::make_error_code(std::errc::is_a_directory));
            failed.partNumber = std::atoi(name.c_str());
            return failed;
        }
    }
    if (statNoFollow(targetIndexPath(), status) && S_ISDIR(status.st_mode))
        return ExportResult::failed(ExportFailure::IndexMovie, targetIndexPath(),
                                    std::make_error_code(std::errc::is_a_directory));

    std::string pattern = folder_ + "." + baseName_ + stagingMark + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return ExportResult::failed(ExportFailure::PartsFolder, parts + "/", lastSystemError());
    staging_ = pattern + "/";
    stagingLock_ = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (stagingLock_ >= 0)
        ::flock(stagingLock_, LOCK_EX | LOCK_NB);
    return ExportResult::done();
}

void BookReplacement::movePartsBack()
{
    const std::string target = targetPartsFolder();
    std::string staged = stagedPartsFolder();
    staged.pop_back();
    if (exchanged_) {
        ::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE);
    } else {
        ::rename(target.c_str(), staged.c_str());
        if (!earlierParts_.empty())
            ::rename(earlierParts_.c_str(), target.c_str());
    }
    exchanged_ = false;
    earlierParts_.clear();
    syncFolder(folder_);
}

ExportResult BookReplacement::commit()
{
    const std::string target = targetPartsFolder();
    std::string staged = stagedPartsFolder();
    staged.pop_back();
    if (staging_.empty())
        return ExportResult::failed(ExportFailure::PartsFolder, target + "/",
                                    std::make_error_code(std::errc::invalid_argument));
    // The staged movies are put on disk here, all at once, then their names.
    std::string unsynced;
    if (std::error_code error = syncFilesIn({staged, staging_}, unsynced)) {
        const bool index = unsynced == stagedIndexPath();
        return ExportResult::failed(index ? ExportFailure::IndexMovie : ExportFailure::PartMovie,
                                    finalPathOf(unsynced), error);
    }
    for (const std::string& folder : {staged, staging_}) {
        if (std::error_code error = syncFolder(folder))
            return ExportResult::failed(ExportFailure::PartsFolder, target + "/", error);
    }

    struct stat status {};
    const bool earlierExists = statNoFollow(target, status);
    // A parts folder that was a link to one elsewhere: the link is replaced,
    // and what it leads to is not the book's to empty.
    const bool earlierIsLink = earlierExists && S_ISLNK(status.st_mode);
    if (earlierExists) {
        if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
            exchanged_ = true;
            earlierParts_ = staged;
        } else if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
            // No swapping here: the earlier parts step aside first, which
            // leaves the earlier index without parts for a moment longer.
            const std::string aside = staged + ".earlier";
            if (::rename(target.c_str(), aside.c_str()) != 0)
                return ExportResult::failed(ExportFailure::PartsFolder, target + "/", lastSystemError());
            if (::rename(staged.c_str(), target.c_str()) != 0) {
                const std::error_code error = lastSystemError();
                ::rename(aside.c_str(), target.c_str());
                return ExportResult::failed(ExportFailure::PartsFolder, target + "/", error);
            }
            earlierParts_ = aside;
        } else {
            return ExportResult::failed(ExportFailure::PartsFolder, target + "/", lastSystemError());
        }
    } else if (::rename(staged.c_str(), target.c_str()) != 0) {
        return ExportResult::failed(ExportFailure::PartsFolder, target + "/", lastSystemError());
    }
    syncFolder(folder_);

    // From the rename above to the one below, the earlier index movie (if
    // any) stands over the new parts: the only moment at which the folder
    // holds neither the earlier book whole nor the new one. Before it, the
    // earlier book is as it was; after it, the new one is complete.
    if (::rename(stagedIndexPath().c_str(), targetIndexPath().c_str()) != 0) {
        const std::error_code error = lastSystemError();
        movePartsBack();
        return ExportResult::failed(ExportFailure::IndexMovie, targetIndexPath(), error);
    }
    committed_ = true;
    syncFolder(folder_);

    // What the user kept in the earlier parts folder moves on with the book;
    // only the earlier part movies go.
    if (!earlierParts_.empty() && !earlierIsLink) {
        for (const std::string& name : namesIn(earlierParts_)) {
            struct stat entry {};
            const std::string path = earlierParts_ + "/" + name;
            if (statNoFollow(path, entry) && S_ISREG(entry.st_mode) && isOwnPartsFolderFile(name))
                continue;
            if (renameNoReplace(path, target + "/" + name))
                keptFiles_.push_back(name);
        }
        syncFolder(target);
    }
    removeStaging(staging_);
    return ExportResult::done();
}

} // namespace pagrin
