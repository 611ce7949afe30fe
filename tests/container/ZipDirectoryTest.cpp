// The central directory of a ZIP read by hand: within the file whatever its
// fields say.

#include "BookFixtures.h"
#include "ExportTestSupport.h"
#include "TestPictures.h"
#include "container/ZipDirectory.h"

#include <gtest/gtest.h>

namespace pagrin::test {
namespace {

const std::string fixtures = PAGRIN_CONTAINER_FIXTURES;

// Every cut of a real ZIP, and records that point past the end, give no
// directory or a directory, never a read beyond the file.
TEST(ZipDirectory, IsReadWithinTheFileWhateverItsFieldsSay)
{
    const TempFolder dir;
    const std::vector<uint8_t> whole = readBytes(fixtures + "/shared-data.cbz");
    const std::string path = dir.file("cut.zip");
    for (size_t size = 0; size < whole.size(); ++size) {
        writeBytes(path, std::vector<uint8_t>(whole.begin(), whole.begin() + long(size)));
        EXPECT_FALSE(readZipDirectory(path, 100).has_value()) << size;
    }
    writeBytes(path, whole);
    const auto entries = readZipDirectory(path, 100);
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 4u);
    EXPECT_EQ((*entries)[0].name, "단편집/제1화/001.png");
    EXPECT_EQ((*entries)[3].name, "Café/Ménage.png");
    EXPECT_EQ((*entries)[2].localHeaderOffset, (*entries)[0].localHeaderOffset);
    EXPECT_NE((*entries)[1].localHeaderOffset, (*entries)[0].localHeaderOffset);
    EXPECT_FALSE(readZipDirectory(path, 3).has_value());

    const std::vector<ZipDirectoryPlace> places = zipDirectoryPlaces(whole);
    const size_t end = whole.size() - 22;
    struct Case {
        const char* what;
        size_t at;
        std::vector<uint8_t> bytes;
        size_t entries;  // 0: no directory
    };
    const std::vector<Case> cases = {
        {"more entries than the directory holds", end + 8, {9, 0, 9, 0}, 0},
        {"a directory larger than the file", end + 12, {0xFF, 0xFF, 0x00, 0x00}, 0},
        {"a comment longer than the rest", end + 20, {0x40, 0x00}, 0},
        {"ZIP64 entry count", end + 10, {0xFF, 0xFF}, 0},
        {"a name longer than its entry", places[3].at + 28, {0xFF, 0x00}, 0},
        {"an extra field longer than its entry", places[3].at + 30, {0xFF, 0xFF}, 0},
        {"a ZIP64 offset", places[1].at + 42, {0xFF, 0xFF, 0xFF, 0xFF}, 0},
        {"a broken entry signature", places[2].at, {'P', 'K', 9, 9}, 0},
        // As in a self-extracting archive: the directory is looked for just
        // before the record.
        {"a directory said to start past the end", end + 16, {0x00, 0x00, 0x01, 0x00}, 4},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = whole;
        std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + long(c.at));
        writeBytes(path, bad);
        const auto directory = readZipDirectory(path, 100);
        EXPECT_EQ(directory ? directory->size() : 0, c.entries) << c.what;
    }
    // Data before the archive, as a self-extracting one has.
    std::vector<uint8_t> prefixed(300 + whole.size(), 'x');
    std::copy(whole.begin(), whole.end(), prefixed.begin() + 300);
    writeBytes(path, prefixed);
    EXPECT_EQ(readZipDirectory(path, 100).value_or(std::vector<ZipDirectoryEntry>{}).size(), 4u);

    EXPECT_FALSE(readZipDirectory(dir.file("missing.zip"), 100).has_value());
    EXPECT_FALSE(readZipDirectory(dir.path().string(), 100).has_value());
}

// Names as the listing gives them: the UTF-8 flag, Info-ZIP's Unicode path
// field, or the bytes by their likeliest code page.
TEST(ZipDirectory, NamesComeOutAsTheListingGivesThem)
{
    struct Case {
        const char* file;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {"names-zipfile.cbz",
         {"단편집/제1화/001.png", "단편집/제1화/002.png", "단편집/제2화/001.png", "Café/Ménage.png", "plain/001.png"}},
        {"unicode-path.cbz", {"단편집/제1화/001.png"}},
        {"legacy-cp949.cbz", {"단편집/제1화/001.png", "단편집/제1화/002.png", "scans/제2화/001.png", "똠방각하/001.png"}},
        {"legacy-cp437.cbz", {"Café/Ménage.png", "Ménage.png", "Niño/001.png"}},
    };
    for (const Case& c : cases) {
        const auto entries = readZipDirectory(fixtures + "/" + c.file, 100);
        ASSERT_TRUE(entries.has_value()) << c.file;
        std::vector<std::string> names;
        for (const ZipDirectoryEntry& entry : *entries)
            names.push_back(entry.name);
        EXPECT_EQ(names, c.names) << c.file;
    }
}

} // namespace
} // namespace pagrin::test
