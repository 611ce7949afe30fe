/*
 * Turns profile numbers into the named profiles and tells which numbers are known. The switch and
 * isKnownCode list the codes separately, so a new profile has to be added to both.
 */
#include "swf/SwfProfile.h"

namespace pagrin {

namespace {

constexpr uint16_t version4LocalCode = 0x400;
constexpr uint16_t flashLite11Code = 0x401;
constexpr uint16_t version7Utf8Code = 0x700;

}  // namespace

SwfProfile SwfProfile::fromCode(uint16_t code, SwfProfile unchanged)
{
    switch (code) {
    case version4LocalCode:
        return version4Local();
    case flashLite11Code:
        return flashLite11();
    case version7Utf8Code:
        return version7Utf8();
    default:
        return unchanged;
    }
}

SwfProfile SwfProfile::fromCode(uint16_t code)
{
    return fromCode(code, SwfProfile());
}

bool SwfProfile::isKnownCode(uint16_t code)
{
    return code == version4LocalCode || code == flashLite11Code || code == version7Utf8Code;
}

}  // namespace pagrin
