/*
 * Passes a clip straight to the export's preparer, and copies decoded RGB bytes into a Qt image
 * that owns its pixels.
 */
#include "app/ClipPages.h"

namespace pagrin {

PreparedClip prepareClipPages(const ClipPreparer& preparer, const Clip& clip, const ExportOptions& options)
{
    return preparer.prepareClip(clip, options);
}

QImage pageImage(const PagePixels& pixels)
{
    // The copy below reads three bytes a pixel unchecked, so the length must match exactly: 2 by 3
    // pixels need 18 bytes.
    if (pixels.width < 1 || pixels.height < 1
        || pixels.rgb.size() != size_t(pixels.width) * size_t(pixels.height) * 3)
        return {};
    QImage image(pixels.width, pixels.height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    for (int32_t y = 0; y < pixels.height; ++y) {
        const uint8_t* from = pixels.rgb.data() + size_t(y) * size_t(pixels.width) * 3;
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int32_t x = 0; x < pixels.width; ++x)
            to[x] = qRgb(from[3 * x], from[3 * x + 1], from[3 * x + 2]);
    }
    return image;
}

} // namespace pagrin
