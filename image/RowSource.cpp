/*
 * Moves pictures between whole-image memory and row-at-a-time reading: a source is drained top row
 * first into an image, or a decoded image is handed out as rows. Both draining functions call
 * finish only after the last row, and clear the output when a row or finish fails.
 */
#include "image/RowSource.h"

#include "image/PictureDecoder.h"

#include <cstring>
#include <new>

namespace pagrin {

bool PictureRows::readRow(uint8_t* row, std::string& error)
{
    if (next_ >= height_) {
        error = "no more rows";
        return false;
    }
    // The index advances only with a copied row, so calls past the end keep failing and leave row
    // untouched.
    std::memcpy(row, picture_.row(next_++), size_t(width_) * 3);
    return true;
}

bool readAllRows(RowSource& source, PageImage& out, std::string& error)
{
    if (!out.reset(source.width(), source.height())) {
        error = "out of memory";
        return false;
    }
    for (int32_t y = 0; y < out.height; ++y) {
        if (!source.readRow(out.row(y), error)) {
            out.clear();
            return false;
        }
    }
    if (!source.finish(error)) {
        out.clear();
        return false;
    }
    return true;
}

bool readAllRowsUpright(RowSource& source, PageImage& out, std::string& error)
{
    const Orientation o = source.orientation();
    if (o == Orientation::Upright)
        return readAllRows(source, out, error);
    const int32_t w = source.width(), h = source.height();
    if (!resetUpright(out, w, h, o)) {
        error = "out of memory";
        return false;
    }
    // Rows arrive as stored, so each is held here, w * 3 bytes, until placeRow puts its pixels
    // where the orientation wants them.
    PixelBuffer row;
    try {
        row.resize(size_t(w) * 3);
    } catch (const std::bad_alloc&) {
        out.clear();
        error = "out of memory";
        return false;
    }
    for (int32_t y = 0; y < h; ++y) {
        if (!source.readRow(row.data(), error)) {
            out.clear();
            return false;
        }
        placeRow(row.data(), y, w, h, o, out);
    }
    if (!source.finish(error)) {
        out.clear();
        return false;
    }
    return true;
}

std::unique_ptr<RowSource> PictureDecoder::openRows(const uint8_t* data, size_t size, PageImage& store,
                                                    std::string& error, int64_t maxPixels) const
{
    if (!decode(data, size, store, error, maxPixels))
        return nullptr;
    // The source refers to store rather than copying it, and its orientation stays Upright.
    return std::make_unique<PictureRows>(store);
}

} // namespace pagrin
