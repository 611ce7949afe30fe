// A book is known by its first bytes when its name says nothing.

#include "BookFixtures.h"
#include "ExportTestSupport.h"
#include "TestPictures.h"
#include "container/BookKind.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace pagrin::test {
namespace {

const std::string fixtures = PAGRIN_CONTAINER_FIXTURES;

std::vector<uint8_t> bytesOf(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The first vector is taken by value, so the caller's copy stays as it was and `pdf` can be used
// in several cases.
std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Checks the stored fixtures first, then bytes built in memory, which are written one after
// another under the same bare name "book" so that no extension can give a hint.
TEST(BookKind, AnArchiveOrAPdfIsKnownByItsBytesWhateverItsName)
{
    // The tools' archives, under names that say nothing.
    for (const char* name : {"names-infozip.cbz", "names-zipfile.cbz", "names.cb7", "names-gnu.cbt", "names-pax.cbt",
                             "names.tar.gz", "names.tar.bz2", "names.tar.xz", "names.tar.zst", "zip-named.cbr",
                             "streamed-cut.cbz"})
        EXPECT_EQ(bookKindOfFile(fixtures + "/" + name), BookKind::Archive) << name;

    const TempFolder dir;
    const std::vector<uint8_t> pdf = pdfOfScans({PdfScan{jpegBytes(20, 30, scanLike(20, 30, 1)), 20, 30, 200, 300}});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        BookKind kind;
    };
    // The two shifted PDFs stand on either side of the limit: after 900 spaces "%PDF-" takes bytes
    // 900 to 904, after 1020 it takes 1020 to 1024 and its last byte falls outside the first 1024.
    // Explicit string lengths keep the NUL bytes of the signatures. The empty ZIP is a lone end
    // record, 4 + 18 = 22 bytes.
    const std::vector<Case> cases = {
        {"a PDF", pdf, BookKind::Pdf},
        {"a PDF after other bytes", concat(std::vector<uint8_t>(900, ' '), pdf), BookKind::Pdf},
        {"\"%PDF-\" past the first 1024 bytes", concat(std::vector<uint8_t>(1020, ' '), pdf), BookKind::None},
        {"a RAR 4", rar4StoredBytes({BookEntry::file("1.png", "x")}), BookKind::Archive},
        {"a RAR 5 signature", bytesOf(std::string("Rar!\x1A\x07\x01\x00", 8)), BookKind::Archive},
        {"an empty ZIP", bytesOf(std::string("PK\x05\x06", 4) + std::string(18, '\0')), BookKind::Archive},
        {"a hand-written ustar header", tarHeader("1.png", 0), BookKind::Archive},
        {"a JPEG", jpegBytes(20, 20, scanLike(20, 20, 2)), BookKind::None},
        {"a BMP", bmpBytes(20, 20, scanLike(20, 20, 3)), BookKind::None},
        {"text", bytesOf("just a note, not a book\n"), BookKind::None},
        {"\"BZh\" without a block size", bytesOf("BZhx and more"), BookKind::None},
        {"gzip's first byte alone", bytesOf("\x1F"), BookKind::None},
        {"nothing", {}, BookKind::None},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("book");
        writeBytes(path, c.bytes);
        EXPECT_EQ(bookKindOfFile(path), c.kind) << c.what;
    }
}

// A missing path, a folder and a FIFO must all come back as None, without an exception.
TEST(BookKind, WhatIsNoRegularFileIsNotRead)
{
    const TempFolder dir;
    EXPECT_EQ(bookKindOfFile(dir.file("missing")), BookKind::None);
    EXPECT_EQ(bookKindOfFile(dir.path().string()), BookKind::None);
    // A FIFO without a writer: opening it for reading must not wait.
    const std::string fifo = dir.file("fifo");
    // Asserted rather than expected: without the FIFO, the last check would only repeat the
    // missing-path case and pass for the wrong reason.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(bookKindOfFile(fifo), BookKind::None);
}

} // namespace
} // namespace pagrin::test
