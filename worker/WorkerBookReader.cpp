#include "worker/WorkerBookReader.h"

#include "worker/WorkerPool.h"

namespace pagrin {

ArchiveListing WorkerBookReader::listArchive(const std::string& path, int64_t maxPictures)
{
    WorkerListing listed = pool_.listArchive(path, maxPictures, WorkerCall{stop_});
    if (listed.ok)
        return std::move(listed.listing);
    // The worker's reason (a crash, the memory cap) is the archive's.
    ArchiveListing failed;
    failed.damage = listed.reason.detail;
    return failed;
}

PdfPageCount WorkerBookReader::countPdfPages(const std::string& path)
{
    const WorkerPageCount counted = pool_.countPdfPages(path, WorkerCall{stop_});
    PdfPageCount count;
    count.opened = counted.ok;
    count.pages = counted.pages;
    if (!counted.ok)
        count.error = counted.reason.detail.empty() ? "not a PDF that can be read" : counted.reason.detail;
    return count;
}

TiffPages WorkerBookReader::listTiffPages(const std::string& path, int32_t maxPages)
{
    WorkerTiffPages listed = pool_.listTiffPages(path, maxPages, WorkerCall{stop_});
    if (listed.ok)
        return std::move(listed.pages);
    // Not known to be a TIFF of several pages: the adder takes it as one
    // picture, and its export says what is wrong with it.
    TiffPages failed;
    failed.error = listed.reason.detail;
    return failed;
}

BookKind WorkerBookReader::bookKindOfFile(const std::string& path)
{
    const WorkerBookKind sniffed = pool_.sniffBookKind(path, WorkerCall{stop_});
    return sniffed.ok ? sniffed.kind : BookKind::None;
}

} // namespace pagrin
