#pragma once
// Builds the two template tag streams as tag objects and writes them in the
// container form the template loader reads: a u32 N (little-endian), then N
// bytes of SWF tag records exactly as they follow an SWF file header.
//
// Index template (id 131), 19 records:
//   frame 1: SetBackgroundColor white, DoAction (start-up), ShowFrame
//   frame 2: DoAction (viewer start), DefineButton2 1 (key catcher),
//            PlaceObject2 1 at depth 1, DefineSprite 2 (subroutine clip),
//            PlaceObject2 2 at depth 3 "callClip_mc", DefineSprite 3 (empty),
//            PlaceObject2 3 at depth 5 "pages_mc", ShowFrame
//   frame 3: RemoveObject2 1, 3, 5, DefineBitsLossless 4 (warning),
//            DefineShape 5, PlaceObject2 5 at depth 1, ShowFrame
//   End
// Part template (id 132), 8 records, stopping inside frame 2 so that the part
// builder continues it: SetBackgroundColor white, DoAction (start script),
// JPEGTables, DefineBitsLossless 1 (warning), DefineShape 2, PlaceObject2 2
// at depth 1 translated to (1480, 2100) twips, ShowFrame, RemoveObject2 1.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pagrin {

// An opaque picture, three bytes (red, green, blue) per pixel, rows top down.
struct TemplateRgbImage {
    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<uint8_t> rgb;
};

inline constexpr uint16_t indexWarningWidth = 209;
inline constexpr uint16_t partWarningWidth = 171;
inline constexpr uint16_t warningHeight = 30;

// The container bytes, or no value with the reason in `error` (a picture of
// the wrong size, a script that does not assemble).
std::optional<std::vector<uint8_t>> buildIndexTemplate(const TemplateRgbImage& warning, std::string& error);
std::optional<std::vector<uint8_t>> buildPartTemplate(const TemplateRgbImage& warning,
                                                      const std::vector<uint8_t>& jpegTables, std::string& error);

} // namespace pagrin
