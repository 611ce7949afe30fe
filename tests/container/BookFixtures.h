#pragma once
// Comic archives and PDFs written by the tests themselves: ZIP, 7z and TAR
// through libarchive's writer, RAR 4 by hand (no free tool writes one), and
// PDFs of scanned pages by hand, with the pages as embedded JPEGs.

#include <cstdint>
#include <string>
#include <vector>

namespace pagrin::test {

struct BookEntry {
    enum class Kind { File, Folder, Link };
    std::string name;
    std::vector<uint8_t> bytes;
    Kind kind = Kind::File;
    std::string linkTarget;

    static BookEntry file(std::string name, std::vector<uint8_t> bytes)
    {
        return BookEntry{std::move(name), std::move(bytes), Kind::File, {}};
    }
    static BookEntry file(std::string name, const std::string& text)
    {
        return file(std::move(name), std::vector<uint8_t>(text.begin(), text.end()));
    }
    static BookEntry folder(std::string name) { return BookEntry{std::move(name), {}, Kind::Folder, {}}; }
    static BookEntry link(std::string name, std::string target)
    {
        return BookEntry{std::move(name), {}, Kind::Link, std::move(target)};
    }
};

enum class ArchiveKind { Zip, SevenZip, Tar, Rar4 };

// The extension a book of the kind is given (".cbz", ".cb7", ".cbt", ".cbr").
const char* comicExtension(ArchiveKind kind);

// Writes the entries, in order, as an archive of the kind. RAR keeps files
// only (stored, with their CRCs), and folders; throws on anything else.
void writeArchive(const std::string& path, ArchiveKind kind, const std::vector<BookEntry>& entries);

// A ustar header written by hand, so that it can claim any size.
std::vector<uint8_t> tarHeader(const std::string& name, uint64_t claimedSize);

// A RAR 4 archive of stored files, built byte by byte.
std::vector<uint8_t> rar4StoredBytes(const std::vector<BookEntry>& entries);

// A ZIP whose files are encrypted with `password` (traditional PKWARE
// encryption); false when the libarchive at hand cannot write one.
bool writeEncryptedZip(const std::string& path, const std::vector<BookEntry>& entries,
                       const std::string& password);

// Where each central directory entry of the ZIP stands in `zip`, and the
// offset of the local header it points at, for tests that patch them.
struct ZipDirectoryPlace {
    size_t at = 0;
    uint32_t localHeaderOffset = 0;
};
std::vector<ZipDirectoryPlace> zipDirectoryPlaces(const std::vector<uint8_t>& zip);

// A ZIP entry written by hand: its data as a raw deflate stream, with the
// uncompressed size both its headers claim free to lie.
struct DeflatedEntry {
    std::string name;
    std::vector<uint8_t> deflated;
    uint32_t crc = 0;          // of the inflated bytes
    uint64_t size = 0;         // of the inflated bytes
    uint32_t claimedSize = 0;  // what the headers say
};

// The bytes deflated, claiming their own size.
DeflatedEntry deflatedEntry(std::string name, const std::vector<uint8_t>& bytes);
// `zeros` zero bytes deflated piece by piece, never all in memory, claiming
// their own size (which must fit in 32 bits).
DeflatedEntry deflatedZeros(std::string name, uint64_t zeros);
// A ZIP of the entries, in order, without the UTF-8 flag.
std::vector<uint8_t> zipOfDeflated(const std::vector<DeflatedEntry>& entries);

// One page of a PDF: a JPEG of width x height pixels drawn over the whole
// page of pageWidth x pageHeight points.
struct PdfScan {
    std::vector<uint8_t> jpeg;
    int width = 0;
    int height = 0;
    double pageWidth = 0;
    double pageHeight = 0;
};

// A PDF with one page per scan, the JPEGs embedded as they are (DCTDecode).
std::vector<uint8_t> pdfOfScans(const std::vector<PdfScan>& scans);

} // namespace pagrin::test
