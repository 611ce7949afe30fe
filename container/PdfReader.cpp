#include "container/PdfReader.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

namespace pagrin {

namespace {

// poppler keeps process-wide parameters that every document load touches.
std::mutex& loadMutex()
{
    static std::mutex mutex;
    return mutex;
}

// poppler prints every complaint about a damaged file on stderr; the
// reasons that matter come back as results instead.
void quietPoppler()
{
    static std::once_flag once;
    std::call_once(once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

bool isQuarterTurn(poppler::page::orientation_enum orientation)
{
    return orientation == poppler::page::landscape || orientation == poppler::page::seascape;
}

// The process's first rendering, one thread at a time. poppler sets up its
// colour management (the sRGB profile every page state shares) the first
// time a page is drawn, unguarded: two first drawings at once would each make
// the profile, and one could free it under the other. Once made, it stays.
poppler::image renderOnePage(poppler::page_renderer& renderer, const poppler::page* page, double dpi)
{
    static std::mutex first;
    static std::atomic<bool> drawnOnce{false};
    if (!drawnOnce.load(std::memory_order_acquire)) {
        std::lock_guard lock(first);
        if (!drawnOnce.load(std::memory_order_relaxed)) {
            poppler::image image = renderer.render_page(page, dpi, dpi);
            drawnOnce.store(true, std::memory_order_release);
            return image;
        }
    }
    return renderer.render_page(page, dpi, dpi);
}

} // namespace

struct PdfDocument::Impl {
    // The file's bytes when the document was opened from a descriptor. The
    // document reads them in place: declared before it, the mapping is let
    // go after it.
    struct Mapping {
        void* address = MAP_FAILED;
        size_t size = 0;
        ~Mapping()
        {
            if (address != MAP_FAILED)
                ::munmap(address, size);
        }
    } mapping;
    std::unique_ptr<poppler::document> document;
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
    quietPoppler();
    std::unique_ptr<poppler::document> document;
    {
        std::lock_guard lock(loadMutex());
        document.reset(poppler::document::load_from_file(path));
    }
    if (!document) {
        error = "not a PDF that can be read";
        return nullptr;
    }
    if (document->is_locked()) {
        error = "the PDF is protected by a password";
        std::lock_guard lock(loadMutex());
        document.reset();
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->document = std::move(document);
    return std::unique_ptr<PdfDocument>(new PdfDocument(std::move(impl)));
}

std::unique_ptr<PdfDocument> PdfDocument::openDescriptor(int fd, std::string& error)
{
    quietPoppler();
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
    auto impl = std::make_unique<Impl>();
    impl->mapping.size = size_t(status.st_size);
    impl->mapping.address = ::mmap(nullptr, impl->mapping.size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (impl->mapping.address == MAP_FAILED) {
        error = "the PDF cannot be read";
        return nullptr;
    }
    {
        std::lock_guard lock(loadMutex());
        impl->document.reset(poppler::document::load_from_raw_data(static_cast<const char*>(impl->mapping.address),
                                                                    int(impl->mapping.size)));
    }
    if (!impl->document) {
        error = "not a PDF that can be read";
        return nullptr;
    }
    if (impl->document->is_locked()) {
        error = "the PDF is protected by a password";
        std::lock_guard lock(loadMutex());
        impl->document.reset();
        return nullptr;
    }
    return std::unique_ptr<PdfDocument>(new PdfDocument(std::move(impl)));
}

int32_t PdfDocument::pageCount() const
{
    const int pages = impl_->document->pages();
    return pages < 0 ? 0 : (pages > maxPdfPages ? maxPdfPages : pages);
}

bool PdfDocument::pageSize(int32_t index, double& width, double& height) const
{
    if (index < 0 || index >= pageCount())
        return false;
    std::unique_ptr<poppler::page> page(impl_->document->create_page(index));
    if (!page)
        return false;
    const poppler::rectf box = page->page_rect(poppler::crop_box);
    width = std::abs(box.width());
    height = std::abs(box.height());
    if (isQuarterTurn(page->orientation()))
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
    std::unique_ptr<poppler::page> page(impl_->document->create_page(index));
    if (!page) {
        error = ReadError{ReadErrorKind::Unreadable, "the page cannot be read"};
        return false;
    }
    if (!(pixelsPerPoint > 0) || !std::isfinite(pixelsPerPoint)) {
        error = ReadError{ReadErrorKind::Unreadable, "the page has no size"};
        return false;
    }
    poppler::page_renderer renderer;
    renderer.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing);
    renderer.set_image_format(poppler::image::format_rgb24);
    renderer.set_paper_color(0xffffffff);
    const double dpi = 72.0 * pixelsPerPoint;
    const poppler::image image = renderOnePage(renderer, page.get(), dpi);
    if (!image.is_valid() || image.width() <= 0 || image.height() <= 0) {
        error = ReadError{ReadErrorKind::Unreadable, "the page cannot be rendered"};
        return false;
    }
    const poppler::image::format_enum format = image.format();
    if (format != poppler::image::format_rgb24 && format != poppler::image::format_argb32) {
        error = ReadError{ReadErrorKind::Unreadable, "the page cannot be rendered"};
        return false;
    }
    try {
        out.width = image.width();
        out.height = image.height();
        out.bytes.resize(size_t(out.width) * 3 * size_t(out.height));
    } catch (const std::bad_alloc&) {
        out = RgbPicture{};
        error = ReadError{ReadErrorKind::OutOfMemory, "not enough memory for this page"};
        return false;
    }
    const int stride = image.bytes_per_row();
    const char* pixels = image.const_data();
    for (int32_t y = 0; y < out.height; ++y) {
        const auto* source = reinterpret_cast<const uint8_t*>(pixels + size_t(y) * size_t(stride));
        uint8_t* target = out.bytes.data() + size_t(y) * size_t(out.width) * 3;
        if (format == poppler::image::format_rgb24) {
            std::memcpy(target, source, size_t(out.width) * 3);
        } else {
            // ARGB words in the machine's byte order: B, G, R, A in memory
            // on a little-endian machine.
            for (int32_t x = 0; x < out.width; ++x) {
                uint32_t word;
                std::memcpy(&word, source + 4 * size_t(x), 4);
                target[3 * x] = uint8_t(word >> 16);
                target[3 * x + 1] = uint8_t(word >> 8);
                target[3 * x + 2] = uint8_t(word);
            }
        }
    }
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
