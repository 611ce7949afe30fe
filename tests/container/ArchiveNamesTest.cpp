// Entry names come out as UTF-8 whatever the locale of the process: names
// from the archives of Info-ZIP, Python's zipfile, 7-Zip, GNU tar (GNU and
// pax headers) and RAR 4, names in the code pages of Korean Windows and of
// DOS without a word on their character set, and names that cannot be read
// at all, which are refused by their place instead of vanishing. Each case
// runs with the process's LC_CTYPE "C" (a program that never calls
// setlocale) and "C.UTF-8".

#include "BookFixtures.h"
#include "ExportTestSupport.h"
#include "container/ArchiveReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <functional>
#include <locale.h>
#include <thread>

namespace pagrin::test {
namespace {

const std::string fixtures = PAGRIN_CONTAINER_FIXTURES;

bool pngName(std::string_view name)
{
    return name.size() > 4 && name.ends_with(".png");
}

// The process's LC_CTYPE for one test, put back after it.
class ProcessCharacters {
public:
    explicit ProcessCharacters(const char* name)
    {
        const char* before = std::setlocale(LC_CTYPE, nullptr);
        before_ = before ? before : "C";
        set_ = std::setlocale(LC_CTYPE, name) != nullptr;
    }
    ~ProcessCharacters() { std::setlocale(LC_CTYPE, before_.c_str()); }
    bool set() const { return set_; }

private:
    std::string before_;
    bool set_ = false;
};

struct Listed {
    std::vector<std::string> pictures;  // sorted
    std::vector<std::string> notable;   // "path: reason", in listing order
    std::vector<std::string> unreadable;  // pictures whose bytes could not be read, with the reason
};

Listed listAndRead(const std::string& path)
{
    const ArchiveListing listing = listArchive(path, pngName, 100);
    Listed listed;
    EXPECT_TRUE(listing.opened) << path;
    EXPECT_EQ(listing.damage, "") << path;
    ArchiveCursor cursor(path);
    for (const ArchiveEntry& entry : listing.pictures) {
        listed.pictures.push_back(entry.path);
        std::vector<uint8_t> bytes;
        ReadError error;
        if (!cursor.read(entry.ordinal, entry.path, bytes, error))
            listed.unreadable.push_back(entry.path + ": " + error.detail);
        else if (bytes.size() < 8 || bytes[0] != 0x89 || bytes[1] != 'P' || bytes[2] != 'N' || bytes[3] != 'G')
            listed.unreadable.push_back(entry.path + ": not the page");
    }
    std::sort(listed.pictures.begin(), listed.pictures.end());
    for (const RefusedEntry& refused : listing.refused) {
        if (refusalIsNotable(refused.refusal))
            listed.notable.push_back(refused.path + ": " + refusalReason(refused.refusal));
    }
    return listed;
}

std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// The pages of the fixtures made by the tools (make_fixtures.sh).
const std::vector<std::string> toolNames = sorted({
    "단편집/제1화/001.png",
    "단편집/제1화/002.png",
    "단편집/제2화/001.png",
    "Café/Ménage.png",
    "plain/001.png",
});

// What the reads look for: a PNG's signature.
std::vector<uint8_t> pngPage()
{
    return {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
}

struct NameCase {
    std::string label;
    // The archive to list: a fixture, or one written into the folder.
    std::function<std::string(const TempFolder&)> archive;
    std::vector<std::string> pictures;
    std::vector<std::string> notable;
};

std::function<std::string(const TempFolder&)> fixture(const std::string& name)
{
    return [name](const TempFolder&) { return fixtures + "/" + name; };
}

// RAR 4 names without the Unicode flag are the bytes of the system that
// wrote them; the hand-written RAR stores them as given.
std::function<std::string(const TempFolder&)> rar(const std::string& file, std::vector<std::string> storedNames)
{
    return [file, storedNames](const TempFolder& dir) {
        std::vector<BookEntry> entries;
        for (const std::string& name : storedNames)
            entries.push_back(BookEntry::file(name, pngPage()));
        const std::string path = dir.file(file);
        writeArchive(path, ArchiveKind::Rar4, entries);
        return path;
    };
}

const std::vector<NameCase>& nameCases()
{
    static const std::vector<NameCase> cases = {
        {"infozip", fixture("names-infozip.cbz"), toolNames, {}},
        {"python_zipfile", fixture("names-zipfile.cbz"), toolNames, {}},
        {"sevenzip", fixture("names.cb7"), toolNames, {}},
        {"gnu_tar", fixture("names-gnu.cbt"), toolNames, {}},
        {"pax_tar", fixture("names-pax.cbt"), toolNames, {}},
        {"tar_gz", fixture("names.tar.gz"), toolNames, {}},
        {"tar_bz2", fixture("names.tar.bz2"), toolNames, {}},
        {"tar_xz", fixture("names.tar.xz"), toolNames, {}},
        {"tar_zst", fixture("names.tar.zst"), toolNames, {}},
        {"rar4_utf8", rar("utf8.cbr", {"단편집/제1화/001.png", "Café/Ménage.png"}),
         sorted({"단편집/제1화/001.png", "Café/Ménage.png"}), {}},
        {"rar4_cp949",
         rar("cp949.cbr", {"\xB4\xDC\xC6\xED\xC1\xFD/\xC1\xA6" "1\xC8\xAD/001.png", "M\x82nage.png"}),
         sorted({"단편집/제1화/001.png", "Ménage.png"}), {}},
        {"zip_cp949", fixture("legacy-cp949.cbz"),
         sorted({"단편집/제1화/001.png", "단편집/제1화/002.png", "scans/제2화/001.png", "똠방각하/001.png"}), {}},
        {"zip_cp437", fixture("legacy-cp437.cbz"), sorted({"Café/Ménage.png", "Ménage.png", "Niño/001.png"}), {}},
        {"zip_unicode_path_field", fixture("unicode-path.cbz"), {"단편집/제1화/001.png"}, {}},
        {"zip_flagged_but_not_utf8", fixture("unreadable-name.cbz"), {"ok.png"},
         {"entry 1: its name cannot be read"}},
        {"sevenzip_half_surrogate", fixture("unreadable-name.cb7"),
         sorted({"단편집/제1화/001.png", "단편집/제1화/002.png", "단편집/제2화/001.png", "Café/Ménage.png"}),
         {"entry 2: its name cannot be read"}},
    };
    return cases;
}

struct NamesParam {
    const char* locale;
    size_t index;
};

void PrintTo(const NamesParam& param, std::ostream* out)
{
    *out << nameCases()[param.index].label << " in " << param.locale;
}

class NamesInEveryLocale : public ::testing::TestWithParam<NamesParam> {};

TEST_P(NamesInEveryLocale, ComeOutAsUtf8)
{
    const ProcessCharacters characters(GetParam().locale);
    ASSERT_TRUE(characters.set()) << GetParam().locale;
    const NameCase& c = nameCases()[GetParam().index];
    const TempFolder dir;
    const std::string path = c.archive(dir);
    const Listed listed = listAndRead(path);
    EXPECT_EQ(listed.pictures, c.pictures);
    EXPECT_EQ(listed.notable, c.notable);
    EXPECT_EQ(listed.unreadable, std::vector<std::string>{});
    // The process's locale is left as it was, and so is the thread's.
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), GetParam().locale);
    EXPECT_EQ(uselocale(locale_t(nullptr)), LC_GLOBAL_LOCALE);
}

std::vector<NamesParam> everyLocaleAndCase()
{
    std::vector<NamesParam> params;
    for (const char* locale : {"C", "C.UTF-8"}) {
        for (size_t i = 0; i < nameCases().size(); ++i)
            params.push_back({locale, i});
    }
    return params;
}

INSTANTIATE_TEST_SUITE_P(Archives, NamesInEveryLocale, ::testing::ValuesIn(everyLocaleAndCase()),
                         [](const auto& info) {
                             std::string locale = info.param.locale;
                             std::replace(locale.begin(), locale.end(), '.', '_');
                             std::replace(locale.begin(), locale.end(), '-', '_');
                             return nameCases()[info.param.index].label + "_in_" + locale;
                         });

// Another thread of the same process, in the C locale, gets the same names:
// the character set is each reading thread's own.
TEST(ArchiveNames, AreUtf8OnEveryThread)
{
    const ProcessCharacters characters("C");
    Listed listed;
    std::thread reader([&] { listed = listAndRead(fixtures + "/names.cb7"); });
    reader.join();
    EXPECT_EQ(listed.pictures, toolNames);
}

} // namespace
} // namespace pagrin::test
