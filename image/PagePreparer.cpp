#include "image/PagePreparer.h"

#include "image/PageJpeg.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

namespace pagrin {
namespace {

// A file buffer this large is given back after use rather than kept for the
// next clip.
constexpr size_t keptFileBytes = size_t(64) << 20;

} // namespace

bool PagePreparer::fail(std::string reason)
{
    lastError_ = std::move(reason);
    pageCount_ = 0;
    layout_ = PageLayout{};
    return false;
}

bool PagePreparer::readFile(const std::string& path)
{
    const std::filesystem::path p(std::u8string(path.begin(), path.end()));
    std::ifstream in(p, std::ios::binary);
    if (!in)
        return fail("cannot open the file");
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(p, ec);
    if (ec)
        return fail("cannot open the file");
    if (size > maxPictureFileBytes)
        return fail("the file is too large");
    try {
        file_.resize(size_t(size));
    } catch (const std::exception&) {
        return fail("out of memory");
    }
    if (size > 0 && !in.read(reinterpret_cast<char*>(file_.data()), std::streamsize(size)))
        return fail("cannot read the file");
    return true;
}

bool PagePreparer::preparePages(const std::string& path, ImageFormat format, const ExportOptions& options)
{
    if (!readFile(path))
        return false;
    const bool ok = preparePages(file_.data(), file_.size(), format, options);
    if (file_.capacity() > keptFileBytes)
        std::vector<uint8_t>().swap(file_);
    return ok;
}

bool PagePreparer::preparePages(const uint8_t* data, size_t size, ImageFormat format, const ExportOptions& options)
{
    pageCount_ = 0;
    layout_ = PageLayout{};
    lastError_.clear();
    std::string error;
    if (!decodePicture(data, size, format, source_, error, maxPixels_))
        return fail(std::move(error));
    PageLayout layout;
    if (!planPages(source_.width, source_.height, options, layout, error))
        return fail(std::move(error));

    if (layout.resample) {
        for (int i = 0; i < layout.pageCount; ++i) {
            const PixelView view = columnsOf(source_, layout.pages[i].left, layout.pages[i].width);
            if (!resampler_.resample(view, layout.displayWidth, layout.displayHeight, pages_[i]))
                return fail("out of memory");
        }
    } else if (layout.pageCount == 2) {
        for (int i = 0; i < 2; ++i) {
            if (!copyPixels(columnsOf(source_, layout.pages[i].left, layout.pages[i].width), pages_[i]))
                return fail("out of memory");
        }
    } else {
        // The whole picture is the page: hand its memory over instead of
        // copying; the old page's memory serves the next picture.
        std::swap(source_, pages_[0]);
    }
    layout_ = layout;
    pageCount_ = layout.pageCount;
    return true;
}

bool PagePreparer::encodePage(int i, std::vector<uint8_t>& out)
{
    if (i < 0 || i >= pageCount_) {
        lastError_ = "no such page";
        return false;
    }
    std::string error;
    if (!encodeAbbreviatedJpeg(pages_[i], out, &error)) {
        lastError_ = error;
        return false;
    }
    return true;
}

} // namespace pagrin
