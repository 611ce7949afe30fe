#pragma once
// Decoding of input pictures into 24-bit pages. One decoder per format, each
// backed by the library made for it; all of them decode from memory and
// never read outside the bytes they are given.

#include "core/ImageFormat.h"
#include "image/PageImage.h"
#include "image/RowSource.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace pagrin {

// The most pixels (width x height) a picture may have to be decoded at all:
// 2^28, e.g. 16384 x 16384, 768 MiB as 24-bit pixels. The decision is taken
// from the picture's header before any pixel memory is allocated, so a tiny
// file that claims a huge picture cannot exhaust memory. Pages are further
// limited by the JPEG encoder to 65,500 pixels on a side.
inline constexpr int64_t maxDecodePixels = int64_t(1) << 28;

class PictureDecoder {
public:
    virtual ~PictureDecoder() = default;

    virtual ImageFormat format() const = 0;
    virtual const char* name() const = 0;

    // Decodes data[0, size) into out as 24-bit RGB (palette pictures through
    // their palette, grey as grey, alpha and transparency ignored). Returns
    // false with the reason in error when the data is not a whole, readable
    // picture of this format, or when it has more than maxPixels pixels.
    // On failure out holds nothing usable. Decoders hold no state: one
    // decoder may be used by several threads at once.
    virtual bool decode(const uint8_t* data, size_t size, PageImage& out, std::string& error,
                        int64_t maxPixels) const = 0;

    bool decode(const uint8_t* data, size_t size, PageImage& out, std::string& error) const
    {
        return decode(data, size, out, error, maxDecodePixels);
    }

    // Opens data[0, size) for reading in row order: the header is read and
    // held to maxPixels, the rows come as they are asked for, giving the
    // same pixels decode() gives. Returns nullptr with the reason in error
    // when decode() would fail at the header; a damaged picture may also
    // fail later, in RowSource::readRow or finish. data must outlive the
    // source. A picture that cannot be read in row order (and any decoder
    // that does not override this) is decoded whole into `store`, memory
    // the caller keeps from picture to picture, and its rows handed out.
    virtual std::unique_ptr<RowSource> openRows(const uint8_t* data, size_t size, PageImage& store,
                                                std::string& error, int64_t maxPixels) const;
};

// Whether the PNG decoder checks the checksums of a file (each chunk's CRC,
// and the zlib stream's Adler-32 where libpng can skip it): on unless turned
// off. Off, a picture with a wrong checksum is read as if it were right; the
// fuzz targets turn it off so that mutated files get past the checksums into
// the chunk parsers. Set before any picture is decoded. Returns whether they
// were checked before.
bool setPngChecksumsChecked(bool checked);

// The decoder of a format; nullptr for ImageFormat::None and unknown codes.
const PictureDecoder* decoderFor(ImageFormat format);

// Every decoder, in the order in which detection tries them: formats with a
// firm signature first, TGA (which has none) last.
std::span<const PictureDecoder* const> allDecoders();

// Opens the page of a TIFF stored in `directory` (from 0) for reading in
// row order, as the TIFF decoder's openRows() opens the first.
std::unique_ptr<RowSource> openTiffPageRows(const uint8_t* data, size_t size, int32_t directory, PageImage& store,
                                            std::string& error, int64_t maxPixels = maxDecodePixels);

// Decodes a picture as its clip's format first and, when that fails, with
// each of the other decoders in turn. Returns false when none succeeds;
// error then gives the reason of the decoder of the clip's format (or says
// that no decoder took the data).
bool decodePicture(const uint8_t* data, size_t size, ImageFormat format, PageImage& out, std::string& error,
                   int64_t maxPixels = maxDecodePixels);

// A build of the image library may leave out the decoders whose libraries
// are large to load (AVIF, JPEG XL, HEIF, and GraphicsMagick's BMP, PCX and
// TGA): the picture worker, which starts in a few milliseconds, has them as
// stand-ins that read nothing and only say here, on the calling thread,
// that they were asked. A picture that asked one of them is then made by a
// worker that has every decoder, so that it comes out as it would there.
// True when a left-out decoder was asked since the last call; the call
// clears it. Always false where every decoder is built in.
bool leftOutDecoderWasAsked();
void noteLeftOutDecoderAsked();

} // namespace pagrin
