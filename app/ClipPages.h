#pragma once
// The pages of one clip as the book holds them. This is the one place where
// the window asks the export engine for a clip's pages, so that the preview
// and the figures of the book always see what an export makes of the clip.
// The engine has the decoding workers make them: the window decodes
// nothing itself, not even the pages it shows.

#include "core/Clip.h"
#include "core/ExportOptions.h"
#include "export/ClipPipeline.h"

#include <QImage>

namespace pagrin {

// Decode, cut, scale and JPEG-encode, as the export does; a clip that the
// export would skip comes back unusable with the export's reason.
PreparedClip prepareClipPages(const ClipPreparer& preparer, const Clip& clip, const ExportOptions& options);

// A page's pixels, as the worker decoded them from the page's stream, as
// an image to draw; a null image for pixels that are not there.
QImage pageImage(const PagePixels& pixels);

} // namespace pagrin
