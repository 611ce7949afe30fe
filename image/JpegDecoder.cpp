// JPEG pictures through libjpeg: baseline and progressive, grey, YCbCr, RGB,
// CMYK and YCCK.

#include "image/Decoders.h"
#include "image/ExifOrientation.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace pagrin {
namespace {

// A progressive stream may carry any number of scans, each of which makes
// the library pass over the whole coefficient buffer: far more than any
// encoder writes is a hostile file.
constexpr int maxScans = 1000;

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void fail(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void errorExit(j_common_ptr cinfo)
{
    fail(cinfo);
}

// Warnings about damaged data are survivable, but a stream that ends early
// leaves the rest of the picture grey: that picture is not whole. It ends
// early at the end of the data, or at a marker (an end of image) met while
// the scan still needs data.
void emitMessage(j_common_ptr cinfo, int level)
{
    if (level < 0 && (cinfo->err->msg_code == JWRN_JPEG_EOF || cinfo->err->msg_code == JWRN_HIT_MARKER))
        fail(cinfo);
}

void progress(j_common_ptr cinfo)
{
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > maxScans) {
        auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
        std::snprintf(err->message, sizeof err->message, "more than %d scans", maxScans);
        std::longjmp(err->jump, 1);
    }
}

// The orientation of the first APP1 segment that is an EXIF block.
Orientation storedOrientation(const jpeg_decompress_struct& cinfo)
{
    static constexpr uint8_t exifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 1 && m->data_length >= sizeof exifHeader
            && std::memcmp(m->data, exifHeader, sizeof exifHeader) == 0)
            return exifOrientation(m->data, m->data_length);
    }
    return Orientation::Upright;
}

struct Decoder {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    jpeg_progress_mgr progress;
    bool created = false;
};

// The routines with a setjmp hold only plain data, so a jump back skips no
// destructor; C++ allocations happen between them.

bool readHeader(Decoder* d, const uint8_t* data, size_t size, long maxMemory)
{
    d->cinfo.err = jpeg_std_error(&d->err.pub);
    d->err.pub.error_exit = errorExit;
    d->err.pub.emit_message = emitMessage;
    d->err.message[0] = '\0';
    if (setjmp(d->err.jump))
        return false;
    jpeg_create_decompress(&d->cinfo);
    d->created = true;
    d->cinfo.mem->max_memory_to_use = maxMemory;
    d->progress.progress_monitor = progress;
    d->cinfo.progress = &d->progress;
    jpeg_mem_src(&d->cinfo, data, (unsigned long)size);
    // The APP1 segments, for the EXIF block's orientation.
    jpeg_save_markers(&d->cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&d->cinfo, TRUE);
    switch (d->cinfo.jpeg_color_space) {
    case JCS_CMYK:
    case JCS_YCCK:
        d->cinfo.out_color_space = JCS_CMYK;
        break;
    default:
        d->cinfo.out_color_space = JCS_RGB;
        break;
    }
    return true;
}

bool startPixels(Decoder* d, JDIMENSION width, JDIMENSION height, int components)
{
    if (setjmp(d->err.jump))
        return false;
    jpeg_start_decompress(&d->cinfo);
    if (d->cinfo.output_width != width || d->cinfo.output_height != height
        || d->cinfo.output_components != components) {
        std::snprintf(d->err.message, sizeof d->err.message, "unexpected output layout");
        return false;
    }
    return true;
}

bool readOneRow(Decoder* d, uint8_t* out, JSAMPLE* cmykRow)
{
    if (setjmp(d->err.jump))
        return false;
    JSAMPROW row = cmykRow ? cmykRow : out;
    if (jpeg_read_scanlines(&d->cinfo, &row, 1) != 1) {
        std::snprintf(d->err.message, sizeof d->err.message, "decoder stopped");
        return false;
    }
    if (!cmykRow)
        return true;
    // Adobe writes CMYK inverted (0 = full ink); plain CMYK streams are
    // taken the other way round.
    const bool inverted = d->cinfo.saw_Adobe_marker;
    const JDIMENSION width = d->cinfo.output_width;
    for (JDIMENSION x = 0; x < width; ++x) {
        unsigned c = cmykRow[4 * x], m = cmykRow[4 * x + 1], ye = cmykRow[4 * x + 2], k = cmykRow[4 * x + 3];
        if (!inverted) {
            c = 255 - c, m = 255 - m, ye = 255 - ye, k = 255 - k;
        }
        out[3 * x] = uint8_t((c * k + 127) / 255);
        out[3 * x + 1] = uint8_t((m * k + 127) / 255);
        out[3 * x + 2] = uint8_t((ye * k + 127) / 255);
    }
    return true;
}

bool finishPixels(Decoder* d)
{
    if (setjmp(d->err.jump))
        return false;
    jpeg_finish_decompress(&d->cinfo);
    return true;
}

// libjpeg's scanline output: a baseline stream is decoded as its rows are
// asked for; a progressive one is taken in whole by the library (its
// coefficients) when the rows start, and turned into pixels row by row.
class JpegRows final : public RowSource {
public:
    ~JpegRows() override
    {
        if (d_.created)
            jpeg_destroy_decompress(&d_.cinfo);
    }

    bool open(const uint8_t* data, size_t size, std::string& error, int64_t maxPixels)
    {
        if (size < 2 || data[0] != 0xFF || data[1] != 0xD8) {
            error = "not a JPEG stream";
            return false;
        }
        // Room for the whole coefficient buffer of a progressive picture at
        // the pixel limit, so only a hostile stream runs out.
        const int64_t budget = maxPixels > (int64_t(1) << 40) ? (int64_t(1) << 43) : maxPixels * 8 + (64 << 20);
        bool ok = readHeader(&d_, data, size, long(budget));
        if (ok && !withinPixelLimit(d_.cinfo.image_width, d_.cinfo.image_height, maxPixels)) {
            std::snprintf(d_.err.message, sizeof d_.err.message, "%s",
                          pixelLimitMessage(d_.cinfo.image_width, d_.cinfo.image_height).c_str());
            ok = false;
        }
        const bool isCmyk = ok && d_.cinfo.out_color_space == JCS_CMYK;
        if (isCmyk) {
            try {
                cmyk_.resize(size_t(d_.cinfo.image_width) * 4);
            } catch (const std::exception&) {
                std::snprintf(d_.err.message, sizeof d_.err.message, "out of memory");
                ok = false;
            }
        }
        if (ok)
            ok = startPixels(&d_, d_.cinfo.image_width, d_.cinfo.image_height, isCmyk ? 4 : 3);
        if (!ok)
            return failed(error);
        width_ = int32_t(d_.cinfo.image_width);
        height_ = int32_t(d_.cinfo.image_height);
        orientation_ = storedOrientation(d_.cinfo);
        return true;
    }

    bool readRow(uint8_t* row, std::string& error) override
    {
        return readOneRow(&d_, row, cmyk_.empty() ? nullptr : cmyk_.data()) || failed(error);
    }

    bool finish(std::string& error) override { return finishPixels(&d_) || failed(error); }

private:
    bool failed(std::string& error) const
    {
        error = d_.err.message[0] ? d_.err.message : "cannot decode";
        return false;
    }

    Decoder d_;
    std::vector<JSAMPLE> cmyk_;
};

class JpegDecoder final : public PictureDecoder {
public:
    ImageFormat format() const override { return ImageFormat::Jpeg; }
    const char* name() const override { return "JPEG"; }

    bool decode(const uint8_t* data, size_t size, PageImage& out, std::string& error,
                int64_t maxPixels) const override
    {
        out.clear();
        JpegRows rows;
        return rows.open(data, size, error, maxPixels) && readAllRowsUpright(rows, out, error);
    }

    std::unique_ptr<RowSource> openRows(const uint8_t* data, size_t size, PageImage&, std::string& error,
                                        int64_t maxPixels) const override
    {
        auto rows = std::make_unique<JpegRows>();
        if (!rows->open(data, size, error, maxPixels))
            return nullptr;
        return rows;
    }
};

} // namespace

const PictureDecoder& jpegDecoder()
{
    static const JpegDecoder decoder;
    return decoder;
}

} // namespace pagrin
