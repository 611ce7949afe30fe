#pragma once
// How a picture of w x h pixels becomes pages: whether it is cut into a left
// and a right page, in which order they are shown, their display size and
// whether they are resampled. Pure arithmetic on the settings, kept apart
// so that every rule can be checked without pictures.

#include "core/ExportOptions.h"

#include <cstdint>
#include <string>

namespace pagrin {

// libjpeg's limit on either side of a page.
inline constexpr int32_t maxPageSide = 65500;

// A rectangle of a picture's pixels: columns left .. right - 1, rows top ..
// bottom - 1.
struct PixelBox {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

struct PageLayout {
    // A page's columns in the picture.
    struct Columns {
        int32_t left = 0;
        int32_t width = 0;
    };

    int32_t pageCount = 0;       // 1, or 2 for a cut picture
    Columns pages[2];            // in the order they are shown
    int32_t top = 0;             // the rows every page keeps: top ..
    int32_t rowCount = 0;        // top + rowCount - 1 (all, unless trimmed)
    int32_t displayWidth = 0;    // W: the same for both pages of a cut picture
    int32_t displayHeight = 0;   // H
    bool resample = false;       // pages are resampled to W x H

    // The size of page i's bitmap: W x H when resampled, else its columns
    // by its rows.
    int32_t bitmapWidth(int i) const { return resample ? displayWidth : pages[i].width; }
    int32_t bitmapHeight() const { return resample ? displayHeight : rowCount; }
};

// Plans the pages of a w x h picture (both >= 1) with the settings'
// imageAutoPaging, imageLeftPageFirst, imageAutoSizing and imageMaxWidth.
// Returns false with the reason when a page would be smaller than one
// pixel or larger than maxPageSide on a side (which odd imageMaxWidth
// values from the settings file can cause): such a picture yields no page.
bool planPages(int32_t w, int32_t h, const ExportOptions& options, PageLayout& layout, std::string& error);

// Narrows the pages that planPages() planned to the boxes of the picture
// they keep (boxes[i] for page i, inside its columns) and sizes them again
// by the same rules. The pages of a cut picture keep the same rows (from
// the highest box's top to the lowest box's bottom) and, as far as their
// halves allow, the same width, the wider box's, so that both are shown at
// one size and neither is stretched: each box only ever grows. False with
// the reason when a page cannot be made (as planPages); layout is then
// left as it was.
bool trimPages(PageLayout& layout, const PixelBox* boxes, const ExportOptions& options, std::string& error);

// The width, in pixels, that a picture drawn at any size (a PDF page of
// width x height points) is best drawn at for these options. With auto
// sizing, twice the width its pages are shown at (two such pages for a
// landscape page, which auto paging then cuts): the scaler then makes each
// shown pixel from about four drawn ones, which keeps lettering and thin
// lines sharp yet smooth, where drawing at the shown size would snap strokes
// to whole pixels or drop the thinnest, and more costs time and memory and
// shows no better on the player's screen. Without auto sizing, its own
// width: a pixel a point.
double drawnWidthFor(double width, double height, const ExportOptions& options);

} // namespace pagrin
