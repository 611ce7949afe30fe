// JPEG XL pictures through libjxl: the first frame (animation frames drawn
// on the canvas), any bit depth, grey or colour, delivered as 8-bit RGB;
// alpha is dropped. Pictures stored in libjxl's own colour space (lossy
// files) come out as sRGB, the colour space the other formats' numbers are
// taken to be in. libjxl turns the picture as its orientation field says
// and gives the upright size in the basic information.

#include "image/Decoders.h"

#include <jxl/decode.h>

namespace pagrin {
namespace {

struct DecoderCloser {
    JxlDecoder* decoder;
    ~DecoderCloser() { JxlDecoderDestroy(decoder); }
};

bool run(JxlDecoder* dec, PageImage& out, std::string& error, int64_t maxPixels)
{
    const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    JxlBasicInfo info{};
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(dec);
        switch (status) {
        case JXL_DEC_BASIC_INFO:
            if (JxlDecoderGetBasicInfo(dec, &info) != JXL_DEC_SUCCESS) {
                error = "damaged JPEG XL header";
                return false;
            }
            if (!withinPixelLimit(info.xsize, info.ysize, maxPixels)) {
                error = pixelLimitMessage(info.xsize, info.ysize);
                return false;
            }
            break;
        case JXL_DEC_COLOR_ENCODING: {
            JxlColorEncoding srgb{};
            srgb.color_space = info.num_color_channels == 1 ? JXL_COLOR_SPACE_GRAY : JXL_COLOR_SPACE_RGB;
            srgb.white_point = JXL_WHITE_POINT_D65;
            srgb.primaries = JXL_PRIMARIES_SRGB;
            srgb.transfer_function = JXL_TRANSFER_FUNCTION_SRGB;
            srgb.rendering_intent = JXL_RENDERING_INTENT_RELATIVE;
            // Refused, and harmless, for pictures kept in their own colours.
            JxlDecoderSetPreferredColorProfile(dec, &srgb);
            break;
        }
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
            size_t bytes = 0;
            if (!out.reset(int32_t(info.xsize), int32_t(info.ysize))) {
                error = "out of memory";
                return false;
            }
            if (JxlDecoderImageOutBufferSize(dec, &format, &bytes) != JXL_DEC_SUCCESS
                || bytes != out.stride * size_t(out.height)
                || JxlDecoderSetImageOutBuffer(dec, &format, out.pixels.data(), bytes) != JXL_DEC_SUCCESS) {
                error = "unsupported pixel layout";
                return false;
            }
            break;
        }
        case JXL_DEC_FULL_IMAGE:
            // The first frame is all we take.
            if (out.empty()) {
                error = "no picture in the file";
                return false;
            }
            return true;
        case JXL_DEC_SUCCESS:
            error = "no picture in the file";
            return false;
        case JXL_DEC_NEED_MORE_INPUT:
            error = "unexpected end of data";
            return false;
        case JXL_DEC_ERROR:
            error = "damaged JPEG XL data";
            return false;
        default:
            error = "unexpected JPEG XL decoder event";
            return false;
        }
    }
}

class JxlPictureDecoder final : public PictureDecoder {
public:
    ImageFormat format() const override { return ImageFormat::Jxl; }
    const char* name() const override { return "JPEG XL"; }

    bool decode(const uint8_t* data, size_t size, PageImage& out, std::string& error,
                int64_t maxPixels) const override
    {
        out.clear();
        const JxlSignature signature = JxlSignatureCheck(data, size);
        if (signature != JXL_SIG_CODESTREAM && signature != JXL_SIG_CONTAINER) {
            error = "not a JPEG XL file";
            return false;
        }
        // Without a parallel runner libjxl decodes in the calling thread.
        DecoderCloser closer{JxlDecoderCreate(nullptr)};
        JxlDecoder* dec = closer.decoder;
        if (!dec) {
            error = "out of memory";
            return false;
        }
        if (JxlDecoderSubscribeEvents(dec, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE)
                != JXL_DEC_SUCCESS
            || JxlDecoderSetInput(dec, data, size) != JXL_DEC_SUCCESS) {
            error = "cannot set up the JPEG XL decoder";
            return false;
        }
        JxlDecoderCloseInput(dec);
        const bool ok = run(dec, out, error, maxPixels);
        if (!ok)
            out.clear();
        return ok;
    }
};

} // namespace

const PictureDecoder& jxlDecoder()
{
    static const JxlPictureDecoder decoder;
    return decoder;
}

} // namespace pagrin
