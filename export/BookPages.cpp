#include "export/BookPages.h"

#include "core/Clip.h"
#include "image/PageLayout.h"
#include "image/PictureDecoder.h"

#include <algorithm>
#include <cstring>

namespace pagrin {

// ---------------------------------------------------------------- archives

ArchiveCursor& OpenArchives::cursorFor(const std::string& path)
{
    auto found = std::find_if(open_.begin(), open_.end(), [&](const Open& open) { return open.path == path; });
    if (found == open_.end()) {
        makeRoom();
        open_.push_front({path, std::make_unique<ArchiveCursor>(path)});
    } else if (found != open_.begin()) {
        open_.splice(open_.begin(), open_, found);
    }
    return *open_.front().cursor;
}

void OpenArchives::adopt(const std::string& path, std::unique_ptr<ArchiveCursor> cursor)
{
    // A reader holds one cursor per archive: one it had already goes, its
    // opens still counted.
    if (std::unique_ptr<ArchiveCursor> before = release(path))
        closedOpens_ += before->openCount();
    makeRoom();
    open_.push_front({path, std::move(cursor)});
}

std::unique_ptr<ArchiveCursor> OpenArchives::release(const std::string& path)
{
    auto found = std::find_if(open_.begin(), open_.end(), [&](const Open& open) { return open.path == path; });
    if (found == open_.end())
        return nullptr;
    std::unique_ptr<ArchiveCursor> cursor = std::move(found->cursor);
    open_.erase(found);
    return cursor;
}

void OpenArchives::makeRoom()
{
    if (open_.size() < keptOpen)
        return;
    closedOpens_ += open_.back().cursor->openCount();
    open_.pop_back();
}

int32_t OpenArchives::openCount() const
{
    int32_t opens = closedOpens_;
    for (const Open& open : open_)
        opens += open.cursor->openCount();
    return opens;
}

ArchiveEntries::ArchiveEntries(uint64_t budgetBytes) : budget_(budgetBytes) {}

uint64_t ArchiveEntries::claim()
{
    std::lock_guard lock(mutex_);
    return nextPlace_++;
}

void ArchiveEntries::serve(uint64_t place)
{
    if (place != serving_) {
        servedEarly_.insert(place);
        return;
    }
    ++serving_;
    while (!servedEarly_.empty() && *servedEarly_.begin() == serving_) {
        servedEarly_.erase(servedEarly_.begin());
        ++serving_;
    }
    turn_.notify_all();
}

bool ArchiveEntries::read(uint64_t place, const Clip& clip, std::vector<uint8_t>& out, ReadError& error,
                          EntryBudget::Hold& hold)
{
    std::unique_lock lock(mutex_);
    const auto readsOwn = [&] {
        const auto known = reading_.find(clip.path);
        return known != reading_.end() && known->second == Reading::OwnCursors;
    };
    // Until the archive has been opened once its kind is not known: its
    // first entry waits for its turn like an entry of a shared archive.
    turn_.wait(lock, [&] { return serving_ == place || readsOwn(); });
    // The place is served however this read ends, an exception included.
    struct ServeOnExit {
        ArchiveEntries& entries;
        std::unique_lock<std::mutex>& lock;
        uint64_t place;
        ~ServeOnExit()
        {
            if (!lock.owns_lock())
                lock.lock();
            entries.serve(place);
        }
    } serveOnExit{*this, lock, place};
    if (readsOwn())
        return readOwn(lock, clip, out, error, hold);
    return readShared(clip, out, error, hold);
}

bool ArchiveEntries::readShared(const Clip& clip, std::vector<uint8_t>& out, ReadError& error,
                                EntryBudget::Hold& hold)
{
    // Waiting for the budget here, under the lock, keeps the shared cursor
    // in claim order; whoever holds the budget gives it back without
    // needing this lock.
    ArchiveCursor& cursor = shared_.cursorFor(clip.path);
    const bool read = cursor.read(clip.entryOrdinal, clip.entryPath, out, error, budget_, hold);
    if (const std::optional<bool> skipsCheaply = cursor.skipsCheaply(); skipsCheaply && !reading_.contains(clip.path)) {
        reading_.emplace(clip.path, *skipsCheaply ? Reading::OwnCursors : Reading::Shared);
        // This thread goes on through the archive with the cursor that
        // found out, so no reader opens it twice.
        if (*skipsCheaply)
            own_[std::this_thread::get_id()].adopt(clip.path, shared_.release(clip.path));
    }
    return read;
}

bool ArchiveEntries::readOwn(std::unique_lock<std::mutex>& lock, const Clip& clip, std::vector<uint8_t>& out,
                             ReadError& error, EntryBudget::Hold& hold)
{
    // The thread's cursors are only ever used by this thread; the lock
    // guards the lists, which openCount() walks.
    ArchiveCursor& cursor = own_[std::this_thread::get_id()].cursorFor(clip.path);
    lock.unlock();
    const bool read = cursor.read(clip.entryOrdinal, clip.entryPath, out, error, budget_, hold);
    lock.lock();
    return read;
}

int32_t ArchiveEntries::openCount() const
{
    std::lock_guard lock(mutex_);
    int32_t opens = shared_.openCount();
    for (const auto& [thread, archives] : own_)
        opens += archives.openCount();
    return opens;
}

// ---------------------------------------------------------------- PDF pages

double pdfPixelsPerPoint(double width, double height, const ExportOptions& options)
{
    return pdfRenderScale(width, height, drawnWidthFor(width, height, options), maxPdfPagePixels);
}

bool PdfPageRenderer::render(const Clip& clip, const ExportOptions& options, RgbPicture& out,
                             ReadError& error)
{
    if (clip.path != path_) {
        document_.reset();
        path_ = clip.path;
        openError_.clear();
        document_ = PdfDocument::open(clip.path, openError_);
    }
    if (!document_) {
        error = ReadError{ReadErrorKind::Unreadable, openError_};
        return false;
    }
    const int32_t index = clip.pageNumber - 1;
    double width = 0, height = 0;
    if (!document_->pageSize(index, width, height)) {
        error = ReadError{ReadErrorKind::Unreadable,
                          index >= document_->pageCount() ? "the PDF has no such page" : "the page has no size"};
        return false;
    }
    return document_->render(index, pdfPixelsPerPoint(width, height, options), out, error);
}

RgbPictureRows::RgbPictureRows(const RgbPicture& picture) : picture_(picture)
{
    width_ = picture.width;
    height_ = picture.height;
}

bool RgbPictureRows::readRow(uint8_t* row, std::string& error)
{
    if (next_ >= height_) {
        error = "no more rows";
        return false;
    }
    const size_t rowBytes = size_t(width_) * 3;
    std::memcpy(row, picture_.bytes.data() + size_t(next_) * rowBytes, rowBytes);
    ++next_;
    return true;
}

} // namespace pagrin
