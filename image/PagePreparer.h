#pragma once
// Turns one clip's picture file into the page images of the movie: decode,
// bring to 24 bits, cut a wide double page in two (auto paging), scale to the
// page width limit (auto sizing). Made once per export and reused clip after
// clip: the file buffer, the source picture, the two page images and the
// resampler's tables keep their memory.

#include "core/ExportOptions.h"
#include "core/ImageFormat.h"
#include "image/PageImage.h"
#include "image/PageLayout.h"
#include "image/PictureDecoder.h"
#include "image/Resample.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pagrin {

// Files larger than this are not read (2 GiB: an uncompressed picture at the
// pixel limit in 64 bits per pixel).
inline constexpr uint64_t maxPictureFileBytes = uint64_t(1) << 31;

class PagePreparer {
public:
    // Prepares the pages of the picture at path (UTF-8), decoded as format
    // first and by detection from the content when that fails. Returns false
    // when the picture cannot be read or its pages cannot be made (see
    // planPages); lastError() then says why, and there are no pages.
    bool preparePages(const std::string& path, ImageFormat format, const ExportOptions& options);
    // The same for a picture already in memory.
    bool preparePages(const uint8_t* data, size_t size, ImageFormat format, const ExportOptions& options);

    int pageCount() const { return pageCount_; }
    // Page i (0 <= i < pageCount()) in the order the pages are shown.
    const PageImage& page(int i) const { return pages_[i]; }
    // W and H: the rectangle each page is shown in.
    int32_t displayWidth() const { return layout_.displayWidth; }
    int32_t displayHeight() const { return layout_.displayHeight; }
    const std::string& lastError() const { return lastError_; }

    // Appends page i as an abbreviated JPEG stream to out. On failure
    // lastError() has the library's message; the caller then treats the
    // clip as unreadable.
    bool encodePage(int i, std::vector<uint8_t>& out);

    // The decoder's pixel limit (maxDecodePixels unless changed; the fuzz
    // targets lower it).
    void setMaxDecodePixels(int64_t pixels) { maxPixels_ = pixels; }

private:
    bool fail(std::string reason);
    bool readFile(const std::string& path);

    std::vector<uint8_t> file_;
    PageImage source_;
    PageImage pages_[2];
    BSplineResampler resampler_;
    PageLayout layout_;
    int pageCount_ = 0;
    int64_t maxPixels_ = maxDecodePixels;
    std::string lastError_;
};

} // namespace pagrin
