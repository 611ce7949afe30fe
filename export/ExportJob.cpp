#include "export/ExportJob.h"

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

ExportResult exportMovies(ExportJob& job)
{
    const ExportResult parts = buildPartMovies(job);
    if (!parts.ok())
        return parts;
    // With no pages, part 1 has still been written (the template alone), but
    // no index is: an index for no pages would show nothing.
    ExportResult result = parts.partCount < 1 ? ExportResult::failed(ExportFailure::NoPages, indexMoviePath(job))
                                              : buildIndexMovie(indexMoviePath(job), partFolderUrlFor(job),
                                                                parts.partCount);
    result.pageCount = parts.pageCount;
    result.partCount = parts.partCount;
    result.skippedCount = parts.skippedCount;
    return result;
}

} // namespace pagrin
