/*
 * Copies the book's options and lets a clip's own cut choice override imageAutoPaging; the other
 * fields keep the book's values.
 */
#include "core/ClipPageOptions.h"

namespace pagrin {

ExportOptions pageOptionsFor(const Clip& clip, const ExportOptions& book)
{
    ExportOptions options = book;
    switch (clip.cut) {
    case PageCut::AsBook:
        break;
    case PageCut::CutDoublePages:
        options.imageAutoPaging = true;
        break;
    case PageCut::KeepWhole:
        options.imageAutoPaging = false;
        break;
    }
    return options;
}

} // namespace pagrin
