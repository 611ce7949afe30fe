#pragma once
// The two settings records of the program, as plain values. The engine reads
// them; only app/Settings.cpp knows how they are stored.

#include <cstdint>

namespace pagrin {

// Section "Options" of Pagrin.ini. Each field name is its key.
struct ExportOptions {
    int32_t imageAutoPaging = 1;     // only 1 cuts wide double pages in two
    int32_t imageLeftPageFirst = 1;  // non-zero: the left half is shown first
    int32_t imageAutoSizing = 1;     // only 1 scales pages down to imageMaxWidth
    int32_t imageMaxWidth = 355;     // page width limit in pixels; unchecked when read from the file
    int32_t maxPartSize = 1000000;   // JPEG bytes after which a part movie is closed
    int32_t maxClipCount = 5000;     // most clips the list holds; never written back
};

// Section "State" of Pagrin.ini.
struct AppState {
    static constexpr int32_t noPosition = -65535;
    int32_t x = noPosition;
    int32_t y = noPosition;
    int32_t cx = 540;
    int32_t cy = 310;
    int32_t autoSort = 1;
};

} // namespace pagrin
