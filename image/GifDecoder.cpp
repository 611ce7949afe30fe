// GIF pictures through giflib: the first image of the file, drawn on its
// logical screen through the local or the global colour table.

#include "image/Decoders.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include <gif_lib.h>

namespace pagrin {
namespace {

// A read cursor over bytes the caller owns. pos never passes size, so size - pos cannot wrap.
struct Source {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

int readProc(GifFileType* gif, GifByteType* buffer, int length)
{
    auto* s = static_cast<Source*>(gif->UserData);
    if (length <= 0)
        return 0;
    // At the end of the data the count falls short: asked for 255 bytes with 10 left, it copies 10
    // and returns 10, which giflib takes as a failed read.
    const size_t n = std::min(size_t(length), s->size - s->pos);
    std::memcpy(buffer, s->data + s->pos, n);
    s->pos += n;
    return int(n);
}

// Closes the giflib handle on every way out, including a failed open, where gif is null and there
// is nothing to close.
struct GifCloser {
    GifFileType* gif;
    ~GifCloser()
    {
        if (gif) {
            int ignored = 0;
            DGifCloseFile(gif, &ignored);
        }
    }
};

std::string gifError(int code)
{
    const char* text = GifErrorString(code);
    // giflib has no text for codes it does not know and returns null for them.
    return text ? text : "cannot decode";
}

bool skipExtension(GifFileType* gif)
{
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
        return false;
    // The data blocks of an extension have to be read up to the null block before giflib can go on
    // to the next record.
    while (block) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
            return false;
    }
    return true;
}

// The first image's rows, drawn on the logical screen row by row as they
// are asked for; an interlaced image (whose rows come in four passes) is
// drawn whole into the caller's store when it is opened.
class GifRows final : public RowSource {
public:
    // The bytes at data must outlive this object, since rows are decoded from them later. So must
    // store when the image is interlaced. The catch turns a failed allocation of the line buffer
    // into an error message.
    bool open(const uint8_t* data, size_t size, PageImage& store, std::string& error, int64_t maxPixels)
    {
        if (size < 6 || std::memcmp(data, "GIF", 3) != 0) {
            error = "not a GIF file";
            return false;
        }
        try {
            return start(data, size, store, error, maxPixels);
        } catch (const std::exception&) {
            error = "out of memory";
            return false;
        }
    }

    bool readRow(uint8_t* row, std::string& error) override
    {
        // giflib gives out lines only in file order, so each call moves on by one row and none can
        // be skipped or asked for again.
        const int32_t y = next_++;
        if (whole_) {
            std::memcpy(row, whole_->row(y), size_t(width_) * 3);
            return true;
        }
        // An image that covers the whole screen overwrites every pixel of the row, so the fill is
        // needed only when it does not.
        if (framed_)
            fillBackground(row);
        // Rows above and below the image take no line from giflib: with top_ 2 and imageHeight_ 3,
        // only rows 2, 3 and 4 do.
        if (y < top_ || y >= top_ + imageHeight_)
            return true;
        if (DGifGetLine(file_.gif, line_.data(), imageWidth_) == GIF_ERROR) {
            error = gifError(file_.gif->Error);
            return false;
        }
        drawLine(row);
        return true;
    }

    bool readsWhole() const { return whole_ != nullptr; }

private:
    bool start(const uint8_t* data, size_t size, PageImage& store, std::string& error, int64_t maxPixels)
    {
        src_ = Source{data, size, 0};
        int code = 0;
        // giflib keeps the address of src_ and reads through it again for each later line, so src_
        // is a member and not a local.
        file_.gif = DGifOpen(&src_, readProc, &code);
        GifFileType* gif = file_.gif;
        if (!gif) {
            error = gifError(code);
            return false;
        }
        for (;;) {
            GifRecordType record = UNDEFINED_RECORD_TYPE;
            if (DGifGetRecordType(gif, &record) == GIF_ERROR) {
                error = gifError(gif->Error);
                return false;
            }
            // Extensions are passed over unread, so a transparent colour index set in one has no
            // effect and such pixels get their table colour.
            if (record == EXTENSION_RECORD_TYPE) {
                if (!skipExtension(gif)) {
                    error = gifError(gif->Error);
                    return false;
                }
                continue;
            }
            if (record == TERMINATE_RECORD_TYPE) {
                error = "no image in the file";
                return false;
            }
            if (record == IMAGE_DESC_RECORD_TYPE)
                break;
            error = "unknown record";
            return false;
        }
        if (DGifGetImageDesc(gif) == GIF_ERROR) {
            error = gifError(gif->Error);
            return false;
        }
        const GifImageDesc& desc = gif->Image;
        if (desc.Left < 0 || desc.Top < 0 || desc.Width <= 0 || desc.Height <= 0) {
            error = "empty image";
            return false;
        }
        // The picture is the logical screen; an image that reaches beyond it
        // widens the picture rather than being cut.
        const int64_t right = int64_t(desc.Left) + desc.Width;
        const int64_t bottom = int64_t(desc.Top) + desc.Height;
        // A screen 100 wide with an image 30 wide at Left 90 gives right = 120, so the picture
        // becomes 120 wide.
        const int64_t w = std::max<int64_t>(gif->SWidth, right);
        const int64_t h = std::max<int64_t>(gif->SHeight, bottom);
        // The limit is checked before the sizes are narrowed to 32 bits and before any pixel
        // memory is taken.
        if (!withinPixelLimit(w, h, maxPixels)) {
            error = pixelLimitMessage(w, h);
            return false;
        }
        // The image's own table wins over the global one. Both belong to giflib and stay valid
        // until file_ closes.
        map_ = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        if (!map_ || map_->ColorCount <= 0 || !map_->Colors) {
            error = "no colour table";
            return false;
        }
        width_ = int32_t(w);
        height_ = int32_t(h);
        left_ = desc.Left;
        top_ = desc.Top;
        imageWidth_ = desc.Width;
        imageHeight_ = desc.Height;
        // Left and Top need no test of their own: w is at least Left + Width, so w equals Width
        // only when Left is 0.
        framed_ = w != desc.Width || h != desc.Height;
        // Outside the image: the background colour of the global table.
        if (gif->SColorMap && gif->SBackGroundColor >= 0 && gif->SBackGroundColor < gif->SColorMap->ColorCount) {
            // Without a global table, or with an index outside it, background_ keeps its initial
            // black.
            const GifColorType& c = gif->SColorMap->Colors[gif->SBackGroundColor];
            background_[0] = c.Red, background_[1] = c.Green, background_[2] = c.Blue;
        }
        line_.resize(size_t(desc.Width));
        if (desc.Interlace)
            return readInterlaced(store, error);
        return true;
    }

    bool readInterlaced(PageImage& store, std::string& error)
    {
        if (!store.reset(width_, height_)) {
            error = "out of memory";
            return false;
        }
        // The passes below write only the image's own part of each row, so the background has to
        // be laid down first.
        if (framed_) {
            for (int32_t y = 0; y < height_; ++y)
                fillBackground(store.row(y));
        }
        // The rows of each pass: for a height of 10 they are 0, 8, then 4, then 2, 6, then 1, 3,
        // 5, 7, 9, so every row is drawn exactly once.
        static const int start[4] = {0, 4, 2, 1};
        static const int step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass) {
            for (int32_t y = start[pass]; y < imageHeight_; y += step[pass]) {
                if (DGifGetLine(file_.gif, line_.data(), imageWidth_) == GIF_ERROR) {
                    error = gifError(file_.gif->Error);
                    return false;
                }
                drawLine(store.row(top_ + y));
            }
        }
        // Set only once all four passes have succeeded. From here on readRow copies out of store
        // and no longer asks giflib.
        whole_ = &store;
        return true;
    }

    void fillBackground(uint8_t* row) const
    {
        for (int32_t x = 0; x < width_; ++x, row += 3)
            std::memcpy(row, background_, 3);
    }

    void drawLine(uint8_t* row) const
    {
        // left_ + imageWidth_ is at most width_, because the picture was widened to hold the
        // image, so the writes stay inside the row.
        uint8_t* p = row + size_t(left_) * 3;
        for (int32_t x = 0; x < imageWidth_; ++x, p += 3) {
            const int index = line_[size_t(x)];
            // Pixel data can carry an index beyond a short table, such as 5 with 4 colours. It is
            // drawn black instead of reading past the table.
            if (index < map_->ColorCount) {
                const GifColorType& c = map_->Colors[index];
                p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue;
            } else {
                p[0] = p[1] = p[2] = 0;
            }
        }
    }

    // Declared before file_, so it is destroyed after it and giflib's pointer to it holds until
    // the file is closed.
    Source src_{};
    GifCloser file_{nullptr};
    const ColorMapObject* map_ = nullptr;
    int32_t left_ = 0, top_ = 0, imageWidth_ = 0, imageHeight_ = 0;
    bool framed_ = false;  // the image does not cover the whole screen
    uint8_t background_[3] = {0, 0, 0};
    std::vector<GifPixelType> line_;
    const PageImage* whole_ = nullptr;
    int32_t next_ = 0;
};

class GifDecoder final : public PictureDecoder {
public:
    ImageFormat format() const override { return ImageFormat::Gif; }
    const char* name() const override { return "GIF"; }

    bool decode(const uint8_t* data, size_t size, PageImage& out, std::string& error,
                int64_t maxPixels) const override
    {
        out.clear();
        GifRows rows;
        // out also serves as the store: an interlaced image is already complete in it once open
        // returns, and any other still has its rows to read.
        if (rows.open(data, size, out, error, maxPixels)) {
            if (rows.readsWhole())
                return true;
            try {
                if (readAllRows(rows, out, error))
                    return true;
            } catch (const std::exception&) {
                error = "out of memory";
            }
        }
        // Reached on every failure, so a partly drawn picture is never left in out.
        out.clear();
        return false;
    }

    std::unique_ptr<RowSource> openRows(const uint8_t* data, size_t size, PageImage& store, std::string& error,
                                        int64_t maxPixels) const override
    {
        auto rows = std::make_unique<GifRows>();
        if (!rows->open(data, size, store, error, maxPixels))
            return nullptr;
        return rows;
    }
};

} // namespace

const PictureDecoder& gifDecoder()
{
    // The decoder has no fields and each call builds its own GifRows, so one shared instance is
    // enough.
    static const GifDecoder decoder;
    return decoder;
}

} // namespace pagrin
