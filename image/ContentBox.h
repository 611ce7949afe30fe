#pragma once
// Where a page's content is: the paper's colour, estimated from the page's
// edges, and the smallest box around everything clearly unlike it, found on
// a page's look (see PageLook.h) and given back in the picture's pixels with
// a thin border. The rule is never to cut ink: a uniform dark band along an
// edge (a scanner's bed, a book's edge) followed by paper is margin, but
// anything else unlike the paper is content, and where the page gives no
// clear answer the whole page is kept. Pure functions on pixels.

#include "image/PageLayout.h"
#include "image/PageLook.h"
#include "image/Resample.h"

#include <cstdint>

namespace pagrin {

struct Paper {
    uint8_t rgb[3] = {255, 255, 255};
    // How far, on the channel that differs most, a pixel may lie from the
    // paper's colour and still be paper: the paper's own grain and noise.
    int32_t tolerance = 0;
    // Whether the region's edges show one paper at all: false for art that
    // runs to every edge, whose pixels then all count as content.
    bool found = false;

    int32_t luma() const { return (77 * rgb[0] + 150 * rgb[1] + 29 * rgb[2] + 128) >> 8; }
    bool holds(const uint8_t* pixel) const;
};

// The paper of a region, taken from its outermost pixels: of the colours
// common there, the lightest.
Paper estimatePaper(const PixelView& region);

// The smallest box (in the region's pixels) holding every pixel of the
// region unlike the paper, once uniform bands along its edges that give way
// to paper are set aside. Empty when there is no such pixel: a blank page.
PixelBox findInk(const PixelView& region, const Paper& paper);

// The scale of the look (1, 2, 4 or 8) that a page of pageWidth x height
// pixels is judged at: the largest whose uncertainty, a look pixel on
// either side, fits in the thin border the page keeps.
int32_t lookScaleFor(int32_t pageWidth, int32_t height);

// The look's pixels that cover the columns of a page.
PixelView lookColumns(const PageLook& look, PageLayout::Columns columns);

// The box of the picture that page `columns` keeps: its content grown by a
// thin border (at most 2 % of the side, at least 2 pixels), its whole
// columns and rows when it is blank or gives no clear paper. Always inside
// the page's columns and the picture's rows.
PixelBox keptBox(const PageLook& look, PageLayout::Columns columns);

} // namespace pagrin
