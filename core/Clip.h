#pragma once
// One clip: a picture of the list. It is a picture file, a picture entry
// of a comic archive, a page of a PDF, or a page of a TIFF of several pages.

#include "core/ImageFormat.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pagrin {

// Process-wide counter of clip ids (`nextClipId`): 1 at start, never reused
// during a run. Returns the id the next accepted clip will take.
int32_t nextClipIdPeek();

// Where a clip's picture comes from.
enum class ClipSource : int32_t {
    File = 0,          // the file at `path`
    ArchiveEntry = 1,  // entry `entryPath` of the archive at `path`
    PdfPage = 2,       // page `pageNumber` of the PDF at `path`
    TiffPage = 3,      // page `pageNumber` (directory `tiffDirectory`) of the TIFF at `path`
};

// Whether a clip's double pages are cut in two: as the book's options say
// (imageAutoPaging), or by a choice made for that clip alone.
enum class PageCut : int32_t {
    AsBook = 0,
    CutDoublePages = 1,
    KeepWhole = 2,
};

class Clip {
public:
    // Looks the path up and decides whether the file is a picture the list
    // takes: an existing regular file (links followed) under 4 GiB with a
    // picture extension and a non-empty name. An accepted clip takes the next
    // id; a refused one keeps id -1 and is simply discarded by its builder.
    explicit Clip(std::string path);
    virtual ~Clip() = default;

    // A picture entry of an archive (its name as the archive lists it, and
    // its place among the archive's headers), accepted as listed: the
    // archive was read to find it. Its format comes from the entry's
    // extension; null when that is not a picture's.
    static std::unique_ptr<Clip> archiveEntry(const std::string& archivePath, const std::string& entryPath,
                                              int64_t ordinal, int64_t claimedBytes = -1);
    // Page `pageNumber` (from 1) of the PDF at `pdfPath`.
    static std::unique_ptr<Clip> pdfPage(const std::string& pdfPath, int32_t pageNumber);
    // Page `pageNumber` (from 1) of the TIFF at `tiffPath`, stored in its
    // directory `directory` (from 0; reduced-size copies are not pages).
    static std::unique_ptr<Clip> tiffPage(const std::string& tiffPath, int32_t pageNumber, int32_t directory);

    bool isValid() const { return id > 0; }

    bool isInBook() const { return source != ClipSource::File; }

    int32_t id = -1;                           // > 0 when accepted
    // The file name cut before its last '.', UTF-8; for a clip of a book,
    // the book's file name, " / " and the entry's name cut so, or the page
    // number: "Vol 1.cbz / 003", "book.pdf / 12".
    std::string name;
    std::string path;                          // exactly as handed in, UTF-8 (the book's, for a clip of a book)
    ImageFormat format = ImageFormat::None;    // None for a PDF page

    ClipSource source = ClipSource::File;
    std::string bookName;                      // the book's file name ("Vol 1.cbz"); empty for a file
    std::string entryPath;                     // the entry's name in its archive
    std::string entryName;                     // that name's final part cut before its last '.'
    int64_t entryOrdinal = -1;                 // the entry's place among its archive's headers
    int64_t entryBytes = -1;                   // the size its header claims; -1 when none
    int32_t pageNumber = 0;                    // the PDF's or TIFF's page, from 1
    int32_t tiffDirectory = 0;                 // the TIFF page's directory, from 0
    PageCut cut = PageCut::AsBook;             // see pageOptionsFor (core/ClipPageOptions.h)

    // Where a folder that was added as a whole holds the clip: the folder as
    // handed in, and the path of the clip's file (the picture, or the book it
    // is a page of) inside it, '/' between folders. Both empty for a file or
    // a book added on its own.
    std::string folderRoot;
    std::string pathInFolder;

private:
    Clip() = default;
};

// The format for an extension such as ".JPG" (ASCII letters are lower-cased
// first); ImageFormat::None when the list does not take it.
ImageFormat imageFormatForExtension(const std::string& extension);

// Whether a file of this name (no folders) is a picture the list takes: a
// picture's extension after a non-empty name.
bool isPictureFileName(std::string_view fileName);

// The text with A to Z lower-cased; the bytes of multibyte UTF-8 sequences
// are all above 0x7F and stay as they are.
std::string asciiLower(std::string_view text);

// The final component of a path (after its last separator).
std::string_view finalPathComponent(std::string_view path);

// Which picture a clip is, for messages: a book's name (or its path inside
// the folder it was found in), " / " and the entry's path inside the book
// or the page number ("skip.cbz / ch2/07.png", "scans.tif / 3"); a file's
// path inside the folder it was found in, or its path as handed in.
std::string clipPlace(const Clip& clip);

} // namespace pagrin
