#pragma once
// The output profile of a movie: file form, SWF version, string encoding.

#include <cstdint>

namespace pagrin {

struct SwfProfile {
    // The profiles by name; none selects the compressed form.
    // Version 4 with strings in the local code page.
    static constexpr SwfProfile version4Local() { return SwfProfile{0, 4, 0}; }
    // Version 4 with UTF-8 strings: what the Flash Lite 1.1 player reads, and
    // the profile of every exported movie.
    static constexpr SwfProfile flashLite11() { return SwfProfile{0, 4, 1}; }
    // Version 7 with UTF-8 strings.
    static constexpr SwfProfile version7Utf8() { return SwfProfile{0, 7, 1}; }

    // The same by number: 1024 (0x400) version4Local, 1025 (0x401)
    // flashLite11, 1792 (0x700) version7Utf8. Any other code gives
    // `unchanged` (an all-zero profile when not given).
    static SwfProfile fromCode(uint16_t code);
    static SwfProfile fromCode(uint16_t code, SwfProfile unchanged);
    static bool isKnownCode(uint16_t code);

    uint8_t compressed = 0;   // non-zero: "CWS" signature and zlib body
    uint8_t version = 0;      // written into the file header
    uint8_t utf8Strings = 0;  // non-zero: strings in tags and actions are UTF-8

    bool operator==(const SwfProfile&) const = default;
};

}  // namespace pagrin
