#pragma once
// Reads the warning pictures kept beside the template sources.

#include "templates/TemplateStreams.h"

#include <optional>
#include <string>

namespace pagrin {

// The PNG file as opaque RGB (any alpha is composed onto white), or no value
// with libpng's reason in `error`.
std::optional<TemplateRgbImage> readPngPicture(const std::string& path, std::string& error);

} // namespace pagrin
