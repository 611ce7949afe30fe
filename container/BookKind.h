#pragma once
// What kind of book a file is by its first bytes, whatever its name says: a
// PDF saved as "book", a comic archive without its extension.

#include <cstddef>
#include <string>

namespace pagrin {

enum class BookKind {
    None,     // not a book this program reads, or not a file that can be read
    Archive,  // ZIP, RAR, 7z, TAR, or a gzip, bzip2, xz or zstd stream (a compressed TAR)
    Pdf,
};

// Reads at most the first bookKindBytes bytes of the regular file at `path`
// (UTF-8); anything else (a folder, a FIFO, a device) is no book and is not
// read at all.
BookKind bookKindOfFile(const std::string& path);
// The same for a file open for reading at `fd`, read from its start with
// pread (the descriptor's offset stays); the caller keeps the descriptor.
BookKind bookKindOfDescriptor(int fd);

// A PDF's "%PDF-" may follow other bytes; readers look for it this far in.
inline constexpr size_t bookKindBytes = 1024;

} // namespace pagrin
