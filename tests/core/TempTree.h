#pragma once
// A scratch folder for one test, removed with everything in it afterwards.

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <cstdlib>

namespace pagrin::test {

class TempTree {
public:
    TempTree()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pagrin-cliplist-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
    }

    ~TempTree()
    {
        std::error_code ec;
        // Folders a test made unreadable must be opened again to be removed.
        for (auto it = std::filesystem::recursive_directory_iterator(
                 root_, std::filesystem::directory_options::skip_permission_denied, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
        }
        std::filesystem::remove_all(root_, ec);
    }

    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::filesystem::path& root() const { return root_; }

    // The path of `relative` inside the tree, as UTF-8 text.
    std::string path(const std::string& relative) const { return (root_ / relative).string(); }

    // Writes a small file (and the folders above it).
    std::string file(const std::string& relative, const std::string& content = "picture") const
    {
        const std::filesystem::path p = root_ / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }

    std::string folder(const std::string& relative) const
    {
        const std::filesystem::path p = root_ / relative;
        std::filesystem::create_directories(p);
        return p.string();
    }

private:
    std::filesystem::path root_;
};

} // namespace pagrin::test
