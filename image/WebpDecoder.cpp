// WebP pictures through libwebp: lossy and lossless, still or animated (the
// first frame, drawn on the canvas); alpha is dropped. The orientation of
// the file's EXIF chunk is applied to the picture.

#include "image/Decoders.h"
#include "image/ExifOrientation.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace pagrin {
namespace {

const char* statusText(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_OK:
        return "no error";
    case VP8_STATUS_OUT_OF_MEMORY:
        return "out of memory";
    case VP8_STATUS_INVALID_PARAM:
        return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR:
        return "damaged WebP data";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
        return "unsupported WebP feature";
    case VP8_STATUS_SUSPENDED:
        return "decoding suspended";
    case VP8_STATUS_USER_ABORT:
        return "decoding aborted";
    case VP8_STATUS_NOT_ENOUGH_DATA:
        return "unexpected end of data";
    }
    return "cannot decode";
}

// Pixels of a still picture, or of one frame, straight into rows of the
// page: `at` is the frame's top left pixel, `stride` the page's.
VP8StatusCode decodeInto(const uint8_t* data, size_t size, WebPDecoderConfig& config, uint8_t* at, size_t stride,
                         int height)
{
    config.output.colorspace = MODE_RGB;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = at;
    config.output.u.RGBA.stride = int(stride);
    config.output.u.RGBA.size = stride * size_t(height - 1) + size_t(config.input.width) * 3;
    const VP8StatusCode status = WebPDecode(data, size, &config);
    WebPFreeDecBuffer(&config.output);
    return status;
}

bool decodeStill(const uint8_t* data, size_t size, WebPDecoderConfig& config, PageImage& out, std::string& error)
{
    if (!out.reset(config.input.width, config.input.height)) {
        error = "out of memory";
        return false;
    }
    const VP8StatusCode status = decodeInto(data, size, config, out.pixels.data(), out.stride, out.height);
    if (status != VP8_STATUS_OK) {
        error = statusText(status);
        return false;
    }
    return true;
}

struct DemuxCloser {
    WebPDemuxer* demux;
    ~DemuxCloser() { WebPDemuxDelete(demux); }
};

// The first frame of an animation as libwebp's own compositor draws it on
// an empty canvas, with alpha dropped: the frame's pixels at its place,
// black around it. Decoded straight into the page, so that no RGBA canvas
// of the whole picture is held beside it.
bool decodeFirstFrame(const uint8_t* data, size_t size, PageImage& out, std::string& error)
{
    const WebPData input{data, size};
    // Checks the whole chunk structure, and that every frame lies inside
    // the canvas.
    DemuxCloser closer{WebPDemux(&input)};
    if (!closer.demux) {
        error = "damaged WebP animation";
        return false;
    }
    WebPIterator frame;
    if (!WebPDemuxGetFrame(closer.demux, 1, &frame)) {
        error = "WebP animation without frames";
        return false;
    }
    const WebPData fragment = frame.fragment;
    const int x = frame.x_offset, y = frame.y_offset, w = frame.width, h = frame.height;
    WebPDemuxReleaseIterator(&frame);
    const int canvasWidth = int(WebPDemuxGetI(closer.demux, WEBP_FF_CANVAS_WIDTH));
    const int canvasHeight = int(WebPDemuxGetI(closer.demux, WEBP_FF_CANVAS_HEIGHT));
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        error = "libwebp version mismatch";
        return false;
    }
    VP8StatusCode status = WebPGetFeatures(fragment.bytes, fragment.size, &config.input);
    if (status == VP8_STATUS_OK && (config.input.width != w || config.input.height != h || x < 0 || y < 0
                                    || x + w > canvasWidth || y + h > canvasHeight))
        status = VP8_STATUS_BITSTREAM_ERROR;
    if (status != VP8_STATUS_OK) {
        error = statusText(status);
        return false;
    }
    if (!out.reset(canvasWidth, canvasHeight)) {
        error = "out of memory";
        return false;
    }
    if (w != canvasWidth || h != canvasHeight) {
        for (int32_t row = 0; row < out.height; ++row)
            std::memset(out.row(row), 0, out.stride);
    }
    status = decodeInto(fragment.bytes, fragment.size, config, out.row(y) + size_t(x) * 3, out.stride, h);
    if (status != VP8_STATUS_OK) {
        error = statusText(status);
        return false;
    }
    return true;
}

uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The orientation of the first EXIF chunk among the file's chunks, walked
// within the RIFF size and the data.
Orientation storedOrientation(const uint8_t* data, size_t size)
{
    const size_t end = std::min<uint64_t>(size, uint64_t(le32(data + 4)) + 8);
    for (size_t at = 12; at <= end && end - at >= 8;) {
        const size_t length = le32(data + at + 4);
        const size_t payload = at + 8;
        if (length > end - payload)
            break;
        if (std::memcmp(data + at, "EXIF", 4) == 0)
            return exifOrientation(data + payload, length);
        at = payload + length + (length & 1);
    }
    return Orientation::Upright;
}

class WebpDecoder final : public PictureDecoder {
public:
    ImageFormat format() const override { return ImageFormat::Webp; }
    const char* name() const override { return "WebP"; }

    bool decode(const uint8_t* data, size_t size, PageImage& out, std::string& error,
                int64_t maxPixels) const override
    {
        out.clear();
        if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WEBP", 4) != 0) {
            error = "not a WebP file";
            return false;
        }
        WebPDecoderConfig config;
        if (!WebPInitDecoderConfig(&config)) {
            error = "libwebp version mismatch";
            return false;
        }
        // The header alone: the canvas size of an animation, the picture
        // size of a still.
        const VP8StatusCode status = WebPGetFeatures(data, size, &config.input);
        if (status != VP8_STATUS_OK) {
            error = statusText(status);
            return false;
        }
        if (!withinPixelLimit(config.input.width, config.input.height, maxPixels)) {
            error = pixelLimitMessage(config.input.width, config.input.height);
            return false;
        }
        const bool ok = config.input.has_animation ? decodeFirstFrame(data, size, out, error)
                                                   : decodeStill(data, size, config, out, error);
        if (!ok) {
            out.clear();
            return false;
        }
        const Orientation orientation = storedOrientation(data, size);
        if (orientation == Orientation::Upright)
            return true;
        const PageImage stored = std::move(out);
        if (orientPicture(stored, orientation, out))
            return true;
        error = "out of memory";
        return false;
    }
};

} // namespace

const PictureDecoder& webpDecoder()
{
    static const WebpDecoder decoder;
    return decoder;
}

} // namespace pagrin
