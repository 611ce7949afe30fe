// AVIF pictures through libavif (AV1 by dav1d or whichever decoder libavif
// has): the primary image or the first frame of a sequence, any bit depth
// and chroma subsampling, converted to 8-bit RGB by libavif; alpha is
// dropped. libavif leaves the clean-aperture crop, rotation and mirroring
// properties to its caller: they are applied here, in that order.

#include "image/Decoders.h"

#include <avif/avif.h>

#include <algorithm>
#include <memory>

namespace pagrin {
namespace {

struct DecoderCloser {
    ::avifDecoder* decoder;
    ~DecoderCloser() { avifDecoderDestroy(decoder); }
};

std::string resultText(avifResult result, const ::avifDecoder* decoder)
{
    std::string text = avifResultToString(result);
    if (decoder->diag.error[0])
        text += std::string(": ") + decoder->diag.error;
    return text;
}

struct ImageDeleter {
    void operator()(avifImage* image) const { avifImageDestroy(image); }
};

// What a turn of irot's angle quarter turns anticlockwise followed by imir's
// mirror (mode 0: top and bottom exchanged, 1: left and right) amounts to.
Orientation transformOrientation(const avifImage& image)
{
    static constexpr Orientation byTurn[4][3] = {
        // no mirror, top and bottom, left and right
        {Orientation::Upright, Orientation::MirrorTopBottom, Orientation::MirrorLeftRight},
        {Orientation::TurnAnticlockwise, Orientation::Transpose, Orientation::Transverse},
        {Orientation::Turn180, Orientation::MirrorLeftRight, Orientation::MirrorTopBottom},
        {Orientation::TurnClockwise, Orientation::Transverse, Orientation::Transpose},
    };
    const unsigned turn = (image.transformFlags & AVIF_TRANSFORM_IROT) && image.irot.angle < 4 ? image.irot.angle : 0;
    unsigned mirror = 0;
    if ((image.transformFlags & AVIF_TRANSFORM_IMIR) && image.imir.mode < 2)
        mirror = image.imir.mode == 0 ? 1 : 2;
    return byTurn[turn][mirror];
}

// The part of the picture the clean aperture keeps, as a view of image's
// planes; nullptr for the whole picture (no crop, or one that is not valid).
std::unique_ptr<avifImage, ImageDeleter> cleanAperture(const avifImage& image)
{
    if (!(image.transformFlags & AVIF_TRANSFORM_CLAP))
        return nullptr;
    avifCropRect rect{};
    avifDiagnostics diag{};
    if (!avifCropRectConvertCleanApertureBox(&rect, &image.clap, image.width, image.height, image.yuvFormat, &diag)
        || (rect.width == image.width && rect.height == image.height))
        return nullptr;
    std::unique_ptr<avifImage, ImageDeleter> view(avifImageCreateEmpty());
    if (!view || avifImageSetViewRect(view.get(), &image, &rect) != AVIF_RESULT_OK)
        return nullptr;
    return view;
}

class AvifDecoder final : public PictureDecoder {
public:
    ImageFormat format() const override { return ImageFormat::Avif; }
    const char* name() const override { return "AVIF"; }

    bool decode(const uint8_t* data, size_t size, PageImage& out, std::string& error,
                int64_t maxPixels) const override
    {
        out.clear();
        const avifROData head{data, size};
        if (size < 12 || !avifPeekCompatibleFileType(&head)) {
            error = "not an AVIF file";
            return false;
        }
        DecoderCloser closer{avifDecoderCreate()};
        ::avifDecoder* decoder = closer.decoder;
        if (!decoder) {
            error = "out of memory";
            return false;
        }
        decoder->maxThreads = 1;
        decoder->ignoreExif = AVIF_TRUE;
        decoder->ignoreXMP = AVIF_TRUE;
        // Files that other readers show, such as those of encoders that
        // leave out the pixel information property, are taken too.
        decoder->strictFlags = AVIF_STRICT_DISABLED;
        // The AV1 decoder refuses frames beyond this count of pixels itself,
        // whatever the container's properties claim.
        decoder->imageSizeLimit = uint32_t(std::clamp<int64_t>(maxPixels, 1, AVIF_DEFAULT_IMAGE_SIZE_LIMIT));
        avifResult result = avifDecoderSetIOMemory(decoder, data, size);
        if (result == AVIF_RESULT_OK)
            result = avifDecoderParse(decoder);
        if (result != AVIF_RESULT_OK) {
            error = resultText(result, decoder);
            return false;
        }
        const avifImage* image = decoder->image;
        if (!withinPixelLimit(image->width, image->height, maxPixels)) {
            error = pixelLimitMessage(image->width, image->height);
            return false;
        }
        result = avifDecoderNextImage(decoder);
        if (result != AVIF_RESULT_OK) {
            error = resultText(result, decoder);
            return false;
        }
        // libavif scales a coded picture of another size than the header's
        // to the header's size (so a small file can cost what a picture of
        // its header's size costs, within the pixel limit); checked again
        // all the same.
        image = decoder->image;
        if (!withinPixelLimit(image->width, image->height, maxPixels)) {
            error = pixelLimitMessage(image->width, image->height);
            return false;
        }
        const std::unique_ptr<avifImage, ImageDeleter> cropped = cleanAperture(*image);
        const Orientation orientation = transformOrientation(*image);
        if (cropped)
            image = cropped.get();
        // A picture to be turned is converted beside out first.
        PageImage stored;
        PageImage& converted = orientation == Orientation::Upright ? out : stored;
        if (!converted.reset(int32_t(image->width), int32_t(image->height))) {
            error = "out of memory";
            return false;
        }
        avifRGBImage rgb;
        avifRGBImageSetDefaults(&rgb, image);
        rgb.format = AVIF_RGB_FORMAT_RGB;
        rgb.depth = 8;
        rgb.ignoreAlpha = AVIF_TRUE;
        // Bilinear chroma, rather than libavif's automatic choice, which
        // depends on whether the build has libyuv.
        rgb.chromaUpsampling = AVIF_CHROMA_UPSAMPLING_BEST_QUALITY;
        rgb.pixels = converted.pixels.data();
        rgb.rowBytes = uint32_t(converted.stride);
        // Without the alpha plane: given one, libavif 0.11 premultiplies
        // the colours into an RGB picture, where the other formats drop
        // alpha and keep the colours as stored.
        avifImage opaque = *image;
        opaque.alphaPlane = nullptr;
        opaque.alphaRowBytes = 0;
        result = avifImageYUVToRGB(&opaque, &rgb);
        if (result != AVIF_RESULT_OK) {
            error = resultText(result, decoder);
            out.clear();
            return false;
        }
        if (orientation != Orientation::Upright && !orientPicture(stored, orientation, out)) {
            error = "out of memory";
            return false;
        }
        return true;
    }
};

} // namespace

const PictureDecoder& avifDecoder()
{
    static const AvifDecoder decoder;
    return decoder;
}

} // namespace pagrin
