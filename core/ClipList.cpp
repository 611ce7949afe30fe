#include "core/ClipList.h"

#include "container/ArchiveReader.h"
#include "core/FsPath.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <system_error>
#include <utility>

#include <sys/stat.h>

namespace pagrin {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- ClipList

int32_t ClipList::count() const
{
    return static_cast<int32_t>(clips_.size());
}

Clip* ClipList::clipAt(int32_t index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return clips_[static_cast<std::size_t>(index)].get();
}

int32_t ClipList::idAt(int32_t index) const
{
    const Clip* clip = clipAt(index);
    return clip ? clip->id : -1;
}

int32_t ClipList::indexOfId(int32_t id) const
{
    for (std::size_t i = 0; i < clips_.size(); ++i) {
        if (clips_[i]->id == id)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void ClipList::append(std::unique_ptr<Clip> clip)
{
    if (clip)
        clips_.push_back(std::move(clip));
}

void ClipList::insertAt(int32_t index, std::unique_ptr<Clip> clip)
{
    if (!clip)
        return;
    if (index < 0 || index >= count()) {
        clips_.push_back(std::move(clip));
        return;
    }
    clips_.insert(clips_.begin() + index, std::move(clip));
}

std::unique_ptr<Clip> ClipList::removeAt(int32_t index)
{
    if (index < 0 || index >= count())
        return nullptr;
    const auto at = clips_.begin() + index;
    std::unique_ptr<Clip> clip = std::move(*at);
    clips_.erase(at);
    return clip;
}

void ClipList::insertAllAt(int32_t index, ClipRun& run)
{
    ClipRun taken;
    taken.reserve(run.size());
    for (std::unique_ptr<Clip>& clip : run) {
        if (clip)
            taken.push_back(std::move(clip));
    }
    run.clear();
    const auto at = (index < 0 || index >= count()) ? clips_.end() : clips_.begin() + index;
    clips_.insert(at, std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()));
}

void ClipList::appendAll(ClipRun& run)
{
    insertAllAt(count(), run);
}

void ClipList::clear()
{
    clips_.clear();
}

void ClipList::sortByName(NumberOrder numbers)
{
    if (clips_.size() < 2)
        return;
    sortByName(ClipCollator::forUserLocale(numbers));
}

namespace {

std::string_view withoutTrailingSlashes(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

// The name a file stands for in the order: a picture's name cut before its
// last '.', as its clip is named; a book's whole file name, as a book added
// on its own sorts by it.
std::string_view shownPartOf(std::string_view fileName)
{
    if (hasArchiveExtension(fileName) || hasPdfExtension(fileName))
        return fileName;
    const size_t dot = fileName.rfind('.');
    return dot == std::string_view::npos ? fileName : fileName.substr(0, dot);
}

// One step of a path in a sort key: the collation key of the name it is
// shown by, then its exact bytes, so that names the collation holds equal
// ("01.png" and "01.jpg" are both "01") still come in one order every time,
// whatever order a folder or an archive lists them in. ICU's keys end in
// their only zero byte and file names hold none, so joined steps compare
// step by step. False when the collation key cannot be made.
bool appendStep(std::string& key, const ClipCollator& collator, std::string_view shown, std::string_view exact)
{
    std::optional<std::string> collated = collator.sortKey(shown);
    if (!collated)
        return false;
    key += *collated;
    key.append(exact);
    key.push_back('\0');
    return true;
}

// The steps of a '/'-separated path: its folders by their names, its file
// by `fileShown`.
bool appendPathSteps(std::string& key, const ClipCollator& collator, std::string_view path,
                     std::string_view fileShown)
{
    size_t start = 0;
    for (size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', start)) {
        const std::string_view folder = path.substr(start, slash - start);
        start = slash + 1;
        if (!folder.empty() && !appendStep(key, collator, folder, folder))
            return false;
    }
    return appendStep(key, collator, fileShown, path.substr(start));
}

// A clip's place in the order of names. A picture added on its own sorts by
// its name. Anything found in a folder that was added whole sorts by that
// folder (its name, then its path, so two folders of one name stay apart),
// then by its path inside it, folder by folder; a book added on its own
// sorts by its name and path. A clip of a book then sorts by the entry's
// path inside the book, folder by folder, or by its page number, so the
// chapters of a book stay apart whatever their pages are called.
std::optional<std::string> clipSortKey(const ClipCollator& collator, const Clip& clip)
{
    if (!clip.isInBook() && clip.folderRoot.empty())
        return collator.sortKey(clip.name);
    std::string key;
    if (!clip.folderRoot.empty()) {
        const std::string_view root = withoutTrailingSlashes(clip.folderRoot);
        const std::string_view rootName = finalPathComponent(root);
        std::optional<std::string> rootPlace = collator.sortKey(clip.folderRoot);
        if (!rootPlace || !appendStep(key, collator, rootName, rootName))
            return std::nullopt;
        key += *rootPlace;
        const std::string_view fileName = finalPathComponent(clip.pathInFolder);
        if (!appendPathSteps(key, collator, clip.pathInFolder, shownPartOf(fileName)))
            return std::nullopt;
        if (!clip.isInBook())
            return key;
    } else {
        std::optional<std::string> book = collator.sortKey(clip.bookName);
        std::optional<std::string> place = collator.sortKey(clip.path);
        if (!book || !place)
            return std::nullopt;
        key = std::move(*book) + *place;
    }
    if (clip.source == ClipSource::ArchiveEntry) {
        if (!appendPathSteps(key, collator, clip.entryPath, clip.entryName))
            return std::nullopt;
        return key;
    }
    // Pages keep their order, whatever the digits of their numbers.
    const auto page = static_cast<uint32_t>(clip.pageNumber);
    for (int shift = 24; shift >= 0; shift -= 8)
        key.push_back(static_cast<char>((page >> shift) & 0xFF));
    return key;
}

} // namespace

void ClipList::sortByName(const ClipCollator& collator)
{
    if (clips_.size() < 2)
        return;

    // One key per clip keeps the comparisons a strict weak order. Should a
    // key fail (ICU only fails when the collator could not be made or memory
    // runs out), every comparison would count as "not less": nothing moves.
    std::vector<std::pair<std::string, std::unique_ptr<Clip>>> keyed;
    keyed.reserve(clips_.size());
    for (const std::unique_ptr<Clip>& clip : clips_) {
        std::optional<std::string> key = clipSortKey(collator, *clip);
        if (!key)
            return;
        keyed.emplace_back(std::move(*key), nullptr);
    }
    for (std::size_t i = 0; i < clips_.size(); ++i)
        keyed[i].second = std::move(clips_[i]);

    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    for (std::size_t i = 0; i < clips_.size(); ++i)
        clips_[i] = std::move(keyed[i].second);
}

// ---------------------------------------------------------------- folder walk

namespace {

// Folders are told apart by what they are, not by how they were reached, so
// that a link back into a folder on the current path is recognised.
struct FolderIdentity {
    dev_t device;
    ino_t inode;
};

std::optional<FolderIdentity> folderIdentity(const fs::path& folder)
{
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return std::nullopt;
    return FolderIdentity{info.st_dev, info.st_ino};
}

bool sameFolder(const FolderIdentity& a, const FolderIdentity& b)
{
    return a.device == b.device && a.inode == b.inode;
}

// Depth first over a tree of folders, with an explicit stack so that a very
// deep tree cannot exhaust the call stack. Each folder's entries come in the
// order of names that the list sorts by (see clipSortKey), not in the order
// the file system happens to give them, so a folder and an archive of the
// same files give the same book. Never throws.
class FolderWalk {
public:
    struct Entry {
        fs::path path;
        std::string pathInFolder;  // from the walk's first folder, '/' between folders
        bool isFolder = false;
    };

    explicit FolderWalk(const ClipCollator& collator) : collator_(collator) {}

    // Reads the folder and makes it the current one; false when it is on the
    // current path already or cannot be read. `pathInFolder` is its own path
    // from the walk's first folder ("" for that one).
    bool enter(const fs::path& folder, const std::string& pathInFolder)
    {
        const std::optional<FolderIdentity> identity = folderIdentity(folder);
        if (!identity)
            return false;
        for (const Frame& frame : path_) {
            if (sameFolder(frame.identity, *identity))
                return false;
        }
        std::error_code ec;
        fs::directory_iterator entries(folder, ec);
        if (ec)
            return false;
        const std::string prefix = pathInFolder.empty() ? std::string() : pathInFolder + "/";
        std::vector<std::pair<std::string, Entry>> keyed;
        // A folder whose reading fails part way keeps what was read.
        for (; !ec && entries != fs::directory_iterator(); entries.increment(ec)) {
            Entry entry;
            entry.path = entries->path();
            std::error_code kindError;
            entry.isFolder = entries->is_directory(kindError) && !kindError;
            const std::string name = utf8FromFsPath(entry.path.filename());
            entry.pathInFolder = prefix + name;
            std::string key;
            if (!appendStep(key, collator_, entry.isFolder ? std::string_view(name) : shownPartOf(name), name))
                key = name;
            keyed.emplace_back(std::move(key), std::move(entry));
        }
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        Frame frame{*identity, {}, 0};
        frame.entries.reserve(keyed.size());
        for (auto& [key, entry] : keyed)
            frame.entries.push_back(std::move(entry));
        path_.push_back(std::move(frame));
        return true;
    }

    // The next entry of the walk; none once the walk is over.
    std::optional<Entry> next()
    {
        while (!path_.empty()) {
            Frame& frame = path_.back();
            if (frame.next >= frame.entries.size()) {
                path_.pop_back();
                continue;
            }
            return std::move(frame.entries[frame.next++]);
        }
        return std::nullopt;
    }

private:
    struct Frame {
        FolderIdentity identity;
        std::vector<Entry> entries;
        size_t next;
    };
    const ClipCollator& collator_;
    std::vector<Frame> path_;
};

bool isRegularFile(const std::string& path)
{
    std::error_code ec;
    return fs::is_regular_file(fsPathFromUtf8(path), ec) && !ec;
}

} // namespace

// ---------------------------------------------------------------- ClipAdder

ClipAdder::ClipAdder(ClipList& list, const int32_t& maxClipCount, ListFullSink onListFull, BookReader& books)
    : list_(list)
    , books_(books)
    , maxClipCount_(maxClipCount)
    , onListFull_(std::move(onListFull))
{
}

bool ClipAdder::listIsFull() const
{
    return list_.count() >= maxClipCount_;
}

void ClipAdder::reportListFull()
{
    // The latch closes before the message is shown: showing it may run a
    // nested event loop that delivers another drop, which must add nothing.
    accepting_ = false;
    if (onListFull_)
        onListFull_();
}

void ClipAdder::reportSkipped(const std::string& name, const std::string& reason)
{
    if (onSkipped_)
        onSkipped_(name, reason);
}

bool ClipAdder::isBookPath(const std::string& path)
{
    const std::string_view fileName = finalPathComponent(path);
    return hasArchiveExtension(fileName) || hasPdfExtension(fileName);
}

bool ClipAdder::isUnnamedBook(const std::string& path)
{
    return !isBookPath(path) && !isPictureFileName(finalPathComponent(path))
           && books_.bookKindOfFile(path) != BookKind::None;
}

void ClipAdder::setNumberOrder(NumberOrder numbers)
{
    collator_ = ClipCollator::forUserLocale(numbers);
}

bool ClipAdder::insertClip(std::unique_ptr<Clip> clip, const FolderPlace& place, int32_t& insertPos)
{
    if (listIsFull()) {
        reportListFull();
        return false;
    }
    clip->folderRoot = place.root;
    clip->pathInFolder = place.pathInFolder;
    const bool appending = insertPos < 0 || insertPos > list_.count();
    const int32_t position = appending ? list_.count() : insertPos;
    if (insertWatch_.before)
        insertWatch_.before(position);
    list_.insertAt(position, std::move(clip));
    if (insertWatch_.after)
        insertWatch_.after();
    if (!appending)
        ++insertPos;
    return true;
}

namespace {

// The name a book is told by: its path inside the folder it was found in,
// or its file name.
std::string bookShownName(const std::string& path, const ClipAdder::FolderPlace& place)
{
    return place.pathInFolder.empty() ? std::string(finalPathComponent(path)) : place.pathInFolder;
}

// The pictures of a listing in the order of names, folder by folder (see
// clipSortKey), whatever order the archive stores them in. Entries whose
// keys cannot be made keep the archive's order among themselves.
std::vector<ArchiveEntry> inNameOrder(std::vector<ArchiveEntry> pictures, const ClipCollator& collator)
{
    std::vector<std::pair<std::string, size_t>> keyed;
    keyed.reserve(pictures.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        const std::string& path = pictures[i].path;
        const std::string_view fileName = finalPathComponent(path);
        std::string key;
        if (!appendPathSteps(key, collator, path, shownPartOf(fileName)))
            return pictures;
        keyed.emplace_back(std::move(key), i);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ArchiveEntry> ordered;
    ordered.reserve(pictures.size());
    for (const auto& [key, index] : keyed)
        ordered.push_back(std::move(pictures[index]));
    return ordered;
}

} // namespace

bool ClipAdder::addArchive(const std::string& path, const FolderPlace& place, int32_t& insertPos, bool& added)
{
    const std::string bookName = bookShownName(path, place);
    // One picture more than there is room for lets the list-full message
    // come as it does for a folder, without listing the rest.
    const int64_t room = std::max<int64_t>(0, int64_t(maxClipCount_) - list_.count());
    ArchiveListing listing = books_.listArchive(path, room + 1);
    if (!listing.opened) {
        reportSkipped(bookName, listing.damage.empty() ? "not an archive that can be read" : listing.damage);
        return true;
    }
    const std::string lastListed = listing.pictures.empty() ? std::string() : listing.pictures.back().path;
    bool full = false;
    for (const ArchiveEntry& entry : inNameOrder(std::move(listing.pictures), collator_)) {
        std::unique_ptr<Clip> clip = Clip::archiveEntry(path, entry.path, entry.ordinal, entry.claimedBytes);
        if (!clip)
            continue;
        if (!insertClip(std::move(clip), place, insertPos)) {
            full = true;
            break;
        }
        added = true;
    }
    for (const RefusedEntry& refused : listing.refused) {
        if (refusalIsNotable(refused.refusal))
            reportSkipped(bookName + " / " + refused.path, refusalReason(refused.refusal));
    }
    if (!listing.damage.empty() && !full) {
        const std::string after = lastListed.empty() ? std::string() : " (after " + lastListed + ")";
        reportSkipped(bookName, listing.damage + after + "; the rest cannot be read");
    }
    return !full;
}

bool ClipAdder::addPdf(const std::string& path, const FolderPlace& place, int32_t& insertPos, bool& added)
{
    const std::string bookName = bookShownName(path, place);
    const PdfPageCount count = books_.countPdfPages(path);
    if (!count.opened) {
        reportSkipped(bookName, count.error);
        return true;
    }
    const int32_t pages = count.pages;
    if (pages == 0)
        reportSkipped(bookName, "the PDF has no pages");
    for (int32_t page = 1; page <= pages; ++page) {
        if (!insertClip(Clip::pdfPage(path, page), place, insertPos))
            return false;
        added = true;
    }
    return true;
}

bool ClipAdder::addBook(const std::string& path, const FolderPlace& place, int32_t& insertPos, bool& added)
{
    // A FIFO or device with a book's name would hang the listing.
    if (!isRegularFile(path))
        return true;
    // What the file holds decides over its name (a PDF saved as .cbz); a
    // file of neither kind is told as what its name says it is.
    const BookKind kind = books_.bookKindOfFile(path);
    if (kind == BookKind::Pdf || (kind == BookKind::None && hasPdfExtension(finalPathComponent(path))))
        return addPdf(path, place, insertPos, added);
    return addArchive(path, place, insertPos, added);
}

bool ClipAdder::addPicture(const std::string& path, const FolderPlace& place, int32_t& insertPos, bool& added)
{
    auto clip = std::make_unique<Clip>(path);
    if (!clip->isValid())
        return true;
    if (clip->format == ImageFormat::Tiff) {
        // A TIFF of several pages is a book of them; one of a single page
        // (thumbnails aside) stays a picture.
        const int64_t room = std::max<int64_t>(0, int64_t(maxClipCount_) - list_.count());
        const TiffPages pages = books_.listTiffPages(path, int32_t(std::min<int64_t>(room + 1, maxTiffDirectories)));
        if (pages.directories.size() > 1) {
            const std::string bookName = bookShownName(path, place);
            for (size_t i = 0; i < pages.directories.size(); ++i) {
                if (!insertClip(Clip::tiffPage(path, int32_t(i + 1), pages.directories[i]), place, insertPos))
                    return false;
                added = true;
            }
            if (!pages.error.empty())
                reportSkipped(bookName, pages.error + " (after page " + std::to_string(pages.directories.size())
                                            + "); the rest cannot be read");
            return true;
        }
    }
    if (!insertClip(std::move(clip), place, insertPos))
        return false;
    added = true;
    return true;
}

bool ClipAdder::addDroppedBook(const std::string& path, int32_t& insertPos)
{
    if (!accepting_)
        return false;
    bool added = false;
    addBook(path, {}, insertPos, added);
    return added;
}

void ClipAdder::addBatch(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        if (listIsFull()) {
            reportListFull();
            return;
        }
        int32_t append = -1;
        bool added = false;
        const bool goOn = isBookPath(path) || isUnnamedBook(path) ? addBook(path, {}, append, added)
                                                                  : addPicture(path, {}, append, added);
        if (!goOn)
            return;
    }
}

bool ClipAdder::addFile(const std::string& path, const FolderPlace& place, int32_t& insertPos)
{
    if (!accepting_)
        return false;
    bool added = false;
    if (isBookPath(path) || (place.root.empty() && isUnnamedBook(path)))
        addBook(path, place, insertPos, added);
    else
        addPicture(path, place, insertPos, added);
    return added;
}

bool ClipAdder::addDroppedFile(const std::string& path, int32_t& insertPos)
{
    return addFile(path, {}, insertPos);
}

void ClipAdder::addDroppedFolder(const std::string& path, int32_t& insertPos)
{
    if (!accepting_)
        return;
    FolderWalk walk(collator_);
    if (!walk.enter(fsPathFromUtf8(path), {}))
        return;
    while (accepting_) {
        std::optional<FolderWalk::Entry> entry = walk.next();
        if (!entry)
            break;
        // A folder that cannot be entered (unreadable, or a link back into
        // the current path) is passed over.
        if (entry->isFolder)
            walk.enter(entry->path, entry->pathInFolder);
        else
            addFile(utf8FromFsPath(entry->path), FolderPlace{path, entry->pathInFolder}, insertPos);
    }
}

void ClipAdder::addDroppedPath(const std::string& path, int32_t& insertPos)
{
    std::error_code ec;
    const fs::file_status status = fs::status(fsPathFromUtf8(path), ec);
    if (ec || !fs::exists(status))
        return;
    if (fs::is_directory(status))
        addDroppedFolder(path, insertPos);
    else
        addDroppedFile(path, insertPos);
}

void ClipAdder::removePositions(std::vector<int32_t> positions)
{
    takePositions(std::move(positions));
}

ClipRun ClipAdder::takePositions(std::vector<int32_t> positions)
{
    ClipRun taken;
    if (positions.empty())
        return taken;
    std::sort(positions.begin(), positions.end(), std::greater<>());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    for (int32_t position : positions) {
        if (std::unique_ptr<Clip> clip = list_.removeAt(position))
            taken.push_back(std::move(clip));
    }
    std::reverse(taken.begin(), taken.end());
    rearmWhenRoom();
    return taken;
}

void ClipAdder::clearAll()
{
    list_.clear();
    accepting_ = true;
}

ClipRun ClipAdder::takeAll()
{
    ClipRun taken;
    taken.reserve(static_cast<std::size_t>(list_.count()));
    while (list_.count() > 0)
        taken.push_back(list_.removeAt(list_.count() - 1));
    std::reverse(taken.begin(), taken.end());
    accepting_ = true;
    return taken;
}

void ClipAdder::rearmWhenRoom()
{
    if (!listIsFull())
        accepting_ = true;
}

} // namespace pagrin
