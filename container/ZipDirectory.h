#pragma once
// The central directory of a ZIP, read here with bounded reads beside
// libarchive's reader: libarchive lists an archive's entries by where their
// data starts, and passes over, without a word, every entry whose data
// starts where an earlier one's does. Held against this directory the
// listing can name the entries it never got.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pagrin {

struct ZipDirectoryEntry {
    // The name as UTF-8 (the UTF-8 flag, Info-ZIP's Unicode path field,
    // else the bytes as nameFromLegacyBytes reads them), as stored: no
    // separator or leading "./" changed.
    std::string name;
    uint64_t localHeaderOffset = 0;
};

// The entries of the central directory of the ZIP at `path`, in directory
// order, at most `maxEntries` of them. None when the file has no end of
// central directory record, when the directory does not lie whole inside
// the file or is damaged, when it is a ZIP64 directory (this reader does
// not follow one), or when it holds more than `maxEntries` entries. Nothing
// past the end of the file is ever read.
std::optional<std::vector<ZipDirectoryEntry>> readZipDirectory(const std::string& path, size_t maxEntries);
// The same from a descriptor of the file, read with pread() alone.
std::optional<std::vector<ZipDirectoryEntry>> readZipDirectory(int fd, size_t maxEntries);

} // namespace pagrin
