#include "core/ClipList.h"

#include "container/ArchiveReader.h"
#include "container/PdfReader.h"
#include "core/FsPath.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <system_error>
#include <utility>

#ifndef _WIN32
#include <sys/stat.h>
#endif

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

// A clip of a book sorts by the book's name, then the book's path (two
// books of one name stay apart), then its entry. ICU's keys end in their
// only zero byte, so the joined keys compare part by part.
std::optional<std::string> clipSortKey(const ClipCollator& collator, const Clip& clip)
{
    if (!clip.isInBook())
        return collator.sortKey(clip.name);
    std::optional<std::string> book = collator.sortKey(clip.bookName);
    std::optional<std::string> place = collator.sortKey(clip.path);
    if (!book || !place)
        return std::nullopt;
    std::string key = std::move(*book) + *place;
    if (clip.source == ClipSource::PdfPage) {
        // Pages keep their order, whatever the digits of their numbers.
        const auto page = static_cast<uint32_t>(clip.pageNumber);
        for (int shift = 24; shift >= 0; shift -= 8)
            key.push_back(static_cast<char>((page >> shift) & 0xFF));
        return key;
    }
    std::optional<std::string> entry = collator.sortKey(clip.entryName);
    if (!entry)
        return std::nullopt;
    return key + *entry;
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
#ifdef _WIN32
struct FolderIdentity {
    fs::path path;
};

std::optional<FolderIdentity> folderIdentity(const fs::path& folder)
{
    return FolderIdentity{folder};
}

bool sameFolder(const FolderIdentity& a, const FolderIdentity& b)
{
    std::error_code ec;
    return fs::equivalent(a.path, b.path, ec);
}
#else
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
#endif

// Depth first over a tree of folders, with an explicit stack so that a very
// deep tree cannot exhaust the call stack. Never throws.
class FolderWalk {
public:
    // Opens the folder and makes it the current one; false when it is on the
    // current path already or cannot be read.
    bool enter(const fs::path& folder)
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
        path_.push_back(Frame{std::move(entries), *identity, false});
        return true;
    }

    // The next entry of the walk, in the order the file system gives them;
    // none once the walk is over. Folders whose reading fails part way are
    // left at that point.
    std::optional<fs::directory_entry> next()
    {
        while (!path_.empty()) {
            Frame& frame = path_.back();
            std::error_code ec;
            if (frame.started)
                frame.entries.increment(ec);
            frame.started = true;
            if (ec || frame.entries == fs::directory_iterator()) {
                path_.pop_back();
                continue;
            }
            return *frame.entries;
        }
        return std::nullopt;
    }

private:
    struct Frame {
        fs::directory_iterator entries;
        FolderIdentity identity;
        bool started;
    };
    std::vector<Frame> path_;
};

bool isFolder(const fs::directory_entry& entry)
{
    std::error_code ec;
    return entry.is_directory(ec) && !ec;
}

// An entry is a picture by the same rule as a file: a picture extension
// after a name that is not empty.
bool isPictureName(std::string_view fileName)
{
    const size_t dot = fileName.rfind('.');
    return dot != std::string_view::npos && dot > 0
           && imageFormatForExtension(std::string(fileName.substr(dot))) != ImageFormat::None;
}

bool isRegularFile(const std::string& path)
{
    std::error_code ec;
    return fs::is_regular_file(fsPathFromUtf8(path), ec) && !ec;
}

} // namespace

// ---------------------------------------------------------------- ClipAdder

ClipAdder::ClipAdder(ClipList& list, const int32_t& maxClipCount, ListFullSink onListFull)
    : list_(list)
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

bool ClipAdder::insertClip(std::unique_ptr<Clip> clip, int32_t& insertPos)
{
    if (listIsFull()) {
        reportListFull();
        return false;
    }
    if (insertPos < 0 || insertPos > list_.count()) {
        list_.append(std::move(clip));
    } else {
        list_.insertAt(insertPos, std::move(clip));
        ++insertPos;
    }
    return true;
}

bool ClipAdder::addArchive(const std::string& path, int32_t& insertPos, bool& added)
{
    const std::string bookName(finalPathComponent(path));
    // One picture more than there is room for lets the list-full message
    // come as it does for a folder, without listing the rest.
    const int64_t room = std::max<int64_t>(0, int64_t(maxClipCount_) - list_.count());
    const ArchiveListing listing = listArchive(path, isPictureName, room + 1);
    if (!listing.opened) {
        reportSkipped(bookName, listing.damage.empty() ? "not an archive that can be read" : listing.damage);
        return true;
    }
    bool full = false;
    for (const ArchiveEntry& entry : listing.pictures) {
        std::unique_ptr<Clip> clip = Clip::archiveEntry(path, entry.path, entry.ordinal);
        if (!clip)
            continue;
        if (!insertClip(std::move(clip), insertPos)) {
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
        const std::string after = listing.pictures.empty()
                                      ? std::string()
                                      : " (after " + listing.pictures.back().path + ")";
        reportSkipped(bookName, listing.damage + after + "; the rest cannot be read");
    }
    return !full;
}

bool ClipAdder::addPdf(const std::string& path, int32_t& insertPos, bool& added)
{
    const std::string bookName(finalPathComponent(path));
    std::string error;
    const std::unique_ptr<PdfDocument> document = PdfDocument::open(path, error);
    if (!document) {
        reportSkipped(bookName, error);
        return true;
    }
    const int32_t pages = document->pageCount();
    if (pages == 0)
        reportSkipped(bookName, "the PDF has no pages");
    for (int32_t page = 1; page <= pages; ++page) {
        if (!insertClip(Clip::pdfPage(path, page), insertPos))
            return false;
        added = true;
    }
    return true;
}

bool ClipAdder::addBook(const std::string& path, int32_t& insertPos, bool& added)
{
    // A FIFO or device with a book's name would hang the listing.
    if (!isRegularFile(path))
        return true;
    if (hasPdfExtension(finalPathComponent(path)))
        return addPdf(path, insertPos, added);
    return addArchive(path, insertPos, added);
}

bool ClipAdder::addDroppedBook(const std::string& path, int32_t& insertPos)
{
    if (!accepting_)
        return false;
    bool added = false;
    addBook(path, insertPos, added);
    return added;
}

void ClipAdder::addBatch(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        if (listIsFull()) {
            reportListFull();
            return;
        }
        if (isBookPath(path)) {
            int32_t append = -1;
            bool added = false;
            if (!addBook(path, append, added))
                return;
            continue;
        }
        auto clip = std::make_unique<Clip>(path);
        if (clip->isValid())
            list_.append(std::move(clip));
    }
}

bool ClipAdder::addDroppedFile(const std::string& path, int32_t& insertPos)
{
    if (!accepting_)
        return false;
    if (isBookPath(path))
        return addDroppedBook(path, insertPos);
    auto clip = std::make_unique<Clip>(path);
    if (!clip->isValid())
        return false;
    return insertClip(std::move(clip), insertPos);
}

void ClipAdder::addDroppedFolder(const std::string& path, int32_t& insertPos)
{
    if (!accepting_)
        return;
    FolderWalk walk;
    if (!walk.enter(fsPathFromUtf8(path)))
        return;
    while (accepting_) {
        const std::optional<fs::directory_entry> entry = walk.next();
        if (!entry)
            break;
        // A folder that cannot be entered (unreadable, or a link back into
        // the current path) is passed over.
        if (isFolder(*entry))
            walk.enter(entry->path());
        else
            addDroppedFile(utf8FromFsPath(entry->path()), insertPos);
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
