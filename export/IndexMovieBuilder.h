#pragma once
// Builds the index movie of an export: the index template with the number of
// parts and the URL of their folder set in front of its first script.

#include "export/ExportResult.h"
#include "swf/SwfFileSave.h"

#include <cstdint>
#include <string>

namespace pagrin {

// Writes the index movie for `totalParts` parts found at `partFolderUrl`.
// Fails without writing (IndexMovie, invalid_argument) when `totalParts` < 1
// or the URL is empty. With FileSync::ByCaller the caller syncs the file.
ExportResult buildIndexMovie(const std::string& indexPath, const std::string& partFolderUrl, int32_t totalParts,
                             FileSync sync = FileSync::BeforeNaming);

} // namespace pagrin
