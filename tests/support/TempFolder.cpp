/*
 * Makes a uniquely named scratch folder, writes files and subfolders into it and deletes the whole
 * tree when the object goes. Paths for files and subfolders are joined to the one the constructor
 * stored. Before deleting, the destructor walks the tree to restore the owner's rights, since a
 * folder without them could not be emptied.
 */
#include "TempFolder.h"

#include "Files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace pagrin::test {

namespace fs = std::filesystem;

namespace {

// Gives the owner every right on `folder` and on every folder below it, so
// that all of it can be removed; links are not followed.
void openUp(const fs::path& folder)
{
    std::error_code ec;
    // Comes before the listing, which fails on a folder the owner may not read.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec, so that one entry whose type cannot be read does not end the loop.
        std::error_code typeError;
        if (it->symlink_status(typeError).type() == fs::file_type::directory)
            openUp(it->path());
    }
}

} // namespace

TempFolder::TempFolder(std::string_view prefix)
{
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    // Replaces the X's inside pattern itself, so pattern then holds the real path.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder " + pattern + ": " + std::strerror(errno));
    path_ = pattern;
    // mkdtemp makes it for its owner alone.
    std::error_code ec;
    fs::permissions(path_,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
                        | fs::perms::others_exec,
                    ec);
    if (ec) {
        // The destructor does not run for a constructor that throws.
        fs::remove(path_, ec);
        throw std::runtime_error("cannot open the temporary folder " + pattern + " to other users");
    }
}

TempFolder::~TempFolder()
{
    openUp(path_);
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string TempFolder::file(const std::string& relative) const
{
    return (path_ / relative).string();
}

std::string TempFolder::write(const std::string& relative, std::string_view content) const
{
    return write(relative, std::vector<uint8_t>(content.begin(), content.end()));
}

std::string TempFolder::write(const std::string& relative, const std::vector<uint8_t>& bytes) const
{
    const fs::path p = path_ / relative;
    fs::create_directories(p.parent_path());
    writeBytes(p.string(), bytes);
    return p.string();
}

std::string TempFolder::folder(const std::string& relative) const
{
    const fs::path p = path_ / relative;
    fs::create_directories(p);
    return p.string();
}

} // namespace pagrin::test
