#include "container/PdfReader.h"

// poppler's own classes rather than its C++ front end, which finds a page
// through the document's Catalog: the Catalog makes every page up to the one
// asked for and keeps them all (about 1.6 KiB a page) while the document is
// open, so each export thread's document grew with the book. Here the
// Catalog still walks the page tree and makes the pages, but keeps only the
// one in use. These classes are poppler's internal interface (Debian's
// libpoppler-private-dev), which may change between poppler releases.
#include <Catalog.h>
#include <Error.h>
#include <ErrorCodes.h>
#include <GlobalParams.h>
#include <Object.h>
#include <PDFDoc.h>
#include <Page.h>
#include <SplashOutputDev.h>
#include <Stream.h>
#include <goo/GooString.h>
#include <splash/SplashBitmap.h>

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace pagrin {

namespace {

// poppler keeps process-wide parameters that every document load touches.
std::mutex& loadMutex()
{
    static std::mutex mutex;
    return mutex;
}

// poppler reports every complaint about a damaged file through this; the
// reasons that matter come back as results instead.
void ignorePopplerError(ErrorCategory, Goffset, const char*) {}

// The pages a Catalog has made, one slot a page in order, each with the page
// (null once let go) and its object number. The Catalog keeps them in a
// private member and has no call that lets one go; an explicit template
// instantiation may name a private member, which gives the member's address.
using CatalogPages = std::vector<std::pair<std::unique_ptr<Page>, Ref>>;
CatalogPages Catalog::*catalogPagesMember();

template <CatalogPages Catalog::*member>
struct CatalogPagesAccess {
    friend CatalogPages Catalog::*catalogPagesMember() { return member; }
};
template struct CatalogPagesAccess<&Catalog::pages>;

// The file's bytes, for a document opened from a descriptor: poppler reads
// them in place.
struct Mapping {
    void* address = MAP_FAILED;
    size_t size = 0;
    Mapping() = default;
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping()
    {
        if (address != MAP_FAILED)
            ::munmap(address, size);
    }
};

// The document at `path`, or in `mapping` when that holds the file.
std::unique_ptr<PDFDoc> loadDocument(const std::string& path, const Mapping& mapping)
{
    // The empty password, as a reader tries first.
    std::lock_guard lock(loadMutex());
    if (mapping.address != MAP_FAILED)
        return std::make_unique<PDFDoc>(new MemStream(static_cast<const char*>(mapping.address), 0,
                                                      Goffset(mapping.size), Object(objNull)),
                                        GooString(""), GooString(""));
    return std::make_unique<PDFDoc>(std::make_unique<GooString>(path), GooString(""), GooString(""));
}

// Draws a page, the process's first one thread at a time. poppler sets up
// its colour management (the sRGB profile every page state shares) the
// first time a page is drawn, unguarded: two first drawings at once would
// each make the profile, and one could free it under the other. Once made,
// it stays.
void drawPage(Page& page, SplashOutputDev& renderer, double dpi)
{
    // The document is this thread's alone, so poppler need not copy its
    // cross-reference table for the page.
    const auto draw = [&] {
        page.displaySlice(&renderer, dpi, dpi, 0, false, true, -1, -1, -1, -1, false, nullptr, nullptr, nullptr,
                          nullptr, false);
    };
    static std::mutex first;
    static std::atomic<bool> drawnOnce{false};
    if (!drawnOnce.load(std::memory_order_acquire)) {
        std::lock_guard lock(first);
        if (!drawnOnce.load(std::memory_order_relaxed)) {
            draw();
            drawnOnce.store(true, std::memory_order_release);
            return;
        }
    }
    draw();
}

} // namespace

struct PdfDocument::Impl {
    // Keeps poppler's process-wide parameters while the document is open;
    // declared first, so it goes last.
    GlobalParamsIniter params{ignorePopplerError};
    std::string path;
    Mapping mapping;  // before the document, so it goes after it
    std::unique_ptr<PDFDoc> document;
    int32_t kept = -1;     // the one page the Catalog still holds, or -1
    size_t seenSlots = 0;  // the Catalog's slots looked at so far

    // Page `index` (from 0), good until the next call; null when poppler
    // cannot make it. The Catalog keeps only this page: those it made on the
    // way and the one before go.
    Page* pageAt(int32_t index)
    {
        CatalogPages* slots = &(document->getCatalog()->*catalogPagesMember());
        if (size_t(index) < slots->size() && !(*slots)[size_t(index)].first) {
            // A page let go earlier: only a document opened afresh makes it
            // again (a list that goes back in the book).
            std::unique_ptr<PDFDoc> again = loadDocument(path, mapping);
            const bool opened = again->isOk();
            if (opened)
                std::swap(document, again);
            {
                // The document before, or the one that could not be read.
                std::lock_guard lock(loadMutex());
                again.reset();
            }
            if (!opened)
                return nullptr;
            slots = &(document->getCatalog()->*catalogPagesMember());
            kept = -1;
            seenSlots = 0;
        }
        Page* page = document->getCatalog()->getPage(index + 1);
        for (size_t i = seenSlots; i < slots->size(); ++i) {
            if (i != size_t(index))
                (*slots)[i].first.reset();
        }
        seenSlots = slots->size();
        if (kept >= 0 && kept != index && size_t(kept) < slots->size())
            (*slots)[size_t(kept)].first.reset();
        kept = page ? index : -1;
        return page;
    }
};

PdfDocument::PdfDocument(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

PdfDocument::~PdfDocument()
{
    // Freeing a document touches poppler's shared state as loading does.
    std::lock_guard lock(loadMutex());
    impl_.reset();
}

std::unique_ptr<PdfDocument> PdfDocument::open(const std::string& path, std::string& error)
{
    std::unique_ptr<Impl> impl;
    {
        std::lock_guard lock(loadMutex());
        impl = std::make_unique<Impl>();
    }
    impl->path = path;
    return opened(std::move(impl), error);
}

std::unique_ptr<PdfDocument> PdfDocument::openDescriptor(int fd, std::string& error)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) {
        error = "not a PDF that can be read";
        return nullptr;
    }
    // poppler counts the bytes of a document in memory with an int.
    if (status.st_size > INT_MAX) {
        error = "the PDF is too large";
        return nullptr;
    }
    std::unique_ptr<Impl> impl;
    {
        std::lock_guard lock(loadMutex());
        impl = std::make_unique<Impl>();
    }
    impl->mapping.size = size_t(status.st_size);
    impl->mapping.address = ::mmap(nullptr, impl->mapping.size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (impl->mapping.address == MAP_FAILED) {
        error = "the PDF cannot be read";
        std::lock_guard lock(loadMutex());
        impl.reset();
        return nullptr;
    }
    return opened(std::move(impl), error);
}

std::unique_ptr<PdfDocument> PdfDocument::opened(std::unique_ptr<Impl> impl, std::string& error)
{
    impl->document = loadDocument(impl->path, impl->mapping);
    if (!impl->document->isOk()) {
        error = impl->document->getErrorCode() == errEncrypted ? "the PDF is protected by a password"
                                                               : "not a PDF that can be read";
        std::lock_guard lock(loadMutex());
        impl.reset();
        return nullptr;
    }
    return std::unique_ptr<PdfDocument>(new PdfDocument(std::move(impl)));
}

int32_t PdfDocument::pageCount() const
{
    const int pages = impl_->document->getNumPages();
    return pages < 0 ? 0 : (pages > maxPdfPages ? maxPdfPages : pages);
}

bool PdfDocument::pageSize(int32_t index, double& width, double& height) const
{
    if (index < 0 || index >= pageCount())
        return false;
    const Page* page = impl_->pageAt(index);
    if (!page)
        return false;
    const PDFRectangle* box = page->getCropBox();
    width = std::abs(box->x2 - box->x1);
    height = std::abs(box->y2 - box->y1);
    // Turned a quarter either way, the page is shown on its side.
    if (page->getRotate() == 90 || page->getRotate() == 270)
        std::swap(width, height);
    return std::isfinite(width) && std::isfinite(height) && width >= 1 && height >= 1;
}

bool PdfDocument::render(int32_t index, double pixelsPerPoint, RgbPicture& out, ReadError& error) const
{
    out = RgbPicture{};
    if (index < 0 || index >= pageCount()) {
        error = ReadError{ReadErrorKind::Unreadable, "no such page"};
        return false;
    }
    Page* page = impl_->pageAt(index);
    if (!page) {
        error = ReadError{ReadErrorKind::Unreadable, "the page cannot be read"};
        return false;
    }
    if (!(pixelsPerPoint > 0) || !std::isfinite(pixelsPerPoint)) {
        error = ReadError{ReadErrorKind::Unreadable, "the page has no size"};
        return false;
    }
    // Plain RGB rows on white paper, shapes and text antialiased, no font
    // hinting; a renderer of its own for each page, so nothing it loads
    // (fonts above all) stays.
    SplashColor paper = {0xff, 0xff, 0xff};
    SplashOutputDev renderer(splashModeRGB8, 4, false, paper, true, splashThinLineDefault);
    renderer.setFontAntialias(true);
    renderer.setVectorAntialias(true);
    renderer.setFreeTypeHinting(false, false);
    renderer.startDoc(impl_->document.get());
    const double dpi = 72.0 * pixelsPerPoint;
    drawPage(*page, renderer, dpi);
    const SplashBitmap* bitmap = renderer.getBitmap();
    if (!bitmap || !bitmap->getDataPtr() || bitmap->getWidth() <= 0 || bitmap->getHeight() <= 0
        || bitmap->getMode() != splashModeRGB8 || bitmap->getRowSize() < bitmap->getWidth() * 3) {
        error = ReadError{ReadErrorKind::Unreadable, "the page cannot be rendered"};
        return false;
    }
    try {
        out.width = bitmap->getWidth();
        out.height = bitmap->getHeight();
        out.bytes.resize(size_t(out.width) * 3 * size_t(out.height));
    } catch (const std::bad_alloc&) {
        out = RgbPicture{};
        error = ReadError{ReadErrorKind::OutOfMemory, "not enough memory for this page"};
        return false;
    }
    const size_t stride = size_t(bitmap->getRowSize());
    const auto* pixels = reinterpret_cast<const uint8_t*>(bitmap->getDataPtr());
    for (int32_t y = 0; y < out.height; ++y)
        std::memcpy(out.bytes.data() + size_t(y) * size_t(out.width) * 3, pixels + size_t(y) * stride,
                    size_t(out.width) * 3);
    return true;
}

double pdfRenderScale(double width, double height, double targetWidth, int64_t maxPixels)
{
    if (!(width >= 1) || !(height >= 1) || !(targetWidth >= 1) || !std::isfinite(width)
        || !std::isfinite(height) || maxPixels < 1)
        return 0;
    double scale = targetWidth / width;
    // A pixel of slack on each side for poppler's rounding: the largest
    // scale s with (width s + 1)(height s + 1) <= maxPixels.
    if ((width * scale + 1) * (height * scale + 1) > double(maxPixels)) {
        const double a = width * height, b = width + height, c = 1 - double(maxPixels);
        scale = std::max(0.0, (-b + std::sqrt(b * b - 4 * a * c)) / (2 * a));
    }
    // libjpeg takes at most 65,500 pixels on a side.
    const double longest = std::max(width, height) * scale;
    if (longest > 65000)
        scale *= 65000 / longest;
    return scale;
}

} // namespace pagrin
