// The archive reader: which entries are pictures, in which order, and the
// single forward pass that reads them; damaged and hostile archives.

#include "BookFixtures.h"
#include "TestPictures.h"
#include "container/ArchiveReader.h"
#include "tests/support/TempFolder.h"

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>

namespace pagrin::test {
namespace {

namespace fs = std::filesystem;

// The match is case-sensitive, and a name must be longer than four characters, so a bare ".jpg" is
// no picture. A resource fork such as "._003.jpg" does pass this filter; where a test expects it
// to be left out, the listing itself must do that.
bool pictureName(std::string_view name)
{
    for (const char* extension : {".jpg", ".png", ".bmp"}) {
        if (name.size() > 4 && name.ends_with(extension))
            return true;
    }
    return false;
}

bool pngName(std::string_view name)
{
    return name.size() > 4 && name.ends_with(".png");
}

std::string fixture(const std::string& name)
{
    return std::string(PAGRIN_CONTAINER_FIXTURES) + "/" + name;
}

std::vector<uint8_t> bytesOf(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The listing's own order is kept, not sorted, so comparing the result with a literal list checks
// the order as well as the names.
std::vector<std::string> picturePaths(const ArchiveListing& listing)
{
    std::vector<std::string> paths;
    for (const ArchiveEntry& entry : listing.pictures)
        paths.push_back(entry.path);
    return paths;
}

// Refusals that are not notable are dropped here without a trace, so an expected list in a test
// says nothing about them. Each line reads "path: reason", in listing order.
std::vector<std::string> notableRefusals(const ArchiveListing& listing)
{
    std::vector<std::string> names;
    for (const RefusedEntry& refused : listing.refused) {
        if (refusalIsNotable(refused.refusal))
            names.push_back(refused.path + ": " + refusalReason(refused.refusal));
    }
    return names;
}

struct KindCase {
    ArchiveKind kind;
    // Where this is false the test adds no link entry, and the expected lists are the same either
    // way.
    bool holdsLinks;
};

class EveryKind : public ::testing::TestWithParam<KindCase> {};

// What a comic archive holds beside its pages is left out, and its pages
// come depth first, as a folder walk of the same files would give them.
TEST_P(EveryKind, ListsPicturesDepthFirstAndLeavesOutTheRest)
{
    const TempFolder scratch;
    // The order is chosen to tell depth first apart from sorting. Folder b comes up first, so its
    // pages lead; b/002.jpg stays ahead of b/001.jpg because that is how the archive has them;
    // b/001.jpg is stored after 001.jpg and still has to be listed before it.
    std::vector<BookEntry> entries = {
        BookEntry::folder("b/"),
        BookEntry::file("b/002.jpg", "b2"),
        BookEntry::file("001.jpg", "one"),
        BookEntry::file("ComicInfo.xml", "<ComicInfo/>"),
        BookEntry::file("b/001.jpg", "b1"),
        BookEntry::file("Thumbs.db", "thumbs"),
        BookEntry::file("__MACOSX/b/._002.jpg", "fork"),
        BookEntry::file("._003.jpg", "fork"),
        BookEntry::file("a/c/x.png", "x"),
        BookEntry::file("inner.cbz", "PK"),
        BookEntry::file("003.jpg", "three"),
    };
    // The link's name passes pictureName, so its absence from the expected pictures shows that
    // links are turned away for what they are. It is missing from the notable refusals too: it
    // goes quietly.
    if (GetParam().holdsLinks)
        entries.push_back(BookEntry::link("004.jpg", "003.jpg"));
    const std::string path = scratch.file(std::string("book") + comicExtension(GetParam().kind));
    writeArchive(path, GetParam().kind, entries);

    const ArchiveListing listing = listArchive(path, pictureName, 100);
    EXPECT_TRUE(listing.opened);
    EXPECT_EQ(listing.damage, "");
    EXPECT_EQ(picturePaths(listing),
              (std::vector<std::string>{"b/002.jpg", "b/001.jpg", "001.jpg", "a/c/x.png", "003.jpg"}));
    // Of all that is left out, just the nested archive is worth telling the user about. The
    // metadata, thumbnail and fork files must not turn up here.
    EXPECT_EQ(notableRefusals(listing),
              (std::vector<std::string>{"inner.cbz: an archive inside the archive is not opened"}));

    // In list order the archive is opened once, and every entry is whole.
    ArchiveCursor cursor(path);
    // Contents in listing order, not in the order of entries above: expected[i] belongs to
    // listing.pictures[i].
    const std::vector<std::string> expected = {"b2", "b1", "one", "x", "three"};
    std::vector<uint8_t> bytes;
    ReadError error;
    int64_t lastOrdinal = -1;
    int32_t backwards = 0;
    for (size_t i = 0; i < listing.pictures.size(); ++i) {
        const ArchiveEntry& entry = listing.pictures[i];
        ASSERT_TRUE(cursor.read(entry.ordinal, entry.path, bytes, error)) << entry.path << ": " << error.detail;
        EXPECT_EQ(bytes, bytesOf(expected[i])) << entry.path;
        // A cursor moves forward only, so an ordinal lower than the one before it costs a
        // reopening. Here the step from b/001.jpg to 001.jpg is the one such step, which makes two
        // openings with the first.
        backwards += entry.ordinal < lastOrdinal ? 1 : 0;
        lastOrdinal = entry.ordinal;
    }
    // b/001.jpg stands after 001.jpg in the archive: one step back.
    EXPECT_EQ(cursor.openCount(), 1 + backwards);

    // The same entry again goes back to the start.
    const int32_t opened = cursor.openCount();
    // The last read ended at 003.jpg, so the first picture now lies behind the cursor and needs
    // exactly one more opening.
    ASSERT_TRUE(cursor.read(listing.pictures[0].ordinal, listing.pictures[0].path, bytes, error));
    EXPECT_EQ(bytes, bytesOf("b2"));
    EXPECT_EQ(cursor.openCount(), opened + 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryKind,
                         ::testing::Values(KindCase{ArchiveKind::Zip, true}, KindCase{ArchiveKind::SevenZip, true},
                                           KindCase{ArchiveKind::Tar, true}, KindCase{ArchiveKind::Rar4, false}),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the leading dot of the extension is cut off.
                             return std::string(comicExtension(info.param.kind)).substr(1);
                         });

TEST(ArchiveReader, ReadsEntriesInArchiveOrderInOnePass)
{
    const TempFolder scratch;
    std::vector<BookEntry> entries;
    // Each page differs in length as well as in letter. The letters repeat after 26, so pages 0
    // and 26 are both made of 'a', but one has 1000 bytes and the other 1026; a read that lands on
    // the wrong entry cannot pass.
    for (int i = 0; i < 40; ++i)
        entries.push_back(BookEntry::file("p" + std::to_string(100 + i) + ".jpg", std::string(1000 + i, char('a' + i % 26))));
    const std::string path = scratch.file("many.cbz");
    writeArchive(path, ArchiveKind::Zip, entries);
    const ArchiveListing listing = listArchive(path, pictureName, 1000);
    ASSERT_EQ(listing.pictures.size(), 40u);
    ArchiveCursor cursor(path);
    std::vector<uint8_t> bytes;
    ReadError error;
    // Every other entry: skipping forward costs no reopening either.
    for (size_t i = 0; i < listing.pictures.size(); i += 2) {
        ASSERT_TRUE(cursor.read(listing.pictures[i].ordinal, listing.pictures[i].path, bytes, error)) << error.detail;
        // The pages all lie at the top level, so listing order equals writing order and the same
        // index serves both lists.
        EXPECT_EQ(bytes, entries[i].bytes);
    }
    EXPECT_EQ(cursor.openCount(), 1);
}

// A TAR compressed as a whole, which the fixtures do not write.
void writeGzippedTar(const std::string& path, const std::vector<BookEntry>& entries)
{
    // Format and filter have to be set before the archive is opened for writing. The gzip filter
    // wraps the TAR as one stream, so reaching a later entry means decompressing those before it.
    struct archive* a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    archive_write_add_filter_gzip(a);
    // A failed ASSERT returns from this helper only, not from the test that called it. These
    // macros also need a function returning void, which is why the helper reports nothing back.
    ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
    for (const BookEntry& entry : entries) {
        struct archive_entry* header = archive_entry_new();
        archive_entry_set_pathname(header, entry.name.c_str());
        archive_entry_set_filetype(header, AE_IFREG);
        archive_entry_set_perm(header, 0644);
        // The size goes into the TAR header, which is written ahead of the data, so it has to be
        // known and set before archive_write_header.
        archive_entry_set_size(header, la_int64_t(entry.bytes.size()));
        ASSERT_EQ(archive_write_header(a, header), ARCHIVE_OK);
        ASSERT_EQ(archive_write_data(a, entry.bytes.data(), entry.bytes.size()), la_ssize_t(entry.bytes.size()));
        archive_entry_free(header);
    }
    // Closing writes the end of the TAR and of the gzip stream; until then the file is not
    // complete.
    archive_write_close(a);
    archive_write_free(a);
}

// Whether an entry can be passed over without decompressing it decides how
// many threads may read an archive side by side: a wrong "yes" for a solid
// archive would decompress it once per thread.
TEST(ArchiveReader, KnowsWhichArchivesPassOverEntriesCheaply)
{
    const TempFolder scratch;
    const std::vector<BookEntry> entries = {BookEntry::file("1.jpg", "one"), BookEntry::file("2.jpg", "two")};
    struct Case {
        std::string name;
        std::function<void(const std::string&)> write;
        bool cheap;
    };
    // Makes a writer for one kind. The inner lambda copies kind, since the parameter is gone once
    // the outer call returns, and refers to entries, which outlives the cases.
    const auto kind = [&](ArchiveKind kind) {
        return [&, kind](const std::string& path) { writeArchive(path, kind, entries); };
    };
    const std::vector<Case> cases = {
        {"book.cbz", kind(ArchiveKind::Zip), true},
        {"book.cbt", kind(ArchiveKind::Tar), true},
        {"book.cb7", kind(ArchiveKind::SevenZip), false},
        {"book.cbr", kind(ArchiveKind::Rar4), false},
        {"book.tar.gz", [&](const std::string& path) { writeGzippedTar(path, entries); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch.file(c.name);
        c.write(path);
        const ArchiveListing listing = listArchive(path, pictureName, 100);
        ASSERT_EQ(listing.pictures.size(), 2u);
        ArchiveCursor cursor(path);
        // Before the first read the cursor has no answer yet, and it says so with an empty
        // optional instead of guessing. A caller must not take that for a "no".
        EXPECT_FALSE(cursor.skipsCheaply().has_value());
        std::vector<uint8_t> bytes;
        ReadError error;
        // Reading the second picture makes the cursor pass over the first, so both the skipping
        // and the answer that follows are put to the test.
        ASSERT_TRUE(cursor.read(listing.pictures[1].ordinal, listing.pictures[1].path, bytes, error)) << error.detail;
        EXPECT_EQ(bytes, entries[1].bytes);
        ASSERT_TRUE(cursor.skipsCheaply().has_value());
        EXPECT_EQ(*cursor.skipsCheaply(), c.cheap);
    }
}

TEST(ArchiveReader, ListingStopsAtTheGivenNumberOfPictures)
{
    const TempFolder scratch;
    std::vector<BookEntry> entries;
    for (int i = 0; i < 30; ++i)
        entries.push_back(BookEntry::file(std::to_string(i) + ".jpg", "x"));
    const std::string path = scratch.file("long.cbt");
    writeArchive(path, ArchiveKind::Tar, entries);
    // The limit counts pictures: 7 of the 30 come back. A limit of 0 means none at all, not "no
    // limit".
    EXPECT_EQ(listArchive(path, pictureName, 7).pictures.size(), 7u);
    EXPECT_EQ(listArchive(path, pictureName, 0).pictures.size(), 0u);
}

TEST(ArchiveReader, AChangedArchiveIsNoticed)
{
    const TempFolder scratch;
    const std::string path = scratch.file("book.cbz");
    writeArchive(path, ArchiveKind::Zip, {BookEntry::file("1.jpg", "one"), BookEntry::file("2.jpg", "two")});
    const ArchiveListing listing = listArchive(path, pictureName, 10);
    ASSERT_EQ(listing.pictures.size(), 2u);
    // The new archive has another name in the first place and the same name in the second. The
    // ordinals taken from the old listing therefore still point at entries, and only the path
    // handed in with the ordinal can show the difference.
    writeArchive(path, ArchiveKind::Zip, {BookEntry::file("9.jpg", "nine"), BookEntry::file("2.jpg", "two")});
    ArchiveCursor cursor(path);
    std::vector<uint8_t> bytes;
    ReadError error;
    EXPECT_FALSE(cursor.read(listing.pictures[0].ordinal, listing.pictures[0].path, bytes, error));
    EXPECT_EQ(error.detail, "the archive has changed since it was added");
    // The check is made per entry: 2.jpg is still where the listing said, so it reads, and the
    // failure just before has not spoiled the cursor.
    EXPECT_TRUE(cursor.read(listing.pictures[1].ordinal, listing.pictures[1].path, bytes, error)) << error.detail;
    EXPECT_EQ(bytes, bytesOf("two"));
}

// Replaces whatever the file held, which lets a test write one path several times. The stream
// closes on return, so the file is complete when the caller opens it.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// One way to spoil a well-made archive. The damage function gets the good bytes and returns a
// spoiled copy, so the original stays as it was.
struct DamageCase {
    const char* name;
    std::function<std::vector<uint8_t>(const std::vector<uint8_t>& good)> damage;
    ArchiveKind kind;
    size_t minimumReadable;  // pictures that must still come out whole
};

class DamagedArchive : public ::testing::TestWithParam<DamageCase> {};

// Whatever is wrong, the listing and the reads end, keep what can be read
// and say why the rest cannot.
TEST_P(DamagedArchive, GivesWhatCanBeReadAndAReasonForTheRest)
{
    const TempFolder scratch;
    std::vector<BookEntry> entries;
    // The name carries the index: std::stoi on "3.jpg" gives 3, which the loop below uses to find
    // the bytes that page must have. Renaming the entries would break that lookup.
    for (int i = 0; i < 8; ++i)
        entries.push_back(BookEntry::file(std::to_string(i) + ".jpg", jpegBytes(40, 30, scanLike(40, 30, i))));
    const std::string good = scratch.file(std::string("good") + comicExtension(GetParam().kind));
    writeArchive(good, GetParam().kind, entries);
    std::ifstream in(good, std::ios::binary);
    // The extra parentheses around the first iterator keep this line from being parsed as the
    // declaration of a function.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string bad = scratch.file(std::string("bad") + comicExtension(GetParam().kind));
    writeFile(bad, GetParam().damage(bytes));

    const ArchiveListing listing = listArchive(bad, pictureName, 100);
    ArchiveCursor cursor(bad);
    size_t readable = 0;
    std::vector<std::string> reasons;
    for (const ArchiveEntry& entry : listing.pictures) {
        std::vector<uint8_t> data;
        ReadError error;
        if (cursor.read(entry.ordinal, entry.path, data, error)) {
            EXPECT_EQ(data, entries[size_t(std::stoi(entry.path))].bytes) << entry.path;
            ++readable;
        } else {
            // A failed read has to leave a reason; an empty detail would lose the page in silence.
            EXPECT_NE(error.detail, "") << entry.path;
            reasons.push_back(error.detail);
        }
    }
    EXPECT_GE(readable, GetParam().minimumReadable);
    // Every page is accounted for: read, failed with a reason, or lost to
    // a damage the listing names.
    if (listing.pictures.size() < entries.size()) {
        EXPECT_NE(listing.damage, "") << "listed " << listing.pictures.size();
    }
    // The upper bound matters as much as the lower one: if all eight pages came out whole, the
    // damage function had missed its target or the reader had hidden the loss.
    EXPECT_LT(readable, entries.size()) << "the damage went unnoticed";
}

// Keeps the front part, rounded down: 0.6 of 1001 bytes leaves 600. The fraction must lie between
// 0 and 1.
std::vector<uint8_t> cutAt(const std::vector<uint8_t>& good, double fraction)
{
    return std::vector<uint8_t>(good.begin(), good.begin() + long(double(good.size()) * fraction));
}

// Spoils up to 16 bytes from the middle on: 500 to 515 of 1000. Since the mask is not zero, each
// byte touched does change. The second bound stops at the end of a short input, and an empty one
// comes back empty.
std::vector<uint8_t> flipInTheMiddle(const std::vector<uint8_t>& good)
{
    std::vector<uint8_t> bad = good;
    for (size_t i = bad.size() / 2; i < bad.size() / 2 + 16 && i < bad.size(); ++i)
        bad[i] ^= 0x5A;
    return bad;
}

// RAR keeps a checksum on every header; libarchive reads stored data
// without checking its CRC, so the damage goes into a header.
std::vector<uint8_t> flipRarHeader(const std::vector<uint8_t>& good)
{
    // The first "3.jpg" found is taken, and one bit of the byte before it is flipped, so the
    // header's checksum no longer fits. It is the fourth page, with 0.jpg to 2.jpg in front of it,
    // hence the minimum of 3 for this case.
    std::vector<uint8_t> bad = good;
    const std::string name = "3.jpg";
    const auto at = std::search(bad.begin(), bad.end(), name.begin(), name.end());
    if (at != bad.end())
        *(at - 1) ^= 0x01;
    return bad;
}

// The minimums follow from where the damage falls. Sixteen flipped bytes can touch two
// neighbouring pages at most, so 6 of 8 must survive. A 7z archive keeps its directory at the end,
// so a cut may leave nothing to list, and 0 is allowed.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedArchive,
    ::testing::Values(DamageCase{"truncated_zip", [](const auto& g) { return cutAt(g, 0.6); }, ArchiveKind::Zip, 3},
                      DamageCase{"flipped_zip", flipInTheMiddle, ArchiveKind::Zip, 6},
                      DamageCase{"truncated_tar", [](const auto& g) { return cutAt(g, 0.5); }, ArchiveKind::Tar, 3},
                      DamageCase{"truncated_7z", [](const auto& g) { return cutAt(g, 0.5); }, ArchiveKind::SevenZip, 0},
                      DamageCase{"truncated_rar", [](const auto& g) { return cutAt(g, 0.55); }, ArchiveKind::Rar4, 3},
                      DamageCase{"flipped_rar_header", flipRarHeader, ArchiveKind::Rar4, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ArchiveReader, AnEntryClaimingTooManyBytesIsRefusedUnread)
{
    const TempFolder scratch;
    // One byte over the limit, so the refusal has to come from the claim in the header alone.
    std::vector<uint8_t> tar = tarHeader("huge.jpg", maxArchiveEntryBytes + 1);
    const std::vector<uint8_t> small = tarHeader("small.jpg", 3);
    // The huge entry's data is missing: it is never read.
    tar.insert(tar.end(), small.begin(), small.end());
    const std::string path = scratch.file("claims.cbt");
    writeFile(path, tar);
    const ArchiveListing listing = listArchive(path, pictureName, 100);
    ASSERT_FALSE(listing.refused.empty());
    // Only the first refusal is checked. The header of small.jpg lies where the claimed data would
    // be, so what becomes of it is left open.
    EXPECT_EQ(listing.refused[0].path, "huge.jpg");
    EXPECT_EQ(listing.refused[0].refusal, EntryRefusal::TooLarge);
}

TEST(ArchiveReader, AnEncryptedEntryIsRefusedWithItsReason)
{
    const TempFolder scratch;
    const std::string path = scratch.file("locked.cbz");
    // A false result means the library cannot encrypt, and the test is skipped rather than failed.
    if (!writeEncryptedZip(path, {BookEntry::file("1.jpg", "secret page")}, "password"))
        GTEST_SKIP() << "this libarchive writes no encrypted ZIP";
    // The names in such a ZIP are not encrypted, so the listing can name the entry and refuse it
    // before anything tries to read it.
    const ArchiveListing listing = listArchive(path, pictureName, 100);
    EXPECT_TRUE(listing.pictures.empty());
    EXPECT_EQ(notableRefusals(listing),
              (std::vector<std::string>{"1.jpg: the entry is protected by a password"}));
}

TEST(ArchiveReader, WhatIsNoArchiveIsNotOpened)
{
    const TempFolder scratch;
    for (const std::vector<uint8_t>& bytes :
         {bytesOf(""), bytesOf("just some text, not an archive at all\n"), jpegBytes(20, 20, scanLike(20, 20, 1))}) {
        const std::string path = scratch.file("not.cbz");
        writeFile(path, bytes);
        const ArchiveListing listing = listArchive(path, pictureName, 100);
        EXPECT_TRUE(listing.pictures.empty());
        // An empty file may count as opened or not; for input with bytes in it, opened must be
        // false.
        EXPECT_FALSE(listing.opened && !bytes.empty()) << bytes.size();
    }
    const ArchiveListing missing = listArchive(scratch.file("missing.cbz"), pictureName, 100);
    EXPECT_FALSE(missing.opened);
    // A file that is not there has to give a reason as well, not just an empty listing.
    EXPECT_NE(missing.damage, "");
}

TEST(ArchiveReader, NamesSayWhichFilesAreArchives)
{
    // Letter case does not matter, and compressed TARs count under both their long and their short
    // endings.
    for (const char* name : {"a.cbz", "A.ZIP", "b.cbr", "b.rar", "c.cb7", "c.7z", "d.cbt", "d.tar", "e.tar.gz",
                             "e.TGZ", "f.tar.bz2", "f.tbz2", "g.tar.xz", "g.txz", "h.tar.zst", "h.tzst",
                             "단편집.cbz"})
        EXPECT_TRUE(hasArchiveExtension(name)) << name;
    // An ending with no name before it is not enough, and neither is a compression ending alone:
    // "a.gz" is one packed file, not an archive of pages. Only the end of the name counts, so
    // "a.tar.gz.txt" is out.
    for (const char* name : {"a.jpg", ".cbz", "cbz", "a.pdf", "a.tar.gz.txt", "a.gz", "a.bz2", "a.xz", "a.zst",
                             ".tgz", "a.targz"})
        EXPECT_FALSE(hasArchiveExtension(name)) << name;
}

// libarchive knows an archive by its bytes: a ZIP named as a RAR, or any
// kind under another kind's name, lists and reads as what it is.
TEST(ArchiveReader, AnArchiveUnderAnotherKindsNameIsReadAsWhatItIs)
{
    const TempFolder scratch;
    const std::vector<BookEntry> entries = {BookEntry::file("1.jpg", "one"), BookEntry::file("2.jpg", "two")};
    struct Case {
        ArchiveKind kind;
        const char* name;
    };
    for (const Case c : {Case{ArchiveKind::Zip, "zip.cbr"}, Case{ArchiveKind::SevenZip, "7z.cbz"},
                         Case{ArchiveKind::Tar, "tar.cb7"}, Case{ArchiveKind::Rar4, "rar.cbt"}}) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch.file(c.name);
        writeArchive(path, c.kind, entries);
        const ArchiveListing listing = listArchive(path, pictureName, 100);
        ASSERT_EQ(picturePaths(listing), (std::vector<std::string>{"1.jpg", "2.jpg"}));
        ArchiveCursor cursor(path);
        std::vector<uint8_t> bytes;
        ReadError error;
        ASSERT_TRUE(cursor.read(listing.pictures[1].ordinal, listing.pictures[1].path, bytes, error)) << error.detail;
        EXPECT_EQ(bytes, bytesOf("two"));
    }
    // Info-ZIP's own, named .cbr.
    const ArchiveListing infoZip = listArchive(fixture("zip-named.cbr"), pngName, 100);
    EXPECT_EQ(infoZip.pictures.size(), 2u);
    EXPECT_EQ(infoZip.damage, "");
}

// An entry is read no further than its header says it goes: the 4 MiB of
// zeros behind a claim of 1000 bytes are not inflated into memory, the entry
// is refused with its reason, and the entry after it reads as ever. (For
// 64 KiB, less than libarchive inflates at a time, libarchive tells the
// lie itself.)
TEST(ArchiveReader, AnEntryHoldingMoreThanItsHeaderSaysIsNotReadPastIt)
{
    const std::string path = fixture("lying-size.cbz");
    const ArchiveListing listing = listArchive(path, pngName, 100);
    ASSERT_EQ(picturePaths(listing), (std::vector<std::string>{"small-liar.png", "big-liar.png", "ok.png"}));
    // A budget of 1 MiB, smaller than the 4 MiB the second entry really holds.
    EntryBudget budget(1 << 20);
    EntryBudget::Hold hold;
    ArchiveCursor cursor(path);
    std::vector<uint8_t> bytes;
    ReadError error;
    for (const auto& [entry, reason] :
         {std::pair{listing.pictures[0], "ZIP uncompressed data is wrong size (read 65536, expected 1000)"},
          std::pair{listing.pictures[1], "the entry holds more data than its header says"}}) {
        EXPECT_FALSE(cursor.read(entry.ordinal, entry.path, bytes, error, budget, hold)) << entry.path;
        EXPECT_EQ(error.detail, reason);
        // Capacity, not size: the memory itself must be given up after a refusal, or it would be
        // in use without the budget knowing of it.
        EXPECT_EQ(bytes.capacity(), 0u);
        EXPECT_EQ(hold.bytes(), 0u);
        EXPECT_EQ(budget.inUse(), 0u);
    }
    // The most it held: the claim and the one byte that gave it away.
    EXPECT_EQ(budget.mostInUse(), 1001u);
    ASSERT_TRUE(cursor.read(listing.pictures[2].ordinal, "ok.png", bytes, error, budget, hold)) << error.detail;
    EXPECT_EQ(bytes.size(), 74u);
    // The 74 bytes of the page and the one byte beyond the claim that is asked for to catch an
    // entry running over.
    EXPECT_EQ(hold.bytes(), 75u);
    EXPECT_EQ(budget.inUse(), 75u);
    // The hold outlasts the read, so the bytes stay charged while the caller uses them, until it
    // releases them.
    hold.release();
    EXPECT_EQ(budget.inUse(), 0u);
    // Neither refusal made the cursor start over: all three entries were reached in one pass.
    EXPECT_EQ(cursor.openCount(), 1);

    // Without a budget the same limits hold.
    ArchiveCursor plain(path);
    EXPECT_FALSE(plain.read(listing.pictures[1].ordinal, listing.pictures[1].path, bytes, error));
    EXPECT_EQ(error.detail, "the entry holds more data than its header says");
}

// An entry without a size (a ZIP written to a pipe, read from the front)
// takes the whole budget while it is read, and keeps only what it holds.
TEST(ArchiveReader, AnEntryWithoutASizeKeepsOnlyWhatItHoldsOfTheBudget)
{
    const std::string path = fixture("streamed-cut.cbz");
    const ArchiveListing listing = listArchive(path, pngName, 100);
    ASSERT_EQ(picturePaths(listing), (std::vector<std::string>{"plain/001.png", "Café/Ménage.png"}));
    EntryBudget budget(archiveEntryBudgetBytes);
    EntryBudget::Hold hold;
    ArchiveCursor cursor(path);
    std::vector<uint8_t> bytes;
    ReadError error;
    ASSERT_TRUE(cursor.read(listing.pictures[1].ordinal, listing.pictures[1].path, bytes, error, budget, hold))
        << error.detail;
    EXPECT_EQ(bytes.size(), 74u);
    EXPECT_EQ(budget.mostInUse(), archiveEntryBudgetBytes);
    // Once the read is done the charge shrinks to fit the page: no more than the buffer takes, and
    // far below the whole budget it began with.
    EXPECT_LE(hold.bytes(), bytes.capacity());
    EXPECT_LT(hold.bytes(), uint64_t(1) << 20);
    EXPECT_EQ(budget.inUse(), hold.bytes());
}

std::vector<uint8_t> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes the lowest byte first: 0x01020304 becomes 04 03 02 01. The vector is not grown, so at + 3
// must lie inside it.
void setLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// libarchive reads a ZIP by where each entry's data starts and keeps one
// entry per start: the others are named in the listing, not lost in
// silence.
TEST(ArchiveReader, ZipEntriesSharingTheirDataAreNamed)
{
    const TempFolder scratch;
    // The fixture: the third entry starts where the first does.
    const std::vector<uint8_t> shared = fileBytes(fixture("shared-data.cbz"));
    // All four start where the first does.
    std::vector<uint8_t> allOne = shared;
    // A ZIP directory record keeps the offset of its entry's local header in the four bytes at 42.
    // Each record gets the first entry's offset, which is taken from the untouched copy, so the
    // names stay different while the data is one and the same.
    for (const auto& [at, offset] : zipDirectoryPlaces(allOne))
        setLe32(allOne, at + 42, zipDirectoryPlaces(shared)[0].localHeaderOffset);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<std::string> pictures;
        std::vector<std::string> notable;
    };
    const std::vector<Case> cases = {
        {"third_shares_first", shared, {"단편집/제1화/001.png", "단편집/제1화/002.png", "Café/Ménage.png"},
         {"단편집/제2화/001.png: it shares its data with another entry"}},
        {"all_share_first", allOne, {"단편집/제1화/001.png"},
         {"단편집/제1화/002.png: it shares its data with another entry",
          "단편집/제2화/001.png: it shares its data with another entry",
          "Café/Ménage.png: it shares its data with another entry"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch.file(std::string(c.name) + ".cbz");
        writeFile(path, c.bytes);
        const ArchiveListing listing = listArchive(path, pngName, 100);
        // Sharing is reported entry by entry and does not count as damage to the archive.
        EXPECT_EQ(listing.damage, "");
        EXPECT_EQ(picturePaths(listing), c.pictures);
        EXPECT_EQ(notableRefusals(listing), c.notable);
        // These entries have no turn in libarchive's forward pass, so they carry -1 instead of an
        // ordinal and cannot be asked of a cursor.
        for (const RefusedEntry& refused : listing.refused)
            EXPECT_EQ(refused.ordinal, -1);
        ArchiveCursor cursor(path);
        for (const ArchiveEntry& entry : listing.pictures) {
            std::vector<uint8_t> bytes;
            ReadError error;
            EXPECT_TRUE(cursor.read(entry.ordinal, entry.path, bytes, error)) << entry.path << ": " << error.detail;
        }
    }
    // Without sharing, nothing is added.
    EXPECT_EQ(notableRefusals(listArchive(fixture("names-infozip.cbz"), pngName, 100)),
              std::vector<std::string>{});
}

} // namespace
} // namespace pagrin::test
