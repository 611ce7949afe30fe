// Stand-ins for the decoders the picture worker leaves out (see
// leftOutDecoderWasAsked in PictureDecoder.h). Linked in their place, they
// keep the detection order and the formats' names and read nothing: the
// picture goes to a worker that has the real ones.

#include "image/Decoders.h"

namespace pagrin {

namespace {

class LeftOutDecoder final : public PictureDecoder {
public:
    LeftOutDecoder(ImageFormat format, const char* name) : format_(format), name_(name) {}

    ImageFormat format() const override { return format_; }
    const char* name() const override { return name_; }

    bool decode(const uint8_t*, size_t, PageImage& out, std::string& error, int64_t) const override
    {
        noteLeftOutDecoderAsked();
        out.clear();
        error = "this worker has no decoder for it";
        return false;
    }

    std::unique_ptr<RowSource> openRows(const uint8_t*, size_t, PageImage& store, std::string& error,
                                        int64_t) const override
    {
        noteLeftOutDecoderAsked();
        store.clear();
        error = "this worker has no decoder for it";
        return nullptr;
    }

private:
    ImageFormat format_;
    const char* name_;
};

} // namespace

const PictureDecoder& avifDecoder()
{
    static const LeftOutDecoder decoder(ImageFormat::Avif, "AVIF");
    return decoder;
}

const PictureDecoder& jxlDecoder()
{
    static const LeftOutDecoder decoder(ImageFormat::Jxl, "JPEG XL");
    return decoder;
}

const PictureDecoder& heifDecoder()
{
    static const LeftOutDecoder decoder(ImageFormat::Heif, "HEIF");
    return decoder;
}

const PictureDecoder& bmpDecoder()
{
    static const LeftOutDecoder decoder(ImageFormat::Bmp, "BMP");
    return decoder;
}

const PictureDecoder& pcxDecoder()
{
    static const LeftOutDecoder decoder(ImageFormat::Pcx, "PCX");
    return decoder;
}

const PictureDecoder& tgaDecoder()
{
    static const LeftOutDecoder decoder(ImageFormat::Tga, "TGA");
    return decoder;
}

} // namespace pagrin
