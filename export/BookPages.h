#pragma once
// The pictures of books during an export: archive entries read into memory
// in one pass through each archive, and PDF pages rendered for the page
// preparer.

#include "container/ArchiveReader.h"
#include "container/PdfReader.h"
#include "core/ExportOptions.h"
#include "image/RowSource.h"

#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pagrin {

class Clip;

// The entries of the export's archives, for all its threads. The pipeline
// claims clips in list order; each claim of an archive clip takes a place
// in line, and the entries are read strictly in that order, so each archive
// is read forward in a single pass (only a list whose entries go backwards
// in an archive makes it open the archive again).
class ArchiveEntries {
public:
    // A place in line. Every place taken must be served by read().
    uint64_t claim();

    // Waits until every earlier place has been served, then reads the
    // clip's entry into `out`. False with the reason when it cannot be read.
    bool read(uint64_t place, const Clip& clip, std::vector<uint8_t>& out, std::string& error);

    // How often an archive was opened, over all archives.
    int32_t openCount() const;

private:
    ArchiveCursor& cursorFor(const std::string& path);

    // Archives kept open at once: a list holds its books one after another,
    // so only a hand-made order ever comes back to an older one.
    static constexpr size_t keptOpen = 4;

    mutable std::mutex mutex_;
    std::condition_variable turn_;
    uint64_t nextPlace_ = 0;
    uint64_t serving_ = 0;
    std::list<std::unique_ptr<ArchiveCursor>> cursors_;  // most recently used first
    std::list<std::string> cursorPaths_;
    int32_t closedOpens_ = 0;                            // opens of cursors let go
};

// The most pixels a PDF page is rendered with: 2^24 (4096 x 4096), far more
// than any page of the movie needs, and well below the decoders' limit,
// since poppler holds the page twice while it renders (its own bitmap and
// the rows handed on): a page that claims to be miles wide costs at most
// about 120 MiB.
inline constexpr int64_t maxPdfPagePixels = int64_t(1) << 24;

// The pixels per point at which a PDF page of width x height points is
// rendered for these options.
double pdfPixelsPerPoint(double width, double height, const ExportOptions& options);

// Renders PDF pages for one thread: poppler's objects are not shared
// between threads, so each thread keeps its own document (the last one it
// rendered from) open.
class PdfPageRenderer {
public:
    bool render(const Clip& clip, const ExportOptions& options, RgbPicture& out, std::string& error);

private:
    std::string path_;
    std::unique_ptr<PdfDocument> document_;
    std::string openError_;
};

// The rows of a rendered page, for the page preparer; the picture must
// outlive the source.
class RgbPictureRows final : public RowSource {
public:
    explicit RgbPictureRows(const RgbPicture& picture);
    bool readRow(uint8_t* row, std::string& error) override;

private:
    const RgbPicture& picture_;
    int32_t next_ = 0;
};

} // namespace pagrin
