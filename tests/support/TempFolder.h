#pragma once
// A scratch folder of a test's own, removed with everything in it afterwards.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pagrin::test {

class TempFolder {
public:
    // A new, empty folder "<prefix>-XXXXXX" in the system's temporary folder
    // that other users may enter and list (as mkdir makes one under the usual
    // umask), so that a test can run a child as another user on files inside
    // it; throws std::runtime_error when none can be made.
    explicit TempFolder(std::string_view prefix = "pagrin-test");
    // Removes the folder and all in it, folders a test made unreadable too.
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // The path of `relative` inside the folder, as UTF-8 text; makes nothing.
    std::string file(const std::string& relative) const;

    // Writes the file `relative` (and the folders above it) and returns its
    // path; by default a few bytes that are no picture. Throws
    // std::runtime_error when it cannot be written.
    std::string write(const std::string& relative, std::string_view content = "picture") const;
    std::string write(const std::string& relative, const std::vector<uint8_t>& bytes) const;

    // Makes the folder `relative` (and the folders above it) and returns its path.
    std::string folder(const std::string& relative) const;

private:
    std::filesystem::path path_;
};

} // namespace pagrin::test
