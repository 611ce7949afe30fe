#pragma once
// Pictures in WebP, AVIF, JPEG XL and HEIF written in memory by each format's
// own library, and each library's own decode of them to compare against.

#include <cstdint>
#include <string>
#include <vector>

namespace pagrin::testing {

// RGB rows top first, three bytes a pixel, no padding; `deep` pictures
// carry 16 bits a channel (native order, two bytes each) instead of 8.
struct RgbPicture {
    int width = 0;
    int height = 0;
    bool deep = false;
    std::vector<uint8_t> bytes;
};

enum class NewFormat { Webp, Avif, Jxl, Heif };

struct Encoding {
    bool lossless = false;
    int bitDepth = 8;    // stored depth: 8, or 10/12 for AVIF and HEIF (from 16-bit input)
    bool alpha = false;  // add a varying alpha channel
    bool grey = false;   // store as grey (JPEG XL)
    int orientation = 1;  // recorded as irot/imir by libheif (HEIF), 1..8 as in EXIF
};

// The encoded file; throws std::runtime_error when the library refuses.
std::vector<uint8_t> encodePicture(NewFormat format, const RgbPicture& picture, const Encoding& encoding = {});

// An animated WebP of the given frames (all the same size).
std::vector<uint8_t> encodeWebpAnimation(const std::vector<RgbPicture>& frames);

// The library's own decode as 8-bit RGB, through another path of its
// interface than the decoder's; throws when it cannot decode.
RgbPicture libraryDecode(NewFormat format, const std::vector<uint8_t>& file);

// A small real file of the format whose header claims width x height
// (WebP: a canvas header; AVIF and HEIF: the image size property; JPEG XL:
// the size header), the coded picture behind it far smaller or missing.
std::vector<uint8_t> claimingSize(NewFormat format, uint32_t width, uint32_t height);

// A picture with smooth areas, edges and every channel varying.
RgbPicture testPicture(int width, int height, bool deep = false, int seed = 0);

const char* formatName(NewFormat format);

} // namespace pagrin::testing
