// Which page widths may be chosen, in the options dialog and on the command
// line, and the nearest allowed width the preview makes room for.

#include "core/ExportOptions.h"

#include <gtest/gtest.h>

#include <limits>

namespace pagrin {
namespace {

constexpr int32_t lowest = std::numeric_limits<int32_t>::min();
constexpr int32_t highest = std::numeric_limits<int32_t>::max();

TEST(PageWidth, TheWindowTakesAScreenTo1024)
{
    EXPECT_EQ(windowPageWidths.minimum, 320);
    EXPECT_EQ(windowPageWidths.maximum, 1024);
    for (const int32_t width : {320, 355, 1024})
        EXPECT_TRUE(isAllowedPageWidth(width, windowPageWidths)) << width;
    for (const int32_t width : {lowest, -400, 0, 1, 319, 1025, highest})
        EXPECT_FALSE(isAllowedPageWidth(width, windowPageWidths)) << width;
}

TEST(PageWidth, TheCommandLineTakesAnyWidthFromOne)
{
    for (const int32_t width : {1, 319, 320, 1024, 1025, highest})
        EXPECT_TRUE(isAllowedPageWidth(width, commandLinePageWidths)) << width;
    for (const int32_t width : {lowest, -1, 0})
        EXPECT_FALSE(isAllowedPageWidth(width, commandLinePageWidths)) << width;
}

TEST(PageWidth, TheDefaultIsAllowedEverywhere)
{
    const ExportOptions defaults;
    EXPECT_TRUE(isAllowedPageWidth(defaults.imageMaxWidth, windowPageWidths));
    EXPECT_TRUE(isAllowedPageWidth(defaults.imageMaxWidth, commandLinePageWidths));
}

TEST(PageWidth, TheNearestAllowedWidthIsTheWidthItselfOrAnEnd)
{
    static_assert(nearestAllowedPageWidth(355, windowPageWidths) == 355);
    EXPECT_EQ(nearestAllowedPageWidth(lowest, windowPageWidths), 320);
    EXPECT_EQ(nearestAllowedPageWidth(0, windowPageWidths), 320);
    EXPECT_EQ(nearestAllowedPageWidth(319, windowPageWidths), 320);
    EXPECT_EQ(nearestAllowedPageWidth(320, windowPageWidths), 320);
    EXPECT_EQ(nearestAllowedPageWidth(1024, windowPageWidths), 1024);
    EXPECT_EQ(nearestAllowedPageWidth(1025, windowPageWidths), 1024);
    EXPECT_EQ(nearestAllowedPageWidth(highest, windowPageWidths), 1024);
    EXPECT_EQ(nearestAllowedPageWidth(0, commandLinePageWidths), 1);
    EXPECT_EQ(nearestAllowedPageWidth(highest, commandLinePageWidths), highest);
}

} // namespace
} // namespace pagrin
