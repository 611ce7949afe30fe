#pragma once
// The pages of a TIFF file. Scanners write a whole chapter into one TIFF, a
// page a directory; some writers add reduced-size copies (thumbnails) and
// masks as directories of their own, which are not pages.

#include <cstdint>
#include <string>
#include <vector>

namespace pagrin {

// The most directories one listing looks at.
inline constexpr int32_t maxTiffDirectories = 100000;

struct TiffPages {
    bool opened = false;             // false: not a TIFF libtiff can open; `error` says why
    std::vector<int32_t> directories;  // the directory (from 0) of each page, in file order
    // Set when the listing stopped early (a damaged directory, too many):
    // the pages in `directories` can be read, the rest cannot.
    std::string error;
};

// Lists the pages of the TIFF at `path` (UTF-8), at most `maxPages` of them.
TiffPages listTiffPages(const std::string& path, int32_t maxPages);
// The same for a TIFF open for reading at `fd`, read from its start; the
// caller keeps the descriptor (the listing reads through a copy of it).
TiffPages listTiffPagesOfDescriptor(int fd, int32_t maxPages);

} // namespace pagrin
