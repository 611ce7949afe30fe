#include "image/ContentBox.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pagrin {
namespace {

int32_t luma(const uint8_t* p)
{
    return (77 * p[0] + 150 * p[1] + 29 * p[2] + 128) >> 8;
}

// The difference on the channel that differs most.
int32_t distance(const uint8_t* p, const int32_t* rgb)
{
    int32_t d = 0;
    for (int c = 0; c < 3; ++c) {
        const int32_t e = std::abs(int32_t(p[c]) - rgb[c]);
        d = e > d ? e : d;
    }
    return d;
}

// The ring of outermost pixels a region's paper is read from: 1/40 of its
// shorter side (at least one pixel), well inside the narrowest margin a
// scan has.
template <typename Visit>
void visitRing(const PixelView& region, Visit visit)
{
    const int32_t shorter = region.width < region.height ? region.width : region.height;
    const int32_t depth = shorter / 40 > 1 ? shorter / 40 : 1;
    for (int32_t y = 0; y < region.height; ++y) {
        const uint8_t* row = region.row(y);
        const bool wholeRow = y < depth || y >= region.height - depth;
        for (int32_t x = 0; x < region.width; ++x) {
            if (!wholeRow && x == depth && region.width - depth > depth)
                x = region.width - depth;
            visit(row + size_t(x) * 3);
        }
    }
}

// Paper is never taken for paper when its grain is finer than this, nor
// when coarser than the upper bound, beyond which ink would be lost in it.
constexpr int32_t leastTolerance = 12;
constexpr int32_t greatestTolerance = 64;
// Of the ring, at least this share must be paper for the paper to be clear.
constexpr double leastPaperShare = 0.4;

// A line of the region (a row or a column, inside the box still open)
// seen as a whole.
struct Line {
    int32_t mean[3] = {0, 0, 0};
    double uniform = 0;  // the share of its pixels near its own mean (or the band's colour)
    double paper = 0;    // the share of its pixels that are paper
    double paperOrBand = 0;
};

class Region {
public:
    Region(const PixelView& view, const Paper& paper) : view_(view), paper_(paper) {}

    // Line `index` of a side (0 left, 1 right, 2 top, 3 bottom) counted
    // from that side, across the open box.
    // With bandColour, pixels near that colour count as uniform too, and
    // paperOrBand is the share of those that are paper or near it.
    Line line(int side, int32_t index, const PixelBox& open, const int32_t* bandColour = nullptr) const
    {
        const bool column = side < 2;
        const int32_t at = side == 0   ? open.left + index
                           : side == 1 ? open.right - 1 - index
                           : side == 2 ? open.top + index
                                       : open.bottom - 1 - index;
        const int32_t from = column ? open.top : open.left, to = column ? open.bottom : open.right;
        auto pixel = [&](int32_t k) { return column ? view_.row(k) + size_t(at) * 3 : view_.row(at) + size_t(k) * 3; };
        Line line;
        const int32_t count = to - from;
        if (count <= 0)
            return line;
        int64_t sum[3] = {0, 0, 0};
        int32_t paper = 0, paperOrBand = 0;
        for (int32_t k = from; k < to; ++k) {
            const uint8_t* p = pixel(k);
            for (int c = 0; c < 3; ++c)
                sum[c] += p[c];
            const bool isPaper = paper_.holds(p);
            paper += isPaper ? 1 : 0;
            paperOrBand += isPaper || (bandColour && distance(p, bandColour) <= paper_.tolerance) ? 1 : 0;
        }
        for (int c = 0; c < 3; ++c)
            line.mean[c] = int32_t((sum[c] + count / 2) / count);
        int32_t near = 0;
        for (int32_t k = from; k < to; ++k) {
            const uint8_t* p = pixel(k);
            near += distance(p, line.mean) <= paper_.tolerance
                            || (bandColour && distance(p, bandColour) <= paper_.tolerance)
                        ? 1
                        : 0;
        }
        line.uniform = double(near) / count;
        line.paper = double(paper) / count;
        line.paperOrBand = double(paperOrBand) / count;
        return line;
    }

    // How many lines of a side, from the edge in, are a band: each uniform
    // and unlike the paper, the band no wider than a third of the side and
    // followed by a line that is paper (where another band along a
    // neighbouring edge does not cross it). 0 when the side has no band.
    int32_t band(int side, const PixelBox& open) const
    {
        const int32_t across = side < 2 ? open.width() : open.height();
        const int32_t most = across / 3;
        int32_t k = 0;
        int32_t outer[3] = {0, 0, 0};
        // Past the outermost line, a line of the band may also cross the
        // band of a neighbouring edge, of the same colour.
        for (; k < most; ++k) {
            const Line l = line(side, k, open, k > 0 ? outer : nullptr);
            const uint8_t mean[3] = {uint8_t(l.mean[0]), uint8_t(l.mean[1]), uint8_t(l.mean[2])};
            if (l.uniform < 0.97 || paper_.holds(mean))
                break;
            if (k == 0)
                std::memcpy(outer, l.mean, sizeof outer);
        }
        if (k == 0 || k >= most)
            return 0;
        const Line after = line(side, k, open, outer);
        return after.paper >= 0.5 && after.paperOrBand >= 0.98 ? k : 0;
    }

private:
    const PixelView& view_;
    const Paper& paper_;
};

int32_t borderFor(int32_t side)
{
    const int32_t border = int32_t(int64_t(side) * 2 / 100);
    return border > 2 ? border : 2;
}

int32_t clampTo(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

} // namespace

bool Paper::holds(const uint8_t* pixel) const
{
    const int32_t paper[3] = {rgb[0], rgb[1], rgb[2]};
    return found && distance(pixel, paper) <= tolerance;
}

Paper estimatePaper(const PixelView& region)
{
    Paper paper;
    if (region.width <= 0 || region.height <= 0)
        return paper;
    int64_t histogram[256] = {};
    int64_t ringCount = 0;
    visitRing(region, [&](const uint8_t* p) {
        ++histogram[luma(p)];
        ++ringCount;
    });
    // The colours common in the ring are the peaks of its histogram summed
    // over a window; the paper is the lightest peak at least half as high
    // as the highest (a dark band along one edge is common too).
    constexpr int reach = 12;
    int64_t window[256] = {};
    int64_t highest = 0;
    for (int v = 0; v < 256; ++v) {
        for (int u = v - reach; u <= v + reach; ++u)
            window[v] += (u >= 0 && u < 256) ? histogram[u] : 0;
        highest = window[v] > highest ? window[v] : highest;
    }
    int centre = -1;
    for (int v = 255; v >= 0 && centre < 0; --v) {
        if (window[v] * 2 < highest)
            continue;
        bool peak = true;
        for (int u = v - reach; u <= v + reach && peak; ++u)
            peak = !(u >= 0 && u < 256 && window[u] > window[v]);
        if (peak)
            centre = v;
    }
    // The paper's colour, then its grain from every ring pixel near that
    // colour (a wider net than the peak's window, so that the grain is not
    // underestimated).
    int64_t sum[3] = {0, 0, 0}, count = 0;
    visitRing(region, [&](const uint8_t* p) {
        if (std::abs(luma(p) - centre) <= reach) {
            for (int c = 0; c < 3; ++c)
                sum[c] += p[c];
            ++count;
        }
    });
    if (count == 0)
        return paper;
    int32_t mean[3];
    for (int c = 0; c < 3; ++c)
        mean[c] = int32_t((sum[c] + count / 2) / count);
    double squares[3] = {0, 0, 0};
    int64_t near = 0;
    visitRing(region, [&](const uint8_t* p) {
        if (distance(p, mean) <= 3 * reach) {
            for (int c = 0; c < 3; ++c)
                squares[c] += double(p[c] - mean[c]) * double(p[c] - mean[c]);
            ++near;
        }
    });
    double deviation = 0;
    for (int c = 0; c < 3; ++c)
        deviation = std::fmax(deviation, std::sqrt(squares[c] / double(near)));
    for (int c = 0; c < 3; ++c)
        paper.rgb[c] = uint8_t(mean[c]);
    paper.tolerance = clampTo(int32_t(std::lround(5 * deviation)) + 8, leastTolerance, greatestTolerance);
    paper.found = double(near) >= leastPaperShare * double(ringCount);
    return paper;
}

PixelBox findInk(const PixelView& view, const Paper& paper)
{
    PixelBox open{0, 0, view.width, view.height};
    if (!paper.found || open.empty())
        return {};
    const Region region(view, paper);
    for (bool narrowed = true; narrowed;) {
        narrowed = false;
        for (int side = 0; side < 4; ++side) {
            const int32_t k = region.band(side, open);
            if (k == 0)
                continue;
            narrowed = true;
            (side == 0   ? open.left
             : side == 1 ? open.right
             : side == 2 ? open.top
                         : open.bottom) += side == 0 || side == 2 ? k : -k;
        }
    }
    PixelBox ink{open.right, open.bottom, open.left, open.top};
    for (int32_t y = open.top; y < open.bottom; ++y) {
        const uint8_t* row = view.row(y);
        for (int32_t x = open.left; x < open.right; ++x) {
            if (paper.holds(row + size_t(x) * 3))
                continue;
            ink.left = x < ink.left ? x : ink.left;
            ink.right = x + 1 > ink.right ? x + 1 : ink.right;
            ink.top = y < ink.top ? y : ink.top;
            ink.bottom = y + 1;
        }
    }
    return ink.empty() ? PixelBox{} : ink;
}

int32_t lookScaleFor(int32_t pageWidth, int32_t height)
{
    const int32_t shorter = pageWidth < height ? pageWidth : height;
    const int32_t border = borderFor(shorter);
    int32_t scale = 8;
    while (scale > 1 && 2 * scale - 1 > border)
        scale /= 2;
    return scale;
}

PixelView lookColumns(const PageLook& look, PageLayout::Columns columns)
{
    const int32_t s = look.scale;
    const int32_t first = columns.left / s;
    const int32_t last = (columns.left + columns.width + s - 1) / s;
    PixelView view;
    view.stride = look.pixels.stride;
    view.width = last - first;
    view.height = look.pixels.height;
    view.data = look.pixels.pixels.data() + size_t(first) * 3;
    return view;
}

PixelBox keptBox(const PageLook& look, PageLayout::Columns columns)
{
    const PixelBox whole{columns.left, 0, columns.left + columns.width, look.pictureHeight};
    const PixelView view = lookColumns(look, columns);
    const PixelBox ink = findInk(view, estimatePaper(view));
    if (ink.empty())
        return whole;
    // A look pixel stands for a block of scale pixels: the content is
    // somewhere inside the blocks at the box's edges, and a thin mark in the
    // block beyond may have been averaged away. Growing by the border less
    // the block's own uncertainty keeps both, and stays within the border
    // of the content itself.
    const int32_t s = look.scale;
    const int32_t first = columns.left / s;
    const int32_t growX = borderFor(columns.width) - (s - 1) > 2 ? borderFor(columns.width) - (s - 1) : 2;
    const int32_t growY = borderFor(look.pictureHeight) - (s - 1) > 2 ? borderFor(look.pictureHeight) - (s - 1) : 2;
    PixelBox kept;
    kept.left = clampTo((first + ink.left) * s - growX, whole.left, whole.right);
    kept.right = clampTo((first + ink.right) * s + growX, whole.left, whole.right);
    kept.top = clampTo(ink.top * s - growY, 0, whole.bottom);
    kept.bottom = clampTo(ink.bottom * s + growY, 0, whole.bottom);
    return kept.empty() ? whole : kept;
}

} // namespace pagrin
