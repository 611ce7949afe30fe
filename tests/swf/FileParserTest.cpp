/*
 * Checks that a movie written by SwfWriter can be read back by swfParseFile, and that damaged
 * copies of it are refused with a fitting reason. One helper builds the good file, and the refusal
 * test derives most of its inputs from those bytes, so a change to the helper's tags shifts the
 * expectations in both tests. Reasons are matched by a fragment of their text, not by the whole
 * message.
 */
#include "swf/SwfDefineBits.h"
#include "swf/SwfDefineShape.h"
#include "swf/SwfFileParser.h"
#include "swf/SwfWriter.h"
#include "SwfTestBytes.h"
#include "SwfTestRecords.h"

#include <gtest/gtest.h>

namespace pagrin {
namespace {

using test::hex;
using test::hexOf;

using test::liteProfile;

// The two definitions receive identifiers 1 and 2 in the order they are added. The shape's fill
// needs the bitmap's identifier, so the bitmap has to come first.
test::Bytes writtenPartMovie()
{
    SwfMovie movie;
    movie.setProfile(liteProfile);
    movie.setFrameRect(SwfRect(0, 0, 6400, 4800));
    const uint16_t bitmap = movie.addTag(std::make_unique<SwfDefineBits>(SwfBitmap::jpeg(test::Bytes(70, 1))), true);
    auto shape = std::make_unique<SwfShape>();
    shape->addFillStyle(SwfFillStyle::bitmap(bitmap, SwfMatrix(), SwfFillStyle::ClippedBitmap));
    const uint16_t id = movie.addTag(std::make_unique<SwfDefineShape>(std::move(shape)), true);
    movie.addTag(SwfPlaceObject2::place(id, 0, 0, 1), false);
    movie.addTag(std::make_unique<SwfShowFrame>(), false);
    movie.addTag(std::make_unique<SwfEnd>(), false);
    SwfWriter writer(movie.profile());
    writer.writeMovie(movie);
    return writer.output().bytes();
}

TEST(SwfFileParser, ReadsAWrittenMovie)
{
    std::string reason;
    const auto file = swfParseFile(writtenPartMovie(), &reason);
    ASSERT_TRUE(file) << reason;
    EXPECT_EQ(file->signature, "FWS");
    EXPECT_EQ(file->version, 4);
    EXPECT_EQ(file->frameRect, SwfRect(0, 0, 6400, 4800));
    EXPECT_EQ(file->frameRate, 0x0C00);
    EXPECT_EQ(file->frameCount, 1);
    // 3 signature bytes, 1 version, 4 length, 8 for the rectangle (5 + 4 * 14 bits), 2 rate and 2
    // frame count make 20.
    EXPECT_EQ(file->headerSize, 20u);
    ASSERT_EQ(file->tags.size(), 5u);
    EXPECT_EQ(file->tags[0].code, 6);
    EXPECT_TRUE(file->tags[0].longHeader);
    // 2 identifier bytes and 70 image bytes. A body of 63 bytes or more does not fit the short
    // header, hence the long one above.
    EXPECT_EQ(file->tags[0].body.size(), 72u);
    EXPECT_FALSE(file->tags[1].longHeader);
    EXPECT_EQ(file->countTags(1), 1u);
    ASSERT_NE(file->findTag(26), nullptr);
    EXPECT_EQ(hexOf(file->findTag(26)->body), hex("06 01 00 02 00 00"));
    EXPECT_EQ(file->findTag(26, 1), nullptr);
}

TEST(SwfFileParser, RefusesMalformedFiles)
{
    const test::Bytes good = writtenPartMovie();
    // Writes the real size into the little-endian field at offset 4. Without it the cut and
    // extended files would fail the length check and not reach the check they are meant for.
    auto withLength = [](test::Bytes bytes) {
        const auto n = static_cast<uint32_t>(bytes.size());
        for (int i = 0; i < 4; ++i)
            bytes[4 + i] = static_cast<uint8_t>(n >> (8 * i));
        return bytes;
    };
    test::Bytes compressed = good;
    compressed[0] = 'C';
    test::Bytes foreign = good;
    foreign[1] = 'X';
    test::Bytes lengthOff = good;
    lengthOff[4] ^= 1;
    // The file ends with two records of two bytes each, ShowFrame and End. Dropping three bytes
    // leaves half a ShowFrame header, while dropping two below removes just the End tag.
    test::Bytes cutTag = withLength(test::Bytes(good.begin(), good.end() - 3));
    test::Bytes noEnd = withLength(test::Bytes(good.begin(), good.end() - 2));
    test::Bytes trailing = good;
    trailing.push_back(0);
    trailing = withLength(trailing);
    // 78 announces a width of 15 bits, so the rectangle needs nine bytes, but only two are
    // present.
    const test::Bytes headerOnly = withLength(test::hexBytes("46 57 53 04 00 00 00 00 78 00"));

    const struct {
        const char* name;
        test::Bytes bytes;
        const char* reason;
    } cases[] = {
        {"too short", test::hexBytes("46 57 53"), "too short"},
        {"compressed", compressed, "compressed"},
        {"not FWS", foreign, "FWS"},
        {"length field", lengthOff, "length"},
        {"header cut short", headerOnly, "header"},
        {"tag cut short", cutTag, "cut short"},
        {"no End tag", noEnd, "End tag"},
        {"bytes after End", trailing, "follow the End tag"},
    };
    for (const auto& c : cases) {
        std::string reason;
        EXPECT_FALSE(swfParseFile(c.bytes, &reason)) << c.name;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
    }
    // The undamaged bytes still parse, so the refusals come from the changes. The reason argument
    // may be left out.
    EXPECT_TRUE(swfParseFile(good));
}

TEST(SwfFileParser, MissingFileIsRefused)
{
    std::string reason;
    EXPECT_FALSE(swfReadFile("/nonexistent/pagrin/none.swf", &reason));
    EXPECT_NE(reason.find("cannot open"), std::string::npos);
}

}  // namespace
}  // namespace pagrin
