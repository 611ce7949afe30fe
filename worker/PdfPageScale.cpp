#include "worker/PdfPageScale.h"

#include "container/PdfReader.h"

namespace pagrin {

double pdfPagePixelsPerPoint(double width, double height, const ExportOptions& options)
{
    double target = width;
    if (options.imageAutoSizing) {
        const bool doublePage = options.imageAutoPaging && width > height;
        target = 2.0 * double(options.imageMaxWidth) * (doublePage ? 2 : 1);
    }
    return pdfRenderScale(width, height, target, maxRenderedPdfPixels);
}

} // namespace pagrin
