#pragma once
// Small real pictures of every input format, made in memory by the tests, and
// the damaged and hostile files made from them: cut short, claiming huge
// sizes, decompression bombs, broken LZW streams, bogus TIFF directory
// chains, pictures under another format's name.

#include "TestPictures.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pagrin::test {

using Bytes = std::vector<uint8_t>;

// One input format and a writer of small real pictures in it.
struct PictureFormat {
    const char* name;       // "png"
    const char* extension;  // ".png"
    Bytes (*make)(int width, int height, const PixelFunction& pixel);
};

// BMP, GIF, JPEG, PCX, PNG, TGA and TIFF, each written the way a common
// program writes it (BMP 24-bit, GIF 8-bit palette, JPEG baseline, PCX
// three-plane RLE, PNG 8-bit RGB, TGA RLE, TIFF uncompressed strips); WebP,
// AVIF, JPEG XL and HEIC lossy, by their own libraries.
const std::vector<PictureFormat>& pictureFormats();
const PictureFormat& pictureFormat(const std::string& name);

Bytes makeBmp(int width, int height, const PixelFunction& pixel);
Bytes makeGif(int width, int height, const PixelFunction& pixel);
Bytes makeJpeg(int width, int height, const PixelFunction& pixel);
Bytes makePcx(int width, int height, const PixelFunction& pixel);
Bytes makePng(int width, int height, const PixelFunction& pixel);
Bytes makeTga(int width, int height, const PixelFunction& pixel);
Bytes makeTiff(int width, int height, const PixelFunction& pixel);
Bytes makeWebp(int width, int height, const PixelFunction& pixel);
Bytes makeAvif(int width, int height, const PixelFunction& pixel);
Bytes makeJxl(int width, int height, const PixelFunction& pixel);
Bytes makeHeic(int width, int height, const PixelFunction& pixel);

// Where to cut a file of `size` bytes: every length up to 64, then lengths
// spread evenly over the rest, and the last four (never `size` itself).
std::vector<size_t> cutPoints(size_t size);

// A file of the format whose header claims width x height, followed by a
// few bytes of pixel data where the whole picture would need far more.
Bytes claimingSize(const std::string& format, uint32_t width, uint32_t height);

// Whether the format's decoder scales a coded picture smaller than its
// header's size up to it (AVIF, through libavif), rather than refusing it.
bool claimsAreScaledUp(const std::string& format);

// A JPEG whose scan data stops after `scanBytes` bytes at an end-of-image
// marker, the rest of the picture missing.
Bytes jpegEndingEarly(const Bytes& jpeg, size_t scanBytes);

// PNG decompression bombs: a 64 x 64 picture whose IDAT inflates to
// `inflatedBytes` (far more than its rows need), and a 65,535 x 65,535
// header over an IDAT of the same kind.
Bytes pngBombSmallHeader(size_t inflatedBytes);
Bytes pngBombHugeHeader(size_t inflatedBytes);

// GIFs whose LZW stream is broken: a code beyond the string table, and a
// minimum code size beyond 12 bits.
Bytes gifWithCodeBeyondTable();
Bytes gifWithOversizedCodeSize();

// TIFFs with a bogus directory chain: the first directory offset past the
// end of the file, a first directory that points at itself as the next and
// has no picture size, two directories that point at each other, a
// directory claiming 65,535 entries, strips that lie past the end.
Bytes tiffWithDirectoryPastTheEnd();
Bytes tiffWithSelfLoopAndNoSize();
Bytes tiffWithTwoDirectoryLoop();
Bytes tiffWithHugeEntryCount();
Bytes tiffWithStripsPastTheEnd();

} // namespace pagrin::test
