/*
 * Measures how many bits a value needs in a bit-packed field, with a helper that picks the widest
 * of up to four signed values.
 */
#include "swf/SwfTypes.h"

#include <initializer_list>

namespace pagrin {

namespace {

uint32_t magnitude(int32_t v)
{
    // Widened first: the magnitude of INT32_MIN does not fit an int32_t.
    return v < 0 ? static_cast<uint32_t>(-static_cast<int64_t>(v)) : static_cast<uint32_t>(v);
}

}  // namespace

int32_t swfMaxMagnitude(int32_t a, int32_t b, int32_t c, int32_t d)
{
    int32_t best = a;
    for (int32_t v : {b, c, d}) {
        if (magnitude(v) > magnitude(best))
            best = v;
    }
    return best;
}

unsigned swfSignedBits(int32_t v)
{
    if (v == 0)
        return 0;
    uint32_t m = magnitude(v);
    unsigned halvings = 0;
    while (m > 1) {
        m /= 2;
        ++halvings;
    }
    // One more for the leading digit and one for the sign: 5 halves twice (5, 2, 1), giving 4.
    return halvings + 2;
}

unsigned swfUnsignedBits(uint32_t v)
{
    unsigned digits = 0;
    while (v != 0) {
        v >>= 1;
        ++digits;
    }
    return digits;
}

}  // namespace pagrin
