/*
 * Finds decoders in one fixed table and decodes a picture with them: the clip's format goes first,
 * then the rest in table order until one succeeds. Beside this, a flag for each thread notes that
 * a left-out decoder was asked, and reading it clears it.
 */
#include "image/PictureDecoder.h"

#include "image/Decoders.h"

#include <array>
#include <utility>

namespace pagrin {
namespace {

// AVIF before HEIF: an AVIF file is a HEIF file too.
const std::array<const PictureDecoder*, 11>& decoderTable()
{
    static const std::array<const PictureDecoder*, 11> table = {
        &jpegDecoder(), &pngDecoder(),  &gifDecoder(), &tiffDecoder(), &webpDecoder(), &avifDecoder(),
        &jxlDecoder(),  &heifDecoder(), &bmpDecoder(), &pcxDecoder(),  &tgaDecoder(),
    };
    return table;
}

// Per thread, so pictures decoded at once on other threads cannot set or clear this one's answer.
thread_local bool leftOutAsked = false;

} // namespace

bool leftOutDecoderWasAsked()
{
    return std::exchange(leftOutAsked, false);
}

void noteLeftOutDecoderAsked()
{
    leftOutAsked = true;
}

const PictureDecoder* decoderFor(ImageFormat format)
{
    for (const PictureDecoder* d : decoderTable()) {
        if (d->format() == format)
            return d;
    }
    return nullptr;
}

std::span<const PictureDecoder* const> allDecoders()
{
    return decoderTable();
}

bool decodePicture(const uint8_t* data, size_t size, ImageFormat format, PageImage& out, std::string& error,
                   int64_t maxPixels)
{
    out.clear();
    error.clear();
    const PictureDecoder* typed = decoderFor(format);
    if (typed) {
        if (typed->decode(data, size, out, error, maxPixels))
            return true;
        error = std::string(typed->name()) + ": " + error;
    }
    // Takes the other decoders' reasons, so that error keeps the one from the clip's format.
    std::string ignored;
    for (const PictureDecoder* d : decoderTable()) {
        if (d == typed)
            continue;
        if (d->decode(data, size, out, ignored, maxPixels)) {
            // May still hold the first decoder's reason, though the picture was read after all.
            error.clear();
            return true;
        }
    }
    // A failed try may leave part of a picture behind.
    out.clear();
    if (!typed)
        error = "no decoder recognises the picture";
    return false;
}

} // namespace pagrin
