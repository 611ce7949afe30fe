#pragma once
// UTF-8 text to and from std::filesystem paths, whatever the platform's
// native path encoding.

#include <filesystem>
#include <string>
#include <string_view>

namespace pagrin {

inline std::filesystem::path fsPathFromUtf8(std::string_view utf8)
{
    return std::filesystem::path(
        std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

inline std::string utf8FromFsPath(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

} // namespace pagrin
