#include "export/BookPages.h"

#include "core/Clip.h"
#include "image/PictureDecoder.h"

#include <cstring>

namespace pagrin {

// ---------------------------------------------------------------- archives

uint64_t ArchiveEntries::claim()
{
    std::lock_guard lock(mutex_);
    return nextPlace_++;
}

ArchiveCursor& ArchiveEntries::cursorFor(const std::string& path)
{
    auto cursor = cursors_.begin();
    auto name = cursorPaths_.begin();
    for (; cursor != cursors_.end(); ++cursor, ++name) {
        if (*name == path)
            break;
    }
    if (cursor == cursors_.end()) {
        if (cursors_.size() >= keptOpen) {
            closedOpens_ += cursors_.back()->openCount();
            cursors_.pop_back();
            cursorPaths_.pop_back();
        }
        cursors_.push_front(std::make_unique<ArchiveCursor>(path));
        cursorPaths_.push_front(path);
    } else if (cursor != cursors_.begin()) {
        cursors_.splice(cursors_.begin(), cursors_, cursor);
        cursorPaths_.splice(cursorPaths_.begin(), cursorPaths_, name);
    }
    return *cursors_.front();
}

bool ArchiveEntries::read(uint64_t place, const Clip& clip, std::vector<uint8_t>& out, std::string& error)
{
    std::unique_lock lock(mutex_);
    turn_.wait(lock, [&] { return serving_ == place; });
    // The next place is served however this read ends, an exception included.
    struct NextInLine {
        ArchiveEntries& entries;
        ~NextInLine()
        {
            ++entries.serving_;
            entries.turn_.notify_all();
        }
    } next{*this};
    return cursorFor(clip.path).read(clip.entryOrdinal, clip.entryPath, out, error);
}

int32_t ArchiveEntries::openCount() const
{
    std::lock_guard lock(mutex_);
    int32_t opens = closedOpens_;
    for (const auto& cursor : cursors_)
        opens += cursor->openCount();
    return opens;
}

// ---------------------------------------------------------------- PDF pages

double pdfPixelsPerPoint(double width, double height, const ExportOptions& options)
{
    // A PDF page has no size in pixels: it is rendered at the size the
    // movie needs. With auto sizing that is twice the width the page is
    // shown at (two shown pages side by side for a landscape page, which
    // auto paging then cuts): the scaler then makes each shown pixel from
    // about four rendered ones, which keeps lettering and thin lines sharp
    // yet smooth, where rendering at the shown size would let the renderer
    // snap strokes to whole pixels or drop the thinnest; more than twice
    // costs time and memory and shows no better on the player's screen.
    // Without auto sizing the page keeps its own size, one pixel a point.
    // Either way within maxPdfPagePixels.
    double target = width;
    if (options.imageAutoSizing) {
        const bool doublePage = options.imageAutoPaging && width > height;
        target = 2.0 * double(options.imageMaxWidth) * (doublePage ? 2 : 1);
    }
    return pdfRenderScale(width, height, target, maxPdfPagePixels);
}

bool PdfPageRenderer::render(const Clip& clip, const ExportOptions& options, RgbPicture& out,
                             std::string& error)
{
    if (clip.path != path_) {
        document_.reset();
        path_ = clip.path;
        openError_.clear();
        document_ = PdfDocument::open(clip.path, openError_);
    }
    if (!document_) {
        error = openError_;
        return false;
    }
    const int32_t index = clip.pageNumber - 1;
    double width = 0, height = 0;
    if (!document_->pageSize(index, width, height)) {
        error = index >= document_->pageCount() ? "the PDF has no such page" : "the page has no size";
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
