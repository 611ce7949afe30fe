#pragma once
// Pictures written by the tests themselves, so every fixture shows exactly
// what a test looks for.

#include "tests/support/Files.h"
#include "tests/support/PictureWriters.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pagrin::test {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

using PixelFunction = std::function<Rgb(int x, int y)>;

// A 24-bit bottom-up BMP.
std::vector<uint8_t> bmpBytes(int width, int height, const PixelFunction& pixel);
void writeBmp(const std::string& path, int width, int height, const PixelFunction& pixel);

// A baseline JPEG at quality 90.
std::vector<uint8_t> jpegBytes(int width, int height, const PixelFunction& pixel);
void writeJpeg(const std::string& path, int width, int height, const PixelFunction& pixel);

// Something that only looks like a picture by its name.
void writeGarbage(const std::string& path, size_t bytes = 300);

// A page shaped like a scan: white paper, black frame lines and some text-like
// strokes, a grey band; `seed` varies it.
PixelFunction scanLike(int width, int height, int seed);

// Decodes an abbreviated page stream with the tables stream that part movies
// carry. Returns RGB rows top first; empty on failure.
std::vector<uint8_t> decodePage(const std::vector<uint8_t>& tables, const std::vector<uint8_t>& page,
                                int& width, int& height);

} // namespace pagrin::test
