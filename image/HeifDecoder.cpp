// HEIF pictures through libheif (HEIC: HEVC by libde265): the primary image,
// any bit depth, delivered as 8-bit RGB by libheif; alpha is dropped.
// libheif applies the rotation, mirroring and clean-aperture crop properties
// itself (the EXIF orientation such files also carry repeats those and is
// left alone). AVIF files, HEIF files too, are left to the AVIF decoder.

#include "image/Decoders.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace pagrin {
namespace {

// Tiles of grid images are 512 pixels a side in the files cameras write; a
// small picture may still come as one such tile, or a larger one.
constexpr int64_t maxHeifTileSide = 4096;

// libheif registers its codec plugins once; they stay for the process.
void initialiseOnce()
{
    static const bool done = [] {
        heif_init(nullptr);
        return true;
    }();
    (void)done;
}

struct ContextDeleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageDeleter {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsDeleter {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

std::string errorText(const heif_error& e)
{
    return e.message && e.message[0] ? e.message : "cannot decode";
}

bool isHeif(const uint8_t* data, size_t size)
{
    if (size < 12)
        return false;
    const int head = int(std::min<size_t>(size, 4096));
    if (heif_check_filetype(data, head) == heif_filetype_no)
        return false;
    return !heif_has_compatible_brand(data, head, "avif") && !heif_has_compatible_brand(data, head, "avis");
}

class HeifDecoder final : public PictureDecoder {
public:
    ImageFormat format() const override { return ImageFormat::Heif; }
    const char* name() const override { return "HEIF"; }

    bool decode(const uint8_t* data, size_t size, PageImage& out, std::string& error,
                int64_t maxPixels) const override
    {
        out.clear();
        if (!isHeif(data, size)) {
            error = "not a HEIF file";
            return false;
        }
        initialiseOnce();
        std::unique_ptr<heif_context, ContextDeleter> context(heif_context_alloc());
        if (!context) {
            error = "out of memory";
            return false;
        }
        heif_error e = heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr);
        if (e.code != heif_error_Ok) {
            error = errorText(e);
            return false;
        }
        heif_image_handle* rawHandle = nullptr;
        e = heif_context_get_primary_image_handle(context.get(), &rawHandle);
        std::unique_ptr<heif_image_handle, HandleDeleter> handle(rawHandle);
        if (e.code != heif_error_Ok) {
            error = errorText(e);
            return false;
        }
        // The size as coded, before the transformations; the picture the
        // transformations make is at most as large.
        const int64_t w = heif_image_handle_get_ispe_width(handle.get());
        const int64_t h = heif_image_handle_get_ispe_height(handle.get());
        if (!withinPixelLimit(w, h, maxPixels)) {
            error = pixelLimitMessage(w, h);
            return false;
        }
        const int64_t uprightWidth = heif_image_handle_get_width(handle.get());
        const int64_t uprightHeight = heif_image_handle_get_height(handle.get());
        // libheif sizes its buffers by the coded pictures (the HEVC stream's
        // own size, that of each tile of a grid), which the header does not
        // bound: a file of a few hundred bytes can claim a coded tile of
        // gigabytes. No coded picture needs a side longer than the image's,
        // or than a usual tile of a small one, so libheif refuses any other
        // before it allocates for it (its limit is exclusive).
        const int64_t longestSide = std::max<int64_t>({w, h, maxHeifTileSide});
        heif_context_set_maximum_image_size_limit(context.get(), int(std::min<int64_t>(longestSide + 1, INT32_MAX)));
        std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif_decoding_options_alloc());
        if (!options) {
            error = "out of memory";
            return false;
        }
        options->ignore_transformations = 0;
        options->convert_hdr_to_8bit = 1;
        heif_image* rawImage = nullptr;
        e = heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                              options.get());
        std::unique_ptr<heif_image, ImageDeleter> image(rawImage);
        if (e.code != heif_error_Ok || !image) {
            error = errorText(e);
            return false;
        }
        const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
        const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
        int stride = 0;
        const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
        // A coded picture of another size than the header's is a damaged
        // file: libheif hands it over as it is.
        if (width != uprightWidth || height != uprightHeight) {
            error = "coded picture of " + std::to_string(width) + " x " + std::to_string(height)
                    + " pixels where the header says " + std::to_string(uprightWidth) + " x "
                    + std::to_string(uprightHeight);
            return false;
        }
        if (!plane || heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) != 8
            || stride < width * 3) {
            error = "unsupported pixel layout";
            return false;
        }
        if (!out.reset(width, height)) {
            error = "out of memory";
            return false;
        }
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(out.row(y), plane + size_t(y) * size_t(stride), out.stride);
        return true;
    }
};

} // namespace

const PictureDecoder& heifDecoder()
{
    static const HeifDecoder decoder;
    return decoder;
}

} // namespace pagrin
