#include "container/ArchiveReader.h"

#include <archive.h>
#include <archive_entry.h>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <new>
#include <optional>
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

// Where an archive is read from: a path, or a descriptor someone else owns.
struct ArchiveSource {
    const std::string& path;
    int fd = -1;
};

// Only the formats a comic comes in, and only the compressions that run
// inside the process: libarchive's "all" would also hand some streams to
// external programs.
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
    archive_read_support_filter_gzip(a);
    archive_read_support_filter_bzip2(a);
    archive_read_support_filter_xz(a);
    // Names in a ZIP without the UTF-8 flag are taken as UTF-8 too: the
    // process never sets a locale, and in the C locale libarchive would
    // refuse every name that is not ASCII.
    archive_read_set_format_option(a, "zip", "hdrcharset", "UTF-8");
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

std::string errorOf(struct archive* a, const char* fallback)
{
    const char* text = a ? archive_error_string(a) : nullptr;
    return text && *text ? std::string(text) : std::string(fallback);
}

// The entry's name as the listing and the cursor both see it: UTF-8 where
// libarchive can give it, the stored bytes otherwise; Windows separators
// made '/', and leading "./" and "/" dropped.
std::string entryPath(struct archive_entry* entry)
{
    const char* name = archive_entry_pathname_utf8(entry);
    if (name == nullptr)
        name = archive_entry_pathname(entry);
    std::string path = name ? name : "";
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

// Why the entry is not a picture to read; none when it is one.
std::optional<EntryRefusal> refusalOf(struct archive_entry* entry, const std::string& path,
                                      const PictureNamePredicate& isPicture)
{
    const mode_t type = archive_entry_filetype(entry);
    if (type == AE_IFDIR || path.empty() || path.back() == '/')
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
    }
    return "";
}

bool hasArchiveExtension(std::string_view fileName)
{
    const std::string lower = asciiLower(fileName);
    for (const char* extension : {".zip", ".cbz", ".rar", ".cbr", ".7z", ".cb7", ".tar", ".cbt"}) {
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
    ArchiveListing listing;
    struct archive* a = openArchive(source);
    if (a == nullptr) {
        listing.damage = "the archive cannot be opened";
        return listing;
    }
    std::vector<ArchiveEntry> pictures;
    int64_t ordinal = 0;
    for (;; ++ordinal) {
        if (ordinal >= maxArchiveHeaders) {
            listing.damage = "the archive has too many entries";
            break;
        }
        struct archive_entry* entry = nullptr;
        const int status = nextHeader(a, &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status < ARCHIVE_WARN) {
            // Not even one header: not an archive libarchive can read.
            listing.damage = errorOf(a, "the archive is damaged");
            break;
        }
        listing.opened = true;
        const std::string name = entryPath(entry);
        if (const std::optional<EntryRefusal> refusal = refusalOf(entry, name, isPicture)) {
            // A listing of a million non-pictures keeps only the notable ones.
            if (refusalIsNotable(*refusal) || listing.refused.size() < 1000)
                listing.refused.push_back({name, *refusal});
            continue;
        }
        if (int64_t(pictures.size()) >= maxPictures)
            break;
        pictures.push_back({name, ordinal});
    }
    if (ordinal == 0 && listing.damage.empty())
        listing.opened = true;  // an empty archive is an archive
    archive_read_free(a);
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
    if (archive_ != nullptr)
        archive_read_free(archive_);
    archive_ = nullptr;
    ordinal_ = -1;
    stuck_ = false;
}

bool ArchiveCursor::reopen(std::string& error)
{
    close();
    ++openCount_;
    archive_ = openArchive(ArchiveSource{path_, fd_});
    if (archive_ == nullptr) {
        error = "the archive cannot be opened";
        return false;
    }
    return true;
}

bool ArchiveCursor::read(int64_t ordinal, const std::string& entryName, std::vector<uint8_t>& out,
                         std::string& error)
{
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
            unreadableReason_ = status == ARCHIVE_EOF ? std::string("the archive ends before the entry")
                                                      : errorOf(archive_, "the archive is damaged");
            error = unreadableReason_;
            close();
            return false;
        }
        ++ordinal_;
        if (!skipsCheaply_)
            skipsCheaply_ = passesOverCheaply(archive_);
    }
    if (entry != nullptr && entryPath(entry) != entryName) {
        error = "the archive has changed since it was added";
        return false;
    }
    if (entry == nullptr) {
        error = "the archive cannot be read";
        return false;
    }
    if (archive_entry_is_encrypted(entry)) {
        error = refusalReason(EntryRefusal::Encrypted);
        return false;
    }
    try {
        const int64_t claimed = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
        // The claimed size is only a hint: the buffer grows as the data comes.
        out.resize(size_t(std::clamp<int64_t>(claimed, 0, int64_t(16) << 20)) + 1);
        size_t used = 0;
        for (;;) {
            if (used == out.size()) {
                if (out.size() > maxArchiveEntryBytes) {
                    out.clear();
                    error = refusalReason(EntryRefusal::TooLarge);
                    return false;
                }
                out.resize(std::min<size_t>(out.size() * 2, maxArchiveEntryBytes + 1));
            }
            const la_ssize_t got = archive_read_data(archive_, out.data() + used, out.size() - used);
            if (got == 0)
                break;
            if (got < 0) {
                out.clear();
                error = errorOf(archive_, "the entry cannot be read");
                // After a fatal error libarchive reads nothing more: the
                // next entry needs the archive opened again. A damaged solid
                // block would cost a reopen per entry, so only a few are made.
                if (got == ARCHIVE_FATAL) {
                    stuck_ = true;
                    unreadableReason_ = error;
                }
                return false;
            }
            used += size_t(got);
        }
        if (used > maxArchiveEntryBytes) {
            out.clear();
            error = refusalReason(EntryRefusal::TooLarge);
            return false;
        }
        out.resize(used);
    } catch (const std::bad_alloc&) {
        out.clear();
        std::vector<uint8_t>().swap(out);
        error = "not enough memory for this entry";
        return false;
    }
    return true;
}

} // namespace pagrin
