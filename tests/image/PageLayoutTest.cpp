// Cutting and sizing: which pictures are cut, where, in which order, and the
// display size of their pages.

#include "image/PageLayout.h"

#include <gtest/gtest.h>

#include <climits>

namespace pagrin {
namespace {

// A picture and the settings it is cut and sized with (the usual ones unless
// named), then the layout expected; the second page's columns only where
// there are two pages.
struct LayoutCase {
    // Becomes the test's name once made printable, so two rows must still differ after every
    // character that is not a letter or digit is replaced by an underscore.
    const char* what;
    int32_t w, h;
    // Does two jobs in the expected values. A landscape picture is cut only when wider than the
    // limit plus half of it, 355 + 177 = 532, so 532 stays whole and 533 is cut. With auto sizing
    // on, it is also the display width of a page that reaches it.
    int32_t maxWidth = 355;
    // Turning auto sizing off stops the scaling but not the cutting: 1000 x 700 is still cut
    // against the bound of 532 and its pages keep their full size.
    bool autoPaging = true, leftFirst = true, autoSizing = true;
    // expected
    int pages;
    // Output order, not position in the picture: with leftFirst false the first page is the right
    // half, starting at column 501.
    int32_t firstLeft, firstWidth;
    // The left half is w / 2 wide and the column after it is dropped, so the right half starts at
    // w / 2 + 1 with w - w / 2 - 1 columns: 1001 gives 500 and 500, 1000 gives 500 and 499.
    int32_t secondLeft = 0, secondWidth = 0;
    // One size shared by both pages, with the height rounded down. For 3000 x 2000 at limit 1024
    // the left half is 1500 wide, and 2000 * 1024 / 1500 gives 1365.
    int32_t displayW, displayH;
    bool resample;
};

// Designated initializers must follow the order of the fields in LayoutCase, and a setting left
// out of a row keeps its default there. Several rows sit in pairs on either side of a limit, such
// as widths 354 and 355, so moving one number can lose the edge it tests.
const LayoutCase cases[] = {
    {.what = "portrait scaled down", .w = 800, .h = 1200,
     .pages = 1, .firstLeft = 0, .firstWidth = 800, .displayW = 355, .displayH = 532, .resample = true},
    {.what = "double page cut at 800", .w = 1600, .h = 1200,
     .pages = 2, .firstLeft = 0, .firstWidth = 800, .secondLeft = 801, .secondWidth = 799,
     .displayW = 355, .displayH = 532, .resample = true},
    {.what = "small picture kept", .w = 300, .h = 400,
     .pages = 1, .firstLeft = 0, .firstWidth = 300, .displayW = 300, .displayH = 400, .resample = false},
    {.what = "landscape at the bound not cut", .w = 532, .h = 400,
     .pages = 1, .firstLeft = 0, .firstWidth = 532, .displayW = 355, .displayH = 266, .resample = true},
    {.what = "landscape past the bound cut", .w = 533, .h = 400,
     .pages = 2, .firstLeft = 0, .firstWidth = 266, .secondLeft = 267, .secondWidth = 266,
     .displayW = 266, .displayH = 400, .resample = false},
    {.what = "odd width drops the middle column", .w = 1001, .h = 700,
     .pages = 2, .firstLeft = 0, .firstWidth = 500, .secondLeft = 501, .secondWidth = 500,
     .displayW = 355, .displayH = 497, .resample = true},
    {.what = "even width: right page narrower", .w = 1000, .h = 700,
     .pages = 2, .firstLeft = 0, .firstWidth = 500, .secondLeft = 501, .secondWidth = 499,
     .displayW = 355, .displayH = 497, .resample = true},
    {.what = "right page first", .w = 1000, .h = 700, .leftFirst = false,
     .pages = 2, .firstLeft = 501, .firstWidth = 499, .secondLeft = 0, .secondWidth = 500,
     .displayW = 355, .displayH = 497, .resample = true},
    {.what = "auto sizing off", .w = 1000, .h = 700, .autoSizing = false,
     .pages = 2, .firstLeft = 0, .firstWidth = 500, .secondLeft = 501, .secondWidth = 499,
     .displayW = 500, .displayH = 700, .resample = false},
    {.what = "auto sizing off keeps a portrait whole", .w = 800, .h = 1200, .autoSizing = false,
     .pages = 1, .firstLeft = 0, .firstWidth = 800, .displayW = 800, .displayH = 1200, .resample = false},
    {.what = "auto paging off", .w = 1600, .h = 1200, .autoPaging = false,
     .pages = 1, .firstLeft = 0, .firstWidth = 1600, .displayW = 355, .displayH = 266, .resample = true},
    {.what = "square never cut", .w = 2000, .h = 2000,
     .pages = 1, .firstLeft = 0, .firstWidth = 2000, .displayW = 355, .displayH = 355, .resample = true},
    {.what = "page exactly the limit is resampled", .w = 355, .h = 500,
     .pages = 1, .firstLeft = 0, .firstWidth = 355, .displayW = 355, .displayH = 500, .resample = true},
    {.what = "cut with half at the limit", .w = 710, .h = 500,
     .pages = 2, .firstLeft = 0, .firstWidth = 355, .secondLeft = 356, .secondWidth = 354,
     .displayW = 355, .displayH = 500, .resample = true},
    {.what = "page one pixel under the limit", .w = 354, .h = 500,
     .pages = 1, .firstLeft = 0, .firstWidth = 354, .displayW = 354, .displayH = 500, .resample = false},
    {.what = "limit 1024", .w = 3000, .h = 2000, .maxWidth = 1024,
     .pages = 2, .firstLeft = 0, .firstWidth = 1500, .secondLeft = 1501, .secondWidth = 1499,
     .displayW = 1024, .displayH = 1365, .resample = true},
    {.what = "limit 1<<30 keeps every size", .w = 1600, .h = 1200, .maxWidth = 1 << 30,
     .pages = 1, .firstLeft = 0, .firstWidth = 1600, .displayW = 1600, .displayH = 1200, .resample = false},
    {.what = "limit INT32_MAX: bound summed without overflow", .w = 1600, .h = 1200, .maxWidth = INT32_MAX,
     .pages = 1, .firstLeft = 0, .firstWidth = 1600, .displayW = 1600, .displayH = 1200, .resample = false},
    {.what = "negative limit without auto sizing", .w = 600, .h = 400, .maxWidth = -5, .autoSizing = false,
     .pages = 2, .firstLeft = 0, .firstWidth = 300, .secondLeft = 301, .secondWidth = 299,
     .displayW = 300, .displayH = 400, .resample = false},
    {.what = "W * h beyond 32 bits", .w = 60000, .h = 50000, .maxWidth = 60000,
     .pages = 1, .firstLeft = 0, .firstWidth = 60000, .displayW = 60000, .displayH = 50000, .resample = true},
    {.what = "65500 rows are allowed", .w = 100, .h = 65500,
     .pages = 1, .firstLeft = 0, .firstWidth = 100, .displayW = 100, .displayH = 65500, .resample = false},
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, FollowsTheCuttingAndSizingRules)
{
    const LayoutCase& c = GetParam();
    ExportOptions o;
    o.imageMaxWidth = c.maxWidth;
    o.imageAutoPaging = c.autoPaging;
    o.imageLeftPageFirst = c.leftFirst;
    o.imageAutoSizing = c.autoSizing;
    PageLayout l;
    std::string error;
    // Stops the case here on failure, since the checks below read a layout that would not have
    // been filled.
    ASSERT_TRUE(planPages(c.w, c.h, o, l, error)) << error;
    EXPECT_EQ(l.pageCount, c.pages);
    EXPECT_EQ(l.pages[0].left, c.firstLeft);
    EXPECT_EQ(l.pages[0].width, c.firstWidth);
    // One-page rows leave the second columns at 0, which is a default and no expectation about
    // pages[1].
    if (c.pages == 2) {
        EXPECT_EQ(l.pages[1].left, c.secondLeft);
        EXPECT_EQ(l.pages[1].width, c.secondWidth);
    }
    EXPECT_EQ(l.displayWidth, c.displayW);
    EXPECT_EQ(l.displayHeight, c.displayH);
    EXPECT_EQ(l.resample, c.resample);
    // A resampled page takes the shared display size even if its own half is narrower. Otherwise
    // each bitmap keeps its cut width: with auto sizing off, 1000 x 700 has bitmaps 500 and 499
    // wide under one display width of 500.
    for (int i = 0; i < l.pageCount; ++i) {
        EXPECT_EQ(l.bitmapWidth(i), c.resample ? c.displayW : l.pages[i].width);
        EXPECT_EQ(l.bitmapHeight(), c.resample ? c.displayH : c.h);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Layout, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                             std::string name;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "limit 1024" becomes limit_1024. The cast matters because
                             // isalnum is undefined for a negative char.
                             for (const char* p = info.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// A picture and settings that must yield no page at all. Limit 1 with a 2 x 1 picture shows why:
// the bound is 1 + 0, so it is cut, leaving a left half of 1 column and a right half of 2 - 1 - 1
// = 0. Likewise 1000 x 200000 scaled to 355 wide would be 71000 rows high.
struct RefusedCase {
    const char* what;
    int32_t w, h;
    int32_t maxWidth;
    int32_t autoSizing;
};

// Settings come from the file unchecked: a page smaller than a pixel or
// beyond the JPEG limit cannot be made, and the picture gives no page.
const RefusedCase refused[] = {
    {.what = "limit 0, portrait", .w = 800, .h = 1200, .maxWidth = 0, .autoSizing = 1},
    {.what = "limit 0, landscape", .w = 1600, .h = 1200, .maxWidth = 0, .autoSizing = 1},
    {.what = "limit -5", .w = 300, .h = 400, .maxWidth = -5, .autoSizing = 1},
    {.what = "limit INT32_MIN", .w = 1600, .h = 1200, .maxWidth = INT32_MIN, .autoSizing = 1},
    {.what = "height below one pixel", .w = 2000, .h = 1, .maxWidth = 355, .autoSizing = 1},
    {.what = "empty right page under limit 1", .w = 2, .h = 1, .maxWidth = 1, .autoSizing = 1},
    {.what = "taller than 65500 unscaled", .w = 100, .h = 70000, .maxWidth = 355, .autoSizing = 1},
    {.what = "taller than 65500 after scaling", .w = 1000, .h = 200000, .maxWidth = 355, .autoSizing = 1},
    {.what = "wider than 65500 without sizing", .w = 70000, .h = 80000, .maxWidth = 355, .autoSizing = 0},
    {.what = "empty picture", .w = 0, .h = 10, .maxWidth = 355, .autoSizing = 1},
};

TEST(Layout, PagesThatCannotBeMadeAreRefused)
{
    // Layout and message are made anew for each row, so text left by an earlier refusal cannot
    // satisfy the check for a message. The checks do not stop the loop, so one failing row does
    // not hide the rest.
    for (const RefusedCase& c : refused) {
        ExportOptions o;
        o.imageMaxWidth = c.maxWidth;
        o.imageAutoSizing = c.autoSizing;
        PageLayout l;
        std::string error;
        EXPECT_FALSE(planPages(c.w, c.h, o, l, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(l.pageCount, 0) << c.what;
    }
}

} // namespace
} // namespace pagrin
