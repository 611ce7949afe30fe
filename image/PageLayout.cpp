#include "image/PageLayout.h"

namespace pagrin {
namespace {

bool usableSide(int64_t v)
{
    return v >= 1 && v <= maxPageSide;
}

std::string sizeText(int64_t w, int64_t h)
{
    return std::to_string(w) + " x " + std::to_string(h);
}

// Sizes the planned pages, pageWidth wide (the divisor of the height, also
// for a page one column narrower) by layout.rowCount rows.
bool sizePages(int32_t pageWidth, const ExportOptions& options, PageLayout& layout, std::string& error)
{
    const int64_t m = options.imageMaxWidth;
    const int32_t h = layout.rowCount;
    int64_t displayWidth = pageWidth;
    int64_t displayHeight = h;
    if (options.imageAutoSizing) {
        displayWidth = pageWidth < m ? pageWidth : m;
        // W * h reaches 2^31 * 2^31: the product is taken in 64 bits.
        // For a cut picture the divisor is half, also for the right page.
        displayHeight = displayWidth * h / pageWidth;
        layout.resample = displayWidth == m;
    }
    if (!usableSide(displayWidth) || !usableSide(displayHeight)) {
        error = "a page of " + sizeText(displayWidth, displayHeight) + " pixels cannot be made";
        layout = PageLayout{};
        return false;
    }
    layout.displayWidth = int32_t(displayWidth);
    layout.displayHeight = int32_t(displayHeight);
    for (int i = 0; i < layout.pageCount; ++i) {
        // A page without columns (the right page of a two-column picture cut
        // under a limit of 0 or 1) cannot be resampled either.
        const int32_t bw = layout.bitmapWidth(i), bh = layout.bitmapHeight();
        if (layout.pages[i].width < 1 || !usableSide(bw) || !usableSide(bh)) {
            error = "a page of " + sizeText(layout.pages[i].width < 1 ? 0 : bw, bh) + " pixels cannot be made";
            layout = PageLayout{};
            return false;
        }
    }
    return true;
}

} // namespace

double drawnWidthFor(double width, double height, const ExportOptions& options)
{
    if (!options.imageAutoSizing)
        return width;
    const bool doublePage = options.imageAutoPaging && width > height;
    return 2.0 * double(options.imageMaxWidth) * (doublePage ? 2 : 1);
}

bool planPages(int32_t w, int32_t h, const ExportOptions& options, PageLayout& layout, std::string& error)
{
    layout = PageLayout{};
    if (w < 1 || h < 1) {
        error = "empty picture";
        return false;
    }
    // 32-bit arithmetic with truncating division, except that the bound
    // M + M / 2 is summed in 64 bits: imageMaxWidth is unchecked in the
    // settings file, and above 1431655764 the 32-bit sum would overflow.
    const int64_t m = options.imageMaxWidth;
    const bool cut = options.imageAutoPaging && w > h && int64_t(w) > m + m / 2;
    int32_t pageWidth = w;
    if (cut) {
        const int32_t half = w / 2;
        // Column `half` belongs to neither page; for an even width the right
        // page is one column narrower than the left.
        const PageLayout::Columns left{0, half};
        const PageLayout::Columns right{half + 1, w - half - 1};
        layout.pageCount = 2;
        layout.pages[0] = options.imageLeftPageFirst ? left : right;
        layout.pages[1] = options.imageLeftPageFirst ? right : left;
        pageWidth = half;
    } else {
        layout.pageCount = 1;
        layout.pages[0] = {0, w};
    }

    layout.top = 0;
    layout.rowCount = h;
    return sizePages(pageWidth, options, layout, error);
}

bool trimPages(PageLayout& layout, const PixelBox* boxes, const ExportOptions& options, std::string& error)
{
    PageLayout trimmed = layout;
    int32_t top = boxes[0].top, bottom = boxes[0].bottom, width = 0;
    for (int i = 0; i < layout.pageCount; ++i) {
        top = boxes[i].top < top ? boxes[i].top : top;
        bottom = boxes[i].bottom > bottom ? boxes[i].bottom : bottom;
        width = boxes[i].width() > width ? boxes[i].width() : width;
    }
    for (int i = 0; i < layout.pageCount; ++i) {
        // The narrower box grows evenly on both sides, as far as its half
        // has room.
        const PageLayout::Columns half = layout.pages[i];
        const int32_t want = width < half.width ? width : half.width;
        int32_t left = boxes[i].left - (want - boxes[i].width()) / 2;
        left = left + want > half.left + half.width ? half.left + half.width - want : left;
        left = left < half.left ? half.left : left;
        trimmed.pages[i] = {left, want};
    }
    trimmed.top = top;
    trimmed.rowCount = bottom - top;
    if (!sizePages(width, options, trimmed, error))
        return false;
    layout = trimmed;
    return true;
}

} // namespace pagrin
