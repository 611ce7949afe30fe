/*
 * Compares the exact records written for control tags, buttons, sprites, fonts and text with bytes
 * worked out by hand. Each test fills a tag's public fields, passes it through the shared record
 * helpers and checks the result as hex or at chosen offsets. A record starts with a 16-bit
 * little-endian word, the tag code shifted left by 6 plus the length; a low part of 0x3F means a
 * 32-bit length follows. The header is therefore 2 or 6 bytes, and the offsets used in the checks
 * depend on which one applies.
 */
#include "swf/SwfControlTags.h"
#include "swf/SwfDefineButton2.h"
#include "swf/SwfDefineShape.h"
#include "swf/SwfDefineSprite.h"
#include "swf/SwfTagStream.h"
#include "swf/SwfTextTags.h"
#include "swf/SwfWriter.h"
#include "SwfTestBytes.h"
#include "SwfTestRecords.h"

#include <gtest/gtest.h>

#include <functional>

namespace pagrin {
namespace {

using test::hex;
using test::hexOf;

using test::liteProfile;
using test::record;
using test::recordBytes;

// Play is the single byte 06 without operands, so the count is also the size of the list in bytes.
// No End action is added.
std::unique_ptr<SwfActionList> plays(size_t count)
{
    auto list = std::make_unique<SwfActionList>();
    for (size_t i = 0; i < count; ++i)
        list->add(SwfActionCode::Play);
    return list;
}

TEST(SwfFurtherTags, SetBackgroundColorWhite)
{
    SwfSetBackgroundColor tag(SwfColor{255, 255, 255, 255});
    // Code 9 and length 3 give 9 * 64 + 3 = 0x243, stored as 43 02. The alpha value is not
    // written.
    EXPECT_EQ(record(tag), hex("43 02 FF FF FF"));
}

TEST(SwfFurtherTags, RemoveObject2OfDepth1)
{
    SwfRemoveObject2 tag(1);
    EXPECT_TRUE(tag.isSpriteControl());
    EXPECT_EQ(record(tag), hex("02 07 01 00"));
}

TEST(SwfFurtherTags, FrameLabelThroughTheGenericTag)
{
    auto label = swfFrameLabel("scroll");
    EXPECT_EQ(label->code, SwfTagCode::FrameLabel);
    EXPECT_TRUE(label->isSpriteControl());
    EXPECT_EQ(record(*label), hex("C7 0A 73 63 72 6F 6C 6C 00"));
}

TEST(SwfFurtherTags, GenericTagIsNeverRenumbered)
{
    // The code belongs to a definition, but the body is opaque bytes and the tag does not report
    // itself as one, so its identifier stays as given.
    SwfGenericTag tag(SwfTagCode::DefineBitsLossless, test::hexBytes("09 00 05"));
    EXPECT_FALSE(tag.isDefinition());
    EXPECT_FALSE(tag.isSpriteControl());
    EXPECT_EQ(record(tag), hex("03 05 09 00 05"));
}

TEST(SwfFurtherTags, DoInitActionWritesTheSpriteFirst)
{
    auto list = std::make_unique<SwfActionList>();
    list->add(SwfActionCode::Stop);
    list->add(SwfActionCode::End);
    SwfDoInitAction tag(2, std::move(list));
    // The length 4 covers the sprite identifier 02 00, Stop as 07 and End as 00.
    EXPECT_EQ(record(tag), hex("C4 0E 02 00 07 00"));
}

TEST(SwfDefineButton2Record, OneConditionActionWith104Bytes)
{
    SwfDefineButton2 tag;
    tag.characterId = 1;
    tag.condActions.push_back({swfKeyPressCondition(2), plays(104)});
    const test::Bytes bytes = recordBytes(tag);
    // 2 identifier, 1 menu flag, 2 offset, 1 end of button records, 2 size, 2 condition and 104
    // action bytes make 114. That is over 62, so the header takes 6 bytes.
    ASSERT_EQ(bytes.size(), 6u + 114u);
    EXPECT_EQ(hexOf(bytes.data(), 16), hex("BF 08 72 00 00 00 01 00 00 03 00 00 00 00 00 04"));
    // ActionOffset 3 points from its own start to the condition action.
    EXPECT_EQ(bytes[6 + 3 + 3], 0x00);  // CondActionSize, low byte
}

TEST(SwfDefineButton2Record, FirstConditionSizePointsToTheNext)
{
    SwfDefineButton2 tag;
    tag.condActions.push_back({swfKeyPressCondition(1), plays(3)});
    tag.condActions.push_back({swfKeyPressCondition(14), plays(1)});
    // The first size is 2 + 2 + 3 = 7, counted from its own start to the next condition. The last
    // one is 0, which marks the end of the chain. Key 14 appears as 14 * 2 = 1C.
    EXPECT_EQ(record(tag), hex("92 08 00 00 00 03 00 00  07 00 00 02 06 06 06  00 00 00 1C 06"));
}

TEST(SwfDefineButton2Record, ButtonRecordsComeBeforeTheActionOffset)
{
    SwfDefineButton2 tag;
    tag.trackAsMenu = 1;
    SwfButtonRecord hit;
    hit.recordFlags = SwfButtonRecord::StateHitTest;
    hit.characterId = 5;
    hit.depth = 1;
    tag.buttonRecords.push_back(hit);
    tag.condActions.push_back({SwfButtonCondAction::OverDownToOverUp, plays(1)});
    // Record: flags, id, depth, MATRIX 00, CXFORM 28; end byte; offset = 2 + 7 + 1.
    EXPECT_EQ(record(tag), hex("92 08 00 00 01 0A 00 08 05 00 01 00 00 28 00  00 00 08 00 06"));

    // Without condition actions the offset is 0 and the record stops after the end byte of the
    // button records.
    SwfDefineButton2 still;
    still.buttonRecords.push_back(hit);
    EXPECT_EQ(record(still), hex("8D 08 00 00 00 00 00 08 05 00 01 00 00 28 00"));
}

// A player reads the key code of a key press from bits 1 to 7 of the second
// condition byte.
TEST(SwfDefineButton2Record, KeyPressConditionReadsBackAsTheKeyCode)
{
    for (uint8_t key : {1, 2, 14, 15, 16, 17, 127}) {
        SwfDefineButton2 tag;
        tag.condActions.push_back({swfKeyPressCondition(key), plays(0)});
        const test::Bytes bytes = recordBytes(tag);
        // The condition starts at body offset 8, after identifier, menu flag, offset, end byte and
        // size. It goes out high byte first, unlike the other 16-bit fields: 0x0002 becomes 00 02.
        const uint8_t first = bytes[2 + 8];
        const uint8_t second = bytes[2 + 9];
        EXPECT_EQ(first, 0) << int(key);
        EXPECT_EQ(second >> 1, key);
        EXPECT_EQ(second & 1, 0);
    }
    EXPECT_EQ(swfKeyPressCondition(1), 0x0002);
    EXPECT_EQ(swfKeyPressCondition(17), 0x0022);
}

struct SpriteCase {
    const char* name;
    // Holds factories instead of tags, because a movie takes ownership of what it is given. Each
    // call builds a new tag, so the same factory can appear twice in one timeline.
    std::vector<std::function<std::unique_ptr<SwfTag>()>> timeline;
    const char* body;  // after the identifier
};

TEST(SwfDefineSpriteRecord, TimelineRules)
{
    auto place = [] { return std::unique_ptr<SwfTag>(SwfPlaceObject2::place(1, 0, 0, 1)); };
    auto show = [] { return std::unique_ptr<SwfTag>(std::make_unique<SwfShowFrame>()); };
    auto end = [] { return std::unique_ptr<SwfTag>(std::make_unique<SwfEnd>()); };
    auto shape = [] { return std::unique_ptr<SwfTag>(std::make_unique<SwfDefineShape>(std::make_unique<SwfShape>())); };
    auto label = [] { return std::unique_ptr<SwfTag>(swfFrameLabel("a")); };
    // A raw tag with code 1 must count as a frame just like SwfShowFrame, so the writer has to
    // look at the code and not at the class.
    auto rawShow = [] { return std::unique_ptr<SwfTag>(std::make_unique<SwfRawTag>(1, test::Bytes{})); };
    // Each body starts with the frame count and ends with ShowFrame and End, added if absent. In
    // the label row the raw ShowFrame closes frame one and the writer closes the second label's
    // frame, giving 02 00. In the last row the End is final once the shape is dropped, so no
    // second one is added.
    const SpriteCase cases[] = {
        {"place, show, end", {place, show, end}, "01 00  86 06 06 01 00 01 00 00  40 00  00 00"},
        // The frame count counts the ShowFrame the writer adds.
        {"place alone", {place}, "01 00  86 06 06 01 00 01 00 00  40 00  00 00"},
        {"empty", {}, "01 00  40 00  00 00"},
        {"one empty frame", {show, end}, "01 00  40 00  00 00"},
        {"definitions are left out", {shape, place, show}, "01 00  86 06 06 01 00 01 00 00  40 00  00 00"},
        {"labels stay, raw show frames count",
         {label, rawShow, label},
         "02 00  C2 0A 61 00  40 00  C2 0A 61 00  40 00  00 00"},
        {"a final end after a definition", {show, end, shape}, "01 00  40 00  00 00"},
    };
    for (const auto& c : cases) {
        auto timeline = std::make_unique<SwfMovie>();
        for (const auto& make : c.timeline)
            timeline->addTag(make(), false);
        SwfDefineSprite sprite(std::move(timeline));
        sprite.characterId = 2;
        const test::Bytes bytes = recordBytes(sprite);
        // The low six bits tell the short header from the long one, so the check does not depend
        // on the size of the body.
        const size_t header = (bytes[0] & 0x3F) == 0x3F ? 6 : 2;
        ASSERT_GT(bytes.size(), header + 2) << c.name;
        EXPECT_EQ(hexOf(bytes.data() + header, 2), "02 00") << c.name;
        EXPECT_EQ(hexOf(bytes.data() + header + 2, bytes.size() - header - 2), hex(c.body)) << c.name;
    }
}

TEST(SwfDefineSpriteRecord, NestedRecordsSplitCleanly)
{
    SwfDefineSprite sprite;
    sprite.timeline->addTag(SwfPlaceObject2::place(1, 0, 0, 1), false);
    const test::Bytes bytes = recordBytes(sprite);
    SwfMovie parsed;
    const auto outer = swfReadTagStream(bytes, parsed);
    ASSERT_TRUE(outer.complete);
    auto* raw = static_cast<SwfRawTag*>(parsed.tagAt(0));
    SwfMovie inner;
    // Skips the sprite identifier and the frame count, two bytes each, to reach the first nested
    // tag. The three tags found are the placement and the ShowFrame and End that the writer
    // supplied.
    const auto nested = swfReadTagStream(std::span(raw->body).subspan(4), inner);
    EXPECT_TRUE(nested.complete);
    ASSERT_EQ(inner.tagCount(), 3u);
    EXPECT_EQ(inner.tagAt(2)->code, SwfTagCode::End);
}

std::unique_ptr<SwfShape> glyph(int edges)
{
    auto shape = std::make_unique<SwfShape>();
    // The horizontal step alternates between 1 and 0, so the outline stays simple while the number
    // of edges sets its size.
    for (int i = 1; i <= edges; ++i)
        shape->addStraightEdge(i % 2, 0);
    return shape;
}

TEST(SwfDefineFont2Record, SmallGlyphsUseNarrowOffsetsFirstBeing8)
{
    SwfDefineFont2 font;
    font.characterId = 1;
    font.fontFlags = SwfDefineFont2::WideOffsets;  // cleared: the offsets fit
    font.fontName = "A";
    for (uint16_t code : {'a', 'b', 'c'})
        font.glyphs.push_back({code, std::make_unique<SwfShape>(), 0});
    // Offsets count from the start of the offset table. Three glyph offsets and the code table
    // offset take 4 * 2 = 8 bytes, so the first shape is at 8. Each empty shape takes two bytes,
    // giving 0A, 0C and 0E for the codes. The name length 2 includes the terminator.
    EXPECT_EQ(record(font), hex("1A 0C 01 00 00 00 02 41 00 03 00  08 00 0A 00 0C 00 0E 00"
                                "10 00 10 00 10 00  61 62 63"));
    // Writing corrects the flag in the tag itself, not just in the output.
    EXPECT_EQ(font.fontFlags, 0);
}

TEST(SwfDefineFont2Record, LargeGlyphsSwitchToWideOffsets)
{
    SwfDefineFont2 font;
    font.fontFlags = SwfDefineFont2::WideCodes;
    // 60000 edges push the code table offset past what 16 bits can hold. The table then has two
    // 32-bit entries, so the first glyph offset is again 8.
    font.glyphs.push_back({0xAC00, glyph(60000), 0});
    const test::Bytes bytes = recordBytes(font);
    const size_t body = 6;
    EXPECT_EQ(bytes[body + 2], SwfDefineFont2::WideCodes | SwfDefineFont2::WideOffsets);
    EXPECT_EQ(font.fontFlags, SwfDefineFont2::WideCodes | SwfDefineFont2::WideOffsets);
    // name length 1 (just the terminator), glyph count 1, then 32-bit offsets.
    EXPECT_EQ(hexOf(bytes.data() + body + 4, 8), hex("01 00 01 00 08 00 00 00"));
    EXPECT_EQ(hexOf(bytes.data() + bytes.size() - 2, 2), "00 AC");  // the wide code
}

TEST(SwfDefineFont2Record, LayoutTables)
{
    SwfDefineFont2 font;
    font.fontFlags = SwfDefineFont2::HasLayout;
    font.fontName = "";
    font.ascent = 10;
    font.descent = 2;
    font.leading = 1;
    font.glyphs.push_back({'x', std::make_unique<SwfShape>(), 300});
    const std::string bytes = record(font);
    // Ascent, descent and leading come first, then the advance 300 as 2C 01, one zero byte for the
    // empty bounds and a kerning count of 0.
    const std::string tail = hex("0A 00 02 00 01 00 2C 01 00 00 00");
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
}

TEST(SwfDefineTextRecord, GlyphEntriesInBits)
{
    SwfDefineText text;
    text.characterId = 2;
    SwfTextRecord line;
    line.styleFlags = SwfTextRecord::RecordType | SwfTextRecord::HasFont | SwfTextRecord::HasColor;
    line.fontId = 1;
    line.color = SwfColor{255, 0, 0, 255};
    line.textHeight = 240;
    line.glyphIndices = {0, 3};
    line.glyphAdvances = {100, -20};
    text.textRecords.push_back(line);
    // Index 3 needs 2 unsigned bits and advance 100 needs 8 signed bits, which are the 02 and 08
    // before the text record. The entries 00 01100100 11 11101100 pad to 19 3E C0, and a final 00
    // ends the list of text records.
    EXPECT_EQ(record(text), hex("D3 02 02 00 00 00 02 08  8C 01 00 FF 00 00 F0 00 02 19 3E C0  00"));
}

TEST(SwfDefineEditTextRecord, FieldsFollowTheirFlags)
{
    SwfDefineEditText edit;
    edit.characterId = 3;
    edit.editFlags = SwfDefineEditText::HasText | SwfDefineEditText::HasTextColor | SwfDefineEditText::HasFont
                     | SwfDefineEditText::HasLayout;
    edit.fontId = 1;
    edit.fontHeight = 240;
    edit.textColor = SwfColor{1, 2, 3, 4};
    edit.maxLength = 99;  // not written without HasMaxLength
    edit.align = 2;
    edit.variableName = "v";
    edit.initialText = "t";
    // The layout part is the align byte 02 and eight zero bytes for the values left at 0. The
    // variable name has no flag and is written before the initial text. The text colour keeps its
    // alpha byte.
    EXPECT_EQ(record(edit), hex("5A 09 03 00 00 85 20 01 00 F0 00 01 02 03 04 02 00 00 00 00 00 00 00 00 76 00 74 00"));
}

}  // namespace
}  // namespace pagrin
