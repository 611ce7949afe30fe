/*
 * Makes folders through mkdir or std::filesystem and returns failures as an error_code, a folder
 * already there counting as success.
 */
#include "export/Folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

namespace pagrin {

namespace {

bool isFolder(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

std::error_code makeFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0777) == 0)
        return {};
    // errno is copied before isFolder runs, since its stat call may overwrite it.
    const std::error_code error(errno, std::system_category());
    if (error == std::errc::file_exists && isFolder(path))
        return {};
    return error;
}

std::error_code makeFolders(const std::string& path)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path), error);
    // Success is reported only once stat confirms a folder at the path.
    if (!error && !isFolder(path))
        return std::make_error_code(std::errc::not_a_directory);
    return error;
}

} // namespace pagrin
