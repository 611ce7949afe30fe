/*
 * Turns a picture, given as a file, as bytes or as a source of rows, into one or two JPEG pages
 * held in memory. The rows are turned upright where needed, the pages are planned, a small look
 * may be taken to trim margins and choose tone curves, and one pass over the rows then scales,
 * sharpens and encodes. When decoders are tried in turn, an outcome of NotDecoded passes the
 * picture to the next one, while Made and Failed end the search. Pixel stores, writers, curves,
 * options and the failure reason are members shared by these steps, so a preparation must succeed
 * before encodePage() can hand out its pages.
 */
#include "image/PagePreparer.h"

#include "image/ContentBox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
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
    return fail(SkipKind::NotAPicture, std::move(reason));
}

// Leaves no page behind: with pageCount_ at 0, encodePage() refuses any index. The result is
// always false, so callers can return the call itself.
bool PagePreparer::fail(SkipKind kind, std::string reason, std::error_code error)
{
    failure_ = SkipReason{kind, std::move(reason), error};
    pageCount_ = 0;
    layout_ = PageLayout{};
    return false;
}

bool PagePreparer::outOfMemory()
{
    return fail(SkipKind::OutOfMemory, "out of memory");
}

// upright() and makePages() report a lack of memory as an ordinary failure with a text;
// allocationFailed_ is what restores its proper kind here.
bool PagePreparer::failPages(std::string reason)
{
    return allocationFailed_ ? outOfMemory() : fail(std::move(reason));
}

namespace {

// Reads errno while the caller's return value is still being built, before FileCloser's close()
// can overwrite it.
std::error_code lastSystemError()
{
    return std::error_code(errno, std::system_category());
}

struct FileCloser {
    int fd;
    ~FileCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

// Reads the whole file into file_, reusing its memory from earlier calls. An empty file succeeds
// with an empty buffer and is left to the decoders to refuse.
bool PagePreparer::readFile(const std::string& path)
{
    const FileCloser file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0)
        return fail(SkipKind::CannotRead, "cannot open the file", lastSystemError());
    struct stat status {};
    if (::fstat(file.fd, &status) != 0)
        return fail(SkipKind::CannotRead, "cannot open the file", lastSystemError());
    // Opening a directory for reading succeeds on Linux, so it is caught here with its own error
    // instead of at the first read.
    if (S_ISDIR(status.st_mode))
        return fail(SkipKind::CannotRead, "cannot open the file", std::make_error_code(std::errc::is_a_directory));
    // Checked before the buffer is sized, so that a huge file costs no memory.
    if (uint64_t(status.st_size) > maxPictureFileBytes)
        return fail(SkipKind::TooLarge, "the file is too large");
    try {
        file_.resize(size_t(status.st_size));
    } catch (const std::exception&) {
        return outOfMemory();
    }
    size_t done = 0;
    // read() may give fewer bytes than asked for, so each round goes on from done.
    while (done < file_.size()) {
        const ssize_t got = ::read(file.fd, file_.data() + done, file_.size() - done);
        // A signal came before any byte was read; the same read is simply made again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail(SkipKind::CannotRead, "cannot read the file", lastSystemError());
        // The file ended before the size fstat() gave, so it shrank meanwhile. Without this test
        // the loop would never end.
        if (got == 0)
            return fail(SkipKind::CannotRead, "cannot read the file", std::make_error_code(std::errc::io_error));
        done += size_t(got);
    }
    return true;
}

bool PagePreparer::preparePages(const std::string& path, ImageFormat format, const ExportOptions& options)
{
    if (!readFile(path))
        return false;
    const bool ok = preparePages(file_.data(), file_.size(), format, options);
    // Swapping with an empty vector really frees the memory, which clear() would not. The pages no
    // longer need the file's bytes, as they are already in jpegs_.
    if (file_.capacity() > keptFileBytes)
        std::vector<uint8_t>().swap(file_);
    return ok;
}

bool PagePreparer::prepareTiffPage(const std::string& path, int32_t directory, const ExportOptions& options)
{
    if (!readFile(path))
        return false;
    const bool ok = prepareTiffPage(file_.data(), file_.size(), directory, options);
    if (file_.capacity() > keptFileBytes)
        std::vector<uint8_t>().swap(file_);
    return ok;
}

bool PagePreparer::prepareTiffPage(const uint8_t* data, size_t size, int32_t directory, const ExportOptions& options)
{
    std::string error;
    // No other decoder is tried for a TIFF directory, so an error on opening it is final.
    if (std::unique_ptr<RowSource> rows = openTiffPageRows(data, size, directory, store_, error, maxPixels_))
        return preparePages(*rows, options);
    return fail("TIFF: " + error);
}

// Publishes the layout and gives back large buffers. It must come after the last use of the
// picture's rows, since store_ and upright_ may be emptied here.
bool PagePreparer::done(const PageLayout& layout)
{
    layout_ = layout;
    pageCount_ = layout.pageCount;
    // Goes before the loop because it was made on upright_, which the loop may replace.
    uprightRows_.reset();
    for (PageImage* picture : {&store_, &upright_}) {
        if (picture->pixels.capacity() > keptFileBytes)
            *picture = PageImage{};
    }
    return true;
}

// Clears the previous result first, so that a failed call does not leave older pages to be
// fetched.
bool PagePreparer::preparePages(const uint8_t* data, size_t size, ImageFormat format, const ExportOptions& options)
{
    pageCount_ = 0;
    layout_ = PageLayout{};
    failure_ = SkipReason{};
    allocationFailed_ = false;
    // Kept for pagesFromRows(), which takes the JPEG quality and the sharpening from here and not
    // as parameters.
    options_ = options;
    // The clip's format first, then every other decoder in detection order,
    // as decodePicture() does: the first that reads the picture whole makes
    // the pages.
    const PictureDecoder* typed = decoderFor(format);
    std::string typedError;
    // Tries one decoder from opening to finished pages. NotDecoded means that another decoder may
    // do better; Failed covers what ends the search, such as a lack of memory or a page that
    // cannot be encoded.
    auto attempt = [&](const PictureDecoder* decoder) -> Outcome {
        std::string error;
        std::unique_ptr<RowSource> opened = decoder->openRows(data, size, store_, error, maxPixels_);
        Outcome outcome = Outcome::NotDecoded;
        // outcome starts as NotDecoded, so a decoder that cannot open the data simply gives way to
        // the next. upright() changes it to Failed only when memory runs out.
        RowSource* rows = opened ? upright(*opened, outcome, error) : nullptr;
        if (rows) {
            PageLayout layout;
            std::string planError;
            if (!planPages(rows->width(), rows->height(), options, layout, planError)) {
                // Whether such a picture fails for its size or for damage
                // further on is only known once it is decoded.
                opened.reset();
                // This decodes into store_, which the source just released was opened with. Its
                // answer is final: the loop over the decoders does not go on after it.
                return prepareFromWholePicture(data, size, format, options) ? Outcome::Made : Outcome::Failed;
            }
            // A picture turned upright is in hand already; one that is not
            // may be decoded whole now to be looked at.
            const bool turned = rows != opened.get();
            // holdWhole() is not called for a turned picture, so a look left by an earlier attempt
            // must be ruled out here.
            heldLook_ = false;
            if (turned || holdWhole(opened, layout, options, error)) {
                // holdWhole() may have replaced the source, and the old pointer would then refer
                // to a destroyed object.
                if (!turned)
                    rows = opened.get();
                fitPages(lookAt(data, size, decoder, *rows, layout, options), *rows, options, layout);
                outcome = makePages(*rows, layout, error);
            }
            if (outcome == Outcome::Made)
                done(layout);
            else if (outcome == Outcome::Failed)
                failPages(std::move(error));
        } else if (outcome == Outcome::Failed) {
            failPages(std::move(error));
        }
        // If no decoder succeeds, the complaint of the stated format's decoder is the one
        // reported; the errors of the others are dropped.
        if (outcome == Outcome::NotDecoded && decoder == typed)
            typedError = std::string(typed->name()) + ": " + error;
        return outcome;
    };
    if (typed) {
        const Outcome outcome = attempt(typed);
        if (outcome != Outcome::NotDecoded)
            return outcome == Outcome::Made;
    }
    for (const PictureDecoder* decoder : allDecoders()) {
        if (decoder == typed)
            continue;
        const Outcome outcome = attempt(decoder);
        if (outcome != Outcome::NotDecoded)
            return outcome == Outcome::Made;
    }
    return fail(typed ? typedError : "no decoder recognises the picture");
}

bool PagePreparer::preparePages(RowSource& rows, const ExportOptions& options)
{
    pageCount_ = 0;
    layout_ = PageLayout{};
    failure_ = SkipReason{};
    allocationFailed_ = false;
    options_ = options;
    // The product is taken in 64 bits: 65536 x 65536 is 2^32, which would not fit in 32.
    if (int64_t(rows.width()) * rows.height() > maxPixels_)
        return fail("the picture has too many pixels");
    std::string error;
    Outcome outcome = Outcome::Made;
    // Only the pointer matters here: with no other decoder to turn to, NotDecoded and Failed end
    // the same way.
    RowSource* upright = this->upright(rows, outcome, error);
    if (!upright)
        return failPages(std::move(error));
    PageLayout layout;
    if (!planPages(upright->width(), upright->height(), options, layout, error))
        return fail(std::move(error));
    const bool holdable = uint64_t(upright->width()) * uint64_t(upright->height()) * 3 <= mostHeldBytes_;
    if ((options.trimMargins || options.autoLevels) && (upright != &rows || holdable)) {
        // Rows that come only once are kept whole to be looked at first (a
        // picture turned upright is whole already); a picture too large
        // for that is made as it is.
        PictureRows* whole = upright != &rows ? &*uprightRows_ : nullptr;
        // Declared outside the branch so that the source whole points to lives until makePages()
        // is through.
        std::optional<PictureRows> held;
        if (!whole) {
            if (!readAllRows(rows, store_, error))
                return failPages(std::move(error));
            whole = &held.emplace(store_);
        }
        heldLook_ = false;
        fitPages(lookAt(nullptr, 0, nullptr, *whole, layout, options), *whole, options, layout);
        if (makePages(*whole, layout, error) != Outcome::Made)
            return failPages(std::move(error));
        return done(layout);
    }
    // Without a look, margins and levels stay as they are; only a gamma setting can still give the
    // pages a curve.
    fitPages(nullptr, *upright, options, layout);
    if (makePages(*upright, layout, error) != Outcome::Made)
        return failPages(std::move(error));
    return done(layout);
}

// Returns rows itself when it needs no turning, else a source over upright_. Null comes with the
// reason in outcome, which is otherwise left untouched. The pointer into uprightRows_ holds until
// done() resets it or another picture is turned.
RowSource* PagePreparer::upright(RowSource& rows, Outcome& outcome, std::string& error)
{
    if (rows.orientation() == Orientation::Upright)
        return &rows;
    if (!resetUpright(upright_, rows.width(), rows.height(), rows.orientation())) {
        error = "out of memory";
        allocationFailed_ = true;
        outcome = Outcome::Failed;
        return nullptr;
    }
    // The picture has to be read whole before its first upright row is known: after a quarter
    // turn, that row takes a pixel from every source row.
    if (!readAllRowsUpright(rows, upright_, error)) {
        outcome = Outcome::NotDecoded;
        return nullptr;
    }
    uprightRows_.emplace(upright_);
    return &*uprightRows_;
}

// The way for pictures whose pages could not be planned from the source's size. Decoding comes
// first, so damage is reported as damage, and the planning error is given only for a picture that
// decodes.
bool PagePreparer::prepareFromWholePicture(const uint8_t* data, size_t size, ImageFormat format,
                                           const ExportOptions& options)
{
    std::string error;
    if (!decodePicture(data, size, format, store_, error, maxPixels_))
        return fail(std::move(error));
    PageLayout layout;
    if (!planPages(store_.width, store_.height, options, layout, error))
        return fail(std::move(error));
    PictureRows rows(store_);
    fitPages(lookAt(data, size, nullptr, rows, layout, options), rows, options, layout);
    if (makePages(rows, layout, error) != Outcome::Made)
        return failPages(std::move(error));
    return done(layout);
}

namespace {

// One look serves both pages, so the narrowest page decides how far it may be reduced.
int32_t lookScaleOf(const PageLayout& layout, int32_t height)
{
    int32_t narrowest = layout.pages[0].width;
    for (int i = 1; i < layout.pageCount; ++i)
        narrowest = layout.pages[i].width < narrowest ? layout.pages[i].width : narrowest;
    return lookScaleFor(narrowest, height);
}

} // namespace

// Reads the source into store_ and puts a source over that picture in its place, building the look
// on the way. True does not mean the picture is held: when no look is wanted, or the picture is
// too large, rows stays as it was. False means that the source failed or could not be replaced.
bool PagePreparer::holdWhole(std::unique_ptr<RowSource>& rows, const PageLayout& layout, const ExportOptions& options,
                             std::string& error)
{
    heldLook_ = false;
    if ((!options.trimMargins && !options.autoLevels) || dynamic_cast<const PictureRows*>(rows.get()))
        return true;
    const int32_t w = rows->width(), h = rows->height();
    // No row has been read yet, so the source can still be streamed, and lookAt() gets its look
    // from the data instead.
    if (uint64_t(w) * uint64_t(h) * 3 > mostHeldBytes_ || !store_.reset(w, h))
        return true;
    PageLookBuilder builder;
    // A look that cannot be started does not stop the holding: heldLook_ then stays false and
    // lookAt() averages the held picture.
    const bool looking = builder.start(w, h, lookScaleOf(layout, h), look_);
    for (int32_t y = 0; y < h; ++y) {
        if (!rows->readRow(store_.row(y), error))
            return false;
        if (looking)
            builder.add(y, store_.row(y));
    }
    // A source that reports a failure at its end counts as not decoded, just as if one of its rows
    // had failed.
    if (!rows->finish(error))
        return false;
    try {
        rows = std::make_unique<PictureRows>(store_);
    } catch (const std::bad_alloc&) {
        error = "out of memory";
        return false;
    }
    heldLook_ = looking;
    return true;
}

// Takes the cheapest way open: the look built while holding, the picture in memory, the JPEG's
// scaled decoding, and last a second decoding of all rows. Null is no failure; the pages are then
// made without trimming or levels, which is why error is dropped.
const PageLook* PagePreparer::lookAt(const uint8_t* data, size_t size, const PictureDecoder* decoder, RowSource& rows,
                                     const PageLayout& layout, const ExportOptions& options)
{
    if (!options.trimMargins && !options.autoLevels)
        return nullptr;
    const int32_t scale = lookScaleOf(layout, rows.height());
    std::string error;
    bool looked = false;
    try {
        if (heldLook_)
            looked = true;
        else if (const auto* whole = dynamic_cast<const PictureRows*>(&rows))
            looked = lookAtPicture(whole->picture(), scale, look_);
        else if (decoder && decoder->format() == ImageFormat::Jpeg && lookAtJpeg(data, size, scale, look_, error))
            looked = true;
        else if (decoder) {
            // The second decoder gets a store of its own, because rows was opened with store_ and
            // is still to be read.
            std::unique_ptr<RowSource> again = decoder->openRows(data, size, lookStore_, error, maxPixels_);
            looked = again && lookAtRows(*again, scale, look_, error);
            lookStore_.clear();
        }
    } catch (const std::bad_alloc&) {
        looked = false;
    }
    if (lookStore_.pixels.capacity() > keptFileBytes)
        lookStore_ = PageImage{};
    // A held look serves once, so it cannot be taken for that of a later picture.
    heldLook_ = false;
    // The look must agree with the rows on the picture's size, or boxes found on it would point at
    // the wrong columns and rows.
    const bool fits = looked && look_.pictureWidth == rows.width() && look_.pictureHeight == rows.height();
    return fits ? &look_ : nullptr;
}

// Trims first and sets the tones second, so that the levels are measured only on the part of the
// picture the pages keep.
void PagePreparer::fitPages(const PageLook* look, const RowSource& rows, const ExportOptions& options,
                            PageLayout& layout)
{
    // A gamma that is not allowed is ignored, as if it were 1.0.
    const bool gamma = isAllowedGamma(options.gamma) && options.gamma != 1.0;
    PixelBox boxes[2];
    for (int i = 0; i < layout.pageCount; ++i) {
        const PageLayout::Columns page = layout.pages[i];
        boxes[i] = look && options.trimMargins
                       ? keptBox(*look, page)
                       : PixelBox{page.left, layout.top, page.left + page.width, layout.top + layout.rowCount};
    }
    PageLayout trimmed = layout;
    std::string error;
    // If the trimmed pages cannot be made, the planned ones stand and the error is dropped.
    if (look && options.trimMargins && trimPages(trimmed, boxes, options, error))
        layout = trimmed;
    // Both curves are reset, also for a single page, as they may still hold those of the previous
    // picture.
    for (int i = 0; i < 2; ++i)
        curves_[i] = ToneCurve();
    // The darkest ink is measured on the picture itself when it is in hand
    // (a look's block means lighten thin strokes), on a sparse grid of at
    // least 25,000 pixels; else on the look.
    const PageImage* picture = nullptr;
    if (const auto* whole = dynamic_cast<const PictureRows*>(&rows))
        picture = &whole->picture();
    int32_t step = 1;
    if (picture) {
        // Doubles the step while the coarser grid would still have 25,000 points. For a page of
        // 1000 x 1500, step 4 gives 250 * 375 = 93750, but step 8 only 125 * 187 = 23375, so step
        // stays at 4.
        while (int64_t(layout.pages[0].width / (step * 2)) * (layout.rowCount / (step * 2)) >= 25000)
            step *= 2;
    }
    // The pixels page `page` keeps, of the picture or of the look.
    auto keptPixels = [&](const PageLook& look, PageLayout::Columns page) {
        if (picture) {
            PixelView view = columnsOf(*picture, page.left, page.width);
            view.data = view.row(layout.top);
            view.height = layout.rowCount;
            return view;
        }
        const int32_t s = look.scale;
        PixelView view = lookColumns(look, page);
        // Rounds outwards, so that a block kept only in part still counts. With top 10, 21 rows
        // and scale 4, first is 2 and last is 34 / 4 = 8: six rows of the look.
        const int32_t first = layout.top / s, last = (layout.top + layout.rowCount + s - 1) / s;
        view.data = view.row(first);
        view.height = last - first;
        return view;
    };
    for (int i = 0; i < layout.pageCount; ++i) {
        ToneLevels levels;
        if (look && options.autoLevels) {
            const PageLayout::Columns page = layout.pages[i];
            // The paper is judged on the look over the page's columns. If none is found, the
            // levels keep their defaults and only gamma can change the page.
            const Paper paper = estimatePaper(lookColumns(*look, page));
            if (paper.found)
                levels = measureLevels(keptPixels(*look, page), paper.luma(), step);
        }
        if (levels.black != 0 || levels.white != 255 || gamma)
            curves_[i] = ToneCurve(levels, gamma ? options.gamma : 1.0);
    }
}

// Turns a failed allocation into an outcome and abandons every writer unless the pages were made,
// so that a following attempt does not meet half-written pages.
PagePreparer::Outcome PagePreparer::makePages(RowSource& rows, const PageLayout& layout, std::string& error)
{
    Outcome outcome = Outcome::Failed;
    try {
        outcome = pagesFromRows(rows, layout, error);
    } catch (const std::bad_alloc&) {
        error = "out of memory";
        allocationFailed_ = true;
    }
    if (outcome != Outcome::Made) {
        for (PageJpegWriter& writer : writers_)
            writer.abandon();
    }
    return outcome;
}

// Makes the pages in one pass over the source. Unscaled rows go straight on to the pages; for
// scaled pages, a page row is made as soon as the last of its four source rows has arrived.
PagePreparer::Outcome PagePreparer::pagesFromRows(RowSource& rows, const PageLayout& layout, std::string& error)
{
    const int32_t w = rows.width(), h = rows.height();
    const int count = layout.pageCount;
    const int32_t W = layout.displayWidth, H = layout.displayHeight;
    const size_t rowBytes = size_t(w) * 3;
    auto encodeFailed = [&](std::string& message) {
        if (message.empty())
            message = "the page cannot be encoded as JPEG";
        return Outcome::Failed;
    };
    for (int i = 0; i < count; ++i) {
        const int32_t bw = layout.bitmapWidth(i), bh = layout.bitmapHeight();
        jpegs_[i].clear();
        if (!writers_[i].start(bw, bh, jpegs_[i], &error, options_.jpegQuality))
            return encodeFailed(error);
        if ((keepPageImages_ && !pages_[i].reset(bw, bh))
            || (layout.resample && !resamplers_[i].plan(layout.pages[i].width, layout.rowCount, W, H))) {
            error = "out of memory";
            allocationFailed_ = true;
            return Outcome::Failed;
        }
    }
    // Scaling needs the four source rows around each page row; without it
    // each source row is a row of the pages.
    const int slots = layout.resample ? 4 : 1;
    ring_.resize(rowBytes * slots);
    if (layout.resample)
        scaledRows_.resize(size_t(W) * 3 * count);
    auto encode = [&](int i, int32_t y, const uint8_t* row) {
        if (keepPageImages_)
            std::memcpy(pages_[i].row(y), row, size_t(pages_[i].width) * 3);
        return writers_[i].writeRow(row, &error);
    };
    // The page's tones are set first (in place: the row is the page's own),
    // so that sharpening works on the tones the page will have.
    auto put = [&](int i, int32_t y, uint8_t* row) {
        curves_[i].apply(row, size_t(layout.bitmapWidth(i)) * 3);
        return encode(i, y, row);
    };
    // Sharpening gives back what the scaling softened, so only scaled pages
    // have it; their rows reach the encoder one row late.
    const bool sharpen = layout.resample && options_.sharpen;
    if (sharpen) {
        for (int i = 0; i < count; ++i)
            sharpeners_[i].start(W);
    }
    // push() gives back the row before the one it takes, hence y - 1, and null while none is
    // ready, which is not an error. Tones are set before the push, so the sharpener sees final
    // values.
    auto putScaled = [&](int i, int32_t y, uint8_t* row) {
        if (!sharpen)
            return put(i, y, row);
        curves_[i].apply(row, size_t(layout.bitmapWidth(i)) * 3);
        const uint8_t* ready = sharpeners_[i].push(row);
        return ready == nullptr || encode(i, y - 1, ready);
    };

    // The rows of a picture in hand are scaled where they lie, not copied
    // through the ring first.
    const auto* whole = layout.resample ? dynamic_cast<const PictureRows*>(&rows) : nullptr;
    // Kept row j lies in slot j % 4 until row j + 4 overwrites it: after row 9 the ring holds rows
    // 6 to 9, and older ones must not be asked for.
    const auto sourceRow = [&](int32_t j) -> const uint8_t* {
        return whole ? whole->picture().row(layout.top + j) : ring_.data() + rowBytes * size_t(j % 4);
    };

    int32_t next = 0;  // the next page row to make
    for (int32_t y = 0; y < h; ++y) {
        // j counts the rows the pages keep; the others are read and passed by.
        const int32_t j = y - layout.top;
        const bool kept = j >= 0 && j < layout.rowCount;
        uint8_t* slot = ring_.data() + rowBytes * size_t(kept ? j % slots : 0);
        // Page rows may already be encoded when a source row fails. makePages() then abandons the
        // writers, and the next decoder starts the pages from the beginning.
        if (!whole && !rows.readRow(slot, error))
            return Outcome::NotDecoded;
        if (!kept)
            continue;
        if (!layout.resample) {
            for (int i = 0; i < count; ++i) {
                // whole is null when nothing is scaled, so slot holds a copy and put() may change
                // its tones in place. The columns of two pages do not overlap, so the first page's
                // curve leaves the second page's pixels alone.
                if (!put(i, j, slot + size_t(layout.pages[i].left) * 3))
                    return encodeFailed(error);
            }
            continue;
        }
        // Both pages of a cut picture have the same rows, from the same
        // source rows; a page row is made once the last of them is here.
        for (; next < H && resamplers_[0].sourceRows(next)[3] <= j; ++next) {
            const int32_t* r = resamplers_[0].sourceRows(next);
            for (int i = 0; i < count; ++i) {
                // Moves the four row pointers to the page's first column, since the resampler was
                // planned for the page's width and not the picture's.
                const size_t left = size_t(layout.pages[i].left) * 3;
                const uint8_t* source[4];
                for (int k = 0; k < 4; ++k)
                    source[k] = sourceRow(r[k]) + left;
                uint8_t* scaled = scaledRows_.data() + size_t(W) * 3 * i;
                resamplers_[i].resampleRow(source, next, scaled);
                if (!putScaled(i, next, scaled))
                    return encodeFailed(error);
            }
        }
    }
    // Asked before the writers finish, so that a source found bad at its very end still yields no
    // page and lets another decoder try.
    if (!rows.finish(error))
        return Outcome::NotDecoded;
    // After H pushes only H - 1 rows have been encoded; the sharpener's last one has to be written
    // before the writer is finished.
    for (int i = 0; sharpen && i < count; ++i) {
        if (const uint8_t* last = sharpeners_[i].finish(); last && !encode(i, H - 1, last))
            return encodeFailed(error);
    }
    for (int i = 0; i < count; ++i) {
        if (!writers_[i].finish(&error))
            return encodeFailed(error);
    }
    return Outcome::Made;
}

// Appends to out without clearing it. jpegs_ keeps its bytes, so a page can be fetched more than
// once.
bool PagePreparer::encodePage(int i, std::vector<uint8_t>& out)
{
    if (i < 0 || i >= pageCount_) {
        // Set directly and not through fail(), which would throw away the finished pages over a
        // wrong index.
        failure_ = SkipReason{SkipKind::NotAPicture, "no such page", {}};
        return false;
    }
    out.insert(out.end(), jpegs_[i].begin(), jpegs_[i].end());
    return true;
}

} // namespace pagrin
