// Names stored as bytes with no word on their character set, read by their
// likeliest code page: real CP949 and CP437 bytes, and the bytes on the
// border between them.

#include "container/EntryNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pagrin {
namespace {

// The rule for bytes without a character set, on the bytes themselves.
TEST(EntryNames, LegacyBytesAreReadByTheirLikeliestCodePage)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"ASCII", "plain/001.png", "plain/001.png"},
        {"UTF-8 stays", "단편집/제1화/001.png", "단편집/제1화/001.png"},
        {"CP949 Korean", "\xB4\xDC\xC6\xED\xC1\xFD/\xC1\xA6" "1\xC8\xAD/001.png", "단편집/제1화/001.png"},
        {"CP949 in ASCII folders", "scans/\xC1\xA6" "2\xC8\xAD/001.png", "scans/제2화/001.png"},
        // 0x82 0x2F is no CP949 pair.
        {"CP437 accents", "Caf\x82/M\x82nage.png", "Café/Ménage.png"},
        // 0x82 0x6E is a CP949 pair, but outside KS X 1001: not Korean.
        {"CP437 that is also CP949", "M\x82nage.png", "Ménage.png"},
        {"CP437 n tilde", "Ni\xA4o/001.png", "Niño/001.png"},
        // One pair of two in KS X 1001 is half: Korean.
        {"CP949 extension, half", "\x8C" "c\xB0\xA2.png", "똠각.png"},
        // One of three is less than half: read as CP437.
        {"CP949 extension, mostly", "\x8C" "c\x8C" "c\xB0\xA2.png", "îcîc░ó.png"},
        // The rows CP949 leaves to the user are no Korean.
        {"CP949 user row", "\xFE\xA1.png", "■í.png"},
        {"a lead byte at the end", "abc\xB4", "abc┤"},
        {"0x80", "\x80.png", "Ç.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nameFromLegacyBytes(c.bytes), c.expected) << c.what;
        EXPECT_TRUE(isUtf8(nameFromLegacyBytes(c.bytes))) << c.what;
    }
}

TEST(EntryNames, Utf8IsToldFromWhatOnlyLooksLikeIt)
{
    struct Case {
        std::string bytes;
        bool utf8;
    };
    const std::vector<Case> cases = {
        {"", true},
        {"abc", true},
        {"\xC3\xA9", true},                 // é
        {"\xED\x95\x9C", true},             // 한
        {"\xF0\x9F\x98\x80", true},         // U+1F600
        {"\xC0\x80", false},                // overlong NUL
        {"\xE0\x80\xAF", false},            // overlong '/'
        {"\xED\xA0\x80", false},            // a surrogate
        {"\xF4\x90\x80\x80", false},        // past U+10FFFF
        {"\xE0\xA0", false},                // cut short
        {"\xA0", false},                    // a lone continuation byte
        {"\xB4\xDC", false},                // CP949
    };
    for (const Case& c : cases)
        EXPECT_EQ(isUtf8(c.bytes), c.utf8) << ::testing::PrintToString(c.bytes);
}

} // namespace
} // namespace pagrin
