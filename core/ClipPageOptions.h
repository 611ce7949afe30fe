#pragma once
// The options one clip's pages are made with: the book's, except where the
// clip has a choice of its own. Every request for a clip's pages (the
// export, the window's preview and figures) goes through here, so that they
// all make the same pages of it.

#include "core/Clip.h"
#include "core/ExportOptions.h"

namespace pagrin {

// `book` with the clip's own cut in place of imageAutoPaging; `book` itself
// for a clip that follows the book.
ExportOptions pageOptionsFor(const Clip& clip, const ExportOptions& book);

} // namespace pagrin
