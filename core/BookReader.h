#pragma once
// What the adder learns of a book by reading it: the pictures of an
// archive, the pages of a PDF and of a TIFF, and what kind of book a file
// is by its first bytes. The adder reads no file's contents itself: it asks
// a reader that it is handed. The front ends hand it one whose reading is
// done in the confined decoding workers (worker/WorkerBookReader.h); a
// test may hand it one that reads in its own process.

#include "container/ArchiveReader.h"
#include "container/BookKind.h"
#include "container/TiffPages.h"

#include <cstdint>
#include <string>

namespace pagrin {

// A PDF's pages, or why it cannot be read.
struct PdfPageCount {
    bool opened = false;  // false: `error` says why
    int32_t pages = 0;
    std::string error;
};

class BookReader {
public:
    virtual ~BookReader() = default;

    // The picture entries of the archive at `path` (UTF-8), at most
    // `maxPictures`, by the picture-name rule of the list
    // (isPictureFileName); a reading that failed altogether comes back not
    // opened, with its reason as the damage.
    virtual ArchiveListing listArchive(const std::string& path, int64_t maxPictures) = 0;
    virtual PdfPageCount countPdfPages(const std::string& path) = 0;
    // The pages of the TIFF at `path`, at most `maxPages`.
    virtual TiffPages listTiffPages(const std::string& path, int32_t maxPages) = 0;
    // What kind of book the file at `path` is by its first bytes (see
    // container/BookKind.h); None when it cannot be told.
    virtual BookKind bookKindOfFile(const std::string& path) = 0;
};

} // namespace pagrin
