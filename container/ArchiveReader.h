#pragma once
// Comic archives (ZIP, RAR 4 and 5, 7z, TAR, and TARs compressed whole)
// through libarchive: which of their entries are pictures, and the bytes of
// those entries. Entries are only ever read into memory; nothing inside an
// archive reaches the file system, whatever its name says. Entry names come
// out as UTF-8 whatever the process's locale, which is never changed here.

#include "container/EntryBudget.h"
#include "container/ReadError.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct archive;

namespace pagrin {

// The largest entry read (256 MiB): a scanned page is a few MiB, and the
// size an entry claims is never trusted, so a "zip bomb" stops here too.
inline constexpr uint64_t maxArchiveEntryBytes = uint64_t(256) << 20;

// The bytes of entries that the reading threads of one export hold at once.
// As large as the largest entry, so any entry that may be read at all fits.
inline constexpr uint64_t archiveEntryBudgetBytes = maxArchiveEntryBytes;

// The most headers one listing looks at: an archive of millions of empty
// entries costs no more than this many.
inline constexpr int64_t maxArchiveHeaders = 200000;

// Why an entry is not one of the pictures.
enum class EntryRefusal {
    Folder,         // a folder entry (its files are entries of their own)
    Link,           // a symbolic or hard link
    NotPicture,     // ComicInfo.xml, Thumbs.db and other files
    AppleDouble,    // __MACOSX/... or ._name: resource forks of a Mac
    NestedArchive,  // an archive inside the archive is not opened
    TooLarge,       // larger than maxArchiveEntryBytes
    Encrypted,      // needs a password
    UnreadableName, // its name cannot be read in any character set (named "entry N")
    SharesData,     // a ZIP entry whose data starts where an earlier entry's does
};

// Whether a refusal is worth telling the user: folders, links, other files
// and Mac resource forks are left out silently, as a folder walk leaves them.
bool refusalIsNotable(EntryRefusal refusal);
const char* refusalReason(EntryRefusal refusal);

struct ArchiveEntry {
    std::string path;     // the entry's name in the archive, UTF-8, '/' separated
    int64_t ordinal = 0;  // its place among the archive's headers, from 0
    int64_t claimedBytes = -1;  // the size its header claims; -1 when it claims none
};

struct RefusedEntry {
    // The entry's name as a picture's path; "entry N" (N from 1, in archive
    // order) for one whose name cannot be read.
    std::string path;
    EntryRefusal refusal;
    // Its place among the archive's headers; -1 for an entry that libarchive
    // passes over and so has no place.
    int64_t ordinal = -1;
};

struct ArchiveListing {
    bool opened = false;                // false: not an archive that can be read at all
    std::vector<ArchiveEntry> pictures; // in the order a folder of the same files gives
    std::vector<RefusedEntry> refused;
    // Set when the listing stopped before the end (damage, truncation, too
    // many headers): what is in `pictures` can be read, the rest cannot.
    std::string damage;
};

// Decides by the entry's final name component whether it is a picture.
using PictureNamePredicate = std::function<bool(std::string_view fileName)>;

// True for names that say "archive": .zip .cbz .rar .cbr .7z .cb7 .tar .cbt,
// and the compressed TARs .tar.gz .tgz .tar.bz2 .tbz2 .tar.xz .txz .tar.zst
// .tzst.
bool hasArchiveExtension(std::string_view fileName);
// True for names that say "PDF": the other kind of book, which a listing
// leaves out of an archive like a nested archive.
bool hasPdfExtension(std::string_view fileName);

// Lists the picture entries of the archive at `path` (UTF-8), at most
// `maxPictures` of them (the listing stops there). The pictures come
// depth first: the entries of one folder together, its subfolders where
// their first entry stands, each folder's entries in archive order.
ArchiveListing listArchive(const std::string& path, const PictureNamePredicate& isPicture,
                           int64_t maxPictures);
// The same for an archive already open for reading at `fd`, read from its
// start; the caller keeps the descriptor and closes it.
ArchiveListing listArchive(int fd, const PictureNamePredicate& isPicture, int64_t maxPictures);

// Reads entries of one archive forward in a single pass: the archive stays
// open between reads, and an entry later in the archive is reached by
// skipping forward. Only an entry before the current place reopens the
// archive. Not thread-safe: one reader is used by one thread at a time.
class ArchiveCursor {
public:
    explicit ArchiveCursor(std::string path);
    // An archive open for reading at `fd`, which the caller keeps open for
    // the cursor's life and closes after it; each reopening starts again
    // from the descriptor's start.
    struct Descriptor {
        int fd = -1;
    };
    explicit ArchiveCursor(Descriptor archive);
    ~ArchiveCursor();
    ArchiveCursor(const ArchiveCursor&) = delete;
    ArchiveCursor& operator=(const ArchiveCursor&) = delete;

    // Reads the entry at `ordinal`, which must be named `entryPath` (a
    // changed archive is noticed), into `out`. False with the reason in
    // `error` when it cannot be read whole. An entry is read no further than
    // its header says: one that holds more is refused, and so is one without
    // a size once it passes maxArchiveEntryBytes.
    bool read(int64_t ordinal, const std::string& entryPath, std::vector<uint8_t>& out,
              ReadError& error);
    // The same, with the bytes the entry may need taken from `budget` before
    // its data is read: its claimed size and one byte more, or the whole
    // budget for an entry without a size. `hold` keeps what `out` holds
    // until the caller releases it, once done with the bytes; on failure it
    // is released here. A thread calls this holding nothing of the budget.
    bool read(int64_t ordinal, const std::string& entryPath, std::vector<uint8_t>& out,
              ReadError& error, EntryBudget& budget, EntryBudget::Hold& hold);

    // How often the archive was opened, for the tests of the single pass.
    // May be asked from another thread while this one reads.
    int32_t openCount() const { return openCount_.load(std::memory_order_relaxed); }

    // Whether an entry is passed over without decompressing it: true for a
    // ZIP (its central directory says where each entry starts) and for a TAR
    // that is not compressed as a whole (the data is seeked past); false for
    // 7z, RAR and compressed TARs, where the entries share one compressed
    // stream and skipping one means decompressing it. Known once a header
    // has been read; none before.
    std::optional<bool> skipsCheaply() const { return skipsCheaply_; }

private:
    bool readEntry(int64_t ordinal, const std::string& entryPath, std::vector<uint8_t>& out, ReadError& error,
                   EntryBudget* budget, EntryBudget::Hold* hold);
    bool reopen(ReadError& error);
    void close();

    std::string path_;
    int fd_ = -1;                // >= 0: read from this descriptor instead of path_
    ::archive* archive_ = nullptr;
    int64_t ordinal_ = -1;       // header the archive stands at; -1 before the first
    // Reopenings after a fatal read error, at most maxRecoveries.
    static constexpr int32_t maxRecoveries = 8;
    bool stuck_ = false;                       // the open archive failed fatally
    int32_t recoveries_ = 0;
    int64_t unreadableFrom_ = INT64_MAX;       // a header that cannot be read
    ReadError unreadableReason_;
    std::atomic<int32_t> openCount_ = 0;
    std::optional<bool> skipsCheaply_;
};

} // namespace pagrin
