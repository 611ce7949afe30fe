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
    char text[200];
    std::vsnprintf(text, sizeof text, fmt, ap);
    // An Orientation outside 1..8 is dropped by libtiff, which then reads
    // the page as stored: no orientation, not a damaged page.
    if (std::strstr(text, "Bad value") && std::strstr(text, "\"Orientation\""))
        return 1;
    if (s->message[0] == '\0')
        std::snprintf(s->message, sizeof s->message, "%s%s%s", module ? module : "", module ? ": " : "", text);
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
    ~RgbaImageEnd()
    {
        if (img)
            TIFFRGBAImageEnd(img);
    }
};

// The rows of one page (the first unless asked for another), converted a
// band of strips or tiles at a time through libtiff's 32-bit raster, in the
// order they are stored; the Orientation tag says how they are to be turned.
class TiffRows final : public RowSource {
public:
    // Bands of at most bandBytes of raster, cutting strips where they must
    // (decode()); or, when streaming, bands of whole strips or tiles, as
    // few as there are in that many bytes, so that no strip is decoded
    // twice and the raster stays near the size of one strip.
    bool open(const uint8_t* data, size_t size, std::string& error, int64_t maxPixels, size_t bandBytes, bool streaming,
              int32_t directory = 0)
    {
        src_ = Source{data, size, 0, {}, false};
        options_.opts = TIFFOpenOptionsAlloc();
        if (!options_.opts) {
            error = "out of memory";
            return false;
        }
        TIFFOpenOptionsSetErrorHandlerExtR(options_.opts, onError, &src_);
        TIFFOpenOptionsSetWarningHandlerExtR(options_.opts, onWarning, &src_);
        // No single allocation beyond what a picture at the pixel limit
        // needs (16-bit RGBA strips at most).
        const int64_t maxAlloc = maxPixels > (int64_t(1) << 40) ? 0 : maxPixels * 8 + (16 << 20);
        TIFFOpenOptionsSetMaxSingleMemAlloc(options_.opts, tmsize_t(maxAlloc));
        tif_.tif = TIFFClientOpenExt("memory", "r", &src_, readProc, writeProc, seekProc, closeProc, sizeProc,
                                     mapProc, unmapProc, options_.opts);
        if (!tif_.tif)
            return failed(error, "cannot open");
        if (directory > 0 && !TIFFSetDirectory(tif_.tif, tdir_t(directory)))
            return failed(error, "the TIFF has no such page");
        uint32_t w = 0, h = 0;
        if (src_.cutShort)
            return failed(error, "file cut short");
        if (!TIFFGetField(tif_.tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif_.tif, TIFFTAG_IMAGELENGTH, &h))
            return failed(error, "no picture size");
        if (!withinPixelLimit(w, h, maxPixels)) {
            error = pixelLimitMessage(w, h);
            return false;
        }
        // libtiff multiplies colours by an unassociated alpha; declared as
        // associated, the colour values pass through as they are stored.
        uint16_t extraCount = 0;
        uint16_t* extraKinds = nullptr;
        if (TIFFGetField(tif_.tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds) && extraCount > 0
            && extraKinds[0] == EXTRASAMPLE_UNASSALPHA) {
            std::vector<uint16_t> kinds(extraKinds, extraKinds + extraCount);
            kinds[0] = EXTRASAMPLE_ASSOCALPHA;
            TIFFSetField(tif_.tif, TIFFTAG_EXTRASAMPLES, extraCount, kinds.data());
        }
        char emsg[1024] = {};
        if (!TIFFRGBAImageOK(tif_.tif, emsg)) {
            error = emsg;
            return false;
        }
        std::memset(&img_, 0, sizeof img_);
        if (!TIFFRGBAImageBegin(&img_, tif_.tif, 1, emsg)) {
            error = emsg[0] ? emsg : "cannot read the picture";
            return false;
        }
        end_.img = &img_;
        if (img_.width != w || img_.height != h)
            return failed(error, "inconsistent picture size");
        // Asked for the orientation they have, libtiff hands the rows over
        // as stored, neither flipped nor mirrored.
        orientation_ = orientationFromTag(img_.orientation);
        img_.req_orientation = uint16_t(orientation_);
        width_ = int32_t(w);
        height_ = int32_t(h);

        uint32_t unit = h;
        if (TIFFIsTiled(tif_.tif)) {
            uint32_t tileLength = 0;
            if (TIFFGetField(tif_.tif, TIFFTAG_TILELENGTH, &tileLength) && tileLength > 0)
                unit = tileLength;
        } else {
            uint32_t rowsPerStrip = 0;
            if (TIFFGetField(tif_.tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip) && rowsPerStrip > 0)
                unit = rowsPerStrip;
        }
        unit = std::min(unit, h);
        const size_t rowBytes = size_t(w) * 4;
        if (streaming && size_t(unit) * rowBytes <= tiffBandBytes)
            bandBytes = std::max(bandBytes, size_t(unit) * rowBytes);
        else if (streaming)
            bandBytes = tiffBandBytes;
        const uint32_t budgetRows = uint32_t(std::min<size_t>(h, std::max<size_t>(1, bandBytes / rowBytes)));
        band_ = unit;
        if (band_ > budgetRows)
            band_ = budgetRows;
        else if (unit < budgetRows)
            band_ = std::min(h, std::max<uint32_t>(1, budgetRows / unit) * unit);
        raster_.resize(size_t(w) * band_);
        return true;
    }

    bool readRow(uint8_t* row, std::string& error) override
    {
        const uint32_t y = next_++;
        if (y >= bandStart_ + bandRows_ && !readBand(y, error))
            return false;
        convert(y - bandStart_, row);
        return true;
    }

    // An error reported on the way (a damaged strip) spoils the picture
    // even where libtiff carried on.
    bool finish(std::string& error) override
    {
        if (src_.message[0]) {
            error = src_.message;
            return false;
        }
        return true;
    }

private:
    bool failed(std::string& error, const char* fallback) const
    {
        error = src_.message[0] ? src_.message : fallback;
        return false;
    }

    bool readBand(uint32_t first, std::string& error)
    {
        const uint32_t h = uint32_t(height_);
        bandStart_ = first;
        bandRows_ = std::min(band_, h - first);
        img_.row_offset = int(first);
        img_.col_offset = 0;
        if (!TIFFRGBAImageGet(&img_, raster_.data(), uint32_t(width_), bandRows_))
            return failed(error, "cannot read the pixels");
        return true;
    }

    void convert(uint32_t k, uint8_t* dst) const
    {
        const uint32_t* src32 = raster_.data() + size_t(k) * uint32_t(width_);
        for (int32_t x = 0; x < width_; ++x) {
            const uint32_t p = src32[x];
            dst[3 * x] = uint8_t(TIFFGetR(p));
            dst[3 * x + 1] = uint8_t(TIFFGetG(p));
            dst[3 * x + 2] = uint8_t(TIFFGetB(p));
        }
    }

    Source src_{};
    OptionsFree options_{nullptr};
    TiffCloser tif_{nullptr};
    TIFFRGBAImage img_{};
    RgbaImageEnd end_{nullptr};
    uint32_t band_ = 0;
    uint32_t bandStart_ = 0, bandRows_ = 0;
    std::vector<uint32_t> raster_;
    uint32_t next_ = 0;
};

// The raster a streamed TIFF is read through when its strips are small.
constexpr size_t streamedBandBytes = size_t(1) << 20;

class TiffDecoder final : public PictureDecoder {
public:
    ImageFormat format() const override { return ImageFormat::Tiff; }
    const char* name() const override { return "TIFF"; }

    bool decode(const uint8_t* data, size_t size, PageImage& out, std::string& error,
                int64_t maxPixels) const override
    {
        return decodeTiffInBands(data, size, out, error, maxPixels, tiffBandBytes);
    }

    std::unique_ptr<RowSource> openRows(const uint8_t* data, size_t size, PageImage& store, std::string& error,
                                        int64_t maxPixels) const override
    {
        return openTiffPageRows(data, size, 0, store, error, maxPixels);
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
        TiffRows rows;
        if (rows.open(data, size, error, maxPixels, bandBytes, false) && readAllRowsUpright(rows, out, error))
            return true;
    } catch (const std::exception&) {
        error = "out of memory";
    }
    out.clear();
    return false;
}

std::unique_ptr<RowSource> openTiffPageRows(const uint8_t* data, size_t size, int32_t directory, PageImage&,
                                            std::string& error, int64_t maxPixels)
{
    if (size < 8 || !((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M'))) {
        error = "not a TIFF file";
        return nullptr;
    }
    try {
        auto rows = std::make_unique<TiffRows>();
        if (rows->open(data, size, error, maxPixels, streamedBandBytes, true, directory))
            return rows;
    } catch (const std::exception&) {
        error = "out of memory";
    }
    return nullptr;
}

const PictureDecoder& tiffDecoder()
{
    static const TiffDecoder decoder;
    return decoder;
}

} // namespace pagrin
