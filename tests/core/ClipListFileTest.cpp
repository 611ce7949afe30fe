// The text of a saved clip list: what is written, that every name comes back
// byte for byte, and what reading makes of lines and files that are not right.

#include "core/ClipListFile.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace pagrin {
namespace {

using Kind = ClipListEntry::Kind;

// Tests the text form of a clip list in both directions. Entries built by the three small makers
// are written, read back and compared whole, and other cases hand the reader text typed out in the
// test. Escaping has its own test, because tabs part the fields and line ends part the entries, so
// neither may stand raw inside a name. Reading fails on two levels: a wrong first line sets a
// fault and gives no entries, while a bad line further down is only recorded and the good lines
// around it are kept.
ClipListEntry file(std::string path)
{
    // A plain file has neither an inner path nor a page, so those members are empty and 0.
    return {Kind::File, std::move(path), {}, 0};
}

ClipListEntry entry(std::string path, std::string entryPath)
{
    return {Kind::ArchiveEntry, std::move(path), std::move(entryPath), 0};
}

ClipListEntry page(std::string path, int32_t number)
{
    return {Kind::Page, std::move(path), {}, number};
}

TEST(ClipListFileTest, WritesTheHeaderAndOneLinePerPicture)
{
    const std::string text = writeClipListFile({
        file("/scans/vol1/p001.png"),
        entry("/scans/vol2.cbz", "ch1/01.png"),
        page("/scans/vol3.pdf", 12),
    });
    // Tabs join the fields. A plain file is its path alone; the other kinds put a kind word second
    // and the inner name or the page in decimal digits third.
    EXPECT_EQ(text, "Pagrin list 1\n"
                    "/scans/vol1/p001.png\n"
                    "/scans/vol2.cbz\tentry\tch1/01.png\n"
                    "/scans/vol3.pdf\tpage\t12\n");
    // An empty list still gets its header, without which the reader would not take the text for a
    // list.
    EXPECT_EQ(writeClipListFile({}), "Pagrin list 1\n");
}

TEST(ClipListFileTest, EveryNameComesBackByteForByte)
{
    // The names cover the format's own marks (tab, line ends, backslash), control bytes and
    // several kinds of broken UTF-8. The page of /dup.tif stands twice because equal entries must
    // not be merged, and the outer spaces because nothing may be trimmed.
    const std::vector<ClipListEntry> entries{
        file("/책/만화 1권/001.jpg"),                     // Korean, kept as UTF-8
        file(std::string("/odd/\xB1\xE8\xFF name.png")),  // bytes that are not UTF-8
        file("/line\nbreak/tab\there/cr\r.png"),
        file("/back\\slash/\\x41.png"),  // looks like an escape
        file(std::string("/ctl/\x01\x1F\x7F.png")),
        file(std::string("/cut/\xE2\x82.png")),  // a UTF-8 sequence cut short
        file(std::string("/surrogate/\xED\xA0\x80.png")),
        file(std::string("/overlong/\xC0\xAF.png")),
        entry(std::string("/a\tb.cbz"), std::string("in\\side/\xC3\x28.png")),
        page("/dup.tif", 3),
        page("/dup.tif", 3),
        file("  leading and trailing spaces  "),
    };
    const std::string text = writeClipListFile(entries);
    const ClipListFileContents back = readClipListFile(text);
    EXPECT_EQ(back.fault, ClipListFileFault::None);
    EXPECT_TRUE(back.badLines.empty());
    EXPECT_EQ(back.entries, entries);
    // One line per entry, and the file itself is well-formed UTF-8 text of
    // printable characters.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(entries.size() + 1));
    // The cast matters where char is signed: 0xEC, the first byte of 책, would otherwise count as
    // -20 and fail the comparison.
    for (char c : text)
        EXPECT_TRUE(c == '\n' || c == '\t' || static_cast<unsigned char>(c) >= 0x20) << int(c);
    EXPECT_EQ(escapeClipListField("/책.png"), "/책.png");
}

TEST(ClipListFileTest, EscapesAreNamedAndOnlyThoseAreTaken)
{
    // Each pair is tried both ways. A byte without a named escape is written with two upper-case
    // hex digits, while a complete UTF-8 sequence passes through unchanged.
    const struct {
        std::string field;
        std::string escaped;
    } cases[] = {
        {"plain", "plain"},
        {"a\\b", "a\\\\b"},
        {"a\tb", "a\\tb"},
        {"a\nb", "a\\nb"},
        {"a\rb", "a\\rb"},
        {std::string("a\x01", 2), "a\\x01"},
        {std::string("\xFF"), "\\xFF"},
        {std::string("\xEC\xB1\x85"), std::string("\xEC\xB1\x85")},  // 책
    };
    for (const auto& each : cases) {
        EXPECT_EQ(escapeClipListField(each.field), each.escaped) << each.escaped;
        EXPECT_EQ(unescapeClipListField(each.escaped), each.field) << each.escaped;
    }
    EXPECT_EQ(unescapeClipListField("\\xff"), std::string("\xFF"));  // either case of hex digit
    // These are a lone backslash at the end, an unknown letter, too few hex digits and a digit
    // that is not hex. The last is well formed but refused all the same, so an escape cannot bring
    // a zero byte into a name.
    for (const char* bad : {"a\\", "\\q", "\\x4", "\\x", "\\xG1", "\\x00"})
        EXPECT_EQ(unescapeClipListField(bad), std::nullopt) << bad;
}

TEST(ClipListFileTest, BadLinesArePassedOverAndNamed)
{
    const ClipListFileContents read = readClipListFile("Pagrin list 1\r\n"
                                                       "/good/1.png\r\n"
                                                       "\n"
                                                       "/bad\\q.png\n"
                                                       "/a.cbz\tentry\t\n"
                                                       "/a.pdf\tpage\t0\n"
                                                       "/a.pdf\tpage\t2x\n"
                                                       "/a.pdf\tpage\t-1\n"
                                                       "/a.pdf\tchapter\t1\n"
                                                       "/a.pdf\tpage\n"
                                                       "\tpage\t1\n"
                                                       "/good/2.png");  // no line end after the last
    // Bad lines leave the fault at None, so a caller has to look at badLines as well to learn that
    // something was dropped.
    EXPECT_EQ(read.fault, ClipListFileFault::None);
    EXPECT_EQ(read.entries, (std::vector<ClipListEntry>{file("/good/1.png"), file("/good/2.png")}));
    std::vector<int32_t> lines;
    for (const ClipListBadLine& bad : read.badLines) {
        lines.push_back(bad.lineNumber);
        EXPECT_FALSE(bad.reason.empty());
    }
    EXPECT_EQ(lines, (std::vector<int32_t>{4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST(ClipListFileTest, AFileThatIsNotAListIsRefusedWhole)
{
    // The header has to match exactly: a missing number, a small first letter or a trailing space
    // makes the text no list, while the number 2 is told apart as a newer version. A UTF-8 byte
    // order mark in front is allowed. The P after the mark is no hex digit and so ends the escape;
    // a letter from A to F would be drawn into it.
    const struct {
        std::string text;
        ClipListFileFault fault;
    } cases[] = {
        {"", ClipListFileFault::NotAList},
        {"/scans/1.png\n/scans/2.png\n", ClipListFileFault::NotAList},
        {"Pagrin list\n/scans/1.png\n", ClipListFileFault::NotAList},
        {"pagrin list 1\n/scans/1.png\n", ClipListFileFault::NotAList},
        {"Pagrin list 1 \n/scans/1.png\n", ClipListFileFault::NotAList},
        {"Pagrin list 2\n/scans/1.png\n", ClipListFileFault::NewerVersion},
        {"\xEF\xBB\xBFPagrin list 1\n/scans/1.png\n", ClipListFileFault::None},
    };
    for (const auto& each : cases) {
        const ClipListFileContents read = readClipListFile(each.text);
        EXPECT_EQ(read.fault, each.fault) << each.text;
        if (each.fault != ClipListFileFault::None)
            EXPECT_TRUE(read.entries.empty()) << each.text;
        else
            EXPECT_EQ(read.entries, std::vector<ClipListEntry>{file("/scans/1.png")});
    }
}

TEST(ClipListFileTest, AnEntryIsNamedAsTheListShowsIt)
{
    EXPECT_EQ(clipListEntryName(file("/s/1.png")), "/s/1.png");
    EXPECT_EQ(clipListEntryName(entry("/s/v.cbz", "ch1/01.png")), "/s/v.cbz / ch1/01.png");
    EXPECT_EQ(clipListEntryName(page("/s/v.pdf", 4)), "/s/v.pdf / 4");
}

} // namespace
} // namespace pagrin
