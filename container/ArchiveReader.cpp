#include "container/ArchiveReader.h"

#include "container/EntryNames.h"
#include "container/ZipDirectory.h"

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <utility>

namespace pagrin {

namespace {

// libarchive reads in blocks of this size from the file.
constexpr size_t readBlockBytes = 64 * 1024;

std::string asciiLower(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

std::string_view finalComponent(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// libarchive turns every name into the character set of the locale in
// force on the calling thread (nl_langinfo(CODESET)), and fails on a name
// that set cannot hold: in the C locale, in which a program that never calls
// setlocale runs, that is every name beyond ASCII. The process's locale is
// left alone; instead each thread takes a UTF-8 character set of its own
// for as long as it is inside libarchive, through this guard. The locale is
// made once, on first use, and kept for the life of the process.
locale_t utf8Characters()
{
    static const locale_t made = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            if (const locale_t locale = newlocale(LC_CTYPE_MASK, name, locale_t(nullptr)))
                return locale;
        }
        return locale_t(nullptr);
    }();
    return made;
}

class Utf8Names {
public:
    // Without a UTF-8 locale on the machine the thread stays as it is:
    // names that are not ASCII then come out only where the archive stores
    // them as bytes (see nameFromLegacyBytes).
    Utf8Names() : previous_(utf8Characters() ? uselocale(utf8Characters()) : locale_t(nullptr)) {}
    ~Utf8Names()
    {
        if (previous_ != locale_t(nullptr))
            uselocale(previous_);
    }
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;

private:
    locale_t previous_;
};

// Where an archive is read from: a path, or a descriptor someone else owns.
struct ArchiveSource {
    const std::string& path;
    int fd = -1;
};

// Only the formats a comic comes in, and only the compressions that run
// inside the process: libarchive's "all" would also hand some streams to
// external programs, and so would a filter asked for here whose library
// libarchive was built without.
struct archive* openArchive(const ArchiveSource& source)
{
    struct archive* a = archive_read_new();
    if (a == nullptr)
        return nullptr;
    archive_read_support_format_zip(a);
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    archive_read_support_format_7zip(a);
    archive_read_support_format_tar(a);
    if (archive_zlib_version() != nullptr)
        archive_read_support_filter_gzip(a);
    if (archive_bzlib_version() != nullptr)
        archive_read_support_filter_bzip2(a);
    if (archive_liblzma_version() != nullptr)
        archive_read_support_filter_xz(a);
    if (archive_libzstd_version() != nullptr)
        archive_read_support_filter_zstd(a);
    int opened = ARCHIVE_FATAL;
    if (source.fd >= 0) {
        // libarchive reads on from wherever the descriptor stands.
        if (::lseek(source.fd, 0, SEEK_SET) == 0)
            opened = archive_read_open_fd(a, source.fd, readBlockBytes);
    } else {
        opened = archive_read_open_filename(a, source.path.c_str(), readBlockBytes);
    }
    if (opened != ARCHIVE_OK) {
        archive_read_free(a);
        return nullptr;
    }
    return a;
}

// Whether libarchive passes over an entry of the open archive (a header
// has been read, so the format is known) without decompressing it.
bool passesOverCheaply(struct archive* a)
{
    if (archive_filter_count(a) > 1 || archive_filter_code(a, 0) != ARCHIVE_FILTER_NONE)
        return false;
    switch (archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_ZIP:
    case ARCHIVE_FORMAT_TAR:
        return true;
    default:
        return false;
    }
}

// The next header of the open archive, one thread at a time across the
// process. Reading a ZIP header, libarchive turns the entry's DOS time into
// a time_t with mktime(), and glibc's mktime() re-reads the time zone each
// call, freeing and copying its saved name under a lock of glibc's own that
// the thread checker cannot see. Harmless, but it makes every parallel read
// look like a data race; a header is cheap next to the data it precedes.
int nextHeader(struct archive* a, struct archive_entry** entry)
{
    static std::mutex headers;
    std::lock_guard lock(headers);
    return archive_read_next_header(a, entry);
}

// libarchive's words, without the line end some of them carry.
std::string errorOf(struct archive* a, const char* fallback)
{
    const char* text = a ? archive_error_string(a) : nullptr;
    std::string error = text ? text : "";
    while (!error.empty() && (error.back() == '\n' || error.back() == ' '))
        error.pop_back();
    return error.empty() ? std::string(fallback) : error;
}

// Windows separators made '/', and leading "./" and "/" dropped.
std::string normalizedPath(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    for (;;) {
        if (path.rfind("./", 0) == 0)
            path.erase(0, 2);
        else if (!path.empty() && path[0] == '/')
            path.erase(0, 1);
        else
            break;
    }
    return path;
}

// The entry's name as the listing and the cursor both see it (inside a
// Utf8Names guard): UTF-8 where libarchive can give it; where it has only
// bytes that are not UTF-8 (a ZIP entry without the UTF-8 flag, a RAR 4 or
// TAR name), those bytes read by nameFromLegacyBytes. None when libarchive
// has no name for it at all (a 7z or flagged ZIP name that is not what it
// says it is).
std::optional<std::string> entryPath(struct archive_entry* entry)
{
    if (const char* utf8 = archive_entry_pathname_utf8(entry))
        return normalizedPath(utf8);
    if (const char* stored = archive_entry_pathname(entry))
        return normalizedPath(nameFromLegacyBytes(stored));
    return std::nullopt;
}

// How the listing names an entry whose name cannot be read.
std::string unnamedEntry(int64_t ordinal)
{
    return "entry " + std::to_string(ordinal + 1);
}

bool isAppleDouble(std::string_view path)
{
    if (finalComponent(path).rfind("._", 0) == 0)
        return true;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string_view part =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part == "__MACOSX")
            return true;
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    return false;
}

// Why the entry is not a picture to read; none when it is one. `path` is
// none for an entry whose name cannot be read.
std::optional<EntryRefusal> refusalOf(struct archive_entry* entry, const std::optional<std::string>& name,
                                      const PictureNamePredicate& isPicture)
{
    const mode_t type = archive_entry_filetype(entry);
    if (type == AE_IFDIR)
        return EntryRefusal::Folder;
    if (!name)
        return EntryRefusal::UnreadableName;
    const std::string& path = *name;
    if (path.empty() || path.back() == '/')
        return EntryRefusal::Folder;
    if (type == AE_IFLNK || archive_entry_hardlink(entry) != nullptr)
        return EntryRefusal::Link;
    if (isAppleDouble(path))
        return EntryRefusal::AppleDouble;
    const std::string_view fileName = finalComponent(path);
    if (hasArchiveExtension(fileName) || hasPdfExtension(fileName))
        return EntryRefusal::NestedArchive;
    if (type != AE_IFREG || !isPicture(fileName))
        return EntryRefusal::NotPicture;
    if (archive_entry_is_encrypted(entry))
        return EntryRefusal::Encrypted;
    if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > int64_t(maxArchiveEntryBytes))
        return EntryRefusal::TooLarge;
    return std::nullopt;
}

// libarchive reads a ZIP by its central directory, in the order of where
// each entry's data starts, and keeps one entry for each start: an entry
// whose data starts where an earlier one's does is passed over without a
// word. Held against the directory read here, a listing that got one
// header fewer for each such entry, and no other difference, names them.
void notePassedOverZipEntries(const ArchiveSource& source, int64_t headers, ArchiveListing& listing)
{
    const std::optional<std::vector<ZipDirectoryEntry>> directory =
        source.fd >= 0 ? readZipDirectory(source.fd, size_t(maxArchiveHeaders))
                       : readZipDirectory(source.path, size_t(maxArchiveHeaders));
    if (!directory || int64_t(directory->size()) <= headers)
        return;
    std::set<uint64_t> starts;
    std::vector<const ZipDirectoryEntry*> passedOver;
    for (const ZipDirectoryEntry& entry : *directory) {
        if (!starts.insert(entry.localHeaderOffset).second)
            passedOver.push_back(&entry);
    }
    if (int64_t(starts.size()) != headers)
        return;
    for (const ZipDirectoryEntry* entry : passedOver)
        listing.refused.push_back({normalizedPath(entry->name), EntryRefusal::SharesData, -1});
}

// Depth first, as a folder walk goes: each folder's entries stay in archive
// order, and a subfolder takes the place of its first entry.
std::vector<ArchiveEntry> folderOrder(std::vector<ArchiveEntry> entries)
{
    struct Folder {
        // >= 0: an entry; < 0: the subfolder -1 - value.
        std::vector<int64_t> children;
        std::map<std::string, int64_t, std::less<>> subfolders;
    };
    std::vector<Folder> folders(1);
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string& path = entries[i].path;
        int64_t folder = 0;
        size_t start = 0;
        for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', start)) {
            const std::string part = path.substr(start, slash - start);
            start = slash + 1;
            if (part.empty() || part == ".")
                continue;
            auto found = folders[size_t(folder)].subfolders.find(part);
            if (found == folders[size_t(folder)].subfolders.end()) {
                const int64_t made = int64_t(folders.size());
                folders[size_t(folder)].subfolders.emplace(part, made);
                folders[size_t(folder)].children.push_back(-1 - made);
                folders.emplace_back();
                folder = made;
            } else {
                folder = found->second;
            }
        }
        folders[size_t(folder)].children.push_back(int64_t(i));
    }

    std::vector<ArchiveEntry> ordered;
    ordered.reserve(entries.size());
    // (folder, next child) pairs; an explicit stack keeps deep trees off the call stack.
    std::vector<std::pair<int64_t, size_t>> stack{{0, 0}};
    while (!stack.empty()) {
        auto& [folder, next] = stack.back();
        const std::vector<int64_t>& children = folders[size_t(folder)].children;
        if (next >= children.size()) {
            stack.pop_back();
            continue;
        }
        const int64_t child = children[next++];
        if (child >= 0)
            ordered.push_back(std::move(entries[size_t(child)]));
        else
            stack.emplace_back(-1 - child, 0);
    }
    return ordered;
}

} // namespace

bool refusalIsNotable(EntryRefusal refusal)
{
    switch (refusal) {
    case EntryRefusal::NestedArchive:
    case EntryRefusal::TooLarge:
    case EntryRefusal::Encrypted:
    case EntryRefusal::UnreadableName:
    case EntryRefusal::SharesData:
        return true;
    default:
        return false;
    }
}

const char* refusalReason(EntryRefusal refusal)
{
    switch (refusal) {
    case EntryRefusal::Folder:
        return "a folder";
    case EntryRefusal::Link:
        return "a link";
    case EntryRefusal::NotPicture:
        return "not a picture";
    case EntryRefusal::AppleDouble:
        return "a Mac resource fork";
    case EntryRefusal::NestedArchive:
        return "an archive inside the archive is not opened";
    case EntryRefusal::TooLarge:
        return "the entry is too large";
    case EntryRefusal::Encrypted:
        return "the entry is protected by a password";
    case EntryRefusal::UnreadableName:
        return "its name cannot be read";
    case EntryRefusal::SharesData:
        return "it shares its data with another entry";
    }
    return "";
}

bool hasArchiveExtension(std::string_view fileName)
{
    const std::string lower = asciiLower(fileName);
    for (const char* extension : {".zip", ".cbz", ".rar", ".cbr", ".7z", ".cb7", ".tar", ".cbt", ".tar.gz", ".tgz",
                                  ".tar.bz2", ".tbz2", ".tar.xz", ".txz", ".tar.zst", ".tzst"}) {
        if (lower.size() > std::string_view(extension).size() && lower.ends_with(extension))
            return true;
    }
    return false;
}

bool hasPdfExtension(std::string_view fileName)
{
    const std::string lower = asciiLower(fileName);
    return lower.size() > 4 && lower.ends_with(".pdf");
}

namespace {

ArchiveListing listSource(const ArchiveSource& source, const PictureNamePredicate& isPicture, int64_t maxPictures)
{
    const Utf8Names utf8;
    ArchiveListing listing;
    struct archive* a = openArchive(source);
    if (a == nullptr) {
        listing.damage = "the archive cannot be opened";
        return listing;
    }
    std::vector<ArchiveEntry> pictures;
    bool reachedEnd = false;
    bool zip = false;
    int64_t ordinal = 0;
    for (;; ++ordinal) {
        if (ordinal >= maxArchiveHeaders) {
            listing.damage = "the archive has too many entries";
            break;
        }
        struct archive_entry* entry = nullptr;
        const int status = nextHeader(a, &entry);
        if (status == ARCHIVE_EOF) {
            reachedEnd = true;
            break;
        }
        if (status < ARCHIVE_WARN) {
            // Not even one header: not an archive libarchive can read.
            listing.damage = errorOf(a, "the archive is damaged");
            break;
        }
        listing.opened = true;
        // A damaged stretch libarchive passes over (a TAR block that is no
        // header): no entry, though it takes a place as the cursor counts.
        if (status == ARCHIVE_RETRY)
            continue;
        zip = (archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP;
        const std::optional<std::string> name = entryPath(entry);
        if (const std::optional<EntryRefusal> refusal = refusalOf(entry, name, isPicture)) {
            // A listing of a million non-pictures keeps only the notable ones.
            if (refusalIsNotable(*refusal) || listing.refused.size() < 1000)
                listing.refused.push_back({name ? *name : unnamedEntry(ordinal), *refusal, ordinal});
            continue;
        }
        if (int64_t(pictures.size()) >= maxPictures)
            break;
        const int64_t claimed = archive_entry_size_is_set(entry) ? std::max<int64_t>(archive_entry_size(entry), 0) : -1;
        pictures.push_back({*name, ordinal, claimed});
    }
    if (ordinal == 0 && listing.damage.empty())
        listing.opened = true;  // an empty archive is an archive
    archive_read_free(a);
    if (reachedEnd && zip)
        notePassedOverZipEntries(source, ordinal, listing);
    listing.pictures = folderOrder(std::move(pictures));
    return listing;
}

} // namespace

ArchiveListing listArchive(const std::string& path, const PictureNamePredicate& isPicture,
                           int64_t maxPictures)
{
    return listSource(ArchiveSource{path}, isPicture, maxPictures);
}

ArchiveListing listArchive(int fd, const PictureNamePredicate& isPicture, int64_t maxPictures)
{
    static const std::string noPath;
    return listSource(ArchiveSource{noPath, fd}, isPicture, maxPictures);
}

ArchiveCursor::ArchiveCursor(std::string path) : path_(std::move(path)) {}

ArchiveCursor::ArchiveCursor(Descriptor archive) : fd_(archive.fd) {}

ArchiveCursor::~ArchiveCursor()
{
    close();
}

void ArchiveCursor::close()
{
    if (archive_ != nullptr) {
        const Utf8Names utf8;
        archive_read_free(archive_);
    }
    archive_ = nullptr;
    ordinal_ = -1;
    stuck_ = false;
}

bool ArchiveCursor::reopen(ReadError& error)
{
    close();
    ++openCount_;
    archive_ = openArchive(ArchiveSource{path_, fd_});
    if (archive_ == nullptr) {
        error = ReadError{ReadErrorKind::Unreadable, "the archive cannot be opened"};
        return false;
    }
    return true;
}

bool ArchiveCursor::read(int64_t ordinal, const std::string& entryName, std::vector<uint8_t>& out,
                         ReadError& error)
{
    return readEntry(ordinal, entryName, out, error, nullptr, nullptr);
}

bool ArchiveCursor::read(int64_t ordinal, const std::string& entryName, std::vector<uint8_t>& out,
                         ReadError& error, EntryBudget& budget, EntryBudget::Hold& hold)
{
    hold.release();
    return readEntry(ordinal, entryName, out, error, &budget, &hold);
}

namespace {

// An entry that cannot be read leaves nothing behind: neither its buffer
// nor its part of the budget.
bool dropEntry(std::vector<uint8_t>& out, EntryBudget::Hold* hold)
{
    std::vector<uint8_t>().swap(out);
    if (hold != nullptr)
        hold->release();
    return false;
}

} // namespace

bool ArchiveCursor::readEntry(int64_t ordinal, const std::string& entryName, std::vector<uint8_t>& out,
                              ReadError& error, EntryBudget* budget, EntryBudget::Hold* hold)
{
    const Utf8Names utf8;
    out.clear();
    if (ordinal >= unreadableFrom_) {
        error = unreadableReason_;
        return false;
    }
    if (stuck_ && recoveries_ >= maxRecoveries) {
        error = unreadableReason_;
        return false;
    }
    if (archive_ == nullptr || ordinal <= ordinal_ || stuck_) {
        if (stuck_)
            ++recoveries_;
        if (!reopen(error))
            return false;
    }
    struct archive_entry* entry = nullptr;
    while (ordinal_ < ordinal) {
        const int status = nextHeader(archive_, &entry);
        if (status == ARCHIVE_EOF || status < ARCHIVE_WARN) {
            // Nothing from this header on can be read, however often the
            // archive is opened again.
            unreadableFrom_ = ordinal_ + 1;
            unreadableReason_ = ReadError{ReadErrorKind::Unreadable,
                                          status == ARCHIVE_EOF ? std::string("the archive ends before the entry")
                                                                : errorOf(archive_, "the archive is damaged")};
            error = unreadableReason_;
            close();
            return false;
        }
        ++ordinal_;
        if (!skipsCheaply_)
            skipsCheaply_ = passesOverCheaply(archive_);
    }
    if (entry == nullptr) {
        error = ReadError{ReadErrorKind::Unreadable, "the archive cannot be read"};
        return false;
    }
    if (entryPath(entry) != entryName) {
        error = ReadError{ReadErrorKind::Unreadable, "the archive has changed since it was added"};
        return false;
    }
    if (archive_entry_is_encrypted(entry)) {
        error = ReadError{ReadErrorKind::Encrypted, refusalReason(EntryRefusal::Encrypted)};
        return false;
    }
    // The most bytes the entry may give: what its header claims, or without
    // a claim the limit. One byte more is read: an entry that gives it holds
    // more than it may, and is not read on (a header claiming a few bytes in
    // front of gigabytes of zeros costs no more than the claim).
    const bool sized = archive_entry_size_is_set(entry) != 0;
    const int64_t claimed = sized ? std::max<int64_t>(archive_entry_size(entry), 0) : 0;
    if (claimed > int64_t(maxArchiveEntryBytes)) {
        error = ReadError{ReadErrorKind::TooLarge, refusalReason(EntryRefusal::TooLarge)};
        return false;
    }
    const size_t limit = sized ? size_t(claimed) : size_t(maxArchiveEntryBytes);
    const ReadError tooMuch = sized ? ReadError{ReadErrorKind::Unreadable, "the entry holds more data than its header says"}
                                    : ReadError{ReadErrorKind::TooLarge, refusalReason(EntryRefusal::TooLarge)};
    if (budget != nullptr)
        *hold = budget->take(uint64_t(limit) + 1);
    try {
        // A claimed size is read into a buffer of that size at once: the
        // budget has it. Without one the buffer grows as the data comes.
        if (sized && out.capacity() < limit + 1)
            std::vector<uint8_t>().swap(out);
        out.resize(sized ? limit + 1 : std::min<size_t>(limit + 1, size_t(64) << 10));
        size_t used = 0;
        for (;;) {
            if (used == out.size()) {
                if (used > limit) {
                    error = tooMuch;
                    return dropEntry(out, hold);
                }
                out.resize(std::min(out.size() * 2, limit + 1));
            }
            const la_ssize_t got = archive_read_data(archive_, out.data() + used, out.size() - used);
            if (got == 0)
                break;
            if (got < 0) {
                error = ReadError{ReadErrorKind::Unreadable, errorOf(archive_, "the entry cannot be read")};
                // After a fatal error libarchive reads nothing more: the
                // next entry needs the archive opened again. A damaged solid
                // block would cost a reopen per entry, so only a few are made.
                if (got == ARCHIVE_FATAL) {
                    stuck_ = true;
                    unreadableReason_ = error;
                }
                return dropEntry(out, hold);
            }
            used += size_t(got);
        }
        out.resize(used);
        // An entry far smaller than it claimed, or than the budget taken for
        // one without a claim, gives back what it does not use.
        if (out.capacity() > (size_t(1) << 20) && used + used / 2 < limit)
            out.shrink_to_fit();
        if (hold != nullptr)
            hold->shrinkTo(std::min<uint64_t>(hold->bytes(), out.capacity()));
    } catch (const std::bad_alloc&) {
        error = ReadError{ReadErrorKind::OutOfMemory, "not enough memory for this entry"};
        return dropEntry(out, hold);
    }
    return true;
}

} // namespace pagrin
