#pragma once
// Saving a file whole: the bytes go to a temporary file beside the target,
// which is renamed over it once every byte is on disk.

#include <cstdint>
#include <span>
#include <string>
#include <system_error>

namespace pagrin {

// When a saved file's bytes are made to reach the disk: before the file
// gets its name, or later by the caller - for files written into a folder
// that is synced whole before it is put in place, where syncing them all at
// once costs one wait instead of one for each file.
enum class FileSync { BeforeNaming, ByCaller };

// Writes `bytes` to a temporary file beside `path` and renames it over
// `path`, so an earlier file at `path` is either replaced whole or left as it
// was. The temporary file has no name until every byte is written (and, by
// default, on disk), so a process killed half way leaves nothing behind. No
// error only when every byte was written and the rename succeeded; otherwise
// the system's reason (invalid_argument for no bytes or a path that names no
// file, which leave `path` alone).
std::error_code saveFileWhole(const std::string& path, std::span<const uint8_t> bytes,
                              FileSync sync = FileSync::BeforeNaming);

}  // namespace pagrin
