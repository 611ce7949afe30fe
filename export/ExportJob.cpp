#include "export/ExportJob.h"

#include "export/BookReplacement.h"
#include "export/IndexMovieBuilder.h"
#include "export/PartMovieBuilder.h"

namespace pagrin {

std::string partFolderUrlFor(const ExportJob& job)
{
    if (!job.partFolderUrl.empty())
        return job.partFolderUrl;
    return "file://Clix Comics/" + job.baseName + "_files/";
}

std::string indexMoviePath(const ExportJob& job)
{
    return job.folder + job.baseName + ".swf";
}

std::string partsFolderPath(const ExportJob& job)
{
    return job.folder + job.baseName + "_files/";
}

bool splitTargetPath(const std::string& path, std::string& folder, std::string& baseName)
{
    const size_t slash = path.rfind('/');
    std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    if (const size_t dot = fileName.rfind('.'); dot != std::string::npos)
        fileName.resize(dot);
    baseName = fileName;
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return !baseName.empty() && !folder.empty();
}

namespace {

// Hands the export's progress on with the paths where the files will stand,
// not where they are written first.
class FinalPathListener : public ExportListener {
public:
    FinalPathListener(ExportListener& listener, const BookReplacement& book) : listener_(listener), book_(book) {}

    void clipConverted(int32_t index, int32_t partNumber, const std::string& name) override
    {
        listener_.clipConverted(index, partNumber, name);
    }
    void clipSkipped(int32_t index, const std::string& name, const SkipReason& reason) override
    {
        listener_.clipSkipped(index, name, reason);
    }
    void partWritten(int32_t number, const std::string& path, uint64_t bytes) override
    {
        listener_.partWritten(number, book_.finalPathOf(path), bytes);
    }

private:
    ExportListener& listener_;
    const BookReplacement& book_;
};

// Writes the book into `book`'s staging folder and puts it in place.
ExportResult writeAndPlace(ExportJob& job, BookReplacement& book)
{
    ExportListener* const frontEnd = job.listener;
    FinalPathListener listener(*frontEnd, book);
    job.listener = &listener;
    // The staged movies are synced all at once when the book is put in place.
    ExportResult parts = buildPartMovies(job, book.stagedPartsFolder(), FileSync::ByCaller);
    job.listener = frontEnd;
    if (!parts.ok())
        return parts;
    // With no pages there is no book: an index for no pages would show nothing.
    ExportResult result = parts.partCount < 1
                              ? ExportResult::failed(ExportFailure::NoPages, indexMoviePath(job))
                              : buildIndexMovie(book.stagedIndexPath(), partFolderUrlFor(job), parts.partCount,
                                                FileSync::ByCaller);
    if (result.ok()) {
        result = book.commit();
        result.keptFiles = book.keptFiles();
    }
    result.pageCount = parts.pageCount;
    result.partCount = parts.partCount;
    result.skippedCount = parts.skippedCount;
    return result;
}

} // namespace

// The book is written beside its place and put there only when all of it is
// on disk, so a cancel, a failure or a kill leaves the earlier book as it was
// (see BookReplacement).
ExportResult exportMovies(ExportJob& job)
{
    BookReplacement book(job.folder, job.baseName);
    ExportResult result = book.open();
    if (result.ok())
        result = writeAndPlace(job, book);
    result.path = book.finalPathOf(result.path);
    return result;
}

} // namespace pagrin
