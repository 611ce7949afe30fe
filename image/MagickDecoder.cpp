// BMP, TGA and PCX pictures through GraphicsMagick, each with its own coder
// only: the format is fixed up front, so the library never guesses another
// format (or hands the data to an outside program).

#include "image/Decoders.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <vector>

#include <magick/api.h>

namespace pagrin {
namespace {

// The library is set up once per process, from whichever thread gets here
// first; its limits make it refuse (rather than page to disk or run out of
// memory) any picture beyond the pixel limit.
void initialiseMagick()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ExceptionInfo exception;
        GetExceptionInfo(&exception);
        // No signal handlers: the host program (and its sanitizers) own them.
        InitializeMagickEx(nullptr, MAGICK_OPT_NO_SIGNAL_HANDER, &exception);
        DestroyExceptionInfo(&exception);
        SetMagickResourceLimit(PixelsResource, maxDecodePixels);
        SetMagickResourceLimit(WidthResource, maxDecodePixels);
        SetMagickResourceLimit(HeightResource, maxDecodePixels);
        // 16-bit quantum pixel cache: 8 bytes a pixel, plus room for the
        // coders' row buffers.
        SetMagickResourceLimit(MemoryResource, maxDecodePixels * 8 + (int64_t(256) << 20));
        SetMagickResourceLimit(MapResource, 0);
        SetMagickResourceLimit(DiskResource, 0);
        // One picture is one job of the export: no worker threads of its own.
        SetMagickResourceLimit(ThreadsResource, 1);
    });
}

struct ImageInfoFree {
    ImageInfo* info;
    ~ImageInfoFree()
    {
        if (info)
            DestroyImageInfo(info);
    }
};

struct ImageFree {
    Image* image;
    ~ImageFree()
    {
        if (image)
            DestroyImageList(image);
    }
};

struct ExceptionFree {
    ExceptionInfo exception;
    ExceptionFree() { GetExceptionInfo(&exception); }
    ~ExceptionFree() { DestroyExceptionInfo(&exception); }
    std::string text(const char* fallback) const
    {
        std::string s = exception.reason ? exception.reason : fallback;
        if (exception.description && *exception.description)
            s += std::string(" (") + exception.description + ")";
        return s;
    }
};

uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int maskBits(uint32_t mask)
{
    if (mask == 0)
        return 0;
    while ((mask & 1) == 0)
        mask >>= 1;
    int n = 0;
    while (mask & 1)
        mask >>= 1, ++n;
    return mask == 0 ? n : 0;  // only contiguous masks
}

// GraphicsMagick widens the 5- and 6-bit channels of 16-bit BMPs by a plain
// shift, so full intensity comes out as 247, not 255 (white turns grey).
// For those files the channels are read as 16-bit quanta and widened here.
// Returns the channels' bit counts when the data is such a BMP.
bool sixteenBitBmpChannels(const uint8_t* data, size_t size, int bits[3])
{
    if (size < 54 || data[0] != 'B' || data[1] != 'M')
        return false;
    const uint32_t headerSize = le32(data + 14);
    if (headerSize < 40 || (data[28] | data[29] << 8) != 16)
        return false;
    const uint32_t compression = le32(data + 30);
    uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (compression == 3 || compression == 6) {
        if (size < 66)
            return false;
        for (int c = 0; c < 3; ++c)
            masks[c] = le32(data + 54 + 4 * c);
    } else if (compression != 0) {
        return false;
    }
    for (int c = 0; c < 3; ++c) {
        bits[c] = maskBits(masks[c]);
        if (bits[c] == 0 || bits[c] > 8)
            return false;
    }
    return true;
}

bool widenSixteenBitChannels(Image* image, const int bits[3], PageImage& out, ExceptionInfo* exception)
{
    std::vector<uint16_t> row;
    try {
        row.resize(size_t(out.width) * 3);
    } catch (const std::exception&) {
        return false;
    }
    for (int32_t y = 0; y < out.height; ++y) {
        if (DispatchImage(image, 0, y, static_cast<unsigned long>(out.width), 1, "RGB", ShortPixel, row.data(),
                          exception)
            != MagickPass)
            return false;
        uint8_t* p = out.row(y);
        for (size_t i = 0; i < row.size(); ++i) {
            const int n = bits[i % 3];
            const unsigned top = (1u << n) - 1;
            const unsigned v = row[i] >> (16 - n);
            p[i] = uint8_t((v * 255 + top / 2) / top);
        }
    }
    return true;
}

class MagickDecoder final : public PictureDecoder {
public:
    MagickDecoder(ImageFormat format, const char* coder) : format_(format), coder_(coder) {}

    ImageFormat format() const override { return format_; }
    const char* name() const override { return coder_; }

    bool decode(const uint8_t* data, size_t size, PageImage& out, std::string& error,
                int64_t maxPixels) const override
    {
        out.clear();
        if (size == 0) {
            error = "empty file";
            return false;
        }
        initialiseMagick();
        ImageInfoFree info{CloneImageInfo(nullptr)};
        if (!info.info) {
            error = "out of memory";
            return false;
        }
        std::snprintf(info.info->magick, sizeof info.info->magick, "%s", coder_);
        std::snprintf(info.info->filename, sizeof info.info->filename, "%s:", coder_);
        info.info->affirm = 1;

        // The header first, to hold the picture to the caller's limit before
        // any pixels are read.
        {
            ExceptionFree ping;
            info.info->ping = 1;
            ImageFree header{PingBlob(info.info, data, size, &ping.exception)};
            info.info->ping = 0;
            if (!header.image || ping.exception.severity >= ErrorException) {
                error = ping.text("cannot read the header");
                return false;
            }
            if (!withinPixelLimit(int64_t(header.image->columns), int64_t(header.image->rows), maxPixels)) {
                error = pixelLimitMessage(int64_t(header.image->columns), int64_t(header.image->rows));
                return false;
            }
        }
        ExceptionFree read;
        ImageFree image{BlobToImage(info.info, data, size, &read.exception)};
        if (!image.image || read.exception.severity >= ErrorException) {
            error = read.text("cannot decode");
            return false;
        }
        if (std::strcmp(image.image->magick, coder_) != 0) {
            error = std::string("decoded as ") + image.image->magick;
            return false;
        }
        const int64_t w = int64_t(image.image->columns), h = int64_t(image.image->rows);
        if (!withinPixelLimit(w, h, maxPixels)) {
            error = pixelLimitMessage(w, h);
            return false;
        }
        if (!out.reset(int32_t(w), int32_t(h))) {
            error = "out of memory";
            return false;
        }
        int bits[3];
        if (format_ == ImageFormat::Bmp && sixteenBitBmpChannels(data, size, bits)) {
            if (!widenSixteenBitChannels(image.image, bits, out, &read.exception)) {
                error = read.text("cannot convert the pixels");
                out.clear();
                return false;
            }
            return true;
        }
        // The colour channels only, through the colour map for palette
        // pictures; the opacity channel is left out.
        if (DispatchImage(image.image, 0, 0, static_cast<unsigned long>(w), static_cast<unsigned long>(h), "RGB",
                          CharPixel, out.pixels.data(), &read.exception)
            != MagickPass) {
            error = read.text("cannot convert the pixels");
            out.clear();
            return false;
        }
        return true;
    }

private:
    ImageFormat format_;
    const char* coder_;
};

} // namespace

const PictureDecoder& bmpDecoder()
{
    static const MagickDecoder decoder(ImageFormat::Bmp, "BMP");
    return decoder;
}

const PictureDecoder& tgaDecoder()
{
    static const MagickDecoder decoder(ImageFormat::Tga, "TGA");
    return decoder;
}

const PictureDecoder& pcxDecoder()
{
    static const MagickDecoder decoder(ImageFormat::Pcx, "PCX");
    return decoder;
}

} // namespace pagrin
