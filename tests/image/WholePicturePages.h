#pragma once
// The pages of a picture made the plain way, from the whole decoded
// picture: decode it, plan, cut and scale whole pictures, encode each page
// whole. The pages made row by row (PagePreparer) must come out the same,
// pixel for pixel and byte for byte.

#include "image/PageJpeg.h"
#include "image/PageLayout.h"
#include "image/PictureDecoder.h"
#include "image/Resample.h"

#include <string>
#include <vector>

namespace pagrin::testing {

struct WholePicturePages {
    bool made = false;
    std::string error;
    PageLayout layout;
    PageImage pages[2];
    std::vector<uint8_t> jpegs[2];
};

inline WholePicturePages wholePicturePages(const uint8_t* data, size_t size, ImageFormat format,
                                           const ExportOptions& options, int64_t maxPixels = maxDecodePixels)
{
    WholePicturePages out;
    PageImage picture;
    if (!decodePicture(data, size, format, picture, out.error, maxPixels))
        return out;
    if (!planPages(picture.width, picture.height, options, out.layout, out.error))
        return out;
    BSplineResampler resampler;
    for (int i = 0; i < out.layout.pageCount; ++i) {
        const PixelView view = columnsOf(picture, out.layout.pages[i].left, out.layout.pages[i].width);
        const bool ok = out.layout.resample
            ? resampler.resample(view, out.layout.displayWidth, out.layout.displayHeight, out.pages[i])
            : copyPixels(view, out.pages[i]);
        if (!ok) {
            out.error = "out of memory";
            return out;
        }
        if (!encodeAbbreviatedJpeg(out.pages[i], out.jpegs[i], &out.error)) {
            if (out.error.empty())
                out.error = "the page cannot be encoded as JPEG";
            return out;
        }
    }
    out.made = true;
    return out;
}

} // namespace pagrin::testing
