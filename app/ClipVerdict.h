#pragma once
// What preparing a clip's pages told of its picture: whether the book can
// use it and, when not, why. The figures of the book and the export find
// these out; the list marks the pictures left out by them.

#include "core/SkipReason.h"

#include <cstdint>
#include <vector>

namespace pagrin {

struct ClipVerdict {
    int32_t clipId = -1;
    bool usable = false;
    SkipReason reason;  // when not usable
};

using ClipVerdicts = std::vector<ClipVerdict>;

} // namespace pagrin
