#pragma once
// A picture read top row first, one row at a time: the form in which pages
// are made without ever holding the whole picture. Decoders that can read
// their format in row order give a source that decodes as it is asked;
// every other picture is decoded whole and its rows handed out from memory.

#include "image/Orientation.h"
#include "image/PageImage.h"

#include <cstdint>
#include <string>

namespace pagrin {

class RowSource {
public:
    virtual ~RowSource() = default;

    // Known from the header, before any row is read.
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    // How the rows, given as the file stores them, are to be turned to
    // stand upright: the picture's width and height above are as stored.
    Orientation orientation() const { return orientation_; }

    // Writes the next row, 3 * width() bytes of red, green, blue, to row.
    // Returns false with the reason in error when the picture turns out to
    // be damaged; no rows are read after that.
    virtual bool readRow(uint8_t* row, std::string& error) = 0;

    // After the last row: whether the rest of the file is whole too (a
    // picture whose end is missing is damaged even when its rows were read).
    virtual bool finish(std::string& error)
    {
        (void)error;
        return true;
    }

protected:
    int32_t width_ = 0;
    int32_t height_ = 0;
    Orientation orientation_ = Orientation::Upright;
};

// The rows of a picture already decoded whole; the picture must outlive
// the source.
class PictureRows final : public RowSource {
public:
    explicit PictureRows(const PageImage& picture) : picture_(picture)
    {
        width_ = picture.width;
        height_ = picture.height;
    }
    bool readRow(uint8_t* row, std::string& error) override;
    const PageImage& picture() const { return picture_; }

private:
    const PageImage& picture_;
    int32_t next_ = 0;
};

// Reads every row of source into out (made source's size). False with the
// reason when memory runs out or the source fails; out then holds nothing.
bool readAllRows(RowSource& source, PageImage& out, std::string& error);

// Reads every row of source into out turned upright (as readAllRows when the
// source is upright). out must not be the memory the source reads from.
bool readAllRowsUpright(RowSource& source, PageImage& out, std::string& error);

} // namespace pagrin
