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
    const size_t n = std::min(size_t(length), s->size - s->pos);
    std::memcpy(buffer, s->data + s->pos, n);
    s->pos += n;
    return int(n);
}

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
    return text ? text : "cannot decode";
}

bool skipExtension(GifFileType* gif)
{
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
        return false;
    while (block) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
            return false;
    }
    return true;
}

bool decodeGif(const uint8_t* data, size_t size, PageImage& out, std::string& error, int64_t maxPixels)
{
    Source src{data, size, 0};
    int code = 0;
    GifCloser file{DGifOpen(&src, readProc, &code)};
    GifFileType* gif = file.gif;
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
    const int64_t w = std::max<int64_t>(gif->SWidth, right);
    const int64_t h = std::max<int64_t>(gif->SHeight, bottom);
    if (!withinPixelLimit(w, h, maxPixels)) {
        error = pixelLimitMessage(w, h);
        return false;
    }
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || map->ColorCount <= 0 || !map->Colors) {
        error = "no colour table";
        return false;
    }
    if (!out.reset(int32_t(w), int32_t(h))) {
        error = "out of memory";
        return false;
    }
    // Outside the image: the background colour of the global table.
    uint8_t background[3] = {0, 0, 0};
    if (gif->SColorMap && gif->SBackGroundColor >= 0 && gif->SBackGroundColor < gif->SColorMap->ColorCount) {
        const GifColorType& c = gif->SColorMap->Colors[gif->SBackGroundColor];
        background[0] = c.Red, background[1] = c.Green, background[2] = c.Blue;
    }
    if (w != desc.Width || h != desc.Height) {
        for (int32_t y = 0; y < out.height; ++y) {
            uint8_t* p = out.row(y);
            for (int32_t x = 0; x < out.width; ++x, p += 3)
                std::memcpy(p, background, 3);
        }
    }
    std::vector<GifPixelType> line(size_t(desc.Width));
    auto drawLine = [&](int32_t y) {
        uint8_t* p = out.row(desc.Top + y) + size_t(desc.Left) * 3;
        for (int32_t x = 0; x < desc.Width; ++x, p += 3) {
            const int index = line[size_t(x)];
            if (index < map->ColorCount) {
                const GifColorType& c = map->Colors[index];
                p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue;
            } else {
                p[0] = p[1] = p[2] = 0;
            }
        }
    };
    if (desc.Interlace) {
        static const int start[4] = {0, 4, 2, 1};
        static const int step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass) {
            for (int32_t y = start[pass]; y < desc.Height; y += step[pass]) {
                if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) {
                    error = gifError(gif->Error);
                    return false;
                }
                drawLine(y);
            }
        }
    } else {
        for (int32_t y = 0; y < desc.Height; ++y) {
            if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) {
                error = gifError(gif->Error);
                return false;
            }
            drawLine(y);
        }
    }
    return true;
}

class GifDecoder final : public PictureDecoder {
public:
    ImageFormat format() const override { return ImageFormat::Gif; }
    const char* name() const override { return "GIF"; }

    bool decode(const uint8_t* data, size_t size, PageImage& out, std::string& error,
                int64_t maxPixels) const override
    {
        out.clear();
        if (size < 6 || std::memcmp(data, "GIF", 3) != 0) {
            error = "not a GIF file";
            return false;
        }
        try {
            if (decodeGif(data, size, out, error, maxPixels))
                return true;
        } catch (const std::exception&) {
            error = "out of memory";
        }
        out.clear();
        return false;
    }
};

} // namespace

const PictureDecoder& gifDecoder()
{
    static const GifDecoder decoder;
    return decoder;
}

} // namespace pagrin
