// PNG pictures through libpng: every bit depth and colour type, interlaced
// or not; 16-bit channels are scaled to 8, alpha and tRNS are dropped. The
// orientation of an eXIf chunk ahead of the pixels is kept.

#include "image/Decoders.h"
#include "image/ExifOrientation.h"

#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <utility>

#include <png.h>

namespace pagrin {
namespace {

std::atomic<bool> checksumsChecked{true};

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t pos;
    char message[200];
};

void readData(png_structp png, png_bytep dest, size_t length)
{
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    if (length > r->size - r->pos)
        png_error(png, "unexpected end of data");
    std::memcpy(dest, r->data + r->pos, length);
    r->pos += length;
}

void onError(png_structp png, png_const_charp message)
{
    auto* r = static_cast<Reader*>(png_get_error_ptr(png));
    std::snprintf(r->message, sizeof r->message, "%s", message);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

struct Header {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int passes = 0;
    Orientation orientation = Orientation::Upright;  // of an eXIf chunk before the pixels
};

// The routines with a setjmp hold only plain data, so a jump back skips no
// destructor; the page is allocated between them.

bool readHeader(png_structp png, png_infop info, Reader* reader, Header* header, int64_t maxPixels)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, reader, readData);
    if (!checksumsChecked.load(std::memory_order_relaxed)) {
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#ifdef PNG_IGNORE_ADLER32
        png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    }
    // Our own pixel limit decides; libpng's default caps would refuse some
    // legitimate long strips.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_read_info(png, info);
#ifdef PNG_eXIf_SUPPORTED
    png_uint_32 exifBytes = 0;
    png_bytep exif = nullptr;
    if (png_get_eXIf_1(png, info, &exifBytes, &exif) != 0 && exif)
        header->orientation = exifOrientation(exif, exifBytes);
#endif
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &header->width, &header->height, &bitDepth, &colorType, &interlace, nullptr,
                 nullptr);
    // Before png_read_update_info, which allocates a row buffer of the
    // header's width.
    if (!withinPixelLimit(header->width, header->height, maxPixels)) {
        std::snprintf(reader->message, sizeof reader->message, "%s",
                      pixelLimitMessage(header->width, header->height).c_str());
        return false;
    }
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0) {
        if (bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    if (bitDepth == 16)
        png_set_scale_16(png);
    // Palette expansion turns tRNS into an alpha channel; it goes too.
    png_set_strip_alpha(png);
    header->passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_channels(png, info) != 3 || png_get_bit_depth(png, info) != 8
        || png_get_rowbytes(png, info) != size_t(header->width) * 3) {
        std::snprintf(reader->message, sizeof reader->message, "unsupported pixel layout");
        return false;
    }
    return true;
}

bool readOneRow(png_structp png, uint8_t* row)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_row(png, row, nullptr);
    return true;
}

bool readInterlaced(png_structp png, Header* header, PageImage* out)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    for (int pass = 0; pass < header->passes; ++pass) {
        for (int32_t y = 0; y < out->height; ++y)
            png_read_row(png, out->row(y), nullptr);
    }
    return true;
}

bool readEnd(png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    // A file cut short after its pixel data is still a damaged file.
    png_read_end(png, info);
    return true;
}

// A non-interlaced PNG is read row by row as it is asked for; an interlaced
// one is read whole (every pass touches every row) into the caller's store
// when it is opened, and its rows handed out from there.
class PngRows final : public RowSource {
public:
    PngRows() : reader_{nullptr, 0, 0, {}} {}
    ~PngRows() override
    {
        if (png_)
            png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
    }

    bool open(const uint8_t* data, size_t size, PageImage* store, std::string& error, int64_t maxPixels)
    {
        if (size < 8 || png_sig_cmp(data, 0, 8) != 0) {
            error = "not a PNG file";
            return false;
        }
        reader_ = Reader{data, size, 0, {}};
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader_, onError, onWarning);
        if (!png_) {
            error = "out of memory";
            return false;
        }
        info_ = png_create_info_struct(png_);
        if (!info_ || !readHeader(png_, info_, &reader_, &header_, maxPixels))
            return failed(error);
        width_ = int32_t(header_.width);
        height_ = int32_t(header_.height);
        orientation_ = header_.orientation;
        if (header_.passes > 1) {
            if (!store->reset(width_, height_)) {
                std::snprintf(reader_.message, sizeof reader_.message, "out of memory");
                return failed(error);
            }
            if (!readInterlaced(png_, &header_, store))
                return failed(error);
            whole_ = store;
        }
        return true;
    }

    bool readRow(uint8_t* row, std::string& error) override
    {
        if (whole_) {
            std::memcpy(row, whole_->row(next_++), size_t(width_) * 3);
            return true;
        }
        return readOneRow(png_, row) || failed(error);
    }

    bool finish(std::string& error) override { return readEnd(png_, info_) || failed(error); }

    bool readsWhole() const { return whole_ != nullptr; }

private:
    bool failed(std::string& error) const
    {
        error = reader_.message[0] ? reader_.message : "cannot decode";
        return false;
    }

    Reader reader_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    Header header_;
    const PageImage* whole_ = nullptr;  // the interlaced picture, read whole
    int32_t next_ = 0;
};

class PngDecoder final : public PictureDecoder {
public:
    ImageFormat format() const override { return ImageFormat::Png; }
    const char* name() const override { return "PNG"; }

    bool decode(const uint8_t* data, size_t size, PageImage& out, std::string& error,
                int64_t maxPixels) const override
    {
        out.clear();
        PngRows rows;
        if (!rows.open(data, size, &out, error, maxPixels)) {
            out.clear();
            return false;
        }
        if (!rows.readsWhole())
            return readAllRowsUpright(rows, out, error);
        if (!rows.finish(error)) {
            out.clear();
            return false;
        }
        if (rows.orientation() == Orientation::Upright)
            return true;
        const PageImage stored = std::move(out);
        if (orientPicture(stored, rows.orientation(), out))
            return true;
        error = "out of memory";
        return false;
    }

    std::unique_ptr<RowSource> openRows(const uint8_t* data, size_t size, PageImage& store, std::string& error,
                                        int64_t maxPixels) const override
    {
        auto rows = std::make_unique<PngRows>();
        if (!rows->open(data, size, &store, error, maxPixels))
            return nullptr;
        return rows;
    }
};

} // namespace

bool setPngChecksumsChecked(bool checked)
{
    return checksumsChecked.exchange(checked, std::memory_order_relaxed);
}

const PictureDecoder& pngDecoder()
{
    static const PngDecoder decoder;
    return decoder;
}

} // namespace pagrin
