// Cutting and sizing: which pictures are cut, where, in which order, and the
// display size of their pages.

#include "image/PageLayout.h"

#include <gtest/gtest.h>

#include <climits>

namespace pagrin {
namespace {

struct LayoutCase {
    const char* what;
    int32_t w, h;
    int32_t maxWidth = 355;
    bool autoPaging = true, leftFirst = true, autoSizing = true;
    // expected
    int pages;
    int32_t firstLeft, firstWidth, secondLeft, secondWidth;
    int32_t displayW, displayH;
    bool resample;
};

const LayoutCase cases[] = {
    {"portrait scaled down", 800, 1200, 355, 1, 1, 1, 1, 0, 800, 0, 0, 355, 532, true},
    {"double page cut at 800", 1600, 1200, 355, 1, 1, 1, 2, 0, 800, 801, 799, 355, 532, true},
    {"small picture kept", 300, 400, 355, 1, 1, 1, 1, 0, 300, 0, 0, 300, 400, false},
    {"landscape at the bound not cut", 532, 400, 355, 1, 1, 1, 1, 0, 532, 0, 0, 355, 266, true},
    {"landscape past the bound cut", 533, 400, 355, 1, 1, 1, 2, 0, 266, 267, 266, 266, 400, false},
    {"odd width drops the middle column", 1001, 700, 355, 1, 1, 1, 2, 0, 500, 501, 500, 355, 497, true},
    {"even width: right page narrower", 1000, 700, 355, 1, 1, 1, 2, 0, 500, 501, 499, 355, 497, true},
    {"right page first", 1000, 700, 355, 1, 0, 1, 2, 501, 499, 0, 500, 355, 497, true},
    {"auto sizing off", 1000, 700, 355, 1, 1, 0, 2, 0, 500, 501, 499, 500, 700, false},
    {"auto sizing off keeps a portrait whole", 800, 1200, 355, 1, 1, 0, 1, 0, 800, 0, 0, 800, 1200, false},
    {"auto paging off", 1600, 1200, 355, 0, 1, 1, 1, 0, 1600, 0, 0, 355, 266, true},
    {"square never cut", 2000, 2000, 355, 1, 1, 1, 1, 0, 2000, 0, 0, 355, 355, true},
    {"page exactly the limit is resampled", 355, 500, 355, 1, 1, 1, 1, 0, 355, 0, 0, 355, 500, true},
    {"cut with half at the limit", 710, 500, 355, 1, 1, 1, 2, 0, 355, 356, 354, 355, 500, true},
    {"page one pixel under the limit", 354, 500, 355, 1, 1, 1, 1, 0, 354, 0, 0, 354, 500, false},
    {"limit 1024", 3000, 2000, 1024, 1, 1, 1, 2, 0, 1500, 1501, 1499, 1024, 1365, true},
    {"limit 1<<30 keeps every size", 1600, 1200, 1 << 30, 1, 1, 1, 1, 0, 1600, 0, 0, 1600, 1200, false},
    {"limit INT32_MAX: bound summed without overflow", 1600, 1200, INT32_MAX, 1, 1, 1, 1, 0, 1600, 0, 0, 1600,
     1200, false},
    {"negative limit without auto sizing", 600, 400, -5, 1, 1, 0, 2, 0, 300, 301, 299, 300, 400, false},
    {"W * h beyond 32 bits", 60000, 50000, 60000, 1, 1, 1, 1, 0, 60000, 0, 0, 60000, 50000, true},
    {"65500 rows are allowed", 100, 65500, 355, 1, 1, 1, 1, 0, 100, 0, 0, 100, 65500, false},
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
    ASSERT_TRUE(planPages(c.w, c.h, o, l, error)) << error;
    EXPECT_EQ(l.pageCount, c.pages);
    EXPECT_EQ(l.pages[0].left, c.firstLeft);
    EXPECT_EQ(l.pages[0].width, c.firstWidth);
    if (c.pages == 2) {
        EXPECT_EQ(l.pages[1].left, c.secondLeft);
        EXPECT_EQ(l.pages[1].width, c.secondWidth);
    }
    EXPECT_EQ(l.displayWidth, c.displayW);
    EXPECT_EQ(l.displayHeight, c.displayH);
    EXPECT_EQ(l.resample, c.resample);
    for (int i = 0; i < l.pageCount; ++i) {
        EXPECT_EQ(l.bitmapWidth(i), c.resample ? c.displayW : l.pages[i].width);
        EXPECT_EQ(l.bitmapHeight(c.h), c.resample ? c.displayH : c.h);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Layout, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

struct RefusedCase {
    const char* what;
    int32_t w, h;
    int32_t maxWidth;
    int32_t autoSizing;
};

// Settings come from the file unchecked: a page smaller than a pixel or
// beyond the JPEG limit cannot be made, and the picture gives no page.
const RefusedCase refused[] = {
    {"limit 0, portrait", 800, 1200, 0, 1},
    {"limit 0, landscape", 1600, 1200, 0, 1},
    {"limit -5", 300, 400, -5, 1},
    {"limit INT32_MIN", 1600, 1200, INT32_MIN, 1},
    {"height below one pixel", 2000, 1, 355, 1},
    {"empty right page under limit 1", 2, 1, 1, 1},
    {"taller than 65500 unscaled", 100, 70000, 355, 1},
    {"taller than 65500 after scaling", 1000, 200000, 355, 1},
    {"wider than 65500 without sizing", 70000, 80000, 355, 0},
    {"empty picture", 0, 10, 355, 1},
};

TEST(Layout, PagesThatCannotBeMadeAreRefused)
{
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
