/*
 * Turns a plain file, an archive entry, a PDF page or a TIFF page into a clip with display names
 * and an id. Names are judged by their last extension against one table; only the plain-file
 * constructor then asks the file system, while the three factories open nothing and rely on the
 * numbers they are handed. Each way draws its id from one shared counter as its last step, so
 * refused input uses none up. A refusal shows as a null pointer from a factory, but as a clip with
 * just its path filled in from the constructor. clipPlace turns a finished clip back into text
 * that says where it came from.
 */
#include "core/Clip.h"

#include "core/FsPath.h"

#include <atomic>
#include <filesystem>
#include <system_error>
#include <utility>

namespace pagrin {

namespace {

// Clips are only made on the user-interface thread, but an atomic costs
// nothing and keeps ids unique should another thread ever build one.
std::atomic<int32_t> nextClipId{1};

// 4 GiB: sizes that do not fit in 32 bits are refused.
constexpr std::uintmax_t sizeLimit = std::uintmax_t{1} << 32;

struct ExtensionFormat {
    // With its dot and in lower case, since the lookup lowers only the text it is asked about.
    std::string_view extension;
    ImageFormat format;
};

// Looked up in this order; the first match wins.
constexpr ExtensionFormat extensionTable[] = {
    {".bmp", ImageFormat::Bmp},  {".gif", ImageFormat::Gif},  {".jpg", ImageFormat::Jpeg},
    {".jpeg", ImageFormat::Jpeg}, {".pcx", ImageFormat::Pcx}, {".png", ImageFormat::Png},
    {".tga", ImageFormat::Tga},  {".tif", ImageFormat::Tiff}, {".tiff", ImageFormat::Tiff},
    {".webp", ImageFormat::Webp}, {".avif", ImageFormat::Avif}, {".jxl", ImageFormat::Jxl},
    {".heic", ImageFormat::Heif}, {".heif", ImageFormat::Heif},
};

bool isAcceptableFile(const std::string& path)
{
    // The overloads taking an error code report a missing or unreadable file through it instead of
    // throwing, so such a file is simply refused.
    std::error_code ec;
    const std::filesystem::path fsPath = fsPathFromUtf8(path);
    // A FIFO or device with a picture's name would hang or flood the export
    // when it is opened, so only regular files count.
    if (!std::filesystem::is_regular_file(fsPath, ec) || ec)
        return false;
    const std::uintmax_t size = std::filesystem::file_size(fsPath, ec);
    // The limit itself is refused: 4294967295 bytes pass, 4294967296 do not.
    return !ec && size < sizeLimit;
}

} // namespace

// The id the next clip would get, without reserving it; a clip made in the meantime takes it.
int32_t nextClipIdPeek()
{
    return nextClipId.load();
}

// The result is a view into `path` and must not outlive it. A path that ends in a slash gives an
// empty name.
std::string_view finalPathComponent(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Changes A to Z alone, whatever the locale, so the bytes of multi-byte UTF-8 characters pass
// through untouched.
std::string asciiLower(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

// Expects the dot: ".JPG" is lowered to ".jpg" and gives Jpeg, while "jpg" gives None.
ImageFormat imageFormatForExtension(const std::string& extension)
{
    const std::string lower = asciiLower(extension);
    for (const ExtensionFormat& entry : extensionTable) {
        if (lower == entry.extension)
            return entry.format;
    }
    return ImageFormat::None;
}

// Takes a bare name, not a path: ".png" is refused because its dot is at 0, but "dir/.png" would
// pass with its dot at 4.
bool isPictureFileName(std::string_view fileName)
{
    const size_t dot = fileName.rfind('.');
    return dot != std::string_view::npos && dot > 0
           && imageFormatForExtension(std::string(fileName.substr(dot))) != ImageFormat::None;
}

Clip::Clip(std::string path_)
    : path(std::move(path_))
{
    // The name tests come first: they cost no file-system look-up, which
    // matters when a dropped folder is full of other files.
    const std::string_view fileName = finalPathComponent(path);
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos)
        return;
    const ImageFormat found = imageFormatForExtension(std::string(fileName.substr(dot)));
    if (found == ImageFormat::None)
        return;
    const std::string_view baseName = fileName.substr(0, dot);
    if (baseName.empty() || !isAcceptableFile(path))
        return;

    // Reached only when every test has passed; the early returns above leave these three fields as
    // they were initialised.
    format = found;
    name = std::string(baseName);
    id = nextClipId.fetch_add(1);
}

// For "books/vol1.zip" and "ch1/003.jpg" the book name is "vol1.zip", the entry name "003" and the
// name "vol1.zip / 003". Null when the entry's name is not a picture's.
std::unique_ptr<Clip> Clip::archiveEntry(const std::string& archivePath, const std::string& entryPath,
                                         int64_t ordinal, int64_t claimedBytes)
{
    const std::string_view fileName = finalPathComponent(entryPath);
    const size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return nullptr;
    const ImageFormat found = imageFormatForExtension(std::string(fileName.substr(dot)));
    if (found == ImageFormat::None)
        return nullptr;
    std::unique_ptr<Clip> clip(new Clip());
    clip->source = ClipSource::ArchiveEntry;
    clip->path = archivePath;
    clip->format = found;
    clip->bookName = std::string(finalPathComponent(archivePath));
    clip->entryPath = entryPath;
    clip->entryName = std::string(fileName.substr(0, dot));
    clip->entryOrdinal = ordinal;
    clip->entryBytes = claimedBytes;
    clip->name = clip->bookName + " / " + clip->entryName;
    clip->id = nextClipId.fetch_add(1);
    return clip;
}

// `pageNumber` counts from 1, unlike the index PdfDocument takes, which counts from 0. The format
// is not set here.
std::unique_ptr<Clip> Clip::pdfPage(const std::string& pdfPath, int32_t pageNumber)
{
    if (pageNumber < 1)
        return nullptr;
    std::unique_ptr<Clip> clip(new Clip());
    clip->source = ClipSource::PdfPage;
    clip->path = pdfPath;
    clip->bookName = std::string(finalPathComponent(pdfPath));
    clip->pageNumber = pageNumber;
    clip->entryName = std::to_string(pageNumber);
    clip->name = clip->bookName + " / " + clip->entryName;
    clip->id = nextClipId.fetch_add(1);
    return clip;
}

// `pageNumber` counts pages from 1 and `directory` counts directories from 0, and they drift apart
// where thumbnails or masks lie between: with pages in directories 0, 2 and 4, page 3 has
// directory 4.
std::unique_ptr<Clip> Clip::tiffPage(const std::string& tiffPath, int32_t pageNumber, int32_t directory)
{
    if (pageNumber < 1 || directory < 0)
        return nullptr;
    std::unique_ptr<Clip> clip(new Clip());
    clip->source = ClipSource::TiffPage;
    clip->path = tiffPath;
    clip->format = ImageFormat::Tiff;
    clip->bookName = std::string(finalPathComponent(tiffPath));
    clip->pageNumber = pageNumber;
    clip->tiffDirectory = directory;
    clip->entryName = std::to_string(pageNumber);
    clip->name = clip->bookName + " / " + clip->entryName;
    clip->id = nextClipId.fetch_add(1);
    return clip;
}

std::string clipPlace(const Clip& clip)
{
    // The path within a folder wins when there is one; otherwise a book gives its bare name and a
    // plain file its whole path.
    const std::string& file = clip.pathInFolder.empty() ? (clip.isInBook() ? clip.bookName : clip.path)
                                                        : clip.pathInFolder;
    switch (clip.source) {
    case ClipSource::File:
        return file;
    case ClipSource::ArchiveEntry:
        // The full entry path, not the shortened entry name, keeps "ch1/003.jpg" and "ch2/003.jpg"
        // apart.
        return file + " / " + clip.entryPath;
    case ClipSource::PdfPage:
    case ClipSource::TiffPage:
        return file + " / " + std::to_string(clip.pageNumber);
    }
    // Reached only if `source` holds a value none of the cases names.
    return file;
}

} // namespace pagrin
