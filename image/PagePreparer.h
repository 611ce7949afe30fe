#pragma once
// Turns one clip's picture file into the pages of the movie, as abbreviated
// JPEG streams: decode, bring to 24 bits, cut a wide double page in two
// (auto paging), trim each page to its content and level its tones when
// asked, scale to the page width limit (auto sizing), encode. The
// pages are planned from the picture's header and made a row at a time:
// each source row, as the decoder delivers it, goes into a ring of the few
// rows the scaler needs, and each finished page row straight to the JPEG
// encoder, so a page is never held whole (pictures that cannot be read in
// row order are decoded whole first and then go the same way; so are those
// the file stores turned or mirrored, which are turned upright before their
// pages are planned, and, up to a bound, pictures whose pages are trimmed or
// levelled, which are judged by a look at the whole picture before their
// pages are planned). Made once
// per export thread and reused clip after clip: the file buffer, the ring,
// the scalers' tables and the streams keep their memory.

#include "core/ExportOptions.h"
#include "core/ImageFormat.h"
#include "core/SkipReason.h"
#include "image/PageImage.h"
#include "image/PageJpeg.h"
#include "image/PageLayout.h"
#include "image/PageLook.h"
#include "image/PictureDecoder.h"
#include "image/Resample.h"
#include "image/Sharpen.h"
#include "image/ToneCurve.h"

#include <cstdint>
#include <optional>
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
    // planPages) or encoded; lastFailure() then says why, and there are no
    // pages.
    bool preparePages(const std::string& path, ImageFormat format, const ExportOptions& options);
    // The same for a picture already in memory.
    bool preparePages(const uint8_t* data, size_t size, ImageFormat format, const ExportOptions& options);
    // The page of the TIFF file at path stored in `directory` (from 0).
    bool prepareTiffPage(const std::string& path, int32_t directory, const ExportOptions& options);
    // The same for a TIFF file already in memory.
    bool prepareTiffPage(const uint8_t* data, size_t size, int32_t directory, const ExportOptions& options);
    // The same for a picture that is no file, such as a rendered PDF page,
    // given row by row.
    bool preparePages(RowSource& rows, const ExportOptions& options);

    int pageCount() const { return pageCount_; }
    // W and H: the rectangle each page is shown in.
    int32_t displayWidth() const { return layout_.displayWidth; }
    int32_t displayHeight() const { return layout_.displayHeight; }
    // Why the last preparation failed: its kind, and the library's or the
    // system's words.
    const SkipReason& lastFailure() const { return failure_; }
    const std::string& lastError() const { return failure_.detail; }

    // Page i (0 <= i < pageCount()), in the order the pages are shown, as
    // an abbreviated JPEG stream (see PageJpeg.h).
    const std::vector<uint8_t>& pageJpeg(int i) const { return jpegs_[i]; }
    // Appends page i's stream to out; false for a page that is not there.
    bool encodePage(int i, std::vector<uint8_t>& out);

    // Keeps the pages' pixels too, as they are encoded, for page(): for
    // tests and tools that look at them. Off unless asked for, since it
    // holds the pages whole.
    void setKeepPageImages(bool keep) { keepPageImages_ = keep; }
    const PageImage& page(int i) const { return pages_[i]; }

    // The decoder's pixel limit (maxDecodePixels unless changed; the fuzz
    // targets lower it).
    void setMaxDecodePixels(int64_t pixels) { maxPixels_ = pixels; }

    // The most bytes of 24-bit pixels a picture whose pages are trimmed or
    // levelled is decoded whole in (see holdWhole); 64 MiB unless changed
    // (tests lower it to see the larger pictures' way).
    void setMostHeldBytes(size_t bytes) { mostHeldBytes_ = bytes; }

private:
    enum class Outcome {
        Made,
        NotDecoded,  // the picture turned out damaged: another decoder may try
        Failed,      // the pages cannot be made from this picture at all
    };

    bool fail(std::string reason);  // a picture whose pages cannot be made
    bool fail(SkipKind kind, std::string reason, std::error_code error = {});
    bool outOfMemory();
    // The pages could not be made: out of memory when an allocation failed
    // on the way, else for the reason given.
    bool failPages(std::string reason);
    bool readFile(const std::string& path);
    bool prepareFromWholePicture(const uint8_t* data, size_t size, ImageFormat format, const ExportOptions& options);
    // rows itself, or the whole picture turned upright when it is stored
    // otherwise; nullptr with the outcome when it cannot be read.
    RowSource* upright(RowSource& rows, Outcome& outcome, std::string& error);
    Outcome makePages(RowSource& rows, const PageLayout& layout, std::string& error);
    Outcome pagesFromRows(RowSource& rows, const PageLayout& layout, std::string& error);
    bool done(const PageLayout& layout);
    // A picture whose pages are trimmed or levelled is decoded whole first
    // when it is not too large (the largest pages of common scans are far
    // below the bound): its look is then taken from the pixels in hand, and
    // the file decoded once, where a look of its own would decode it twice
    // (even a DCT-scaled JPEG decode reads every coefficient, most of the
    // work for a grainy scan). Larger pictures keep streaming. False with
    // the reason when the picture turns out damaged.
    // The look is made on the way, while each row is in the cache.
    bool holdWhole(std::unique_ptr<RowSource>& rows, const PageLayout& layout, const ExportOptions& options,
                   std::string& error);
    // Trimming and levelling judge the picture by a look at it before its
    // pages are made: taken from the pixels in hand when the picture was
    // decoded whole, else by a cheap decode of the file's data. nullptr
    // when none is needed or none can be had (the pages are then made as
    // scanned; a damaged file fails in the full decode).
    const PageLook* lookAt(const uint8_t* data, size_t size, const PictureDecoder* decoder, RowSource& rows,
                           const PageLayout& layout, const ExportOptions& options);
    // Narrows the layout to the pages' content and makes their tone curves.
    void fitPages(const PageLook* look, const RowSource& rows, const ExportOptions& options, PageLayout& layout);

    std::vector<uint8_t> file_;
    PageImage store_;                  // a picture that is decoded whole
    PageImage upright_;                // a picture the file stores turned, turned upright
    std::optional<PictureRows> uprightRows_;
    PixelBuffer ring_;                 // the last source rows, for the scaler
    PixelBuffer scaledRows_;           // one scaled row per page
    BSplineResampler resamplers_[2];
    RowSharpener sharpeners_[2];
    PageJpegWriter writers_[2];
    std::vector<uint8_t> jpegs_[2];
    bool keepPageImages_ = false;
    PageImage pages_[2];
    PageLook look_;
    bool heldLook_ = false;            // look_ was made by holdWhole() for the picture in hand
    PageImage lookStore_;              // a second decode's, for a look (unused by row-order decoders)
    ToneCurve curves_[2];              // of each page
    PageLayout layout_;
    ExportOptions options_;  // of the preparation under way
    int pageCount_ = 0;
    int64_t maxPixels_ = maxDecodePixels;
    size_t mostHeldBytes_ = size_t(64) << 20;
    SkipReason failure_;
    bool allocationFailed_ = false;  // the pages in hand ran out of memory
};

} // namespace pagrin
