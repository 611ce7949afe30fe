#pragma once
// A small copy of a picture to judge its pages by before they are made:
// each pixel the mean of a scale x scale block of the picture (the last
// blocks of a row or column cut short by the picture's edge). Cheap by
// design: a JPEG is decoded straight at the small size by its DCT, any
// other picture read once and averaged block by block.

#include "image/PageImage.h"
#include "image/RowSource.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pagrin {

struct PageLook {
    PageImage pixels;   // ceil(width / scale) x ceil(height / scale)
    int32_t scale = 1;  // picture pixels a look pixel stands for, on each axis: 1, 2, 4 or 8
    int32_t pictureWidth = 0;
    int32_t pictureHeight = 0;
};

// Makes a look from a picture's rows as they come, top row first, keeping
// only the sums of one band of blocks: so that a picture being decoded is
// looked at while each row is still in the cache.
class PageLookBuilder {
public:
    // For a width x height picture at scale 1, 2, 4 or 8; look is written as
    // the rows come and must outlive the builder's use. False when memory
    // runs out or the scale is not one of those.
    bool start(int32_t width, int32_t height, int32_t scale, PageLook& look);
    // Row y of the picture (3 * width bytes); every row once, in order.
    void add(int32_t y, const uint8_t* row);

private:
    std::vector<uint16_t> sums_;  // per picture column and channel: at most 8 rows of 255
    PageLook* look_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t scale_ = 1;
};

// The look of a JPEG stream through libjpeg's DCT scaling, scale 1, 2, 4
// or 8. False with the reason when the stream cannot be read so (CMYK
// streams are not looked at this way); the look then holds nothing usable.
bool lookAtJpeg(const uint8_t* data, size_t size, int32_t scale, PageLook& look, std::string& error);

// The look of every row of rows, averaged. False with the reason when the
// source fails or memory runs out.
bool lookAtRows(RowSource& rows, int32_t scale, PageLook& look, std::string& error);

// The look of a picture in memory. False only when memory runs out.
bool lookAtPicture(const PageImage& picture, int32_t scale, PageLook& look);

} // namespace pagrin
