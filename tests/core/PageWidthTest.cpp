// Which page widths may be chosen, in the options dialog and on the command
// line, and the nearest allowed width the preview makes room for.

#include "core/ExportOptions.h"

#include <gtest/gtest.h>

#include <limits>

namespace pagrin {
namespace {

constexpr int32_t lowest = std::numeric_limits<int32_t>::min();
constexpr int32_t highest = std::numeric_limits<int32_t>::max();

TEST(PageWidth, AScreenTo1024IsTaken)
{
    EXPECT_EQ(pageWidths.minimum, 320);
    EXPECT_EQ(pageWidths.maximum, 1024);
    for (const int64_t width : {320, 321, 355, 1023, 1024})
        EXPECT_TRUE(isAllowedPageWidth(width)) << width;
    for (const int64_t width : {int64_t(lowest), int64_t(-400), int64_t(0), int64_t(1), int64_t(319), int64_t(1025),
                                int64_t(highest), int64_t(highest) + 1})
        EXPECT_FALSE(isAllowedPageWidth(width)) << width;
}

TEST(PageWidth, TheDefaultIsAllowed)
{
    EXPECT_TRUE(isAllowedPageWidth(ExportOptions{}.imageMaxWidth));
}

TEST(PageWidth, TheNearestAllowedWidthIsTheWidthItselfOrAnEnd)
{
    static_assert(nearestAllowedPageWidth(355) == 355);
    EXPECT_EQ(nearestAllowedPageWidth(lowest), 320);
    EXPECT_EQ(nearestAllowedPageWidth(0), 320);
    EXPECT_EQ(nearestAllowedPageWidth(319), 320);
    EXPECT_EQ(nearestAllowedPageWidth(320), 320);
    EXPECT_EQ(nearestAllowedPageWidth(1024), 1024);
    EXPECT_EQ(nearestAllowedPageWidth(1025), 1024);
    EXPECT_EQ(nearestAllowedPageWidth(highest), 1024);
}

} // namespace
} // namespace pagrin
