#pragma once
// The output profile of a movie: file form, SWF version, string encoding.

#include <cstdint>

namespace pagrin {

struct SwfProfile {
    // Profile codes: 1024 (0x400) version 4, local strings; 1025 (0x401)
    // version 4, UTF-8 strings, the profile of every exported movie; 1792
    // (0x700) version 7, UTF-8 strings. None selects the compressed form.
    static constexpr uint16_t version4Local = 0x400;
    static constexpr uint16_t version4Utf8 = 0x401;
    static constexpr uint16_t version7Utf8 = 0x700;

    // The profile of a known code; any other code gives `unchanged` (an
    // all-zero profile when not given).
    static SwfProfile fromCode(uint16_t code);
    static SwfProfile fromCode(uint16_t code, SwfProfile unchanged);
    static bool isKnownCode(uint16_t code);

    uint8_t compressed = 0;   // non-zero: "CWS" signature and zlib body
    uint8_t version = 0;      // written into the file header
    uint8_t utf8Strings = 0;  // non-zero: strings in tags and actions are UTF-8

    bool operator==(const SwfProfile&) const = default;
};

} // namespace pagrin
