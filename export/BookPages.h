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
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace pagrin {

class Clip;

// Archives kept open for one reader, most recently used first: a list holds
// its books one after another, so only a hand-made order ever comes back to
// an older one.
class OpenArchives {
public:
    ArchiveCursor& cursorFor(const std::string& path);
    // Keeps a cursor that was opened elsewhere.
    void adopt(const std::string& path, std::unique_ptr<ArchiveCursor> cursor);
    // Lets the cursor of `path` go, to whoever adopts it.
    std::unique_ptr<ArchiveCursor> release(const std::string& path);
    int32_t openCount() const;

private:
    static constexpr size_t keptOpen = 4;

    struct Open {
        std::string path;
        std::unique_ptr<ArchiveCursor> cursor;
    };
    void makeRoom();

    std::list<Open> open_;
    int32_t closedOpens_ = 0;  // opens of cursors let go
};

// The entries of the export's archives, for all its threads. The pipeline
// claims clips in list order, and each thread's claims come in list order
// too. An archive whose entries are passed over cheaply (ZIP, plain TAR) is
// read by every thread through a cursor of its own, each going forward
// through the archive in one pass and skipping the entries other threads
// take, so the entries are decompressed side by side. The other archives
// (7z, RAR, compressed TARs: skipping there means decompressing) are read
// through one cursor shared by all threads, strictly in claim order, so each
// is still read in a single pass. Only a list whose entries go backwards in
// an archive makes a reader open it again.
//
// The entries in memory at once, over all threads, stay within one budget:
// each read takes what its entry claims before reading it, and the caller
// gives that back once it has prepared the entry's pages.
class ArchiveEntries {
public:
    explicit ArchiveEntries(uint64_t budgetBytes = archiveEntryBudgetBytes);

    // A place in line. Every place taken must be served by read().
    uint64_t claim();

    // Reads the clip's entry into `out`; for an archive read through the
    // shared cursor, once every earlier place has been served. False with
    // the reason when it cannot be read. `hold` keeps the entry's part of
    // the budget until it is released; the calling thread holds no other
    // part of it (see EntryBudget::take).
    bool read(uint64_t place, const Clip& clip, std::vector<uint8_t>& out, ReadError& error,
              EntryBudget::Hold& hold);

    // How often an archive was opened, over all archives and readers.
    int32_t openCount() const;

    const EntryBudget& budget() const { return budget_; }

private:
    enum class Reading { Shared, OwnCursors };
    void serve(uint64_t place);
    bool readShared(const Clip& clip, std::vector<uint8_t>& out, ReadError& error, EntryBudget::Hold& hold);
    bool readOwn(std::unique_lock<std::mutex>& lock, const Clip& clip, std::vector<uint8_t>& out,
                 ReadError& error, EntryBudget::Hold& hold);

    EntryBudget budget_;

    mutable std::mutex mutex_;
    std::condition_variable turn_;
    uint64_t nextPlace_ = 0;
    uint64_t serving_ = 0;                  // every place before it has been served
    std::set<uint64_t> servedEarly_;        // places after serving_ already served
    std::map<std::string, Reading> reading_;  // how each archive is read, once known
    OpenArchives shared_;
    std::map<std::thread::id, OpenArchives> own_;  // each used only by its thread
};

// The most pixels a PDF page is rendered with: 2^24 (4096 x 4096), far more
// than any page of the movie needs, and well below the decoders' limit,
// since poppler holds the page twice while it renders (its own bitmap and
// the rows handed on): a page that claims to be miles wide costs at most
// about 120 MiB.
inline constexpr int64_t maxPdfPagePixels = int64_t(1) << 24;

// The pixels per point at which a PDF page of width x height points is
// rendered for these options: the width drawnWidthFor asks for, within
// maxPdfPagePixels.
double pdfPixelsPerPoint(double width, double height, const ExportOptions& options);

// Renders PDF pages for one thread: poppler's objects are not shared
// between threads, so each thread keeps its own document (the last one it
// rendered from) open.
class PdfPageRenderer {
public:
    bool render(const Clip& clip, const ExportOptions& options, RgbPicture& out, ReadError& error);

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
