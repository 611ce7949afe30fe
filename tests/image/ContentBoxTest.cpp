// Finding the content of a page: synthetic pages whose ink is known, each
// judged from its look as the page preparer judges it. The kept box must
// hold every ink pixel and lie within the thin border of the ink's box.

#include "image/ContentBox.h"
#include "image/PageLayout.h"
#include "image/PageLook.h"
#include "tests/image/ImageFixtures.h"
#include "tests/support/PictureWriters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace pagrin {
namespace {

using namespace pagrin::testing;

// A deterministic grain: the same page every run.
int grain(int x, int y, int amplitude)
{
    if (amplitude == 0)
        return 0;
    uint32_t v = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
    v ^= v >> 13;
    v *= 0x5bd1e995u;
    v ^= v >> 15;
    return int(v % uint32_t(2 * amplitude + 1)) - amplitude;
}

int clampByte(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

struct Rect {
    int left, top, right, bottom;  // right and bottom excluded
};

// A page drawn from parts: paper with grain and a slow texture, optional
// bands along edges, and ink: text lines of thin strokes, solid blocks and
// marks. The ink box is the box of every ink pixel drawn.
struct Page {
    int width = 1200;
    int height = 1700;
    Rgb paper{250, 250, 248};
    int grainAmplitude = 0;
    int textureAmplitude = 0;      // a slow wave over the paper, like uneven lighting or fibres
    std::vector<Rect> textBlocks;  // lines of strokes 3 pixels wide
    std::vector<Rect> solids;      // filled with ink
    Rgb ink{20, 20, 20};
    std::vector<Rect> bands;  // uniform dark bands: margin, not ink
    Rgb band{35, 33, 30};
    bool fullBleed = false;  // art over the whole page
};

struct Drawn {
    PageImage picture;
    PixelBox ink;  // empty when the page has no ink
};

bool inside(const Rect& r, int x, int y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Text: lines 28 pixels apart, 16 high, of strokes 3 wide and 7 apart, with
// gaps between words; the block's box is exactly covered.
bool textInk(const Rect& r, int x, int y)
{
    if (!inside(r, x, y))
        return false;
    const int line = (y - r.top) % 28, column = x - r.left;
    const bool lastRow = y == r.bottom - 1, firstRow = y == r.top;
    const bool edgeColumn = x == r.left || x == r.right - 1;
    if (line >= 16 && !lastRow)
        return false;
    if (edgeColumn && (firstRow || lastRow || line < 16))
        return true;
    const bool word = column % 90 < 76;
    return word && column % 7 < 3;
}

Drawn draw(const Page& page)
{
    Drawn out;
    out.picture.reset(page.width, page.height);
    PixelBox ink{page.width, page.height, 0, 0};
    for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
            const int n = grain(x, y, page.grainAmplitude)
                          + (page.textureAmplitude ? int(page.textureAmplitude * ((x / 37 + y / 53) % 3 - 1)) : 0);
            Rgb c{clampByte(page.paper.r + n), clampByte(page.paper.g + n), clampByte(page.paper.b + n)};
            bool isInk = false;
            for (const Rect& r : page.textBlocks)
                isInk = isInk || textInk(r, x, y);
            for (const Rect& r : page.solids)
                isInk = isInk || inside(r, x, y);
            if (page.fullBleed) {
                c = {(x * 255 / page.width + n) & 255, (y * 255 / page.height) & 255, ((x + y) / 9) & 255};
                isInk = true;
            } else if (isInk) {
                c = {clampByte(page.ink.r + n), clampByte(page.ink.g + n), clampByte(page.ink.b + n)};
            }
            for (const Rect& r : page.bands) {
                if (inside(r, x, y)) {
                    const int m = grain(x, y, 3);
                    c = {page.band.r + m, page.band.g + m, page.band.b + m};
                    isInk = false;
                }
            }
            setPixel(out.picture, x, y, c);
            if (isInk) {
                ink.left = x < ink.left ? x : ink.left;
                ink.top = y < ink.top ? y : ink.top;
                ink.right = x + 1 > ink.right ? x + 1 : ink.right;
                ink.bottom = y + 1 > ink.bottom ? y + 1 : ink.bottom;
            }
        }
    }
    out.ink = ink.empty() ? PixelBox{} : ink;
    return out;
}

std::vector<uint8_t> jpegOf(const PageImage& picture, int quality, bool grey)
{
    test::JpegSettings settings;
    settings.quality = quality;
    settings.colour = grey ? test::JpegColour::Grey : test::JpegColour::Rgb;
    return test::encodeJpeg(picture.width, picture.height, settings, [&](int y, uint8_t* samples) {
        const uint8_t* row = picture.row(y);
        for (int x = 0; x < picture.width; ++x) {
            if (grey)
                samples[x] = row[3 * x + 1];
            else
                std::memcpy(samples + 3 * x, row + 3 * x, 3);
        }
    });
}

int borderOf(int side)
{
    return side * 2 / 100 > 2 ? side * 2 / 100 : 2;
}

std::string boxText(const PixelBox& b)
{
    return "[" + std::to_string(b.left) + ", " + std::to_string(b.top) + ") - [" + std::to_string(b.right) + ", "
           + std::to_string(b.bottom) + ")";
}

// The verdict on one page's kept box: every ink pixel inside, no more than
// the border beyond the ink on any side (within the page), and the whole
// page when there is no ink or it runs to every edge.
void expectKeeps(const PixelBox& kept, const PixelBox& ink, const PixelBox& page, bool whole, const std::string& what)
{
    SCOPED_TRACE(what + ": kept " + boxText(kept) + ", ink " + boxText(ink));
    EXPECT_GE(kept.left, page.left);
    EXPECT_GE(kept.top, page.top);
    EXPECT_LE(kept.right, page.right);
    EXPECT_LE(kept.bottom, page.bottom);
    if (whole) {
        EXPECT_EQ(kept, page);
        return;
    }
    ASSERT_FALSE(ink.empty());
    EXPECT_LE(kept.left, ink.left);
    EXPECT_LE(kept.top, ink.top);
    EXPECT_GE(kept.right, ink.right);
    EXPECT_GE(kept.bottom, ink.bottom);
    const int bx = borderOf(page.width()), by = borderOf(page.height());
    EXPECT_GE(kept.left, std::max(page.left, ink.left - bx));
    EXPECT_GE(kept.top, std::max(page.top, ink.top - by));
    EXPECT_LE(kept.right, std::min(page.right, ink.right + bx));
    EXPECT_LE(kept.bottom, std::min(page.bottom, ink.bottom + by));
    // A thin border, not none: at least 2 pixels where the page has room.
    EXPECT_LE(kept.left, std::max(page.left, ink.left - 2));
    EXPECT_GE(kept.right, std::min(page.right, ink.right + 2));
}

enum class Seen { Picture, Jpeg, GreyJpeg };

struct BoxCase {
    std::string name;
    Page page;
    Seen seen = Seen::Picture;
    int quality = 90;
    bool whole = false;  // the page is kept whole
};

void PrintTo(const BoxCase& c, std::ostream* os)
{
    *os << c.name;
}

bool lookAt(const Drawn& drawn, const BoxCase& c, int32_t scale, PageLook& look)
{
    if (c.seen == Seen::Picture)
        return lookAtPicture(drawn.picture, scale, look);
    const std::vector<uint8_t> jpeg = jpegOf(drawn.picture, c.quality, c.seen == Seen::GreyJpeg);
    std::string error;
    const bool ok = lookAtJpeg(jpeg.data(), jpeg.size(), scale, look, error);
    EXPECT_TRUE(ok) << error;
    return ok;
}

class ContentBoxCases : public ::testing::TestWithParam<BoxCase> {};

TEST_P(ContentBoxCases, KeepsEveryInkPixelWithinAThinBorder)
{
    const BoxCase& c = GetParam();
    const Drawn drawn = draw(c.page);
    const PageLayout::Columns columns{0, c.page.width};
    PageLook look;
    ASSERT_TRUE(lookAt(drawn, c, lookScaleFor(c.page.width, c.page.height), look));
    const PixelBox kept = keptBox(look, columns);
    expectKeeps(kept, drawn.ink, {0, 0, c.page.width, c.page.height}, c.whole, c.name);
}

std::vector<BoxCase> boxCases()
{
    std::vector<BoxCase> cases;
    auto add = [&](std::string name, Page page, Seen seen = Seen::Picture, bool whole = false) {
        cases.push_back({std::move(name), std::move(page), seen, 90, whole});
    };
    Page plain;
    plain.textBlocks = {{150, 90, 1000, 1580}};
    add("margins_of_different_widths", plain);

    Page narrow = plain;
    narrow.textBlocks = {{13, 41, 1171, 1633}};
    add("narrow_margins", narrow);

    Page grainy = plain;
    grainy.grainAmplitude = 22;
    grainy.textureAmplitude = 9;
    add("paper_grain_and_texture", grainy);

    Page yellowed = plain;
    yellowed.paper = {222, 212, 176};
    yellowed.grainAmplitude = 10;
    yellowed.ink = {60, 50, 40};
    add("yellowed_grey_paper", yellowed);

    Page bandLeft = plain;
    bandLeft.bands = {{0, 0, 70, 1700}};
    add("scanner_band_on_the_left", bandLeft);

    Page bandsTwo = grainy;
    bandsTwo.bands = {{0, 1610, 1200, 1700}, {1140, 0, 1200, 1700}};
    add("book_edge_at_the_bottom_and_right", bandsTwo);

    Page number = plain;
    number.textBlocks = {{150, 90, 1000, 1400}};
    number.solids = {{560, 1640, 563, 1658}, {570, 1640, 580, 1643}, {577, 1643, 580, 1658}};
    add("page_number_in_the_bottom_margin", number);

    Page mark = plain;
    mark.textBlocks = {{300, 300, 900, 1300}};
    mark.solids = {{1093, 201, 1097, 1205}, {61, 1466, 66, 1471}};
    add("small_marks_in_the_margins", mark);

    Page grainyMark = grainy;
    grainyMark.textBlocks = {{300, 300, 900, 1300}};
    grainyMark.solids = {{1093, 201, 1096, 1205}, {61, 1466, 66, 1471}, {700, 1603, 705, 1608}};
    add("small_marks_on_grainy_paper", grainyMark);

    Page colour = plain;
    colour.ink = {200, 40, 40};
    colour.solids = {{400, 500, 800, 900}};
    add("coloured_ink", colour);

    Page paleColour = plain;
    paleColour.textBlocks = {};
    paleColour.ink = {250, 230, 60};  // yellow on white: near it in lightness, not in colour
    paleColour.solids = {{220, 340, 700, 1300}};
    add("yellow_ink_on_white", paleColour);

    Page bleed = plain;
    bleed.fullBleed = true;
    add("full_bleed", bleed, Seen::Picture, true);

    Page blank = grainy;
    blank.textBlocks = {};
    add("blank_page", blank, Seen::Picture, true);

    Page blankBand = blank;
    blankBand.bands = {{0, 0, 80, 1700}};
    add("blank_page_with_a_band", blankBand, Seen::Picture, true);

    Page greyPage = grainy;
    greyPage.paper = {214, 214, 214};
    greyPage.ink = {70, 70, 70};
    add("greyscale_jpeg", greyPage, Seen::GreyJpeg);

    add("jpeg_of_a_grainy_page", grainy, Seen::Jpeg);
    cases.push_back({"jpeg_at_quality_60", bandsTwo, Seen::Jpeg, 60, false});
    cases.push_back({"jpeg_with_page_number_at_quality_60", number, Seen::Jpeg, 60, false});

    Page small = plain;
    small.width = 300;
    small.height = 420;
    small.grainAmplitude = 12;
    small.textBlocks = {{31, 22, 260, 390}};
    add("small_page", small);
    add("small_page_jpeg", small, Seen::Jpeg);

    Page tiny = small;
    tiny.width = 120;
    tiny.height = 160;
    tiny.textBlocks = {{9, 12, 100, 140}};
    add("tiny_page", tiny);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Pages, ContentBoxCases, ::testing::ValuesIn(boxCases()),
                         [](const ::testing::TestParamInfo<BoxCase>& info) { return info.param.name; });

TEST(ContentBox, DoublePageHalvesGetTheirOwnBoxes)
{
    Page spread;
    spread.width = 2400;
    spread.height = 1700;
    spread.grainAmplitude = 15;
    // Wider margins outside than at the gutter, and a different height on
    // each side; the gutter itself is clean.
    const Rect left{260, 150, 1090, 1500}, right{1330, 90, 2210, 1620};
    spread.textBlocks = {left, right};
    const Drawn drawn = draw(spread);

    ExportOptions options;
    PageLayout layout;
    std::string error;
    ASSERT_TRUE(planPages(spread.width, spread.height, options, layout, error)) << error;
    ASSERT_EQ(layout.pageCount, 2);
    const int32_t scale = lookScaleFor(layout.pages[1].width, spread.height);
    const std::vector<uint8_t> jpeg = jpegOf(drawn.picture, 80, false);
    PageLook look;
    ASSERT_TRUE(lookAtJpeg(jpeg.data(), jpeg.size(), scale, look, error)) << error;
    PixelBox boxes[2];
    for (int i = 0; i < 2; ++i) {
        const PageLayout::Columns half = layout.pages[i];
        const Rect ink = i == 0 ? left : right;
        boxes[i] = keptBox(look, half);
        expectKeeps(boxes[i], {ink.left, ink.top, ink.right, ink.bottom},
                    {half.left, 0, half.left + half.width, spread.height}, false, "half " + std::to_string(i));
    }
    // Both pages are then shown at one size: the same rows, the wider box's
    // width, each still holding its own box.
    PageLayout trimmed = layout;
    ASSERT_TRUE(trimPages(trimmed, boxes, options, error)) << error;
    EXPECT_EQ(trimmed.top, std::min(boxes[0].top, boxes[1].top));
    EXPECT_EQ(trimmed.top + trimmed.rowCount, std::max(boxes[0].bottom, boxes[1].bottom));
    EXPECT_EQ(trimmed.pages[0].width, trimmed.pages[1].width);
    EXPECT_EQ(trimmed.pages[0].width, std::max(boxes[0].width(), boxes[1].width()));
    for (int i = 0; i < 2; ++i) {
        EXPECT_LE(trimmed.pages[i].left, boxes[i].left);
        EXPECT_GE(trimmed.pages[i].left + trimmed.pages[i].width, boxes[i].right);
        EXPECT_GE(trimmed.pages[i].left, layout.pages[i].left);
        EXPECT_LE(trimmed.pages[i].left + trimmed.pages[i].width, layout.pages[i].left + layout.pages[i].width);
    }
    EXPECT_EQ(trimmed.displayWidth, 355);
    EXPECT_EQ(trimmed.displayHeight, 355 * trimmed.rowCount / trimmed.pages[0].width);
}

TEST(ContentBox, LookOfAJpegIsItsBlocksMeans)
{
    // A flat colour stays that colour at every scale, and the look's size
    // is the count of blocks, the last ones cut short by the edge.
    const PageImage flat = uniformPicture(203, 97, {200, 120, 40});
    const std::vector<uint8_t> jpeg = jpegOf(flat, 95, false);
    for (int32_t scale : {1, 2, 4, 8}) {
        PageLook look;
        std::string error;
        ASSERT_TRUE(lookAtJpeg(jpeg.data(), jpeg.size(), scale, look, error)) << error;
        EXPECT_EQ(look.pixels.width, (203 + scale - 1) / scale);
        EXPECT_EQ(look.pixels.height, (97 + scale - 1) / scale);
        EXPECT_EQ(look.pictureWidth, 203);
        const Rgb p = pixelAt(look.pixels, look.pixels.width / 2, look.pixels.height / 2);
        EXPECT_NEAR(p.r, 200, 3);
        EXPECT_NEAR(p.g, 120, 3);
        EXPECT_NEAR(p.b, 40, 3);
    }
}

TEST(ContentBox, LookOfAPictureAveragesItsBlocks)
{
    PageImage picture = uniformPicture(10, 5, {0, 0, 0});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x)
            setPixel(picture, x, y, {255, 128, 4});  // half of the first block of 4 x 4
    setPixel(picture, 9, 4, {90, 90, 90});           // the last block: that single pixel
    PageLook look;
    ASSERT_TRUE(lookAtPicture(picture, 4, look));
    ASSERT_EQ(look.pixels.width, 3);
    ASSERT_EQ(look.pixels.height, 2);
    const Rgb first = pixelAt(look.pixels, 0, 0);
    EXPECT_EQ(first.r, 128);
    EXPECT_EQ(first.g, 64);
    EXPECT_EQ(first.b, 2);
    const Rgb last = pixelAt(look.pixels, 2, 1);
    EXPECT_EQ(last.r, 45);  // 90 over the block's 2 x 1 pixels
}

// A page made by GraphicsMagick (make_scan_fixture.sh): heavy grain,
// yellowed paper, the scanner's bed along the left edge, quality 60.
TEST(ContentBox, ScanMadeByAnImagingTool)
{
    const std::vector<uint8_t> jpeg = readFixture("scan_like.jpg");
    ASSERT_FALSE(jpeg.empty());
    PageLook look;
    std::string error;
    ASSERT_TRUE(lookAtJpeg(jpeg.data(), jpeg.size(), lookScaleFor(900, 1260), look, error)) << error;
    ASSERT_EQ(look.pictureWidth, 900);
    ASSERT_EQ(look.pictureHeight, 1260);
    const PixelBox kept = keptBox(look, {0, 900});
    expectKeeps(kept, {130, 96, 831, 1159}, {0, 0, 900, 1260}, false, "scan_like.jpg");
}

TEST(ContentBox, LookScaleLeavesRoomInTheBorder)
{
    EXPECT_EQ(lookScaleFor(1200, 1700), 8);
    EXPECT_EQ(lookScaleFor(600, 1700), 4);
    EXPECT_EQ(lookScaleFor(300, 420), 2);
    EXPECT_EQ(lookScaleFor(120, 160), 1);
}

} // namespace
} // namespace pagrin
