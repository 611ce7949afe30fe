#pragma once
// Making the folders an export writes into, with the system's reason when
// that fails.

#include <string>
#include <system_error>

namespace pagrin {

// Makes the folder `path` (its parent must exist). A folder already there is
// fine; anything else of that name gives file_exists, as mkdir says.
std::error_code makeFolder(const std::string& path);

// Makes `path` and every missing folder above it (`mkdir -p`).
std::error_code makeFolders(const std::string& path);

} // namespace pagrin
