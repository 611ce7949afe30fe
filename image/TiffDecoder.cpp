// TIFF pictures through libtiff: the first page (directory) of the file, in
// any photometric interpretation and bit depth libtiff's RGBA reader knows.

#include "image/Decoders.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include <tiffio.h>

namespace pagrin {
namespace {

struct Source {
    const uint8_t* data;
    size_t size;
    uint64_t pos;
    char message[256];
    bool cutShort;  // a tag's data lay beyond the end of the file
};

tmsize_t readProc(thandle_t handle, void* buffer, tmsize_t length)
{
    auto* s = static_cast<Source*>(handle);
    if (length <= 0 || s->pos >= s->size)
        return 0;
    const size_t n = std::min<uint64_t>(uint64_t(length), s->size - s->pos);
    std::memcpy(buffer, s->data + s->pos, n);
    s->pos += n;
    return tmsize_t(n);
}

tmsize_t writeProc(thandle_t, void*, tmsize_t)
{
    return 0;
}

toff_t seekProc(thandle_t handle, toff_t offset, int whence)
{
    auto* s = static_cast<Source*>(handle);
    uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = s->pos;
    else if (whence == SEEK_END)
        base = s->size;
    if (offset > UINT64_MAX - base)
        return toff_t(-1);
    s->pos = base + offset;
    return s->pos;
}

int closeProc(thandle_t)
{
    return 0;
}

toff_t sizeProc(thandle_t handle)
{
    return static_cast<Source*>(handle)->size;
}

// libtiff reads strips and tiles straight from the mapping; it never writes
// into a mapping opened for reading.
int mapProc(thandle_t handle, void** base, toff_t* size)
{
    auto* s = static_cast<Source*>(handle);
    *base = const_cast<uint8_t*>(s->data);
    *size = s->size;
    return 1;
}

void unmapProc(thandle_t, void*, toff_t) {}

int onError(TIFF*, void* user, const char* module, const char* fmt, va_list ap)
{
    auto* s = static_cast<Source*>(user);
    if (s->message[0] == '\0') {
        char text[200];
        std::vsnprintf(text, sizeof text, fmt, ap);
        std::snprintf(s->message, sizeof s->message, "%s%s%s", module ? module : "", module ? ": " : "", text);
    }
    return 1;
}

// Warnings are mostly harmless, but libtiff also only warns when a tag's
// data lies beyond the end of the file, and then goes on without the tag
// (a palette picture without its colour map becomes a grey one): a file
// cut short gives no picture.
int onWarning(TIFF*, void* user, const char*, const char* fmt, va_list ap)
{
    auto* s = static_cast<Source*>(user);
    char text[200];
    std::vsnprintf(text, sizeof text, fmt, ap);
    if (std::strstr(text, "IO error") && !s->cutShort) {
        s->cutShort = true;
        if (s->message[0] == '\0')
            std::snprintf(s->message, sizeof s->message, "%s", text);
    }
    return 1;
}

struct TiffCloser {
    TIFF* tif;
    ~TiffCloser()
    {
        if (tif)
            TIFFClose(tif);
    }
};

struct OptionsFree {
    TIFFOpenOptions* opts;
    ~OptionsFree() { TIFFOpenOptionsFree(opts); }
};

struct RgbaImageEnd {
    TIFFRGBAImage* img;
    ~RgbaImageEnd() { TIFFRGBAImageEnd(img); }
};

// Orientations whose first stored row is the bottom row of the picture.
bool storedBottomUp(uint16_t orientation)
{
    return orientation == ORIENTATION_BOTRIGHT || orientation == ORIENTATION_BOTLEFT
        || orientation == ORIENTATION_RIGHTBOT || orientation == ORIENTATION_LEFTBOT;
}

bool decodeTiff(const uint8_t* data, size_t size, PageImage& out, std::string& error, int64_t maxPixels,
            size_t bandBytes)
{
    Source src{data, size, 0, {}, false};
    OptionsFree options{TIFFOpenOptionsAlloc()};
    if (!options.opts) {
        error = "out of memory";
        return false;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options.opts, onError, &src);
    TIFFOpenOptionsSetWarningHandlerExtR(options.opts, onWarning, &src);
    // No single allocation beyond what a picture at the pixel limit
    // needs (16-bit RGBA strips at most).
    const int64_t maxAlloc = maxPixels > (int64_t(1) << 40) ? 0 : maxPixels * 8 + (16 << 20);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.opts, tmsize_t(maxAlloc));
    TiffCloser tif{TIFFClientOpenExt("memory", "r", &src, readProc, writeProc, seekProc, closeProc, sizeProc,
                                     mapProc, unmapProc, options.opts)};
    auto failed = [&](const char* fallback) {
        error = src.message[0] ? src.message : fallback;
        return false;
    };
    if (!tif.tif)
        return failed("cannot open");
    uint32_t w = 0, h = 0;
    if (src.cutShort)
        return failed("file cut short");
    if (!TIFFGetField(tif.tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif.tif, TIFFTAG_IMAGELENGTH, &h))
        return failed("no picture size");
    if (!withinPixelLimit(w, h, maxPixels)) {
        error = pixelLimitMessage(w, h);
        return false;
    }
    // libtiff multiplies colours by an unassociated alpha; declared as
    // associated, the colour values pass through as they are stored.
    uint16_t extraCount = 0;
    uint16_t* extraKinds = nullptr;
    if (TIFFGetField(tif.tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds) && extraCount > 0
        && extraKinds[0] == EXTRASAMPLE_UNASSALPHA) {
        std::vector<uint16_t> kinds(extraKinds, extraKinds + extraCount);
        kinds[0] = EXTRASAMPLE_ASSOCALPHA;
        TIFFSetField(tif.tif, TIFFTAG_EXTRASAMPLES, extraCount, kinds.data());
    }
    char emsg[1024] = {};
    if (!TIFFRGBAImageOK(tif.tif, emsg)) {
        error = emsg;
        return false;
    }
    TIFFRGBAImage img;
    std::memset(&img, 0, sizeof img);
    if (!TIFFRGBAImageBegin(&img, tif.tif, 1, emsg)) {
        error = emsg[0] ? emsg : "cannot read the picture";
        return false;
    }
    RgbaImageEnd end{&img};
    if (img.width != w || img.height != h)
        return failed("inconsistent picture size");
    const bool bottomUp = storedBottomUp(img.orientation);
    // Ask for no vertical flip: rows then arrive in stored order and are
    // put in place below; a horizontal flip is left to libtiff.
    img.req_orientation = bottomUp ? ORIENTATION_BOTLEFT : ORIENTATION_TOPLEFT;

    uint32_t unit = h;
    if (TIFFIsTiled(tif.tif)) {
        uint32_t tileLength = 0;
        if (TIFFGetField(tif.tif, TIFFTAG_TILELENGTH, &tileLength) && tileLength > 0)
            unit = tileLength;
    } else {
        uint32_t rowsPerStrip = 0;
        if (TIFFGetField(tif.tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip) && rowsPerStrip > 0)
            unit = rowsPerStrip;
    }
    unit = std::min(unit, h);
    const uint32_t budgetRows = uint32_t(std::min<size_t>(h, std::max<size_t>(1, bandBytes / (size_t(w) * 4))));
    uint32_t band = unit;
    if (band > budgetRows)
        band = budgetRows;
    else if (unit < budgetRows)
        band = std::min(h, std::max<uint32_t>(1, budgetRows / unit) * unit);

    if (!out.reset(int32_t(w), int32_t(h))) {
        error = "out of memory";
        return false;
    }
    std::vector<uint32_t> raster(size_t(w) * band);
    for (uint32_t row = 0; row < h; row += band) {
        const uint32_t rows = std::min(band, h - row);
        img.row_offset = int(row);
        img.col_offset = 0;
        if (!TIFFRGBAImageGet(&img, raster.data(), w, rows))
            return failed("cannot read the pixels");
        for (uint32_t k = 0; k < rows; ++k) {
            const uint32_t stored = row + k;
            const uint32_t y = bottomUp ? h - 1 - stored : stored;
            const uint32_t* src32 = raster.data() + size_t(k) * w;
            uint8_t* dst = out.row(int32_t(y));
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t p = src32[x];
                dst[3 * x] = uint8_t(TIFFGetR(p));
                dst[3 * x + 1] = uint8_t(TIFFGetG(p));
                dst[3 * x + 2] = uint8_t(TIFFGetB(p));
            }
        }
    }
    // An error reported on the way (a damaged strip) spoils the picture
    // even where libtiff carried on.
    if (src.message[0]) {
        error = src.message;
        return false;
    }
    return true;
}

class TiffDecoder final : public PictureDecoder {
public:
    ImageFormat format() const override { return ImageFormat::Tiff; }
    const char* name() const override { return "TIFF"; }

    bool decode(const uint8_t* data, size_t size, PageImage& out, std::string& error,
                int64_t maxPixels) const override
    {
        return decodeTiffInBands(data, size, out, error, maxPixels, tiffBandBytes);
    }
};

} // namespace

bool decodeTiffInBands(const uint8_t* data, size_t size, PageImage& out, std::string& error, int64_t maxPixels,
                       size_t bandBytes)
{
    out.clear();
    if (size < 8 || !((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M'))) {
        error = "not a TIFF file";
        return false;
    }
    try {
        if (decodeTiff(data, size, out, error, maxPixels, bandBytes))
            return true;
    } catch (const std::exception&) {
        error = "out of memory";
    }
    out.clear();
    return false;
}

const PictureDecoder& tiffDecoder()
{
    static const TiffDecoder decoder;
    return decoder;
}

} // namespace pagrin
