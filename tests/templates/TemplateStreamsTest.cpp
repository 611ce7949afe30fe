// The template builder's refusals.

#include "templates/TemplateStreams.h"

#include <gtest/gtest.h>

namespace pagrin {
namespace {

// The buffer holds three bytes of 255 for each pixel, so it matches the size fields: 209 x 30
// gives 18810 bytes.
TemplateRgbImage whitePicture(uint16_t width, uint16_t height)
{
    TemplateRgbImage picture;
    picture.width = width;
    picture.height = height;
    picture.rgb.assign(static_cast<size_t>(width) * height * 3, 255);
    return picture;
}

TEST(TemplateStreams, RefuseWarningPicturesOfTheWrongSize)
{
    std::string error;
    EXPECT_FALSE(buildIndexTemplate(whitePicture(171, 30), error));
    EXPECT_NE(error.find("209 x 30"), std::string::npos) << error;
    // The second argument is not empty here, so the picture's size is what has to be refused; the
    // error text below confirms it.
    EXPECT_FALSE(buildPartTemplate(whitePicture(209, 30), {0xFF, 0xD8, 0xFF, 0xD9}, error));
    EXPECT_NE(error.find("171 x 30"), std::string::npos) << error;
    EXPECT_FALSE(buildIndexTemplate(whitePicture(209, 31), error));
}

TEST(TemplateStreams, RefuseAPartTemplateWithoutTables)
{
    std::string error;
    EXPECT_FALSE(buildPartTemplate(whitePicture(171, 30), {}, error));
}

TEST(TemplateStreams, BuildFromAnyPictureOfTheRightSize)
{
    std::string error;
    const auto index = buildIndexTemplate(whitePicture(209, 30), error);
    ASSERT_TRUE(index) << error;
    ASSERT_GT(index->size(), 4u);
    // The first two bytes, low byte first, hold the length without four of its bytes: a 1000-byte
    // template starts with 0xE4 0x03, which is 996.
    EXPECT_EQ(static_cast<size_t>((*index)[0] | (*index)[1] << 8), index->size() - 4);
}

} // namespace
} // namespace pagrin
