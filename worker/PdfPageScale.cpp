/*
 * Picks the scale a PDF page is rendered at from its drawn width and a pixel ceiling, and hands
 * out the rendered rows in order, once each.
 */
#include "worker/PdfPageScale.h"

#include "image/PageLayout.h"

#include <cstring>

namespace pagrin {

double pdfPagePixelsPerPoint(double width, double height, const ExportOptions& options)
{
    return pdfRenderScale(width, height, drawnWidthFor(width, height, options), maxRenderedPdfPixels);
}

RenderedPageRows::RenderedPageRows(const RgbPicture& picture) : picture_(picture)
{
    width_ = picture.width;
    height_ = picture.height;
}

bool RenderedPageRows::readRow(uint8_t* row, std::string& error)
{
    if (next_ >= height_) {
        error = "no more rows";
        return false;
    }
    // Rows are packed RGB: at width 100, row 2 starts at byte 600.
    const size_t rowBytes = size_t(width_) * 3;
    std::memcpy(row, picture_.bytes.data() + size_t(next_) * rowBytes, rowBytes);
    ++next_;
    return true;
}

} // namespace pagrin
