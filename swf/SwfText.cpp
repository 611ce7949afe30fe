/*
 * Converts text between UTF-8 and UTF-16 by way of code points, with the ANSI side treated as
 * UTF-8 too. The input is checked in full before anything is encoded, so there are no partial
 * results. Malformed input gives an empty string, the same as empty input does; a caller that must
 * tell the two apart has to look at the input.
 */
#include "swf/SwfText.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace pagrin {

namespace {

// Decodes well-formed UTF-8 into code points; no value for anything else.
std::optional<std::vector<char32_t>> decodeUtf8(std::string_view text)
{
    std::vector<char32_t> points;
    // A code point takes at least one byte, so this is an upper bound.
    points.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<uint8_t>(text[i]);
        size_t extra;
        char32_t point;
        // Smallest code point that needs this sequence length; it serves to reject overlong forms
        // such as C0 80, which would decode to 0.
        char32_t minimum;
        if (lead < 0x80) {
            points.push_back(lead);
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            point = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            point = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            point = lead & 0x07;
            minimum = 0x10000;
        } else {
            return std::nullopt;  // a continuation byte or 0xF8..0xFF as lead
        }
        // Cannot wrap, since `i` is below the size here.
        if (extra > text.size() - i - 1)
            return std::nullopt;  // cut short by the end
        for (size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            point = (point << 6) | (next & 0x3F);
        }
        // Leads F5 to F7 pass the mask test above and are caught here by the upper limit.
        // Surrogates are refused because they are not characters in UTF-8.
        if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return std::nullopt;
        points.push_back(point);
        i += extra + 1;
    }
    return points;
}

// Does not check its input; both callers pass only code points up to 0x10FFFF without surrogates.
std::string encodeUtf8(const std::vector<char32_t>& points)
{
    std::string out;
    out.reserve(points.size());
    for (char32_t p : points) {
        if (p < 0x80) {
            out += static_cast<char>(p);
        } else if (p < 0x800) {
            out += static_cast<char>(0xC0 | (p >> 6));
            out += static_cast<char>(0x80 | (p & 0x3F));
        } else if (p < 0x10000) {
            out += static_cast<char>(0xE0 | (p >> 12));
            out += static_cast<char>(0x80 | ((p >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (p & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (p >> 18));
            out += static_cast<char>(0x80 | ((p >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((p >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (p & 0x3F));
        }
    }
    return out;
}

// Both sides of the UTF-8 conversions are UTF-8 here, so a conversion is a
// check that the text is well formed, re-encoded from its code points.
std::string recodeUtf8(std::string_view text)
{
    auto points = decodeUtf8(text);
    return points ? encodeUtf8(*points) : std::string();
}

}  // namespace

std::u16string ansiToWide(std::string_view text)
{
    auto points = decodeUtf8(text);
    if (!points)
        return {};
    std::u16string out;
    out.reserve(points->size());
    for (char32_t p : *points) {
        if (p < 0x10000) {
            out += static_cast<char16_t>(p);
        } else {
            // The offset leaves 20 bits, ten for each unit: 0x1F600 becomes 0xF600, then D83D and
            // DE00. `p` is a copy, so the list is unchanged.
            p -= 0x10000;
            out += static_cast<char16_t>(0xD800 | (p >> 10));
            out += static_cast<char16_t>(0xDC00 | (p & 0x3FF));
        }
    }
    return out;
}

std::string wideToAnsi(std::u16string_view text)
{
    std::vector<char32_t> points;
    points.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // A high surrogate as the last unit has no partner, which makes the whole text
            // malformed.
            if (i + 1 >= text.size())
                return {};
            const char16_t low = text[i + 1];
            if (low < 0xDC00 || low > 0xDFFF)
                return {};
            // Reverses the split in ansiToWide: D83D DE00 gives 0x10000 + (0xF400 | 0x200) =
            // 0x1F600.
            points.push_back(0x10000 + ((static_cast<char32_t>(unit - 0xD800) << 10) | (low - 0xDC00)));
            // Skips the low unit; the loop's own step covers only the high one.
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            // Low units of valid pairs are consumed above, so one met here stands alone.
            return {};
        } else {
            points.push_back(unit);
        }
    }
    return encodeUtf8(points);
}

// Well-formed text comes back byte for byte, because the decoder accepts only the shortest form
// and the encoder writes that same form.
std::string utf8ToAnsi(std::string_view text)
{
    return recodeUtf8(text);
}

std::string ansiToUtf8(std::string_view text)
{
    return recodeUtf8(text);
}

}  // namespace pagrin
