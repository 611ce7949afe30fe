/*
 * Builds comic archives and PDFs for tests, either as byte vectors or as files on disk. Writing by
 * path starts in writeArchive, which saves hand-assembled RAR bytes and hands the other kinds to
 * libarchive. The deflate helpers produce entries that zipOfDeflated then lays out as a ZIP;
 * between the two steps a test may change an entry's claimed size. The hand-written formats depend
 * on offsets and lengths taken from the output at the right moment, so the order of the appends is
 * part of the format. Failures are reported by exceptions, except in writeEncryptedZip, which
 * turns runtime errors into false.
 */
#include "BookFixtures.h"

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <stdexcept>

namespace pagrin::test {

namespace {

// Appends the low 16 bits, low byte first, and drops the rest: 0x5821 becomes 21 58.
void put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

// Low half first, so the whole value is little-endian: 0x04034B50 becomes 50 4B 03 04, the "PK"
// signature of a local ZIP header.
void put32(std::vector<uint8_t>& out, uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

uint32_t crcOf(const uint8_t* data, size_t size)
{
    // The inner call with a null buffer yields zlib's starting value. The length is narrowed to
    // uInt, so the data must be smaller than 4 GiB.
    return uint32_t(crc32(crc32(0, nullptr, 0), data, uInt(size)));
}

// A RAR 4 block: its CRC is the low half of the CRC-32 of everything after
// the CRC field itself.
void appendBlock(std::vector<uint8_t>& out, std::vector<uint8_t> afterCrc)
{
    const uint32_t crc = crcOf(afterCrc.data(), afterCrc.size()) & 0xFFFF;
    put16(out, crc);
    out.insert(out.end(), afterCrc.begin(), afterCrc.end());
}

void saveBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // One check covers both steps: a stream that failed to open stays failed, and the write then
    // does nothing.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

// An empty password means no encryption, and only the ZIP branch looks at it. The libarchive
// handle is owned here, so every explicit throw below frees it first.
void writeWithLibarchive(const std::string& path, ArchiveKind kind, const std::vector<BookEntry>& entries,
                         const std::string& password)
{
    struct archive* a = archive_write_new();
    switch (kind) {
    case ArchiveKind::Zip:
        archive_write_set_format_zip(a);
        archive_write_set_format_option(a, "zip", "hdrcharset", "UTF-8");
        if (!password.empty()) {
            // A libarchive that refuses the cipher ends in a runtime_error, which
            // writeEncryptedZip reports as false.
            if (archive_write_set_format_option(a, "zip", "encryption", "zipcrypt") != ARCHIVE_OK
                || archive_write_set_passphrase(a, password.c_str()) != ARCHIVE_OK) {
                archive_write_free(a);
                throw std::runtime_error("no zip encryption");
            }
        }
        break;
    case ArchiveKind::SevenZip:
        archive_write_set_format_7zip(a);
        break;
    case ArchiveKind::Tar:
        archive_write_set_format_pax_restricted(a);
        break;
    case ArchiveKind::Rar4:
        archive_write_free(a);
        // A logic_error, because writeArchive sends RAR elsewhere before it gets here;
        // writeEncryptedZip would not catch it.
        throw std::logic_error("RAR is written by hand");
    }
    if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK) {
        // The message belongs to the handle, so it is copied before the handle is freed. The
        // pointer may be null, which a std::string cannot be built from.
        const std::string error = archive_error_string(a) ? archive_error_string(a) : "";
        archive_write_free(a);
        throw std::runtime_error("cannot write " + path + ": " + error);
    }
    for (const BookEntry& item : entries) {
        struct archive_entry* entry = archive_entry_new();
        archive_entry_copy_pathname(entry, item.name.c_str());
        // A fixed time keeps the archive independent of the clock.
        archive_entry_set_mtime(entry, 1700000000, 0);
        switch (item.kind) {
        case BookEntry::Kind::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            // The size has to be known before the header is written, since libarchive takes no
            // more data for the entry than it declares.
            archive_entry_set_size(entry, la_int64_t(item.bytes.size()));
            break;
        case BookEntry::Kind::Folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
            break;
        case BookEntry::Kind::Link:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_perm(entry, 0777);
            archive_entry_copy_symlink(entry, item.linkTarget.c_str());
            break;
        }
        // libarchive's failure codes are more negative than ARCHIVE_WARN, so a mere warning passes
        // and the entry is still written.
        if (archive_write_header(a, entry) < ARCHIVE_WARN) {
            const std::string error = archive_error_string(a) ? archive_error_string(a) : "";
            archive_entry_free(entry);
            archive_write_free(a);
            throw std::runtime_error("cannot write the entry " + item.name + ": " + error);
        }
        if (!item.bytes.empty())
            archive_write_data(a, item.bytes.data(), item.bytes.size());
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
}

// Reads through at(), so an offset past the end throws std::out_of_range instead of reading
// foreign memory.
uint32_t le16At(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes.at(at) | (bytes.at(at + 1) << 8));
}

uint32_t le32At(const std::vector<uint8_t>& bytes, size_t at)
{
    return le16At(bytes, at) | (le16At(bytes, at + 2) << 16);
}

std::string number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

} // namespace

// Fills one 512-byte block with fields at the fixed ustar offsets; no file data follows it. The
// name is copied without a length check and must fit in 100 bytes, because the mode field starts
// at offset 100.
std::vector<uint8_t> tarHeader(const std::string& name, uint64_t claimedSize)
{
    std::vector<uint8_t> header(512, 0);
    std::copy(name.begin(), name.end(), header.begin());
    // Writes width - 1 octal digits, filled from the right and padded with zeros: 0644 in a width
    // of 8 gives "0000644". The field's last byte is not touched. Digits that do not fit are
    // dropped, so the 12-byte size field can hold values below 8 GiB.
    auto octal = [&](size_t at, size_t width, uint64_t value) {
        std::string text(width - 1, '0');
        for (size_t i = width - 1; i-- > 0 && value;) {
            text[i] = char('0' + (value & 7));
            value >>= 3;
        }
        std::copy(text.begin(), text.end(), header.begin() + long(at));
    };
    octal(100, 8, 0644);
    octal(108, 8, 0);
    octal(116, 8, 0);
    octal(124, 12, claimedSize);
    octal(136, 12, 1700000000);
    header[156] = '0';
    const std::string magic = "ustar";
    std::copy(magic.begin(), magic.end(), header.begin() + 257);
    header[263] = '0';
    header[264] = '0';
    // The checksum is defined with its own eight bytes counted as spaces. They must be filled in
    // after all other fields are set and before the sum is taken.
    std::fill(header.begin() + 148, header.begin() + 156, ' ');
    unsigned sum = 0;
    for (uint8_t byte : header)
        sum += byte;
    octal(148, 7, sum);
    header[155] = ' ';
    return header;
}

const char* comicExtension(ArchiveKind kind)
{
    switch (kind) {
    case ArchiveKind::Zip:
        return ".cbz";
    case ArchiveKind::SevenZip:
        return ".cb7";
    case ArchiveKind::Tar:
        return ".cbt";
    case ArchiveKind::Rar4:
        return ".cbr";
    }
    // Each enumerator returns above, so only a value outside the enum gets here.
    return "";
}

std::vector<uint8_t> rar4StoredBytes(const std::vector<BookEntry>& entries)
{
    // The marker block, then the main archive header.
    std::vector<uint8_t> out = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
    {
        std::vector<uint8_t> head = {0x73};
        put16(head, 0x0000);  // flags
        // Counts the two CRC bytes that appendBlock adds: 2 CRC, 1 type, 2 flags, 2 size and 6
        // reserved make 13.
        put16(head, 13);      // header size
        put16(head, 0);       // reserved
        put32(head, 0);
        appendBlock(out, head);
    }
    for (const BookEntry& item : entries) {
        if (item.kind == BookEntry::Kind::Link)
            throw std::logic_error("no links in a hand-made RAR");
        const bool folder = item.kind == BookEntry::Kind::Folder;
        std::string name = item.name;
        // The flags and the mode already mark a folder, so "art/" is stored as "art".
        if (!name.empty() && name.back() == '/')
            name.pop_back();
        std::vector<uint8_t> head = {0x74};
        // Bit 15: the packed size follows; bits 5-7 all set: a folder.
        put16(head, 0x8000 | (folder ? 0x00E0 : 0));
        // The fixed fields, with the CRC, take 32 bytes and the name follows them: "1.png" gives
        // 37.
        put16(head, uint32_t(32 + name.size()));
        put32(head, uint32_t(item.bytes.size()));  // packed size: stored
        put32(head, uint32_t(item.bytes.size()));  // unpacked size
        head.push_back(3);                          // made on Unix
        // The CRC-32 of no bytes is 0, so an empty entry needs no call.
        put32(head, item.bytes.empty() ? 0 : crcOf(item.bytes.data(), item.bytes.size()));
        put32(head, 0x5A210000);                    // an MS-DOS date and time
        head.push_back(20);                         // needs RAR 2.0
        head.push_back(0x30);                       // method: stored
        put16(head, uint32_t(name.size()));
        put32(head, folder ? 040755 : 0100644);     // Unix mode
        head.insert(head.end(), name.begin(), name.end());
        appendBlock(out, head);
        // The data stands after the block, not inside it: the header's CRC and size leave it out,
        // and a reader skips it by the packed size.
        out.insert(out.end(), item.bytes.begin(), item.bytes.end());
    }
    std::vector<uint8_t> end = {0x7B};
    put16(end, 0x4000);
    // The smallest block: CRC, type, flags and size, 2 + 1 + 2 + 2 bytes.
    put16(end, 7);
    appendBlock(out, end);
    return out;
}

void writeArchive(const std::string& path, ArchiveKind kind, const std::vector<BookEntry>& entries)
{
    if (kind == ArchiveKind::Rar4) {
        saveBytes(path, rar4StoredBytes(entries));
        return;
    }
    writeWithLibarchive(path, kind, entries, {});
}

// Any runtime_error counts as false, so an unwritable path or a refused entry looks the same as
// missing encryption support. With an empty password it writes a plain ZIP and returns true.
bool writeEncryptedZip(const std::string& path, const std::vector<BookEntry>& entries,
                       const std::string& password)
{
    try {
        writeWithLibarchive(path, ArchiveKind::Zip, entries, password);
    } catch (const std::runtime_error&) {
        return false;
    }
    return true;
}

std::vector<ZipDirectoryPlace> zipDirectoryPlaces(const std::vector<uint8_t>& zip)
{
    if (zip.size() < 22)
        throw std::runtime_error("not a ZIP");
    // The end record takes 22 bytes when it has no comment, so this is the last place it can
    // start. Searching backwards from here also finds a record followed by a comment, and the
    // four-byte comparison stays in range.
    size_t end = zip.size() - 22;
    while (!(zip[end] == 'P' && zip[end + 1] == 'K' && zip[end + 2] == 5 && zip[end + 3] == 6)) {
        if (end == 0)
            throw std::runtime_error("no end of central directory record");
        --end;
    }
    std::vector<ZipDirectoryPlace> places;
    // The end record holds the directory's offset at 16 and the total number of entries at 10.
    size_t at = le32At(zip, end + 16);
    for (uint32_t i = 0; i < le16At(zip, end + 10); ++i) {
        places.push_back({at, le32At(zip, at + 42)});
        // A directory entry is 46 fixed bytes, then name, extra field and comment, whose lengths
        // stand at 28, 30 and 32. With the name "1.png" and nothing else the next entry is 51
        // bytes on.
        at += 46 + le16At(zip, at + 28) + le16At(zip, at + 30) + le16At(zip, at + 32);
    }
    return places;
}

namespace {

// Raw deflate (no zlib header) of what `more` hands out, piece by piece.
DeflatedEntry deflateFrom(std::string name, const std::function<size_t(const uint8_t*&)>& more)
{
    DeflatedEntry entry;
    entry.name = std::move(name);
    z_stream stream{};
    // The negative window bits are what ask for raw deflate, here with a 32 KiB window.
    if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    uLong crc = crc32(0, nullptr, 0);
    std::vector<uint8_t> out(1 << 16);
    // A piece of size 0 ends the input, so `more` must not return 0 earlier. Each piece must stay
    // valid until the next call.
    for (;;) {
        const uint8_t* piece = nullptr;
        const size_t size = more(piece);
        // `more` has to set a non-null pointer even with the final size of 0: zlib's crc32 answers
        // a null buffer with its starting value, which would wipe out the sum so far.
        crc = crc32(crc, piece, uInt(size));
        entry.size += size;
        stream.next_in = const_cast<Bytef*>(piece);
        stream.avail_in = uInt(size);
        const int flush = size == 0 ? Z_FINISH : Z_NO_FLUSH;
        int status = Z_OK;
        // A completely filled buffer may mean that more output is waiting, so deflate is called
        // again. When finishing, only Z_STREAM_END shows that the tail is written.
        do {
            stream.next_out = out.data();
            stream.avail_out = uInt(out.size());
            status = deflate(&stream, flush);
            entry.deflated.insert(entry.deflated.end(), out.data(), out.data() + (out.size() - stream.avail_out));
        } while (stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
        if (flush == Z_FINISH)
            break;
    }
    deflateEnd(&stream);
    entry.crc = uint32_t(crc);
    entry.claimedSize = uint32_t(entry.size);
    return entry;
}

} // namespace

DeflatedEntry deflatedEntry(std::string name, const std::vector<uint8_t>& bytes)
{
    bool given = false;
    // Hands over everything on the first call and 0 on the second. Empty input returns 0 at once
    // and still yields a complete, empty deflate stream.
    return deflateFrom(std::move(name), [&](const uint8_t*& piece) {
        piece = bytes.data();
        const size_t size = given ? 0 : bytes.size();
        given = true;
        return size;
    });
}

DeflatedEntry deflatedZeros(std::string name, uint64_t zeros)
{
    if (zeros > 0xFFFFFFFFu)
        throw std::logic_error("more zeros than a ZIP header holds");
    static const std::vector<uint8_t> block(1 << 20, 0);
    uint64_t left = zeros;
    return deflateFrom(std::move(name), [&](const uint8_t*& piece) {
        piece = block.data();
        // For 2.5 MiB the pieces are 1 MiB, 1 MiB, 0.5 MiB and then 0, which ends the stream.
        const size_t size = size_t(std::min<uint64_t>(left, block.size()));
        left -= size;
        return size;
    });
}

std::vector<uint8_t> zipOfDeflated(const std::vector<DeflatedEntry>& entries)
{
    std::vector<uint8_t> out;
    std::vector<uint8_t> directory;
    for (const DeflatedEntry& entry : entries) {
        // Taken before the local header is appended, because the directory entry must point at
        // that header's first byte.
        const uint32_t offset = uint32_t(out.size());
        // The 26 bytes that local and directory headers have in common. Writing both from here
        // keeps them in agreement, a false claimed size included.
        auto common = [&](std::vector<uint8_t>& to) {
            put16(to, 20);            // needs 2.0
            put16(to, 0);             // flags
            put16(to, 8);             // deflated
            put16(to, 0);             // time
            put16(to, 0x5821);        // date
            put32(to, entry.crc);
            put32(to, uint32_t(entry.deflated.size()));
            put32(to, entry.claimedSize);
            put16(to, uint32_t(entry.name.size()));
            put16(to, 0);             // extra field
        };
        put32(out, 0x04034B50);
        common(out);
        out.insert(out.end(), entry.name.begin(), entry.name.end());
        out.insert(out.end(), entry.deflated.begin(), entry.deflated.end());

        put32(directory, 0x02014B50);
        put16(directory, 0x031E);  // made on Unix
        common(directory);
        put16(directory, 0);       // comment
        put16(directory, 0);       // disk
        put16(directory, 0);       // internal attributes
        // The Unix mode sits in the upper half of the external attributes: a regular file with
        // permissions 0644.
        put32(directory, 0100644u << 16);
        put32(directory, offset);
        directory.insert(directory.end(), entry.name.begin(), entry.name.end());
    }
    // Must be read before the directory is appended, since it is where the directory will begin.
    const uint32_t directoryOffset = uint32_t(out.size());
    out.insert(out.end(), directory.begin(), directory.end());
    put32(out, 0x06054B50);
    put16(out, 0);
    put16(out, 0);
    // The count appears twice: entries on this disk and entries in total.
    put16(out, uint32_t(entries.size()));
    put16(out, uint32_t(entries.size()));
    put32(out, uint32_t(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

std::vector<uint8_t> pdfOfScans(const std::vector<PdfScan>& scans)
{
    std::vector<uint8_t> out;
    std::vector<size_t> offsets;  // of objects 1, 2, ...
    auto text = [&](const std::string& s) { out.insert(out.end(), s.begin(), s.end()); };
    // Notes the offset for the cross-reference table, so it must be called directly before the
    // object's text goes out. Each number up to the highest has to be begun once, or its offset
    // would stay 0.
    auto beginObject = [&](size_t number) {
        if (offsets.size() < number)
            offsets.resize(number);
        offsets[number - 1] = out.size();
        text(std::to_string(number) + " 0 obj\n");
    };

    text("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    // Objects: 1 catalog, 2 page tree, then per page: page, contents, image.
    const size_t pageCount = scans.size();
    // The first page gets objects 3, 4 and 5, the second 6, 7 and 8. The page tree relies on this
    // to name pages not yet written.
    auto pageObject = [](size_t i) { return 3 + 3 * i; };
    beginObject(1);
    text("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    beginObject(2);
    text("<< /Type /Pages /Kids [");
    for (size_t i = 0; i < pageCount; ++i)
        text(std::to_string(pageObject(i)) + " 0 R ");
    text("] /Count " + std::to_string(pageCount) + " >>\nendobj\n");
    for (size_t i = 0; i < pageCount; ++i) {
        const PdfScan& scan = scans[i];
        const size_t page = pageObject(i), contents = page + 1, image = page + 2;
        const std::string w = number(scan.pageWidth), h = number(scan.pageHeight);
        beginObject(page);
        text("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h + "] /Resources << /XObject << /Im0 "
             + std::to_string(image) + " 0 R >> >> /Contents " + std::to_string(contents) + " 0 R >>\nendobj\n");
        // A PDF image fills a unit square, so the matrix scales it to the page. The text is built
        // first because /Length must precede it.
        const std::string draw = "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q\n";
        beginObject(contents);
        text("<< /Length " + std::to_string(draw.size()) + " >>\nstream\n" + draw + "endstream\nendobj\n");
        beginObject(image);
        // The JPEG is described as 8-bit RGB without being examined, so it has to be one. /Length
        // leaves out the line break before "endstream".
        text("<< /Type /XObject /Subtype /Image /Width " + std::to_string(scan.width) + " /Height "
             + std::to_string(scan.height) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length "
             + std::to_string(scan.jpeg.size()) + " >>\nstream\n");
        out.insert(out.end(), scan.jpeg.begin(), scan.jpeg.end());
        text("\nendstream\nendobj\n");
    }
    const size_t xref = out.size();
    text("xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n");
    for (size_t offset : offsets) {
        char line[32];
        // An entry must be exactly 20 bytes, which is why a space comes before the line break: 10
        // digits, space, 5 digits, space, "n", space, newline.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        text(line);
    }
    // /Size is one more than the number of objects because the table also holds the free entry 0.
    text("trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
         + std::to_string(xref) + "\n%%EOF\n");
    return out;
}

} // namespace pagrin::test
