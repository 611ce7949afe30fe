#include "container/TiffPages.h"

#include <tiffio.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

namespace pagrin {

namespace {

// libtiff's words go to the listing instead of the terminal: the first
// error is kept, warnings are dropped.
int keepFirstError(TIFF*, void* user, const char*, const char* format, va_list args)
{
    auto* error = static_cast<std::string*>(user);
    if (error->empty()) {
        char text[256];
        std::vsnprintf(text, sizeof text, format, args);
        *error = text;
    }
    return 1;
}

int ignoreWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

bool isPage(TIFF* tif)
{
    uint32_t kind = 0;
    if (!TIFFGetField(tif, TIFFTAG_SUBFILETYPE, &kind))
        return true;
    return (kind & (FILETYPE_REDUCEDIMAGE | FILETYPE_MASK)) == 0;
}

// Lists the pages of the TIFF that `open` opens with the options given.
template <typename Open>
TiffPages listWith(Open open, int32_t maxPages)
{
    TiffPages pages;
    std::string libraryError;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) {
        pages.error = "out of memory";
        return pages;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options, keepFirstError, &libraryError);
    TIFFOpenOptionsSetWarningHandlerExtR(options, ignoreWarning, nullptr);
    TIFF* tif = open(options);
    if (tif == nullptr) {
        pages.error = libraryError.empty() ? "not a TIFF file" : libraryError;
        TIFFOpenOptionsFree(options);
        return pages;
    }
    pages.opened = true;
    int32_t directory = 0;
    for (;;) {
        if (isPage(tif)) {
            if (int32_t(pages.directories.size()) >= maxPages)
                break;
            pages.directories.push_back(directory);
        }
        libraryError.clear();
        if (!TIFFReadDirectory(tif)) {
            // The end of the chain, or a directory that cannot be read (a
            // loop, damage): libtiff says which by its error.
            if (!libraryError.empty())
                pages.error = libraryError;
            break;
        }
        if (++directory >= maxTiffDirectories) {
            pages.error = "the TIFF has too many pages";
            break;
        }
    }
    TIFFClose(tif);
    TIFFOpenOptionsFree(options);
    return pages;
}

} // namespace

TiffPages listTiffPages(const std::string& path, int32_t maxPages)
{
    // "m": read through the file, not a mapping of it, so a file cut short
    // while it is listed cannot fault.
    return listWith([&](TIFFOpenOptions* options) { return TIFFOpenExt(path.c_str(), "rm", options); }, maxPages);
}

TiffPages listTiffPagesOfDescriptor(int fd, int32_t maxPages)
{
    // libtiff closes the descriptor it reads with: it reads a copy, from
    // the start of the file.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        TiffPages pages;
        pages.error = "the TIFF cannot be read";
        return pages;
    }
    ::lseek(copy, 0, SEEK_SET);
    TiffPages pages = listWith(
        [&](TIFFOpenOptions* options) {
            TIFF* tif = TIFFFdOpenExt(copy, "tiff", "rm", options);
            if (tif == nullptr)
                ::close(copy);
            return tif;
        },
        maxPages);
    return pages;
}

} // namespace pagrin
