#pragma once
// PDF books through poppler: how many pages, how large, and a
// page rendered to plain RGB rows. Every page of a PDF of scans is a picture.

#include "container/ReadError.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pagrin {

// A rendered page: rows top first, three bytes (red, green, blue) per
// pixel, no padding between rows.
struct RgbPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bytes;
};

// The most pages of one PDF that are taken.
inline constexpr int32_t maxPdfPages = 100000;

// One open PDF. poppler's objects are not thread-safe, so a document is
// used by one thread at a time; threads that render the same book each open
// a document of their own (opening is serialised inside). A document holds
// only the page it was last asked about, so its memory does not grow with
// the pages gone through; asking about a page before that one opens the
// file afresh.
class PdfDocument {
public:
    // Opens the PDF at `path` (UTF-8). Null with the reason in `error` when
    // it is not a PDF poppler can read or needs a password.
    static std::unique_ptr<PdfDocument> open(const std::string& path, std::string& error);
    // The same for a PDF open for reading at `fd`: the file is mapped into
    // memory read-only (no path is opened), and the descriptor may be closed
    // once this returns.
    static std::unique_ptr<PdfDocument> openDescriptor(int fd, std::string& error);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    int32_t pageCount() const;

    // The size of page `index` (from 0) in points as it is shown, its
    // rotation applied. False for a page that is not there or has no size.
    bool pageSize(int32_t index, double& width, double& height) const;

    // Renders page `index` at `pixelsPerPoint` into `out`. False with the
    // reason when it cannot be rendered.
    bool render(int32_t index, double pixelsPerPoint, RgbPicture& out, ReadError& error) const;

private:
    struct Impl;
    explicit PdfDocument(std::unique_ptr<Impl> impl);
    // Loads the document `impl` names; null with the reason when it cannot.
    static std::unique_ptr<PdfDocument> opened(std::unique_ptr<Impl> impl, std::string& error);
    std::unique_ptr<Impl> impl_;
};

// The pixels per point at which a page of width x height points is rendered
// so that it comes out `targetWidth` pixels wide, lowered as far as needed to
// stay within `maxPixels` pixels. Zero when the page has no usable size.
double pdfRenderScale(double width, double height, double targetWidth, int64_t maxPixels);

} // namespace pagrin
