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

// The library reads these formats whole into its own pixel cache; the rows
// are converted from there one at a time, so no second copy of the picture
// is made.
class MagickRows final : public RowSource {
public:
    bool open(const uint8_t* data, size_t size, ImageFormat format, const char* coder, std::string& error,
              int64_t maxPixels)
    {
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
        std::snprintf(info.info->magick, sizeof info.info->magick, "%s", coder);
        std::snprintf(info.info->filename, sizeof info.info->filename, "%s:", coder);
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
        image_.image = BlobToImage(info.info, data, size, &read_.exception);
        if (!image_.image || read_.exception.severity >= ErrorException) {
            error = read_.text("cannot decode");
            return false;
        }
        if (std::strcmp(image_.image->magick, coder) != 0) {
            error = std::string("decoded as ") + image_.image->magick;
            return false;
        }
        const int64_t w = int64_t(image_.image->columns), h = int64_t(image_.image->rows);
        if (!withinPixelLimit(w, h, maxPixels)) {
            error = pixelLimitMessage(w, h);
            return false;
        }
        width_ = int32_t(w);
        height_ = int32_t(h);
        widen_ = format == ImageFormat::Bmp && sixteenBitBmpChannels(data, size, bits_);
        if (widen_) {
            try {
                wide_.resize(size_t(width_) * 3);
            } catch (const std::exception&) {
                error = "out of memory";
                return false;
            }
        }
        return true;
    }

    bool readRow(uint8_t* row, std::string& error) override
    {
        const long y = next_++;
        if (!widen_) {
            // The colour channels only, through the colour map for palette
            // pictures; the opacity channel is left out.
            if (DispatchImage(image_.image, 0, y, static_cast<unsigned long>(width_), 1, "RGB", CharPixel, row,
                              &read_.exception)
                != MagickPass) {
                error = read_.text("cannot convert the pixels");
                return false;
            }
            return true;
        }
        if (DispatchImage(image_.image, 0, y, static_cast<unsigned long>(width_), 1, "RGB", ShortPixel,
                          wide_.data(), &read_.exception)
            != MagickPass) {
            error = read_.text("cannot convert the pixels");
            return false;
        }
        for (size_t i = 0; i < wide_.size(); ++i) {
            const int n = bits_[i % 3];
            const unsigned top = (1u << n) - 1;
            const unsigned v = wide_[i] >> (16 - n);
            row[i] = uint8_t((v * 255 + top / 2) / top);
        }
        return true;
    }

private:
    ExceptionFree read_;
    ImageFree image_{nullptr};
    bool widen_ = false;
    int bits_[3] = {0, 0, 0};
    std::vector<uint16_t> wide_;
    long next_ = 0;
};

class MagickDecoder final : public PictureDecoder {
public:
    MagickDecoder(ImageFormat format, const char* coder) : format_(format), coder_(coder) {}

    ImageFormat format() const override { return format_; }
    const char* name() const override { return coder_; }

    bool decode(const uint8_t* data, size_t size, PageImage& out, std::string& error,
                int64_t maxPixels) const override
    {
        out.clear();
        MagickRows rows;
        return rows.open(data, size, format_, coder_, error, maxPixels) && readAllRows(rows, out, error);
    }

    std::unique_ptr<RowSource> openRows(const uint8_t* data, size_t size, PageImage&, std::string& error,
                                        int64_t maxPixels) const override
    {
        auto rows = std::make_unique<MagickRows>();
        if (!rows->open(data, size, format_, coder_, error, maxPixels))
            return nullptr;
        return rows;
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
