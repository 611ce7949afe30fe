#pragma once
// Byte strings for the SWF tests: written as hex ("A4 00 04"), compared as
// hex so that a failure shows both sides.

#include "swf/SwfBuffer.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace pagrin::test {

using Bytes = std::vector<uint8_t>;

inline Bytes hexBytes(std::string_view hex)
{
    Bytes out;
    int high = -1;
    for (char c : hex) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    return out;
}

inline std::string hexOf(const uint8_t* data, size_t size)
{
    std::string out;
    char part[4];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(part, sizeof part, i ? " %02X" : "%02X", data[i]);
        out += part;
    }
    return out;
}

inline std::string hexOf(const Bytes& bytes)
{
    return hexOf(bytes.data(), bytes.size());
}
inline std::string hexOf(const SwfBuffer& buffer)
{
    return hexOf(buffer.bytes());
}
// Normalises a hex literal for comparison with hexOf.
inline std::string hex(std::string_view text)
{
    return hexOf(hexBytes(text));
}

inline Bytes textBytes(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

}  // namespace pagrin::test
