#pragma once
// The pages of one clip as the book holds them. This is the one place where
// the window asks the export engine for a clip's pages, so that the preview
// and the figures of the book always see what an export makes of the clip.

#include "core/Clip.h"
#include "core/ExportOptions.h"
#include "export/ClipPipeline.h"

#include <QImage>

#include <cstdint>
#include <vector>

namespace pagrin {

// Decode, cut, scale and JPEG-encode, as the export does; a clip that the
// export would skip comes back unusable with the export's reason.
PreparedClip prepareClipPages(ClipPreparer& preparer, const Clip& clip, const ExportOptions& options);

// A page stream decoded as the player decodes it: after the tables stream
// that every part movie carries. A null image when it cannot be decoded.
QImage decodePageStream(const std::vector<uint8_t>& stream);

} // namespace pagrin
