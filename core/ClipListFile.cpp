/*
 * Turns clips into the text of a list file and reads that text back. Going out, clipListEntryOf
 * reduces a clip to an entry, and writeClipListFile puts the header and one escaped line per entry
 * into a string. Coming in, readClipListFile checks the header, cuts the text into lines and hands
 * the non-empty ones to readLine, which splits at tabs before it unescapes. That order matters:
 * escaping leaves no raw tab or line feed inside a field, so the cuts fall on separators alone.
 * The functions work on strings in memory and share no state.
 */
#include "core/ClipListFile.h"

#include "core/Clip.h"

#include <charconv>

namespace pagrin {

namespace {

constexpr std::string_view entryKeyword = "entry";
constexpr std::string_view pageKeyword = "page";
// Ends in a space, so that what follows it on a header line must be the bare number.
constexpr std::string_view headerStem = "Pagrin list ";
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// The length of the well-formed UTF-8 sequence starting at `at` (shortest
// form, no surrogates, at most U+10FFFF); 0 when none starts there.
size_t utf8SequenceLength(std::string_view text, size_t at)
{
    // Unsigned, because a plain char may be signed and bytes from 0x80 up would then compare as
    // negative.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 could only start overlong forms of ASCII, so they fall through to 0, as do
    // stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;  // no overlong forms
        else if (lead == 0xED)
            high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text is malformed; the check also keeps the loop
    // below inside the text.
    if (at + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        // Only the second byte has the narrowed range: E0 80 80 fails because 0x80 is below 0xA0,
        // ED A0 80 because 0xA0 is above 0x9F.
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF))
            return 0;
    }
    return length;
}

void appendHexEscape(std::string& out, unsigned char byte)
{
    constexpr char digits[] = "0123456789ABCDEF";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0x0F];
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The result holds at least one field, even for an empty line, so readLine may use fields[0]
// unchecked. Neighbouring tabs give empty fields. The views point into `line` and live no longer
// than its text.
std::vector<std::string_view> splitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

// A page number: decimal digits only, from 1.
std::optional<int32_t> pageNumberOf(std::string_view text)
{
    int32_t number = 0;
    if (text.empty() || text.front() == '+' || text.front() == '-')
        return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The digits must fill the whole text: "12x" stops early and is refused, 2147483648 overflows
    // and is refused, "007" is read as 7.
    if (error != std::errc() || end != text.data() + text.size() || number < 1)
        return std::nullopt;
    return number;
}

// The entry of one line, or why it cannot be read.
std::optional<ClipListEntry> readLine(std::string_view line, std::string& reason)
{
    const std::vector<std::string_view> fields = splitFields(line);
    ClipListEntry entry;
    const std::optional<std::string> path = unescapeClipListField(fields[0]);
    if (!path) {
        reason = "a bad escape in the path";
        return std::nullopt;
    }
    if (path->empty()) {
        reason = "no path";
        return std::nullopt;
    }
    entry.path = *path;
    if (fields.size() == 1)
        return entry;
    // Two fields, such as a path and a keyword without its value, are refused just as four are.
    if (fields.size() != 3) {
        reason = "not a path, an entry or a page";
        return std::nullopt;
    }
    if (fields[1] == entryKeyword) {
        const std::optional<std::string> entryPath = unescapeClipListField(fields[2]);
        if (!entryPath || entryPath->empty()) {
            reason = "a bad entry name";
            return std::nullopt;
        }
        entry.kind = ClipListEntry::Kind::ArchiveEntry;
        entry.entryPath = *entryPath;
        return entry;
    }
    if (fields[1] == pageKeyword) {
        const std::optional<int32_t> page = pageNumberOf(fields[2]);
        if (!page) {
            reason = "a bad page number";
            return std::nullopt;
        }
        entry.kind = ClipListEntry::Kind::Page;
        entry.pageNumber = *page;
        return entry;
    }
    reason = "not a path, an entry or a page";
    return std::nullopt;
}

} // namespace

std::string escapeClipListField(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (size_t at = 0; at < field.size();) {
        const char c = field[at];
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte == 0x7F) {
            // Two digits are written each time and two are read back, so a letter or digit that
            // follows in the name is not taken for part of the escape.
            appendHexEscape(out, byte);
        } else if (const size_t length = utf8SequenceLength(field, at); length == 0) {
            // Only this one byte is escaped and the scan resumes at the next: E2 82 41 becomes
            // "\xE2\x82A", the A kept as it is.
            appendHexEscape(out, byte);
        } else {
            out.append(field.substr(at, length));
            at += length;
            // Skips the single step at the foot of the loop, since `at` already stands behind the
            // whole sequence.
            continue;
        }
        ++at;
    }
    return out;
}

std::optional<std::string> unescapeClipListField(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (size_t at = 0; at < field.size(); ++at) {
        const char c = field[at];
        if (c != '\\') {
            out += c;
            continue;
        }
        // Steps onto the letter after the backslash; a backslash that ends the field has none and
        // fails the whole field.
        if (++at == field.size())
            return std::nullopt;
        switch (field[at]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 'x': {
            // `at` stands on the x, so the second digit is at `at + 2`: "\x4" alone has size 3 and
            // is refused.
            if (at + 2 >= field.size())
                return std::nullopt;
            const int high = hexValue(field[at + 1]);
            const int low = hexValue(field[at + 2]);
            if (high < 0 || low < 0 || (high == 0 && low == 0))
                return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            // Stops on the second digit; the loop's own step moves past it.
            at += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return out;
}

ClipListEntry clipListEntryOf(const Clip& clip)
{
    ClipListEntry entry;
    entry.path = clip.path;
    switch (clip.source) {
    case ClipSource::File:
        break;
    case ClipSource::ArchiveEntry:
        entry.kind = ClipListEntry::Kind::ArchiveEntry;
        entry.entryPath = clip.entryPath;
        break;
    case ClipSource::PdfPage:
    // Both kinds of page become the same entry, so the file does not record which of the two it
    // was.
    case ClipSource::TiffPage:
        entry.kind = ClipListEntry::Kind::Page;
        entry.pageNumber = clip.pageNumber;
        break;
    }
    return entry;
}

std::string clipListEntryName(const ClipListEntry& entry)
{
    switch (entry.kind) {
    case ClipListEntry::Kind::File:
        return entry.path;
    case ClipListEntry::Kind::ArchiveEntry:
        return entry.path + " / " + entry.entryPath;
    case ClipListEntry::Kind::Page:
        return entry.path + " / " + std::to_string(entry.pageNumber);
    }
    return entry.path;
}

// No entries give the header line alone. An entry needs a path that is not empty and a page number
// from 1, or readLine turns its line down.
std::string writeClipListFile(const std::vector<ClipListEntry>& entries)
{
    std::string text(clipListFileHeader);
    text += '\n';
    for (const ClipListEntry& entry : entries) {
        text += escapeClipListField(entry.path);
        switch (entry.kind) {
        case ClipListEntry::Kind::File:
            break;
        case ClipListEntry::Kind::ArchiveEntry:
            text += '\t';
            text += entryKeyword;
            text += '\t';
            text += escapeClipListField(entry.entryPath);
            break;
        case ClipListEntry::Kind::Page:
            text += '\t';
            text += pageKeyword;
            text += '\t';
            text += std::to_string(entry.pageNumber);
            break;
        }
        text += '\n';
    }
    return text;
}

ClipListFileContents readClipListFile(std::string_view text)
{
    ClipListFileContents contents;
    if (text.substr(0, byteOrderMark.size()) == byteOrderMark)
        text.remove_prefix(byteOrderMark.size());

    int32_t lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // A last line without a line feed is still read, and then ends the loop.
        start = end == std::string_view::npos ? text.size() : end + 1;
        // Counted before empty lines are passed over, so that the numbers in `badLines` are those
        // of the text itself.
        ++lineNumber;
        // Drops one carriage return at most; one that belongs to a name was written as an escape
        // and is not touched.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        if (lineNumber == 1) {
            if (line == clipListFileHeader)
                continue;
            // "Pagrin list 2" is a newer version, "Pagrin list x" is not a list. Either way the
            // return comes before a single entry is read.
            contents.fault = line.substr(0, headerStem.size()) == headerStem
                                     && pageNumberOf(line.substr(headerStem.size())).has_value()
                                 ? ClipListFileFault::NewerVersion
                                 : ClipListFileFault::NotAList;
            return contents;
        }
        if (line.empty())
            continue;
        std::string reason;
        if (std::optional<ClipListEntry> entry = readLine(line, reason))
            contents.entries.push_back(std::move(*entry));
        else
            contents.badLines.push_back({lineNumber, std::move(reason)});
    }
    // Empty text, or a byte order mark alone, never enters the loop, so its fault is set here.
    if (lineNumber == 0)
        contents.fault = ClipListFileFault::NotAList;
    return contents;
}

} // namespace pagrin
