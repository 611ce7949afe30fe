/*
 * Makes reduced copies of pictures by two routes. A JPEG stream goes through libjpeg's scaled
 * decoding in three steps, open, start and read, which share one decoder object with its error
 * message and jump target. Other sources are fed row by row to a builder that sums a band of rows
 * per column and channel, then writes one reduced row when the band is full or the picture ends.
 * Both routes round sizes up and record the scale and the full size, so a reduced pixel can be
 * traced back to its block.
 */
#include "image/PageLook.h"

#include "image/Avx2.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <exception>
#include <vector>

#include <jpeglib.h>

namespace pagrin {
namespace {

// Powers of two only, because wholeBlocks() divides by shifting. Eight rows is also the tallest
// band: 8 * 255 = 2040 fits the 16-bit sums easily.
bool usableScale(int32_t scale)
{
    return scale == 1 || scale == 2 || scale == 4 || scale == 8;
}

// Rounds up so that a block cut short still gets a pixel: a side of 17 at scale 8 gives (17 + 7) /
// 8 = 3, the last pixel standing for a single column.
int32_t lookSide(int32_t side, int32_t scale)
{
    return (side + scale - 1) / scale;
}

// pub must stay the first member: libjpeg holds a pointer to it alone, which lookFailed() casts
// back to the whole struct.
struct LookErrors {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that error_exit does not return. The message is saved first, then control goes
// back to the setjmp made last.
[[noreturn]] void lookFailed(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<LookErrors*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// A damaged stream gives a look of what could be read; the full decode
// decides whether the picture is whole.
void ignoreWarnings(j_common_ptr, int) {}

// created turns true only after jpeg_create_decompress() has returned, so the destructor does not
// touch a struct that was not set up.
struct LookDecoder {
    jpeg_decompress_struct cinfo;
    LookErrors err;
    bool created = false;
    ~LookDecoder()
    {
        if (created)
            jpeg_destroy_decompress(&cinfo);
    }
};

// Only plain data between the setjmp and the jumps: no destructor is
// skipped. The look's memory is made before, by the caller.
bool openScaled(LookDecoder* d, const uint8_t* data, size_t size, int32_t scale)
{
    // The error manager goes in first, since creating the decoder can already report an error
    // through it.
    d->cinfo.err = jpeg_std_error(&d->err.pub);
    d->err.pub.error_exit = lookFailed;
    d->err.pub.emit_message = ignoreWarnings;
    d->err.message[0] = '\0';
    if (setjmp(d->err.jump))
        return false;
    jpeg_create_decompress(&d->cinfo);
    d->created = true;
    jpeg_mem_src(&d->cinfo, data, (unsigned long)size);
    jpeg_read_header(&d->cinfo, TRUE);
    // libjpeg has no conversion from CMYK or YCCK to RGB, so the request below would fail for
    // these streams.
    if (d->cinfo.jpeg_color_space == JCS_CMYK || d->cinfo.jpeg_color_space == JCS_YCCK) {
        std::snprintf(d->err.message, sizeof d->err.message, "a CMYK stream");
        return false;
    }
    d->cinfo.out_color_space = JCS_RGB;
    d->cinfo.scale_num = 1;
    d->cinfo.scale_denom = unsigned(scale);
    d->cinfo.dct_method = JDCT_IFAST;
    d->cinfo.do_fancy_upsampling = FALSE;
    d->cinfo.do_block_smoothing = FALSE;
    // Computes the output size without decoding, so that lookAtJpeg() can check it and allocate
    // the look before the first row.
    jpeg_calc_output_dimensions(&d->cinfo);
    return true;
}

// Sets the jump target anew: the one made in openScaled() became invalid when that function
// returned.
bool startScaled(LookDecoder* d)
{
    if (setjmp(d->err.jump))
        return false;
    jpeg_start_decompress(&d->cinfo);
    return true;
}

bool readScaledRows(LookDecoder* d, PageImage* out)
{
    if (setjmp(d->err.jump))
        return false;
    while (d->cinfo.output_scanline < d->cinfo.output_height) {
        JSAMPROW row = out->row(int32_t(d->cinfo.output_scanline));
        // A call that gives no row would leave output_scanline where it is, and the loop would not
        // end.
        if (jpeg_read_scanlines(&d->cinfo, &row, 1) != 1) {
            std::snprintf(d->err.message, sizeof d->err.message, "decoder stopped");
            return false;
        }
    }
    // Drops the decoding state without reading on to the end of the stream; the destructor frees
    // the rest.
    jpeg_abort_decompress(&d->cinfo);
    return true;
}

} // namespace

bool PageLookBuilder::start(int32_t width, int32_t height, int32_t scale, PageLook& look)
{
    look_ = &look;
    width_ = width;
    height_ = height;
    scale_ = scale;
    look.pixels.clear();
    look.scale = scale;
    look.pictureWidth = width;
    look.pictureHeight = height;
    // The scale is tested first because lookSide() divides by it.
    if (!usableScale(scale) || !look.pixels.reset(lookSide(width, scale), lookSide(height, scale)))
        return false;
    try {
        // The sums must start at zero, as add() adds to them from the first row on.
        sums_.assign(size_t(width) * 3, 0);
    } catch (const std::exception&) {
        look.pixels.clear();
        return false;
    }
    return true;
}

namespace {

// The one loop over every byte of the picture, made twice: with AVX2 for a
// processor that has it, and without (see Avx2.h).
__attribute__((always_inline)) inline void addRowBody(uint16_t* __restrict sums, const uint8_t* __restrict row,
                                                      size_t bytes)
{
    // __restrict lets the compiler vectorise this loop without overlap checks, so sums and row
    // must not share memory.
    for (size_t i = 0; i < bytes; ++i)
        sums[i] = uint16_t(sums[i] + row[i]);
}

void addRowPlain(uint16_t* sums, const uint8_t* row, size_t bytes)
{
    addRowBody(sums, row, bytes);
}

#ifdef PAGRIN_AVX2
// To be reached only through the check in addRow(): a processor without AVX2 cannot run these
// instructions.
__attribute__((target("avx2"))) void addRowAvx2(uint16_t* sums, const uint8_t* row, size_t bytes)
{
    addRowBody(sums, row, bytes);
}
#endif

void addRow(uint16_t* sums, const uint8_t* row, size_t bytes)
{
#ifdef PAGRIN_AVX2
    if (processorHasAvx2())
        return addRowAvx2(sums, row, bytes);
#endif
    addRowPlain(sums, row, bytes);
}

// The means of the whole blocks of a band of scale * scale pixels (a power
// of two: each mean a shift), the scale known to the compiler so that each
// block's sums unroll. Returns the columns done.
template <int scale>
int32_t wholeBlocks(const uint16_t* sums, int32_t width, uint8_t*& out)
{
    // shift is the base-two logarithm of the block's 64, 16, 4 or 1 pixels. Adding half the count
    // first rounds to nearest: at scale 2 a sum of 10 gives (10 + 2) >> 2 = 3.
    constexpr int shift = scale == 8 ? 6 : scale == 4 ? 4 : scale == 2 ? 2 : 0;
    constexpr uint32_t half = (1u << shift) >> 1;
    const int32_t blocks = width / scale;
    for (int32_t b = 0; b < blocks; ++b) {
        const uint16_t* p = sums + size_t(b) * scale * 3;
        uint32_t r = 0, g = 0, bl = 0;
        for (int x = 0; x < scale; ++x) {
            r += p[3 * x];
            g += p[3 * x + 1];
            bl += p[3 * x + 2];
        }
        out[0] = uint8_t((r + half) >> shift);
        out[1] = uint8_t((g + half) >> shift);
        out[2] = uint8_t((bl + half) >> shift);
        out += 3;
    }
    // A width of 21 at scale 8 returns 16; add() averages the last 5 columns itself, with out
    // already moved past the finished pixels.
    return blocks * scale;
}

} // namespace

void PageLookBuilder::add(int32_t y, const uint8_t* row)
{
    addRow(sums_.data(), row, size_t(width_) * 3);
    // With 10 rows at scale 4 the bands end at rows 3, 7 and 9. The last one has 9 % 4 + 1 = 2
    // rows and becomes look row 9 / 4 = 2.
    const bool bandEnds = (y + 1) % scale_ == 0 || y + 1 == height_;
    if (!bandEnds)
        return;
    const uint16_t* sums = sums_.data();
    const uint32_t rowsInBand = uint32_t(y % scale_ + 1);
    uint8_t* out = look_->pixels.row(y / scale_);
    int32_t x0 = 0;
    // The shifts suit full bands only. In a short last band x0 stays 0 and the dividing loop below
    // takes the whole row.
    if (rowsInBand == uint32_t(scale_)) {
        x0 = scale_ == 8   ? wholeBlocks<8>(sums, width_, out)
             : scale_ == 4 ? wholeBlocks<4>(sums, width_, out)
             : scale_ == 2 ? wholeBlocks<2>(sums, width_, out)
                           : wholeBlocks<1>(sums, width_, out);
    }
    // The blocks cut short by the picture's edges.
    for (; x0 < width_; x0 += scale_) {
        const int32_t x1 = x0 + scale_ < width_ ? x0 + scale_ : width_;
        uint32_t sum[3] = {0, 0, 0};
        for (const uint16_t* p = sums + size_t(x0) * 3; p < sums + size_t(x1) * 3; p += 3) {
            sum[0] += p[0];
            sum[1] += p[1];
            sum[2] += p[2];
        }
        // The divisor is the number of pixels really summed: 5 columns over 8 rows give 40.
        const uint32_t count = uint32_t(x1 - x0) * rowsInBand;
        for (int c = 0; c < 3; ++c)
            *out++ = uint8_t((sum[c] + count / 2) / count);
    }
    std::fill(sums_.begin(), sums_.end(), uint16_t(0));
}

bool lookAtJpeg(const uint8_t* data, size_t size, int32_t scale, PageLook& look, std::string& error)
{
    look.pixels.clear();
    if (!usableScale(scale) || size < 2 || data[0] != 0xFF || data[1] != 0xD8) {
        error = "not a JPEG stream";
        return false;
    }
    LookDecoder d;
    bool ok = openScaled(&d, data, size, scale);
    if (ok) {
        const int32_t w = int32_t(d.cinfo.image_width), h = int32_t(d.cinfo.image_height);
        // The look stands for blocks of scale pixels: the library's scaled
        // size must be the blocks' count.
        ok = int32_t(d.cinfo.output_width) == lookSide(w, scale) && int32_t(d.cinfo.output_height) == lookSide(h, scale)
             && d.cinfo.output_components == 3;
        if (!ok)
            std::snprintf(d.err.message, sizeof d.err.message, "unexpected scaled size");
        else if (!look.pixels.reset(int32_t(d.cinfo.output_width), int32_t(d.cinfo.output_height))) {
            std::snprintf(d.err.message, sizeof d.err.message, "out of memory");
            ok = false;
        }
        look.scale = scale;
        look.pictureWidth = w;
        look.pictureHeight = h;
    }
    ok = ok && startScaled(&d) && readScaledRows(&d, &look.pixels);
    if (!ok) {
        // Decoding may have stopped midway, with only some of the rows written.
        look.pixels.clear();
        error = d.err.message[0] ? d.err.message : "cannot decode";
    }
    return ok;
}

bool lookAtRows(RowSource& rows, int32_t scale, PageLook& look, std::string& error)
{
    PageLookBuilder builder;
    PixelBuffer row;
    try {
        row.resize(size_t(rows.width()) * 3);
    } catch (const std::exception&) {
        error = "out of memory";
        return false;
    }
    if (!builder.start(rows.width(), rows.height(), scale, look)) {
        // start() returns the same false for both reasons, so the scale is asked again to tell
        // them apart.
        error = usableScale(scale) ? "out of memory" : "no such scale";
        return false;
    }
    for (int32_t y = 0; y < rows.height(); ++y) {
        if (!rows.readRow(row.data(), error)) {
            look.pixels.clear();
            return false;
        }
        builder.add(y, row.data());
    }
    return true;
}

bool lookAtPicture(const PageImage& picture, int32_t scale, PageLook& look)
{
    PageLookBuilder builder;
    if (!builder.start(picture.width, picture.height, scale, look))
        return false;
    for (int32_t y = 0; y < picture.height; ++y)
        builder.add(y, picture.row(y));
    return true;
}

} // namespace pagrin
