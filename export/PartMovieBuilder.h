#pragma once
// Builds the part movies of an export: every clip becomes one or two page
// frames, and a part is closed once its JPEG bytes reach maxPartSize.

#include "core/ExportOptions.h"
#include "export/ClipPipeline.h"
#include "export/ExportResult.h"
#include "swf/SwfFileSave.h"
#include "templates/TemplateLoader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

namespace pagrin {

class SwfMovie;
struct ExportJob;

// One part movie being filled, from the part template on.
class PartMovie {
public:
    // Starts from the part template, whose JPEG tables become those of
    // `jpegQuality` (the pages' quality); null when the template cannot be
    // loaded, with the reason in `fault`.
    static std::unique_ptr<PartMovie> start(TemplateFault& fault, int32_t jpegQuality = defaultJpegQuality);
    ~PartMovie();

    // Appends one frame per page of the clip; the page streams move into the movie.
    void addClip(PreparedClip&& clip);

    // The character ids the movie has for pages, its template's own taken
    // (see PartRule).
    int32_t idsForPages() const { return idsForPages_; }

    // Ends the movie and writes it to `path`; `bytes` gets the file's size.
    // The system's reason when the file cannot be written.
    std::error_code finishAndSave(const std::string& path, uint64_t& bytes, FileSync sync = FileSync::BeforeNaming);

    uint64_t jpegBytes() const { return jpegBytes_; }
    int32_t pageCount() const { return pageCount_; }

private:
    explicit PartMovie(std::unique_ptr<SwfMovie> movie);
    void addPage(std::vector<uint8_t> stream, int32_t width, int32_t height);

    std::unique_ptr<SwfMovie> movie_;
    int32_t idsForPages_ = 0;
    bool firstInPart_ = true;
    uint64_t jpegBytes_ = 0;
    int32_t pageCount_ = 0;
};

// Writes every part movie of `job` into its parts folder, one PartMovie after
// the other: done, cancelled, or what failed, with the totals.
ExportResult buildPartMovies(ExportJob& job);
// The same into the folder `folder` (ending with '/'), which it makes; with
// FileSync::ByCaller the caller syncs the part movies.
ExportResult buildPartMovies(ExportJob& job, const std::string& folder, FileSync sync = FileSync::BeforeNaming);

} // namespace pagrin
