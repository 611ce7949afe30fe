/*
 * Pins down how tags are classified by code and which bytes they produce when written. The record
 * tests build a tag in memory, pass it through a fresh writer with the record helper and compare
 * the hex text, so header, field order and padding are checked together. In the expected bytes the
 * first two form a little-endian word, code * 64 + length: 86 06 is 0x0686, code 26 with 6 body
 * bytes.
 */
#include "swf/SwfAction.h"
#include "swf/SwfTag.h"
#include "swf/SwfTagVisitor.h"
#include "swf/SwfWriter.h"
#include "SwfTestBytes.h"
#include "SwfTestRecords.h"

#include <gtest/gtest.h>

namespace pagrin {
namespace {

using test::hex;
using test::hexOf;

using test::liteProfile;
using test::record;

TEST(SwfTagKinds, RawTagQueriesFollowTheCode)
{
    const uint16_t definitions[] = {2, 6, 7, 10, 11, 14, 20, 21, 22, 32, 33, 34, 35, 36, 37, 38, 39, 46, 48};
    const uint16_t controls[] = {0, 1, 4, 5, 12, 15, 18, 19, 26, 28, 43, 45};
    int definitionCount = 0;
    int controlCount = 0;
    // Ten bits remain for the code beside the six length bits, so 0 to 1023 covers the codes a
    // record header can hold.
    for (uint16_t code = 0; code < 1024; ++code) {
        SwfRawTag tag(code, {});
        const bool definition =
            std::find(std::begin(definitions), std::end(definitions), code) != std::end(definitions);
        const bool control = std::find(std::begin(controls), std::end(controls), code) != std::end(controls);
        EXPECT_EQ(tag.isDefinition(), definition) << code;
        EXPECT_EQ(tag.isSpriteControl(), control) << code;
        definitionCount += tag.isDefinition();
        controlCount += tag.isSpriteControl();
    }
    // The totals also guard the two lists: an entry listed twice would pass the per-code checks
    // but not match its count here.
    EXPECT_EQ(definitionCount, 19);
    EXPECT_EQ(controlCount, 12);
}

TEST(SwfTagKinds, ControlTagsAndTheirCodes)
{
    SwfEnd end;
    SwfShowFrame showFrame;
    SwfPlaceObject2 place;
    SwfDoAction doAction;
    SwfRawTag raw;
    // A default raw tag carries 0xFFFF, which does not fit the ten code bits and so cannot be
    // mistaken for a tag that was read.
    const struct {
        SwfTag* tag;
        uint16_t code;
        bool control;
    } cases[] = {
        {&end, 0, true}, {&showFrame, 1, true}, {&place, 26, true}, {&doAction, 12, true}, {&raw, 0xFFFF, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.tag->code, c.code);
        EXPECT_EQ(c.tag->isSpriteControl(), c.control);
        EXPECT_FALSE(c.tag->isDefinition());
    }
    EXPECT_EQ(raw.characterId, 0);
    EXPECT_TRUE(raw.body.empty());
}

TEST(SwfTagRecords, EndAndShowFrame)
{
    SwfEnd end;
    SwfShowFrame showFrame;
    EXPECT_EQ(record(end), "00 00");
    EXPECT_EQ(record(showFrame), "40 00");
}

TEST(SwfTagRecords, PlaceAndReplace)
{
    EXPECT_EQ(record(*SwfPlaceObject2::place(4, 0, 0, 1)), hex("86 06 06 01 00 04 00 00"));
    EXPECT_EQ(record(*SwfPlaceObject2::replace(6, 1)), hex("85 06 03 01 00 06 00"));
    // The matrix takes five bytes here. 2100 needs 12 bits plus a sign bit, so both coordinates
    // use 13: two zero flag bits, five bits holding 13 and 26 coordinate bits make 33, padded to
    // 40. At position 0, 0 a single zero byte is enough.
    EXPECT_EQ(record(*SwfPlaceObject2::place(2, 1480, 2100, 1)), hex("8A 06 06 01 00 02 00 1A 5C 84 1A 00"));
}

TEST(SwfTagRecords, PlaceObject2OptionalFields)
{
    auto named = SwfPlaceObject2::place(3, 0, 0, 2);
    named->flags |= SwfPlaceObject2::HasName;
    named->name = "pages_mc";
    EXPECT_EQ(record(*named), hex("8F 06 26 02 00 03 00 00 70 61 67 65 73 5F 6D 63 00"));

    // The flags decide what is written, not the field values. Move, color transform and ratio give
    // 01 + 08 + 10 = 19 in hex, and the ratio 0x1234 comes out low byte first.
    SwfPlaceObject2 all;
    all.flags = SwfPlaceObject2::Move | SwfPlaceObject2::HasColorTransform | SwfPlaceObject2::HasRatio;
    all.depth = 1;
    all.ratio = 0x1234;
    all.characterId = 99;  // not written without HasCharacter
    EXPECT_EQ(record(all), hex("86 06 19 01 00 28 34 12"));
}

TEST(SwfTagRecords, PlaceObject2NameIsConvertedByProfile)
{
    auto named = SwfPlaceObject2::place(1, 0, 0, 1);
    named->flags |= SwfPlaceObject2::HasName;
    named->name = "\xEA\xB0\x80";  // 가
    EXPECT_EQ(record(*named, SwfProfile::version4Local()), record(*named, liteProfile));
    const std::string bytes = record(*named);
    // Four bytes in hex with three spaces are 11 characters: the three UTF-8 bytes and the closing
    // zero.
    EXPECT_EQ(bytes.substr(bytes.size() - 11), "EA B0 80 00");
}

TEST(SwfTagRecords, RawDefinitionTakesItsIdentifierInTheOutputOnly)
{
    SwfRawTag tag(SwfTagCode::DefineBitsLossless, test::hexBytes("09 09 05 02 00 01 00"));
    tag.characterId = 1;
    EXPECT_EQ(record(tag), hex("07 05 01 00 05 02 00 01 00"));
    // The stored 09 09 must survive writing, since the identifier 1 replaces it in the output
    // alone.
    EXPECT_EQ(tag.body[0], 0x09);
}

// Identifier 42 would show up as 2A 00 if it were written, so its absence proves the body was left
// as it was. In the last row length and body disagree on purpose: the declared 0 prevents the
// replacement, while the header counts the three bytes really present.
TEST(SwfTagRecords, RawTagsThatKeepTheirBytes)
{
    const struct {
        uint16_t code;
        uint32_t length;
        const char* body;
        const char* bytes;
    } cases[] = {
        {9, 3, "FF FF FF", "43 02 FF FF FF"},   // SetBackgroundColor
        {13, 3, "05 00 41", "43 03 05 00 41"},  // DefineFontInfo is no definition
        {17, 2, "05 00", "42 04 05 00"},
        {23, 2, "05 00", "C2 05 05 00"},
        {20, 1, "07", "01 05 07"},              // definition shorter than 2 bytes
        {20, 0, "07 07 07", "03 05 07 07 07"},  // declared length below 2
    };
    for (const auto& c : cases) {
        SwfRawTag tag(c.code, test::hexBytes(c.body));
        tag.length = c.length;
        tag.characterId = 42;
        EXPECT_EQ(record(tag), hex(c.bytes)) << c.code;
    }
}

TEST(SwfTagRecords, RawTagFromALongHeaderGetsTheShortForm)
{
    SwfRawTag tag(SwfTagCode::SetBackgroundColor, test::hexBytes("00 00 00"));
    tag.length = 3;  // as read from "7F 02 03 00 00 00 ..."
    EXPECT_EQ(record(tag), hex("43 02 00 00 00"));
}

// The End in the first list is an action the caller added. The empty tag shows that the writer
// supplies none: its record is a bare header with length 0.
TEST(SwfTagRecords, DoActionWritesItsListAndNoEndOfItsOwn)
{
    auto list = std::make_unique<SwfActionList>();
    list->add(SwfActionCode::Play);
    list->add(SwfActionCode::End);
    SwfDoAction tag(std::move(list));
    EXPECT_EQ(record(tag), hex("02 03 06 00"));
    SwfDoAction empty;
    EXPECT_EQ(record(empty), hex("00 03"));
}

TEST(SwfTagRecords, LongDoActionUsesTheLongHeader)
{
    auto list = std::make_unique<SwfActionList>();
    for (int i = 0; i < 153; ++i)
        list->add(SwfActionCode::Play);
    SwfDoAction tag(std::move(list));
    // 153 one-byte actions exceed the short form's limit of 62, so the header is 3F 03 followed by
    // 0x99 as a 32-bit length. Six bytes in hex take 17 characters.
    EXPECT_EQ(record(tag).substr(0, 17), "3F 03 99 00 00 00");
}

}  // namespace
}  // namespace pagrin
