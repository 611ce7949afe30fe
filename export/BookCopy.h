#pragma once
// Copying an exported book (its index movie and part movies) into another
// folder, such as the player's "Clix Comics" folder, where it replaces a
// book of that name whole or not at all (BookReplacement).

#include "export/ExportResult.h"

#include <cstdint>
#include <functional>
#include <string>

namespace pagrin {

// Called after each file copied, with the files done and the files in all;
// false stops the copy (the earlier book at the target then stays).
using CopyProgress = std::function<bool(int32_t done, int32_t total)>;

// Copies the book whose index movie is `indexPath` (its part movies
// 1.swf ... N.swf in the parts folder beside it) into `toFolder` (ending with
// '/'). Done, Cancelled by `progress`, or Failed: reading the book
// (None, `path` the file that could not be read), writing it (PartsFolder,
// PartMovie or IndexMovie with the target's path and the system's reason:
// no_space_on_device for a full volume, read_only_file_system or
// permission_denied for one that takes no writes).
ExportResult copyBook(const std::string& indexPath, const std::string& toFolder, const CopyProgress& progress);

} // namespace pagrin
