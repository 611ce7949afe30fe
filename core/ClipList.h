#pragma once
// The ordered list of clips, and the rules by which files and folders join it.
// Free of any toolkit: both front ends drive it.

#include "core/BookReader.h"
#include "core/Clip.h"
#include "core/ClipCollator.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pagrin {

using ClipRun = std::vector<std::unique_ptr<Clip>>;

class ClipList {
public:
    ClipList() = default;
    virtual ~ClipList() = default;
    ClipList(const ClipList&) = delete;
    ClipList& operator=(const ClipList&) = delete;

    int32_t count() const;
    Clip* clipAt(int32_t index) const;         // null when out of range
    int32_t idAt(int32_t index) const;          // -1 when out of range
    int32_t indexOfId(int32_t id) const;        // -1 when absent

    // Null clips (also inside runs) are ignored. An insertion position that
    // is negative or past the end appends.
    void append(std::unique_ptr<Clip> clip);
    void insertAt(int32_t index, std::unique_ptr<Clip> clip);  // index == count appends
    std::unique_ptr<Clip> removeAt(int32_t index);             // null when out of range
    void insertAllAt(int32_t index, ClipRun& run);  // keeps the run's order; run is left empty
    void appendAll(ClipRun& run);                   // run is left empty
    void clear();

    // Stable, locale-aware sort by name, with the collation of the user's
    // locale (see ClipCollator.h) and the given number order, or with the
    // given collator. A collator that does not work leaves the order as it
    // is. The clips of one book stay together, in the order of their entry
    // names (a PDF's pages in page order), as the book's name sorts.
    void sortByName(NumberOrder numbers = NumberOrder::DigitByDigit);
    void sortByName(const ClipCollator& collator);

private:
    std::vector<std::unique_ptr<Clip>> clips_;
};

// How files and folders are added, with the list-full latch that drops keep.
// The adder shows nothing itself: a full list is told to `onListFull`, and
// the front end says it in its own words. It looks at folders and at the
// names and kinds of files, and leaves the reading of books to `books`.
class ClipAdder {
public:
    using ListFullSink = std::function<void()>;
    // A picture of a book that cannot be taken, or a book that cannot be
    // read (from some entry on): the name shown ("Vol 1.cbz / inner.zip",
    // "Vol 1.cbz") and why.
    using SkipSink = std::function<void(const std::string& name, const std::string& reason)>;

    // `books` outlives the adder.
    ClipAdder(ClipList& list, const int32_t& maxClipCount, ListFullSink onListFull, BookReader& books);

    // The import command: each path in turn, appended (a book with all its
    // pictures); stops with the message at the first path or picture met
    // while the list is full (the latch is cleared then). Does not look at
    // the latch and never sorts.
    void addBatch(const std::vector<std::string>& paths);

    // One file of a drop at `insertPos` (negative or past the end appends).
    // Returns true when a clip was added; moves `insertPos` on after it so
    // that the pictures of one drop keep their order. A comic archive or a
    // PDF goes to addDroppedBook.
    bool addDroppedFile(const std::string& path, int32_t& insertPos);

    // A comic archive (see isBookPath) is taken as the folder it holds: its
    // picture entries, nested folders included, in the order a folder walk
    // of the same files gives; a PDF gives one clip per page, and so does a
    // TIFF of several pages (a dropped file of them is taken so too). What cannot be
    // taken goes to the skip sink. Returns true when a clip was added.
    bool addDroppedBook(const std::string& path, int32_t& insertPos);

    // Names a comic archive (.cbz .zip .cbr .rar .cb7 .7z .cbt .tar) or a
    // PDF, by its extension.
    static bool isBookPath(const std::string& path);
    // A file whose name says neither picture nor book but whose first bytes
    // are a comic archive's or a PDF's. Files handed in one by one are
    // looked at so; the other files a folder holds are not.
    bool isUnnamedBook(const std::string& path);

    void setSkipSink(SkipSink sink) { onSkipped_ = std::move(sink); }

    // Told of each clip the adder puts into the list: `before` with the
    // position it is about to take, `after` once it is there. A front end
    // that shows the list follows the additions one by one so.
    struct InsertWatch {
        std::function<void(int32_t position)> before;
        std::function<void()> after;
    };
    void setInsertWatch(InsertWatch watch) { insertWatch_ = std::move(watch); }

    // The order of names that a folder's and an archive's pictures are
    // added in, with the collation of the user's locale: the order the
    // list's sort gives them (see ClipList::sortByName). Digit by digit
    // until set.
    void setNumberOrder(NumberOrder numbers);

    // Where the folder that is being added holds a file.
    struct FolderPlace {
        std::string root;          // the folder added, as handed in
        std::string pathInFolder;  // the file's path inside it, '/' between folders
    };

    // A folder of a drop: depth first, each folder's entries in the order of
    // names (see setNumberOrder), hidden entries included, links to folders
    // followed. A link back into a
    // folder being walked is passed over; folders that cannot be read are
    // skipped. Stops as soon as the latch clears, so the message shows once.
    void addDroppedFolder(const std::string& path, int32_t& insertPos);

    // A path of a drop: a folder goes to addDroppedFolder, anything else to
    // addDroppedFile (books included); a missing path is skipped.
    void addDroppedPath(const std::string& path, int32_t& insertPos);

    // The latch: cleared by the list-full message, set again by a deletion
    // that leaves room and by clearing.
    bool accepting() const { return accepting_; }
    void setAccepting(bool value) { accepting_ = value; }

    // Removes the clips at `positions` (any order; repeated or out-of-range
    // positions are passed over), from the highest down, and re-arms the
    // latch when there is room again. An empty selection does nothing.
    void removePositions(std::vector<int32_t> positions);
    // The same, handing the removed clips back in list order, so that an
    // undo can put them back.
    ClipRun takePositions(std::vector<int32_t> positions);
    // Clears the list and re-arms the latch.
    void clearAll();
    // The same, handing every clip back in list order.
    ClipRun takeAll();
    // Re-arms the latch when the list has room, after the list changed
    // behind the adder's back (as undo and redo change it).
    void rearmWhenRoom();

private:
    bool listIsFull() const;
    void reportListFull();
    void reportSkipped(const std::string& name, const std::string& reason);
    bool insertClip(std::unique_ptr<Clip> clip, const FolderPlace& place, int32_t& insertPos);
    // Adds the file, a picture or a book; true when a clip was added.
    bool addFile(const std::string& path, const FolderPlace& place, int32_t& insertPos);
    // Add the picture's or the book's clips; false when they stopped at a
    // full list.
    bool addPicture(const std::string& path, const FolderPlace& place, int32_t& insertPos, bool& added);
    bool addBook(const std::string& path, const FolderPlace& place, int32_t& insertPos, bool& added);
    bool addArchive(const std::string& path, const FolderPlace& place, int32_t& insertPos, bool& added);
    bool addPdf(const std::string& path, const FolderPlace& place, int32_t& insertPos, bool& added);

    ClipList& list_;
    BookReader& books_;
    const int32_t& maxClipCount_;
    ListFullSink onListFull_;
    SkipSink onSkipped_;
    InsertWatch insertWatch_;
    ClipCollator collator_ = ClipCollator::forUserLocale();
    bool accepting_ = true;
};

} // namespace pagrin
