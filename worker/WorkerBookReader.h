#pragma once
// The adder's reader of books whose reading is done in the decoding
// workers: the program itself opens the file only to hand its descriptor
// on, and a hostile book costs a worker, never the program.

#include "core/BookReader.h"

namespace pagrin {

class WorkerPool;
class WorkerStop;

class WorkerBookReader final : public BookReader {
public:
    // The pool outlives the reader. Requests asked while `stop` (when
    // given) is stopped come back as books that cannot be read.
    explicit WorkerBookReader(WorkerPool& pool, const WorkerStop* stop = nullptr) : pool_(pool), stop_(stop) {}

    ArchiveListing listArchive(const std::string& path, int64_t maxPictures) override;
    PdfPageCount countPdfPages(const std::string& path) override;
    TiffPages listTiffPages(const std::string& path, int32_t maxPages) override;
    BookKind bookKindOfFile(const std::string& path) override;

private:
    WorkerPool& pool_;
    const WorkerStop* stop_;
};

} // namespace pagrin
