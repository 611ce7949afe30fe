// JPEG pictures through libjpeg: baseline and progressive, grey, YCbCr, RGB,
// CMYK and YCCK.

#include "image/Decoders.h"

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

bool readPixels(Decoder* d, PageImage* out, JSAMPLE* cmykRow)
{
    if (setjmp(d->err.jump))
        return false;
    jpeg_start_decompress(&d->cinfo);
    if (d->cinfo.output_width != JDIMENSION(out->width) || d->cinfo.output_height != JDIMENSION(out->height)
        || d->cinfo.output_components != (cmykRow ? 4 : 3)) {
        std::snprintf(d->err.message, sizeof d->err.message, "unexpected output layout");
        return false;
    }
    while (d->cinfo.output_scanline < d->cinfo.output_height) {
        const int32_t y = int32_t(d->cinfo.output_scanline);
        JSAMPROW row = cmykRow ? cmykRow : out->row(y);
        if (jpeg_read_scanlines(&d->cinfo, &row, 1) != 1) {
            std::snprintf(d->err.message, sizeof d->err.message, "decoder stopped");
            return false;
        }
        if (!cmykRow)
            continue;
        // Adobe writes CMYK inverted (0 = full ink); plain CMYK streams are
        // taken the other way round.
        uint8_t* p = out->row(y);
        const bool inverted = d->cinfo.saw_Adobe_marker;
        for (int32_t x = 0; x < out->width; ++x) {
            unsigned c = cmykRow[4 * x], m = cmykRow[4 * x + 1], ye = cmykRow[4 * x + 2], k = cmykRow[4 * x + 3];
            if (!inverted) {
                c = 255 - c, m = 255 - m, ye = 255 - ye, k = 255 - k;
            }
            p[3 * x] = uint8_t((c * k + 127) / 255);
            p[3 * x + 1] = uint8_t((m * k + 127) / 255);
            p[3 * x + 2] = uint8_t((ye * k + 127) / 255);
        }
    }
    jpeg_finish_decompress(&d->cinfo);
    return true;
}

class JpegDecoder final : public PictureDecoder {
public:
    ImageFormat format() const override { return ImageFormat::Jpeg; }
    const char* name() const override { return "JPEG"; }

    bool decode(const uint8_t* data, size_t size, PageImage& out, std::string& error,
                int64_t maxPixels) const override
    {
        out.clear();
        if (size < 2 || data[0] != 0xFF || data[1] != 0xD8) {
            error = "not a JPEG stream";
            return false;
        }
        Decoder d;
        // Room for the whole coefficient buffer of a progressive picture at
        // the pixel limit, so only a hostile stream runs out.
        const int64_t budget = maxPixels > (int64_t(1) << 40) ? (int64_t(1) << 43) : maxPixels * 8 + (64 << 20);
        const long maxMemory = long(budget);
        bool ok = readHeader(&d, data, size, maxMemory);
        if (ok && !withinPixelLimit(d.cinfo.image_width, d.cinfo.image_height, maxPixels)) {
            std::snprintf(d.err.message, sizeof d.err.message, "%s",
                          pixelLimitMessage(d.cinfo.image_width, d.cinfo.image_height).c_str());
            ok = false;
        }
        std::vector<JSAMPLE> cmyk;
        if (ok) {
            const bool isCmyk = d.cinfo.out_color_space == JCS_CMYK;
            try {
                if (isCmyk)
                    cmyk.resize(size_t(d.cinfo.image_width) * 4);
            } catch (const std::exception&) {
                ok = false;
            }
            if (ok && !out.reset(int32_t(d.cinfo.image_width), int32_t(d.cinfo.image_height)))
                ok = false;
            if (!ok)
                std::snprintf(d.err.message, sizeof d.err.message, "out of memory");
            if (ok)
                ok = readPixels(&d, &out, isCmyk ? cmyk.data() : nullptr);
        }
        if (d.created)
            jpeg_destroy_decompress(&d.cinfo);
        if (!ok) {
            error = d.err.message[0] ? d.err.message : "cannot decode";
            out.clear();
        }
        return ok;
    }
};

} // namespace

const PictureDecoder& jpegDecoder()
{
    static const JpegDecoder decoder;
    return decoder;
}

} // namespace pagrin
