/*
 * Checks the conversions between UTF-8 and UTF-16 strings and their refusal of malformed input.
 * Valid text must come through unchanged, while one bad sequence makes the whole result empty,
 * with no partial text or replacement characters. An empty result can therefore mean either empty
 * input or a failed conversion. The shared constants pair the same text in both encodings, so each
 * pair must be edited together.
 */
#include "swf/SwfText.h"

#include <gtest/gtest.h>

#include <string>

namespace pagrin {
namespace {

// "한국어" (Korean) in UTF-8 and UTF-16.
const std::string korean = "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4";
const std::u16string koreanWide = u"\uD55C\uAD6D\uC5B4";
// U+1F600, beyond U+FFFF.
const std::string emoji = "\xF0\x9F\x98\x80";
const std::u16string emojiWide = u"\U0001F600";

TEST(SwfText, ValidTextPassesThroughBothWays)
{
    // F4 8F BF BF is U+10FFFF, the highest code point there is, and C2 A9 stands for the two-byte
    // sequences.
    const std::string cases[] = {"",         "totalParts",      korean, emoji, "a" + emoji + korean + "z",
                                 "\xC2\xA9", "\xF4\x8F\xBF\xBF"};
    for (const std::string& text : cases) {
        EXPECT_EQ(ansiToUtf8(text), text);
        EXPECT_EQ(utf8ToAnsi(text), text);
        EXPECT_EQ(wideToAnsi(ansiToWide(text)), text);
    }
}

TEST(SwfText, FourByteSequenceStaysOneSequence)
{
    const std::string out = ansiToUtf8(emoji);
    ASSERT_EQ(out.size(), 4u);  // not two three-byte surrogate halves
    EXPECT_EQ(static_cast<uint8_t>(out[0]), 0xF0);
}

TEST(SwfText, WideConversionsUseSurrogatePairs)
{
    EXPECT_EQ(ansiToWide(korean), koreanWide);
    EXPECT_EQ(ansiToWide(emoji), emojiWide);
    EXPECT_EQ(ansiToWide(emoji).size(), 2u);
    EXPECT_EQ(wideToAnsi(koreanWide), korean);
    EXPECT_EQ(wideToAnsi(emojiWide), emoji);
}

TEST(SwfText, MalformedUtf8GivesEmpty)
{
    // Some literals are split because a hex escape swallows the hex digits after it: "\xBFcd"
    // would be read as one oversized escape. C0 AF spells the slash 2F in two bytes, and F4 90 80
    // 80 is 0x110000, one past the limit.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"stray continuation byte as lead", "\x80"},
        {"continuation in the middle", "ab\xBF"
                                       "cd"},
        {"lead byte F8", "\xF8\x88\x80\x80\x80"},
        {"lead byte FF", "\xFF"},
        {"missing continuation", "\xED\x95"
                                 "A"},
        {"cut short by the end", "ok\xED\x95"},
        {"four-byte lead cut short", "\xF0\x9F\x98"},
        {"overlong slash", "\xC0\xAF"},
        {"overlong three bytes", "\xE0\x80\xAF"},
        {"encoded surrogate", "\xED\xA0\x80"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8ToAnsi(c.text), "") << c.name;
        EXPECT_EQ(ansiToUtf8(c.text), "") << c.name;
        EXPECT_EQ(ansiToWide(c.text), u"") << c.name;
    }
}

// Two bytes hold "A" and the lone lead byte ED, so the result is empty although 95 9C follow in
// memory. Four bytes end exactly after the first Korean character and convert.
TEST(SwfText, ConversionNeverReadsPastTheGivenLength)
{
    // The view ends inside a sequence whose continuation bytes follow in memory.
    const std::string whole = "A" + korean;
    EXPECT_EQ(utf8ToAnsi(std::string_view(whole.data(), 2)), "");
    EXPECT_EQ(utf8ToAnsi(std::string_view(whole.data(), 4)), "A\xED\x95\x9C");
}

TEST(SwfText, UnpairedSurrogatesGiveEmpty)
{
    const std::u16string cases[] = {u"a\xD800", std::u16string(1, char16_t(0xDC00)),
                                    std::u16string{char16_t(0xD800), u'x'}};
    for (const auto& text : cases)
        EXPECT_EQ(wideToAnsi(text), "");
}

}  // namespace
}  // namespace pagrin
