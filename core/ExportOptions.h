#pragma once
// The two settings records of the program, as plain values, and which page
// widths may be chosen. The engine reads the records; only app/Settings.cpp
// knows how they are stored.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace pagrin {

// Section "Options" of Pagrin.ini. Each field name is its key.
struct ExportOptions {
    bool imageAutoPaging = true;     // wide double pages are cut in two
    bool imageLeftPageFirst = true;  // of a cut page, the left half is shown first
    bool imageAutoSizing = true;     // pages are scaled down to imageMaxWidth
    int32_t imageMaxWidth = 355;     // page width limit in pixels; unchecked when read from the file
    int32_t maxPartSize = 1000000;   // JPEG bytes after which a part movie is closed
    int32_t maxClipCount = 5000;     // most clips the list holds; never written back
    bool naturalSort = true;         // the name sort compares runs of digits by value (page2 before page10)
    int32_t workerMemoryMiB = 1024;  // each decoding worker's memory cap (see isAllowedWorkerMemory)
    // How each page is made better for the small screen; all off by default,
    // when the pages are made exactly as the picture was scanned.
    bool trimMargins = false;        // the paper around each page's content is cut away
    bool autoLevels = false;         // each page's darkest ink becomes black and its paper white
    double gamma = 1.0;              // out = 255 * (in / 255)^gamma; 1 leaves the tones (see isAllowedGamma)
    bool sharpen = false;            // a light unsharp mask after scaling
    int32_t jpegQuality = 75;        // of the page streams and the part movies' tables (see isAllowedJpegQuality)
};

// Gamma values that may be chosen: above 1 darkens the midtones, below 1
// lightens them.
inline constexpr double leastGamma = 0.5;
inline constexpr double greatestGamma = 3.0;

constexpr bool isAllowedGamma(double gamma)
{
    return gamma >= leastGamma && gamma <= greatestGamma;  // false for NaN too
}

// The JPEG quality of the pages: 75, the quality the pages have always had,
// unless chosen.
inline constexpr int32_t defaultJpegQuality = 75;

constexpr bool isAllowedJpegQuality(int64_t quality)
{
    return quality >= 1 && quality <= 100;
}

// The memory cap of each decoding worker, the process that reads the
// pictures and books: by default 1024 MiB, far more than a scanned page
// needs, and at least 64 MiB, below which the libraries' own start and a
// page of a common scan no longer fit. A picture that needs more is
// skipped, and the export goes on.
inline constexpr int32_t defaultWorkerMemoryMiB = 1024;
inline constexpr int32_t leastWorkerMemoryMiB = 64;

constexpr bool isAllowedWorkerMemory(int64_t mib)
{
    return mib >= leastWorkerMemoryMiB && mib <= std::numeric_limits<int32_t>::max();
}

// The page widths (imageMaxWidth) that may be chosen, in the options dialog
// and on the command line alike: from the player's screen, 320, to 1024.
// The settings file is read unchecked; the engine makes what pages it can
// of any width and refuses the others picture by picture.
struct PageWidthRange {
    int32_t minimum;
    int32_t maximum;
};
inline constexpr PageWidthRange pageWidths{320, 1024};

constexpr bool isAllowedPageWidth(int64_t width)
{
    return width >= pageWidths.minimum && width <= pageWidths.maximum;
}

// The allowed width nearest to `width`: `width` itself when it is allowed.
constexpr int32_t nearestAllowedPageWidth(int32_t width)
{
    return width < pageWidths.minimum ? pageWidths.minimum : width > pageWidths.maximum ? pageWidths.maximum : width;
}

// The main window's outer rectangle, frame included. The size without a
// stored one is room for the list beside the preview of a page; the window
// makes it smaller on a screen that has less room.
struct WindowGeometry {
    static constexpr int32_t noPosition = -65535;  // either coordinate: the window system places it
    int32_t x = noPosition;
    int32_t y = noPosition;
    int32_t width = 800;
    int32_t height = 560;
};

// How many saved clip lists File > Open Recent offers.
inline constexpr int32_t maxRecentLists = 5;

// Section "State" of Pagrin.ini.
struct AppState {
    WindowGeometry geometry;         // the normal rectangle, also of a window closed maximised
    bool autoSort = true;
    bool maximized = false;          // the window was closed maximised
    std::string lastImportFolder{};  // where the import dialog opens, UTF-8; empty: never chosen
    bool previewVisible = true;   // the preview pane beside the list
    int32_t previewWidth = 0;     // its width in pixels (0: room for a page); the list takes the rest
    std::string lastExportFolder{};  // where the export dialog opens, UTF-8; empty: never chosen
    std::vector<std::string> recentLists{};  // saved clip lists, the latest first; at most maxRecentLists
};

} // namespace pagrin
