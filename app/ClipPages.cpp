#include "app/ClipPages.h"

#include "image/PageJpeg.h"

#include <QByteArray>

namespace pagrin {

PreparedClip prepareClipPages(ClipPreparer& preparer, const Clip& clip, const ExportOptions& options)
{
    return preparer.prepareClip(clip, options);
}

QImage decodePageStream(const std::vector<uint8_t>& stream)
{
    // The tables stream and the page stream each come with their own start
    // and end markers; joined without the tables' end and the page's start,
    // they make the one whole JPEG file that any decoder reads.
    static const std::vector<uint8_t> tables = jpegTablesStream();
    const auto isMarker = [](const std::vector<uint8_t>& bytes, size_t at, uint8_t code) {
        return bytes.size() >= at + 2 && bytes[at] == 0xFF && bytes[at + 1] == code;
    };
    if (tables.size() < 4 || !isMarker(tables, tables.size() - 2, 0xD9) || !isMarker(stream, 0, 0xD8))
        return {};
    QByteArray whole;
    whole.reserve(qsizetype(tables.size() + stream.size() - 4));
    whole.append(reinterpret_cast<const char*>(tables.data()), qsizetype(tables.size() - 2));
    whole.append(reinterpret_cast<const char*>(stream.data()) + 2, qsizetype(stream.size() - 2));
    QImage image = QImage::fromData(whole, "JPEG");
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace pagrin
