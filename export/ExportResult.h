#pragma once
// How an export ended, as the engine hands it to its front end: done,
// cancelled, or failed with what failed, the path concerned and the system's
// reason. No sentence for the user: each front end makes its own.

#include "templates/TemplateResources.h"

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace pagrin {

enum class ExportStatus { Done, Cancelled, Failed };

// What a failed export could not do.
enum class ExportFailure {
    None,             // no failure, or none the engine could name
    PartsFolder,      // the parts folder `path` could not be made
    PartMovie,        // part movie `partNumber` could not be written to `path`
    IndexMovie,       // the index movie could not be written to `path`
    TemplateMissing,  // the program holds no template `templateId`
    TemplateBroken,   // the program's template `templateId` is damaged
    NoPages,          // no clip gave a page: there is nothing to show (`path`: the index movie)
};

struct ExportResult {
    ExportStatus status = ExportStatus::Done;
    ExportFailure failure = ExportFailure::None;
    std::string path;
    int32_t partNumber = 0;
    TemplateId templateId = TemplateId::Index;
    std::error_code error;  // the system's reason, when it gave one

    // What the export made, however it ended: the pages put into part
    // movies, the parts that hold them (those the index movie counts), and
    // the pictures skipped.
    int32_t pageCount = 0;
    int32_t partCount = 0;
    int32_t skippedCount = 0;

    // Files of other kinds than part movies that the earlier parts folder
    // held: they were moved into the new parts folder (their names).
    std::vector<std::string> keptFiles;

    bool ok() const { return status == ExportStatus::Done; }

    static ExportResult done() { return {}; }
    static ExportResult cancelled()
    {
        ExportResult result;
        result.status = ExportStatus::Cancelled;
        return result;
    }
    static ExportResult failed(ExportFailure failure, std::string path = {}, std::error_code error = {})
    {
        ExportResult result;
        result.status = ExportStatus::Failed;
        result.failure = failure;
        result.path = std::move(path);
        result.error = error;
        return result;
    }
};

} // namespace pagrin
