/*
 * Builds synthetic RGB pictures, encodes them in memory with libwebp, libavif, libjxl or libheif,
 * and decodes such files back to 8-bit RGB through the same libraries. testPicture makes the
 * pixels, encodePicture and libraryDecode pick the encoder or decoder by format, and claimingSize
 * forges files whose header announces another size than the picture behind it. The per-format
 * functions keep no state between calls: each creates its library objects, copies the result into
 * a vector and releases them. rgb8 and rgba8 bring deep pictures down to 8 bits for the paths that
 * need it. Failures of the libraries that are checked end in fail, which throws.
 */
#include "NewFormatPictures.h"

#include <avif/avif.h>
#include <jxl/decode.h>
#include <jxl/encode.h>
#include <libheif/heif.h>
#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace pagrin::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// Being noreturn lets the functions that switch over the format end in a call to it without
// returning a value.
[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what);
}

// 8-bit RGB of a picture, deep or not.
Bytes rgb8(const RgbPicture& p)
{
    // An 8-bit picture already has the wanted layout and is returned as a copy.
    if (!p.deep)
        return p.bytes;
    Bytes out(size_t(p.width) * p.height * 3);
    for (size_t i = 0; i < out.size(); ++i) {
        uint16_t v;
        std::memcpy(&v, p.bytes.data() + 2 * i, 2);
        // Rounds to the nearest of 0..255 instead of cutting off the low byte: 10280 (40 * 257)
        // gives 40, while 10479 gives 41, where a plain shift would give 40. The sum stays within
        // 32 bits for every 16-bit sample.
        out[i] = uint8_t((v * 255u + 32767u) / 65535u);
    }
    return out;
}

// Adds an alpha that depends on the position and stays within 56..255: at x = 10, y = 6 it is 255
// - 100 = 155. It never reaches 0, which matters for lossless WebP, since libwebp's simple calls
// may change the colours of fully transparent pixels. encodeHeif repeats this formula for its own
// samples.
Bytes rgba8(const RgbPicture& p)
{
    const Bytes rgb = rgb8(p);
    Bytes out;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* c = rgb.data() + (size_t(y) * p.width + x) * 3;
            out.insert(out.end(), {c[0], c[1], c[2], uint8_t(255 - (x * 7 + y * 5) % 200)});
        }
    }
    return out;
}

// ---- WebP

Bytes encodeWebp(const RgbPicture& p, const Encoding& e)
{
    // libwebp allocates the output itself and returns its size, 0 meaning failure. The buffer is
    // therefore copied into the vector and given back with WebPFree, not with delete or free.
    uint8_t* data = nullptr;
    size_t size = 0;
    if (e.alpha) {
        const Bytes rgba = rgba8(p);
        size = e.lossless ? WebPEncodeLosslessRGBA(rgba.data(), p.width, p.height, p.width * 4, &data)
                          : WebPEncodeRGBA(rgba.data(), p.width, p.height, p.width * 4, 90, &data);
    } else {
        const Bytes rgb = rgb8(p);
        size = e.lossless ? WebPEncodeLosslessRGB(rgb.data(), p.width, p.height, p.width * 3, &data)
                          : WebPEncodeRGB(rgb.data(), p.width, p.height, p.width * 3, 90, &data);
    }
    if (size == 0)
        fail("WebP encoding failed");
    Bytes out(data, data + size);
    WebPFree(data);
    return out;
}

// Animations through libwebp's compositor, stills through its simple call.
RgbPicture decodeWebp(const Bytes& file)
{
    RgbPicture p;
    WebPBitstreamFeatures features;
    // A file whose features cannot be read falls through to the simple call below, which reports
    // the failure. Of an animation only the first composed frame is returned.
    if (WebPGetFeatures(file.data(), file.size(), &features) == VP8_STATUS_OK && features.has_animation) {
        const WebPData data{file.data(), file.size()};
        WebPAnimDecoderOptions options;
        WebPAnimDecoderOptionsInit(&options);
        // This mode leaves the colours not premultiplied, so dropping the alpha afterwards gives
        // the colours themselves.
        options.color_mode = MODE_RGBA;
        WebPAnimDecoder* dec = WebPAnimDecoderNew(&data, &options);
        WebPAnimInfo info;
        uint8_t* canvas = nullptr;
        int timestamp = 0;
        // The order matters: a null decoder stops the chain before the other calls use it, and the
        // info must be read before its canvas size is.
        if (!dec || !WebPAnimDecoderGetInfo(dec, &info) || !WebPAnimDecoderGetNext(dec, &canvas, &timestamp))
            fail("libwebp cannot decode the animation");
        p.width = int(info.canvas_width);
        p.height = int(info.canvas_height);
        // The canvas belongs to the decoder, so its pixels are copied out, three bytes of every
        // four, before the decoder is deleted.
        for (size_t i = 0; i < size_t(p.width) * p.height; ++i)
            p.bytes.insert(p.bytes.end(), canvas + 4 * i, canvas + 4 * i + 3);
        WebPAnimDecoderDelete(dec);
        return p;
    }
    uint8_t* rgb = WebPDecodeRGB(file.data(), file.size(), &p.width, &p.height);
    if (!rgb)
        fail("libwebp cannot decode");
    p.bytes.assign(rgb, rgb + size_t(p.width) * p.height * 3);
    WebPFree(rgb);
    return p;
}

// ---- AVIF

Bytes encodeAvif(const RgbPicture& p, const Encoding& e)
{
    // Lossless needs 4:4:4, because 4:2:0 averages the chroma of neighbouring pixels and the
    // identity matrix below is only defined without subsampling.
    avifImage* image = avifImageCreate(uint32_t(p.width), uint32_t(p.height), uint32_t(e.bitDepth),
                                       e.lossless ? AVIF_PIXEL_FORMAT_YUV444 : AVIF_PIXEL_FORMAT_YUV420);
    // With the identity matrix the planes hold the green, blue and red samples themselves, so no
    // rounding of a colour conversion gets in.
    if (e.lossless)
        image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_IDENTITY;
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, image);
    // Both buffers are declared outside the branches because rgb.pixels only points into them and
    // they must live until the conversion is done. The copy in source is needed since that pointer
    // is not const while the picture is.
    Bytes rgba = e.alpha ? rgba8(p) : Bytes();
    Bytes source = p.bytes;
    if (e.alpha) {
        rgb.format = AVIF_RGB_FORMAT_RGBA;
        // Pictures with alpha go in through rgba8 and so with 8 bits a channel, even when the
        // picture is deep or the stored depth is 10 or 12.
        rgb.depth = 8;
        rgb.pixels = rgba.data();
        rgb.rowBytes = uint32_t(p.width * 4);
    } else {
        rgb.format = AVIF_RGB_FORMAT_RGB;
        rgb.depth = p.deep ? 16 : 8;
        rgb.pixels = source.data();
        // Rows follow each other without padding: a deep picture 48 pixels wide has 48 * 3 * 2 =
        // 288 bytes a row.
        rgb.rowBytes = uint32_t(p.width * 3 * (p.deep ? 2 : 1));
    }
    if (avifImageRGBToYUV(image, &rgb) != AVIF_RESULT_OK) {
        avifImageDestroy(image);
        fail("AVIF conversion failed");
    }
    avifEncoder* encoder = avifEncoderCreate();
    encoder->speed = AVIF_SPEED_FASTEST;
    encoder->maxThreads = 1;
    const int quantizer = e.lossless ? AVIF_QUANTIZER_LOSSLESS : 10;
    // Equal minimum and maximum pin the quantizer, so the encoder cannot pick a coarser one. The
    // scale runs from 0 (lossless) to 63, which makes 10 a high quality.
    encoder->minQuantizer = encoder->maxQuantizer = quantizer;
    encoder->minQuantizerAlpha = encoder->maxQuantizerAlpha = quantizer;
    avifRWData output = AVIF_DATA_EMPTY;
    // The result is kept and looked at only after the encoder and image are destroyed, because
    // fail throws and would skip their release.
    const avifResult result = avifEncoderWrite(encoder, image, &output);
    avifEncoderDestroy(encoder);
    avifImageDestroy(image);
    if (result != AVIF_RESULT_OK)
        fail(std::string("AVIF encoding failed: ") + avifResultToString(result));
    Bytes out(output.data, output.data + output.size);
    avifRWDataFree(&output);
    return out;
}

RgbPicture decodeAvif(const Bytes& file)
{
    avifDecoder* decoder = avifDecoderCreate();
    avifImage* image = avifImageCreateEmpty();
    // A failed read or conversion just leaves p.bytes empty. The one check at the end then covers
    // both, after the image and decoder have been destroyed.
    const avifResult result = avifDecoderReadMemory(decoder, image, file.data(), file.size());
    RgbPicture p;
    if (result == AVIF_RESULT_OK) {
        avifRGBImage rgb;
        avifRGBImageSetDefaults(&rgb, image);
        // RGBA, alpha then dropped: libavif premultiplies the colours of a
        // picture with alpha that it converts to RGB. Deep pictures at 16
        // bits: libavif's path from them to 8-bit RGBA (libyuv's) upsamples
        // chroma unlike all its others.
        const bool deep = image->depth > 8;
        rgb.format = AVIF_RGB_FORMAT_RGBA;
        rgb.depth = deep ? 16 : 8;
        rgb.chromaUpsampling = AVIF_CHROMA_UPSAMPLING_BEST_QUALITY;
        avifRGBImageAllocatePixels(&rgb);
        if (avifImageYUVToRGB(image, &rgb) == AVIF_RESULT_OK) {
            p.width = int(image->width);
            p.height = int(image->height);
            for (uint32_t y = 0; y < image->height; ++y) {
                for (uint32_t x = 0; x < image->width; ++x) {
                    for (uint32_t c = 0; c < 3; ++c) {
                        // Rows are found through rowBytes, and the step within a row is four
                        // samples a pixel, of one or two bytes: in a deep picture x = 5, c = 2
                        // lies at byte (5 * 4 + 2) * 2 = 44. The loop over c stops at 3 and so
                        // skips the alpha.
                        const uint8_t* at = rgb.pixels + y * rgb.rowBytes + (x * 4 + c) * (deep ? 2 : 1);
                        uint16_t v = at[0];
                        // libavif stores 16-bit samples in native order, so copying two bytes
                        // gives the value. The scaling below is that of rgb8, which keeps both
                        // sides of a comparison rounded alike.
                        if (deep)
                            std::memcpy(&v, at, 2);
                        p.bytes.push_back(deep ? uint8_t((v * 255u + 32767u) / 65535u) : uint8_t(v));
                    }
                }
            }
        }
        avifRGBImageFreePixels(&rgb);
    }
    avifImageDestroy(image);
    avifDecoderDestroy(decoder);
    if (p.bytes.empty())
        fail("libavif cannot decode");
    return p;
}

// ---- JPEG XL

Bytes encodeJxl(const RgbPicture& p, const Encoding& e)
{
    // The deleter frees the encoder on every way out, including the throws below. The frame
    // settings created later belong to the encoder and are not freed on their own.
    std::unique_ptr<JxlEncoder, void (*)(JxlEncoder*)> enc(JxlEncoderCreate(nullptr), JxlEncoderDestroy);
    const uint32_t channels = e.grey ? 1 : 3;
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = uint32_t(p.width);
    info.ysize = uint32_t(p.height);
    info.bits_per_sample = p.deep ? 16 : 8;
    info.num_color_channels = channels;
    // Lossless coding needs the original profile kept. Without it libjxl converts the colours to
    // its own XYB space, which is not reversible to the exact samples.
    info.uses_original_profile = e.lossless ? JXL_TRUE : JXL_FALSE;
    if (e.alpha) {
        info.num_extra_channels = 1;
        info.alpha_bits = info.bits_per_sample;
    }
    // libjxl expects this order: basic info, then the colour encoding, then the frame. The channel
    // counts set here must also agree with the pixel format passed with the frame.
    if (JxlEncoderSetBasicInfo(enc.get(), &info) != JXL_ENC_SUCCESS)
        fail("JPEG XL basic info refused");
    JxlColorEncoding colour;
    JxlColorEncodingSetToSRGB(&colour, e.grey ? JXL_TRUE : JXL_FALSE);
    if (JxlEncoderSetColorEncoding(enc.get(), &colour) != JXL_ENC_SUCCESS)
        fail("JPEG XL colour encoding refused");
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(enc.get(), nullptr);
    JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_EFFORT, 3);
    if (e.lossless)
        JxlEncoderSetFrameLossless(settings, JXL_TRUE);
    // Samples: the picture's channels (grey takes the green one), then alpha.
    const size_t sampleBytes = p.deep ? 2 : 1;
    const uint32_t samples = channels + (e.alpha ? 1 : 0);
    Bytes buffer;
    for (int i = 0; i < p.width * p.height; ++i) {
        // px points at the red sample of pixel i. For grey, the range from one to two sample sizes
        // further is the green one: bytes 2 and 3 of the six of a deep pixel.
        const uint8_t* px = p.bytes.data() + size_t(i) * 3 * sampleBytes;
        if (e.grey)
            buffer.insert(buffer.end(), px + sampleBytes, px + 2 * sampleBytes);
        else
            buffer.insert(buffer.end(), px, px + 3 * sampleBytes);
        if (e.alpha) {
            // This alpha follows the running pixel number, unlike that of rgba8. Writing the same
            // byte twice for 16 bits scales it exactly and in either byte order: 155 becomes
            // 0x9B9B = 39835 = 155 * 257.
            const uint8_t a = uint8_t(255 - i % 200);
            for (size_t k = 0; k < sampleBytes; ++k)
                buffer.push_back(a);
        }
    }
    // The last field, an alignment of 0, says that rows have no padding, as the buffer was filled.
    // Native order matches the samples of deep pictures.
    const JxlPixelFormat format{samples, p.deep ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    if (JxlEncoderAddImageFrame(settings, &format, buffer.data(), buffer.size()) != JXL_ENC_SUCCESS)
        fail("JPEG XL frame refused");
    // Tells the encoder that no frame follows. It has to come before the output loop, which could
    // otherwise not finish the file.
    JxlEncoderCloseInput(enc.get());
    Bytes out(4096);
    uint8_t* next = out.data();
    size_t avail = out.size();
    for (;;) {
        const JxlEncoderStatus status = JxlEncoderProcessOutput(enc.get(), &next, &avail);
        if (status == JXL_ENC_SUCCESS)
            break;
        if (status != JXL_ENC_NEED_MORE_OUTPUT)
            fail("JPEG XL encoding failed");
        // The library moves next and avail forward as it writes. The offset is taken before the
        // resize because that may move the vector and leave next dangling: with 4096 bytes used of
        // 4096, the vector grows to 8192, next points at byte 4096 and avail is 4096.
        const size_t used = size_t(next - out.data());
        out.resize(out.size() * 2);
        next = out.data() + used;
        avail = out.size() - used;
    }
    // Cuts off the unused tail of the last doubling.
    out.resize(size_t(next - out.data()));
    return out;
}

// RGBA out, alpha then dropped: another pixel format than the decoder's.
RgbPicture decodeJxl(const Bytes& file)
{
    std::unique_ptr<JxlDecoder, void (*)(JxlDecoder*)> dec(JxlDecoderCreate(nullptr), JxlDecoderDestroy);
    JxlDecoderSubscribeEvents(dec.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE);
    // The pixels come out as stored, without any recorded orientation applied.
    JxlDecoderSetKeepOrientation(dec.get(), JXL_TRUE);
    JxlDecoderSetInput(dec.get(), file.data(), file.size());
    JxlDecoderCloseInput(dec.get());
    const JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    JxlBasicInfo info{};
    Bytes rgba;
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(dec.get());
        if (status == JXL_DEC_BASIC_INFO) {
            JxlDecoderGetBasicInfo(dec.get(), &info);
        } else if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
            // The basic info event comes before this one, so info already holds the size. The
            // buffer takes four bytes a pixel: 32 x 24 needs 3072.
            rgba.resize(size_t(info.xsize) * info.ysize * 4);
            JxlDecoderSetImageOutBuffer(dec.get(), &format, rgba.data(), rgba.size());
        } else if (status == JXL_DEC_FULL_IMAGE) {
            // Stops at the first full image, so later frames are not read. Any status not named
            // here, a request for more input included, ends in fail, so a file cut short cannot
            // keep the loop going.
            break;
        } else {
            fail("libjxl cannot decode");
        }
    }
    RgbPicture p{int(info.xsize), int(info.ysize), false, {}};
    for (size_t i = 0; i < rgba.size(); i += 4)
        p.bytes.insert(p.bytes.end(), rgba.begin() + std::ptrdiff_t(i), rgba.begin() + std::ptrdiff_t(i + 3));
    return p;
}

// ---- HEIF

heif_error writeToVector(heif_context*, const void* data, size_t size, void* userdata)
{
    // libheif passes back the pointer given to heif_context_write, here the output vector.
    // Appending keeps the result right even if the data arrives in several pieces.
    auto* out = static_cast<Bytes*>(userdata);
    out->insert(out->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// Turns a libheif error into an exception. The raw pointers it returns are put into a unique_ptr
// right after the check, so that later throws release them.
void check(const heif_error& e, const char* what)
{
    if (e.code != heif_error_Ok)
        fail(std::string(what) + ": " + (e.message ? e.message : ""));
}

Bytes encodeHeif(const RgbPicture& p, const Encoding& e)
{
    heif_init(nullptr);
    std::unique_ptr<heif_context, void (*)(heif_context*)> ctx(heif_context_alloc(), heif_context_free);
    heif_encoder* encoderRaw = nullptr;
    check(heif_context_get_encoder_for_format(ctx.get(), heif_compression_HEVC, &encoderRaw), "no HEVC encoder");
    std::unique_ptr<heif_encoder, void (*)(heif_encoder*)> encoder(encoderRaw, heif_encoder_release);
    if (e.lossless)
        check(heif_encoder_set_lossless(encoder.get(), 1), "lossless refused");
    else
        check(heif_encoder_set_lossy_quality(encoder.get(), 90), "quality refused");
    // The layout of the plane follows the stored depth asked for, not the depth of the picture: an
    // 8-bit picture can be stored with 10 bits.
    const bool deep = e.bitDepth > 8;
    const heif_chroma chroma = deep ? (e.alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                    : (e.alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image* imageRaw = nullptr;
    check(heif_image_create(p.width, p.height, heif_colorspace_RGB, chroma, &imageRaw), "image refused");
    std::unique_ptr<heif_image, void (*)(const heif_image*)> image(imageRaw, heif_image_release);
    check(heif_image_add_plane(image.get(), heif_channel_interleaved, p.width, p.height, deep ? e.bitDepth : 8),
          "plane refused");
    // The stride may be larger than the row's own bytes, so the rows are addressed through it
    // below.
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    const Bytes rgb = rgb8(p);
    const int channels = e.alpha ? 4 : 3;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const size_t i = size_t(y) * p.width + x;
            for (int c = 0; c < channels; ++c) {
                // Colours start as 8-bit values, or are read as full 16-bit samples for a deep
                // picture just below. The alpha is always made as 8 bits, with the formula of
                // rgba8.
                uint16_t v = c < 3 ? (p.deep ? 0 : rgb[i * 3 + c]) : uint16_t(255 - (x * 7 + y * 5) % 200);
                if (c < 3 && p.deep)
                    std::memcpy(&v, p.bytes.data() + (i * 3 + c) * 2, 2);
                // Deep samples are shifted down and 8-bit ones up to the stored depth. For 10
                // bits, 10280 >> 6 and 40 << 2 both give 160, and an alpha of 155 becomes 620.
                if (deep) {
                    // Little-endian samples of bitDepth bits.
                    const uint16_t sample = c < 3 && p.deep ? uint16_t(v >> (16 - e.bitDepth))
                                                            : uint16_t(v << (e.bitDepth - 8));
                    uint8_t* at = plane + size_t(y) * stride + (size_t(x) * channels + c) * 2;
                    // The bytes are written one by one, low byte first, because the chosen layout
                    // is little-endian whatever the host is.
                    at[0] = uint8_t(sample);
                    at[1] = uint8_t(sample >> 8);
                } else {
                    plane[size_t(y) * stride + size_t(x) * channels + c] = uint8_t(v);
                }
            }
        }
    }
    std::unique_ptr<heif_encoding_options, void (*)(heif_encoding_options*)> options(heif_encoding_options_alloc(),
                                                                                     heif_encoding_options_free);
    // The pixels are handed over as they are and the orientation is only recorded beside them. The
    // enumeration has the EXIF numbers 1..8, which is why a cast is enough.
    options->image_orientation = heif_orientation(e.orientation);
    check(heif_context_encode_image(ctx.get(), image.get(), encoder.get(), options.get(), nullptr), "encoding failed");
    Bytes out;
    heif_writer writer{1, writeToVector};
    check(heif_context_write(ctx.get(), &writer, &out), "writing failed");
    return out;
}

// Planar RGB out: another chroma than the decoder's.
RgbPicture decodeHeif(const Bytes& file)
{
    heif_init(nullptr);
    std::unique_ptr<heif_context, void (*)(heif_context*)> ctx(heif_context_alloc(), heif_context_free);
    // The context keeps reading from the caller's bytes, so file must outlive it, which it does as
    // the context ends with this function.
    check(heif_context_read_from_memory_without_copy(ctx.get(), file.data(), file.size(), nullptr),
          "libheif cannot read");
    heif_image_handle* handleRaw = nullptr;
    check(heif_context_get_primary_image_handle(ctx.get(), &handleRaw), "no primary image");
    std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> handle(handleRaw,
                                                                                  heif_image_handle_release);
    heif_decoding_options* options = heif_decoding_options_alloc();
    // Leaves out recorded turns, mirrorings and crops, so the result is the coded picture as
    // stored and not the upright one.
    options->ignore_transformations = 1;
    options->convert_hdr_to_8bit = 1;
    heif_image* imageRaw = nullptr;
    // The error is checked only after the options are freed, because check may throw.
    const heif_error e = heif_decode_image(handle.get(), &imageRaw, heif_colorspace_RGB, heif_chroma_444, options);
    heif_decoding_options_free(options);
    check(e, "libheif cannot decode");
    std::unique_ptr<heif_image, void (*)(const heif_image*)> image(imageRaw, heif_image_release);
    RgbPicture p{heif_image_get_width(image.get(), heif_channel_R), heif_image_get_height(image.get(), heif_channel_R),
                 false, {}};
    int strides[3] = {};
    const uint8_t* planes[3] = {
        heif_image_get_plane_readonly(image.get(), heif_channel_R, &strides[0]),
        heif_image_get_plane_readonly(image.get(), heif_channel_G, &strides[1]),
        heif_image_get_plane_readonly(image.get(), heif_channel_B, &strides[2]),
    };
    if (!planes[0] || !planes[1] || !planes[2])
        fail("libheif gave no planes");
    // Deep pictures keep their depth in planar RGB: little-endian samples.
    const int bits = heif_image_get_bits_per_pixel_range(image.get(), heif_channel_R);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                // Each plane has its own stride, so the offset is worked out for each channel.
                if (bits <= 8) {
                    p.bytes.push_back(planes[c][size_t(y) * strides[c] + x]);
                } else {
                    const uint8_t* at = planes[c] + size_t(y) * strides[c] + size_t(x) * 2;
                    // Scales from 0..top to 0..255, rounding to nearest: with 10 bits top is 1023,
                    // and 160 gives (160 * 255 + 511) / 1023 = 40.
                    const unsigned v = at[0] | unsigned(at[1]) << 8, top = (1u << bits) - 1;
                    p.bytes.push_back(uint8_t((v * 255 + top / 2) / top));
                }
            }
        }
    }
    return p;
}

// Appends the lowest bytes of value, low byte first, and drops the rest: 31 in three bytes is 31,
// 0, 0. WebP's chunk fields use this order.
void putLe(Bytes& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// JPEG XL packs header fields from the lowest bit of each byte up.
class BitWriter {
public:
    // Writes the low bits of value, lowest first, continuing in the byte the last call left
    // unfinished. A new zero byte is opened whenever the bit count is a multiple of 8, so there is
    // always a last byte to set bits in.
    void put(uint32_t value, int bits)
    {
        for (int i = 0; i < bits; ++i) {
            if (count_ % 8 == 0)
                bytes_.push_back(0);
            bytes_.back() |= uint8_t(((value >> i) & 1) << (count_ % 8));
            ++count_;
        }
    }
    // Fills up with zero bits to the next byte boundary: after 13 bits it adds 3, after 16 none,
    // thanks to the outer remainder.
    void align() { put(0, (8 - count_ % 8) % 8); }
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
    int count_ = 0;
};

// The size as U32(Bits(9) + 1, Bits(13) + 1, Bits(18) + 1, Bits(30) + 1).
void putJxlDimension(BitWriter& bits, uint32_t value)
{
    // Sizes are stored less one, so value must be at least 1, and at most 2^30 to fit the widest
    // field.
    const uint32_t v = value - 1;
    const int widths[] = {9, 13, 18, 30};
    for (uint32_t selector = 0; selector < 4; ++selector) {
        // Takes the first width that holds v: 512 gives v = 511 and fits 9 bits, 513 gives 512 and
        // needs 13, and 65535 needs 18. The last selector is taken without a test.
        if (selector == 3 || v < (uint32_t(1) << widths[selector])) {
            bits.put(selector, 2);
            bits.put(v, widths[selector]);
            return;
        }
    }
}

// Overwrites the size in every image size property, found by its four-letter type rather than by
// walking the boxes. A file can hold several, for instance one for the colours and one for the
// alpha, and they have to go on agreeing.
void patchIspe(Bytes& file, uint32_t width, uint32_t height)
{
    bool found = false;
    // The bound keeps all 16 bytes from the type to the end of the height inside the file, and a
    // shorter file simply gives no match.
    for (size_t i = 0; i + 16 <= file.size(); ++i) {
        if (std::memcmp(file.data() + i, "ispe", 4) == 0) {
            // Version and flags, then the width and height, big-endian.
            for (int k = 0; k < 4; ++k) {
                // The highest byte goes first: 100000 is written as 0, 1, 0x86, 0xA0.
                file[i + 8 + size_t(k)] = uint8_t(width >> (24 - 8 * k));
                file[i + 12 + size_t(k)] = uint8_t(height >> (24 - 8 * k));
            }
            found = true;
        }
    }
    if (!found)
        fail("no image size property");
}

} // namespace

std::vector<uint8_t> claimingSize(NewFormat format, uint32_t width, uint32_t height)
{
    const RgbPicture small = testPicture(32, 24);
    switch (format) {
    case NewFormat::Webp: {
        // An animation whose canvas has the claimed size, its one frame a
        // small lossless picture cut short: a still's size is that of its
        // coded picture, which libwebp checks against an extended header.
        const Bytes still = encodePicture(NewFormat::Webp, small, Encoding{true});
        // Drops the 12 bytes of the still's RIFF header and keeps the first half of its chunks: of
        // a 212-byte file, 100 of the remaining 200 bytes.
        const Bytes image(still.begin() + 12, still.begin() + 12 + std::ptrdiff_t((still.size() - 12) / 2));
        Bytes out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'X'};
        // The extended header has 10 bytes: four of flags, then the canvas width and height less
        // one in three bytes each. A claimed size must therefore lie within 1..2^24.
        putLe(out, 10, 4);
        putLe(out, 0x02, 4);  // animation
        putLe(out, width - 1, 3);
        putLe(out, height - 1, 3);
        out.insert(out.end(), {'A', 'N', 'I', 'M'});
        // Six bytes of animation settings: a background colour and a loop count, where 0 repeats
        // without end.
        putLe(out, 6, 4);
        putLe(out, 0xFFFFFFFF, 4);
        putLe(out, 0, 2);
        out.insert(out.end(), {'A', 'N', 'M', 'F'});
        // The frame chunk states the length of the whole frame, 16 bytes of frame header plus all
        // the chunks, although only half of those follow: 216 for a 212-byte still.
        putLe(out, uint32_t(16 + still.size() - 12), 4);
        // The frame header: x and y offset, width and height less one, the duration in
        // milliseconds, then a byte of flags.
        putLe(out, 0, 3);
        putLe(out, 0, 3);
        putLe(out, uint32_t(small.width - 1), 3);
        putLe(out, uint32_t(small.height - 1), 3);
        putLe(out, 100, 3);
        out.push_back(0);
        out.insert(out.end(), image.begin(), image.end());
        // The RIFF size counts what follows its own field and can only be filled in now. It is
        // that of the bytes really present, so the cut shows in the frame chunk and not in the
        // container.
        const uint32_t riff = uint32_t(out.size() - 8);
        for (int k = 0; k < 4; ++k)
            out[4 + size_t(k)] = uint8_t(riff >> (8 * k));
        return out;
    }
    case NewFormat::Avif:
    case NewFormat::Heif: {
        // The file is encoded properly at 32 x 24 first. Only the size property changes
        // afterwards, so the coded picture keeps its real size.
        Bytes out = encodePicture(format, small);
        patchIspe(out, width, height);
        return out;
    }
    case NewFormat::Jxl: {
        // A bare codestream: the signature, the size header, default image
        // metadata, then a few bytes where a frame would be.
        BitWriter bits;
        // The two signature bytes fill whole bytes, so the size header starts at bit 0 of the
        // third. JPEG XL puts the height before the width.
        bits.put(0xFF, 8);
        bits.put(0x0A, 8);
        bits.put(0, 1);  // not a multiple of 8
        putJxlDimension(bits, height);
        bits.put(0, 3);  // no fixed aspect ratio: the width follows
        putJxlDimension(bits, width);
        bits.put(1, 1);  // all metadata default
        bits.align();
        // Filler computed from i instead of random, so that the same arguments give the same file
        // every time.
        for (int i = 0; i < 64; ++i)
            bits.put(uint32_t(i * 37 % 256), 8);
        return bits.bytes();
    }
    }
    fail("unknown format");
}

const char* formatName(NewFormat format)
{
    switch (format) {
    case NewFormat::Webp:
        return "webp";
    case NewFormat::Avif:
        return "avif";
    case NewFormat::Jxl:
        return "jxl";
    case NewFormat::Heif:
        return "heic";
    }
    // Reached only for a value outside the enumeration. Unlike the encoding and decoding calls,
    // this does not throw.
    return "?";
}

// The same arguments always give the same pixels. The seed changes only the blue gradient, which
// is enough to tell the frames of an animation or several pictures apart.
RgbPicture testPicture(int width, int height, bool deep, int seed)
{
    RgbPicture p{width, height, deep, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Smooth gradients with a dark frame and a bright block: what a
            // lossy codec keeps close.
            const bool edge = x == 2 || y == 2 || x == width - 3 || y == height - 3;
            // At 32 x 24 the block covers columns 17..23 and rows 9..15. The frame is one pixel
            // wide, two pixels in from each border, and is drawn over the block where they meet.
            const bool block = x > width / 2 && x < width * 3 / 4 && y > height / 3 && y < height * 2 / 3;
            // Red runs from 40 to 220 across the width and green from 60 to 220 down the height.
            // The maximum keeps the division defined for a picture one pixel wide or high.
            const int r = edge ? 20 : block ? 240 : 40 + (x * 180) / std::max(1, width - 1);
            const int g = edge ? 20 : block ? 230 : 60 + (y * 160) / std::max(1, height - 1);
            const int b = edge ? 30 : block ? 40 : (90 + seed * 30 + (x + y) * 2) % 256;
            for (int v : {r, g, b}) {
                // Multiplying by 257 spreads 0..255 over 0..65535, and the position then adds up
                // to 199. The sum still fits 16 bits because blue, made of even terms, is at most
                // 254: 254 * 257 + 199 = 65477.
                if (deep) {
                    // Low bits that an 8-bit path would lose.
                    const uint16_t wide = uint16_t(v * 257 + (x * 37 + y * 11) % 200);
                    // Makes room for two bytes, which the copy then fills in native order, as deep
                    // pictures are laid out.
                    p.bytes.push_back(0), p.bytes.push_back(0);
                    std::memcpy(p.bytes.data() + p.bytes.size() - 2, &wide, 2);
                } else {
                    p.bytes.push_back(uint8_t(v));
                }
            }
        }
    }
    return p;
}

// Options that a format's encoder does not read are ignored without an error: WebP takes lossless
// and alpha, AVIF these and the depth, JPEG XL these and grey, HEIF these, the depth and the
// orientation.
std::vector<uint8_t> encodePicture(NewFormat format, const RgbPicture& picture, const Encoding& encoding)
{
    switch (format) {
    case NewFormat::Webp:
        return encodeWebp(picture, encoding);
    case NewFormat::Avif:
        return encodeAvif(picture, encoding);
    case NewFormat::Jxl:
        return encodeJxl(picture, encoding);
    case NewFormat::Heif:
        return encodeHeif(picture, encoding);
    }
    fail("unknown format");
}

std::vector<uint8_t> encodeWebpAnimation(const std::vector<RgbPicture>& frames)
{
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    // The canvas takes the size of the first frame. An empty list throws std::out_of_range from
    // at().
    WebPAnimEncoder* enc = WebPAnimEncoderNew(frames.at(0).width, frames.at(0).height, &options);
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    int timestamp = 0;
    for (const RgbPicture& f : frames) {
        WebPPicture picture;
        WebPPictureInit(&picture);
        picture.width = f.width;
        picture.height = f.height;
        // Lossless coding works on ARGB, so this is set before the import, which then fills that
        // buffer and not YUV planes.
        picture.use_argb = 1;
        const Bytes rgb = rgb8(f);
        WebPPictureImportRGB(&picture, rgb.data(), f.width * 3);
        // The timestamp is the start of the frame in milliseconds. The outcome is kept so that the
        // picture is freed before fail can throw.
        const bool ok = WebPAnimEncoderAdd(enc, &picture, timestamp, &config);
        WebPPictureFree(&picture);
        if (!ok)
            fail("WebP frame refused");
        timestamp += 100;
    }
    // The empty last frame only gives the time at which the final real one ends: three frames
    // start at 0, 100 and 200, and this closes at 300. Without it the length of the last frame
    // would not be stated.
    WebPAnimEncoderAdd(enc, nullptr, timestamp, nullptr);
    WebPData data;
    WebPDataInit(&data);
    if (!WebPAnimEncoderAssemble(enc, &data))
        fail("WebP animation failed");
    Bytes out(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    WebPAnimEncoderDelete(enc);
    return out;
}

// The result always has deep set to false, so a deep source has to be reduced to 8 bits before the
// two are compared. Animations give their first frame only.
RgbPicture libraryDecode(NewFormat format, const std::vector<uint8_t>& file)
{
    switch (format) {
    case NewFormat::Webp:
        return decodeWebp(file);
    case NewFormat::Avif:
        return decodeAvif(file);
    case NewFormat::Jxl:
        return decodeJxl(file);
    case NewFormat::Heif:
        return decodeHeif(file);
    }
    fail("unknown format");
}

} // namespace pagrin::testing
