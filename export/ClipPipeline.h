#pragma once
// Prepares the clips of an export - decode, cut, scale, JPEG-encode - on a
// pool of threads, and hands them out strictly in list order, so the movies
// come out the same whatever the number of threads.

#include "core/ExportOptions.h"
#include "core/SkipReason.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pagrin {

class ArchiveEntries;
class Clip;
class ClipList;
class PagePreparer;
class PdfPageRenderer;

// One clip made ready for a part movie.
struct PreparedClip {
    bool usable = false;                         // false: the clip is skipped
    SkipReason reason;                           // why not
    int32_t displayWidth = 0;                    // page rectangle, pixels
    int32_t displayHeight = 0;
    std::vector<std::vector<uint8_t>> pages;     // abbreviated JPEG streams, in showing order
};

// Prepares one clip with objects that are reused from clip to clip. One per
// thread.
class ClipPreparer {
public:
    ClipPreparer();
    ~ClipPreparer();
    PreparedClip prepare(const std::string& path, int32_t format, const ExportOptions& options);
    // Any clip: a file, the entry of an archive (read at `place` in the
    // archives' line) or a page of a PDF. A picture that needs more memory
    // than there is comes back skipped as out of memory.
    PreparedClip prepareClip(const Clip& clip, const ExportOptions& options, ArchiveEntries& archives,
                             uint64_t place);
    // Any clip on its own, outside a pipeline (the window's preview and
    // figures): a clip of an archive is read through this preparer's own
    // reader, which goes on forward from the entry it read last.
    PreparedClip prepareClip(const Clip& clip, const ExportOptions& options);

private:
    PreparedClip prepareFromBook(const Clip& clip, const ExportOptions& options, ArchiveEntries& archives,
                                 uint64_t place);
    PreparedClip collect();

    std::unique_ptr<PagePreparer> pages_;
    std::unique_ptr<PdfPageRenderer> pdf_;
    std::vector<uint8_t> entry_;
    std::unique_ptr<ArchiveEntries> ownArchives_;
};

class ClipPipeline {
public:
    // threads < 1 means one per core. With one thread the clips are prepared
    // on the caller's thread, in take().
    ClipPipeline(const ClipList& clips, int32_t clipCount, const ExportOptions& options,
                 int32_t threads);
    ~ClipPipeline();
    ClipPipeline(const ClipPipeline&) = delete;
    ClipPipeline& operator=(const ClipPipeline&) = delete;

    // The clip at `index`; calls must come in order 0, 1, 2, ... Blocks until
    // that clip is ready.
    PreparedClip take(int32_t index);

    // Ends the work early (cancel, failure): no clip is started after this.
    void stop();

    int32_t threadCount() const { return threadCount_; }

private:
    void work(ClipPreparer& preparer);
    // Called where the clip at `index` is claimed, in list order: its place
    // in the archives' line, for a clip of an archive.
    uint64_t claimPlace(int32_t index);
    PreparedClip prepareAt(ClipPreparer& preparer, int32_t index, uint64_t place);

    const ClipList& clips_;
    const int32_t clipCount_;
    const ExportOptions options_;
    int32_t threadCount_ = 1;
    int32_t window_ = 1;                          // clips held ready at most

    std::mutex mutex_;
    std::condition_variable changed_;
    int32_t nextToClaim_ = 0;
    int32_t nextToTake_ = 0;
    bool stopping_ = false;
    std::vector<std::optional<PreparedClip>> ready_;  // ring of window_ slots

    std::unique_ptr<ArchiveEntries> archives_;
    std::unique_ptr<ClipPreparer> inlinePreparer_;
    std::vector<std::unique_ptr<ClipPreparer>> preparers_;
    std::vector<std::thread> threads_;
};

} // namespace pagrin
