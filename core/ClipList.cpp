#include "core/ClipList.h"

#include "core/ClipCollator.h"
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

void ClipList::sortByName()
{
    if (clips_.size() < 2)
        return;
    sortByName(ClipCollator::forUserLocale());
}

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
        std::optional<std::string> key = collator.sortKey(clip->name);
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

} // namespace

// ---------------------------------------------------------------- ClipAdder

ClipAdder::ClipAdder(ClipList& list, const int32_t& maxClipCount, MessageSink onListFull)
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
        onListFull_(listFullMessage);
}

void ClipAdder::addBatch(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        if (listIsFull()) {
            reportListFull();
            return;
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
    auto clip = std::make_unique<Clip>(path);
    if (!clip->isValid())
        return false;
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
