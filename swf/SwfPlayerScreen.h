#pragma once
// The screen of the pocket player the movies are made for, in pixels. Every
// movie's frame is this size; the viewer scrolls a page that is larger, and
// the window's preview shows a page on such a screen.

#include <cstdint>

namespace pagrin {

inline constexpr int32_t playerScreenWidth = 320;
inline constexpr int32_t playerScreenHeight = 240;

}  // namespace pagrin
