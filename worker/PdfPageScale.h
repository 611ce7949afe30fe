#pragma once
// The size a PDF page is rendered at for the movie's pages, and the rows of
// a rendered page for the page preparer.

#include "container/PdfReader.h"
#include "core/ExportOptions.h"
#include "image/RowSource.h"

#include <cstdint>

namespace pagrin {

// The most pixels a PDF page is rendered with: 2^24 (4096 x 4096), far more
// than any page of the movie needs, and well below the decoders' limit,
// since poppler holds the page twice while it renders (its own bitmap and
// the rows handed on): a page that claims to be miles wide costs at most
// about 120 MiB.
inline constexpr int64_t maxRenderedPdfPixels = int64_t(1) << 24;

// The pixels per point at which a PDF page of width x height points is
// rendered for these options. A PDF page has no size in pixels: it is
// rendered at the size the movie needs. With auto sizing that is twice the
// width the page is shown at (two shown pages side by side for a landscape
// page, which auto paging then cuts; see drawnWidthFor): the scaler then makes each shown
// pixel from about four rendered ones, which keeps lettering and thin
// lines sharp yet smooth, where rendering at the shown size would let the
// renderer snap strokes to whole pixels or drop the thinnest; more than
// twice costs time and memory and shows no better on the player's screen.
// Without auto sizing the page keeps its own size, one pixel a point.
// Either way within maxRenderedPdfPixels.
double pdfPagePixelsPerPoint(double width, double height, const ExportOptions& options);

// The rows of a rendered page, top first; the picture outlives the source.
class RenderedPageRows final : public RowSource {
public:
    explicit RenderedPageRows(const RgbPicture& picture);
    bool readRow(uint8_t* row, std::string& error) override;

private:
    const RgbPicture& picture_;
    int32_t next_ = 0;
};

} // namespace pagrin
