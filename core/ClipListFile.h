#pragma once
// A clip list kept in a file: a small UTF-8 text whose first line names the
// format ("Pagrin list 1") and whose every other line is one picture of the
// list, in list order:
//
//   /scans/vol1/p001.png                      a picture file
//   /scans/vol2.cbz<TAB>entry<TAB>ch1/01.png  an entry of a comic archive
//   /scans/vol3.pdf<TAB>page<TAB>12           a page of a PDF or of a TIFF
//
// A file name may hold any byte but NUL and '/', so the path and the entry's
// name are escaped: "\\" for a backslash, "\t", "\n" and "\r" for a tab, a
// line feed and a carriage return, and "\xHH" (two hex digits) for every
// other control byte and for every byte that is not part of well-formed
// UTF-8. A raw tab therefore only ever separates fields, and a raw line end
// only ever ends a line (a carriage return before it is taken as part of a
// Windows line end). Empty lines are passed over.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pagrin {

class Clip;

// The first line of every list file this version writes and reads.
inline constexpr std::string_view clipListFileHeader = "Pagrin list 1";

struct ClipListEntry {
    enum class Kind {
        File,          // the picture file at `path`
        ArchiveEntry,  // entry `entryPath` of the archive at `path`
        Page,          // page `pageNumber` (from 1) of the PDF or TIFF at `path`
    };
    Kind kind = Kind::File;
    std::string path;
    std::string entryPath;
    int32_t pageNumber = 0;

    bool operator==(const ClipListEntry&) const = default;
};

// The entry that brings `clip` back; its path as the clip holds it.
ClipListEntry clipListEntryOf(const Clip& clip);

// How the entry is named in messages: the path, and for a book's picture
// " / " and the entry's name or the page number, as the list shows it.
std::string clipListEntryName(const ClipListEntry& entry);

// The whole text of a list file holding `entries`, each line ended by "\n".
std::string writeClipListFile(const std::vector<ClipListEntry>& entries);

enum class ClipListFileFault {
    None,
    NotAList,      // the first line is not a list file's
    NewerVersion,  // "Pagrin list N" with N other than this version's
};

// A line that was passed over: its number (the header is line 1) and why.
struct ClipListBadLine {
    int32_t lineNumber = 0;
    std::string reason;
};

struct ClipListFileContents {
    ClipListFileFault fault = ClipListFileFault::None;
    std::vector<ClipListEntry> entries;  // in file order; none when there is a fault
    std::vector<ClipListBadLine> badLines;
};

// Reads a list file's text. A UTF-8 byte order mark before the header is
// allowed. A line that cannot be read is passed over and named in
// `badLines`; the other lines are read all the same.
ClipListFileContents readClipListFile(std::string_view text);

// The escaping of one field, and its reverse: none for a lone backslash, an
// unknown escape, a short "\x" or an escaped NUL.
std::string escapeClipListField(std::string_view field);
std::optional<std::string> unescapeClipListField(std::string_view field);

} // namespace pagrin
