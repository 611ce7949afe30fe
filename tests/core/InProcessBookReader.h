#pragma once
// A reader of books for the tests of the adder: it reads in the test's own
// process, through the readers of container/, what the front ends' reader
// has the decoding workers read.

#include "container/PdfReader.h"
#include "core/BookReader.h"
#include "core/Clip.h"

namespace pagrin::test {

class InProcessBookReader final : public BookReader {
public:
    ArchiveListing listArchive(const std::string& path, int64_t maxPictures) override
    {
        return pagrin::listArchive(path, isPictureFileName, maxPictures);
    }
    PdfPageCount countPdfPages(const std::string& path) override
    {
        PdfPageCount count;
        const std::unique_ptr<PdfDocument> document = PdfDocument::open(path, count.error);
        count.opened = document != nullptr;
        count.pages = document ? document->pageCount() : 0;
        return count;
    }
    TiffPages listTiffPages(const std::string& path, int32_t maxPages) override
    {
        return pagrin::listTiffPages(path, maxPages);
    }
    BookKind bookKindOfFile(const std::string& path) override { return pagrin::bookKindOfFile(path); }
};

// One for a whole test program.
inline BookReader& inProcessBooks()
{
    static InProcessBookReader reader;
    return reader;
}

} // namespace pagrin::test
