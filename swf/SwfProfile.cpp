#include "swf/SwfProfile.h"

namespace pagrin {

SwfProfile SwfProfile::fromCode(uint16_t code, SwfProfile unchanged) {
    switch (code) {
    case version4Local:
        return SwfProfile{0, 4, 0};
    case version4Utf8:
        return SwfProfile{0, 4, 1};
    case version7Utf8:
        return SwfProfile{0, 7, 1};
    default:
        return unchanged;
    }
}

SwfProfile SwfProfile::fromCode(uint16_t code) {
    return fromCode(code, SwfProfile());
}

bool SwfProfile::isKnownCode(uint16_t code) {
    return code == version4Local || code == version4Utf8 || code == version7Utf8;
}

} // namespace pagrin
