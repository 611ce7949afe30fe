/*
 * Translates requests and answers between their structs and the flat payload that follows a frame
 * header on the channel between program and worker. A payload carries no field names or tags: each
 * encoder writes in exactly the order its decoder reads, so both must change together. The kind of
 * a message travels in the frame header alone and is handed to the decoders as an argument.
 * Decoders check ranges and counts while reading, note a bad value in the reader and leave the
 * final verdict to its done().
 */
#include "worker/WorkerProtocol.h"

#include "container/PdfReader.h"
#include "worker/WireFormat.h"

#include <bit>
#include <cstring>

namespace pagrin {

namespace {

void writeOptions(WireWriter& out, const ExportOptions& options)
{
    out.boolean(options.imageAutoPaging);
    out.boolean(options.imageLeftPageFirst);
    out.boolean(options.imageAutoSizing);
    out.i32(options.imageMaxWidth);
    out.i32(options.maxPartSize);
    out.i32(options.maxClipCount);
    out.boolean(options.naturalSort);
    out.boolean(options.trimMargins);
    out.boolean(options.autoLevels);
    // The bit pattern is sent rather than a text or a rounded number, so the worker gets exactly
    // the same double.
    out.u64(std::bit_cast<uint64_t>(options.gamma));
    out.boolean(options.sharpen);
    out.i32(options.jpegQuality);
}

ExportOptions readOptions(WireReader& in)
{
    ExportOptions options;
    options.imageAutoPaging = in.boolean();
    options.imageLeftPageFirst = in.boolean();
    options.imageAutoSizing = in.boolean();
    options.imageMaxWidth = in.i32();
    options.maxPartSize = in.i32();
    options.maxClipCount = in.i32();
    options.naturalSort = in.boolean();
    options.trimMargins = in.boolean();
    options.autoLevels = in.boolean();
    options.gamma = std::bit_cast<double>(in.u64());
    // Any 64 bits form some double, NaN and infinities included, so the value is checked here. The
    // failure is only noted in the reader; decodeRequest turns it into a refusal at its end.
    if (!isAllowedGamma(options.gamma))
        in.fail();
    options.sharpen = in.boolean();
    options.jpegQuality = int32_t(in.inRange(in.i32(), 1, 100));
    return options;
}

// These are the highest numbers the decoders accept for each enum. An enumerator added behind one
// of them is refused on arrival until the constant names it.
constexpr int64_t lastSkipKind = int64_t(SkipKind::OutOfMemory);
constexpr int64_t lastRefusal = int64_t(EntryRefusal::Encrypted);
constexpr int64_t lastFormat = int64_t(ImageFormat::Heif);

// The system's reason beside a skip: none, or a number in one of the two
// standard categories.
enum class ErrorCategory : uint8_t { None = 0, System = 1, Generic = 2 };

// Ties an answer to the question asked, so that a listing cannot come back for a page count, for
// instance. A skip or a hand-on to the full worker may answer any request.
bool answerFits(RequestKind asked, AnswerKind kind)
{
    if (kind == AnswerKind::Skip || kind == AnswerKind::NeedsFullWorker)
        return true;
    switch (asked) {
    case RequestKind::PreparePicture:
    case RequestKind::RenderPdfPage:
    case RequestKind::PrepareArchiveEntry:
        return kind == AnswerKind::Pages;
    case RequestKind::CountPdfPages:
        return kind == AnswerKind::PageCount;
    case RequestKind::ListArchive:
        return kind == AnswerKind::Listing;
    case RequestKind::ListTiffPages:
        return kind == AnswerKind::TiffPages;
    case RequestKind::SniffBookKind:
        return kind == AnswerKind::BookKind;
    default:
        // Kinds from FirstTestKind up may be answered with anything; another number without a case
        // above gets only the two answers let through first.
        return uint32_t(asked) >= uint32_t(RequestKind::FirstTestKind);
    }
}

} // namespace

void writeFrameHeader(uint8_t (&out)[frameHeaderBytes], uint32_t kind, uint64_t length)
{
    WireWriter header;
    header.u32(frameMagic);
    header.u32(kind);
    header.u64(length);
    // Copies a fixed number of bytes, so the fields written above must add up to frameHeaderBytes.
    std::memcpy(out, header.data().data(), frameHeaderBytes);
}

// The fields of `header` are filled in even when the result is false, so they count only after a
// true result. The caller's maxLength bounds the payload length the other side may announce.
bool readFrameHeader(const uint8_t (&in)[frameHeaderBytes], uint64_t maxLength, FrameHeader& header)
{
    WireReader reader(in);
    const uint32_t magic = reader.u32();
    header.kind = reader.u32();
    header.length = reader.u64();
    return reader.done() && magic == frameMagic && header.length <= maxLength;
}

std::vector<uint8_t> encodeRequest(const WorkerRequest& request)
{
    WireWriter out;
    out.i32(static_cast<int32_t>(request.format));
    writeOptions(out, request.options);
    out.i32(request.tiffDirectory);
    out.i32(request.pageIndex);
    out.i64(request.ordinal);
    out.i64(request.maxPictures);
    out.text(request.entryPath);
    // Sent beside the bytes because an empty byte block alone could not tell a picture of no bytes
    // from a request that brings none.
    out.boolean(request.hasBytes);
    out.bytes(request.bytes);
    out.boolean(request.withPixels);
    return std::move(out.data());
}

// Replaces whatever `request` held. After a false result it may be partly filled and must not be
// used.
bool decodeRequest(uint32_t kind, std::span<const uint8_t> payload, WorkerRequest& request)
{
    WireReader in(payload);
    request = WorkerRequest{};
    request.kind = static_cast<RequestKind>(kind);
    request.format = static_cast<ImageFormat>(in.inRange(in.i32(), 0, lastFormat));
    request.options = readOptions(in);
    request.tiffDirectory = in.i32();
    request.pageIndex = in.i32();
    request.ordinal = in.i64();
    request.maxPictures = in.i64();
    request.entryPath = in.text(maxWireText);
    request.hasBytes = in.boolean();
    const std::span<const uint8_t> bytes = in.bytes(maxRequestBytes);
    request.withPixels = in.boolean();
    if (!in.done())
        return false;
    // Copied only once the whole payload has been accepted, so a malformed request does not cost a
    // copy of its picture.
    request.bytes.assign(bytes.begin(), bytes.end());
    return true;
}

std::vector<uint8_t> encodeAnswer(const WorkerAnswer& answer)
{
    WireWriter out;
    // Comes first for every kind of answer, so the decoder can read it before it looks at the
    // kind.
    out.u64(answer.peakKiB);
    switch (answer.kind) {
    case AnswerKind::Pages:
        out.i32(answer.displayWidth);
        out.i32(answer.displayHeight);
        // Three states in one byte: 0 for no, 1 for yes, 2 for not known.
        out.u8(answer.archiveSkipsCheaply ? (*answer.archiveSkipsCheaply ? 1 : 0) : 2);
        out.u32(uint32_t(answer.pages.size()));
        for (const std::vector<uint8_t>& page : answer.pages)
            out.bytes(page);
        out.u32(uint32_t(answer.pixels.size()));
        for (const PagePixels& pixels : answer.pixels) {
            out.i32(pixels.width);
            out.i32(pixels.height);
            out.bytes(pixels.rgb);
        }
        break;
    case AnswerKind::Skip: {
        out.u32(static_cast<uint32_t>(answer.skip.kind));
        // The decoder reads texts with this same limit, so a longer one would cost the whole
        // answer; it is cut here instead.
        out.text(answer.skip.detail.substr(0, maxWireText));
        ErrorCategory category = ErrorCategory::None;
        if (answer.skip.error)
            category = answer.skip.error.category() == std::generic_category() ? ErrorCategory::Generic
                                                                               : ErrorCategory::System;
        out.u8(static_cast<uint8_t>(category));
        // Written even when there is no error, because the decoder reads a number after the
        // category in either case.
        out.i32(answer.skip.error.value());
        break;
    }
    case AnswerKind::PageCount:
        out.i32(answer.pageCount);
        break;
    case AnswerKind::Listing:
        out.boolean(answer.listing.opened);
        out.u32(uint32_t(answer.listing.pictures.size()));
        for (const ArchiveEntry& entry : answer.listing.pictures) {
            out.text(entry.path.substr(0, maxWireText));
            out.i64(entry.ordinal);
            out.i64(entry.claimedBytes);
        }
        out.u32(uint32_t(answer.listing.refused.size()));
        for (const RefusedEntry& entry : answer.listing.refused) {
            out.text(entry.path.substr(0, maxWireText));
            out.u8(static_cast<uint8_t>(entry.refusal));
        }
        out.text(answer.listing.damage.substr(0, maxWireText));
        break;
    case AnswerKind::Value:
        out.i64(answer.value);
        break;
    case AnswerKind::TiffPages:
        out.boolean(answer.tiffPages.opened);
        out.u32(uint32_t(answer.tiffPages.directories.size()));
        for (const int32_t directory : answer.tiffPages.directories)
            out.i32(directory);
        out.text(answer.tiffPages.error.substr(0, maxWireText));
        break;
    case AnswerKind::BookKind:
        out.u8(static_cast<uint8_t>(answer.bookKind));
        break;
    case AnswerKind::NeedsFullWorker:
        break;
    }
    return std::move(out.data());
}

// The kind is checked as a plain number before it becomes an enum value, then against the request,
// and only then is the payload read.
bool decodeAnswer(uint32_t kind, std::span<const uint8_t> payload, RequestKind asked, WorkerAnswer& answer)
{
    answer = WorkerAnswer{};
    if (kind < uint32_t(AnswerKind::Pages) || kind > uint32_t(AnswerKind::NeedsFullWorker))
        return false;
    answer.kind = static_cast<AnswerKind>(kind);
    if (!answerFits(asked, answer.kind))
        return false;
    WireReader in(payload);
    answer.peakKiB = in.u64();
    switch (answer.kind) {
    case AnswerKind::Pages: {
        answer.displayWidth = int32_t(in.inRange(in.i32(), 1, maxWirePageSide));
        answer.displayHeight = int32_t(in.inRange(in.i32(), 1, maxWirePageSide));
        const uint8_t skips = uint8_t(in.inRange(in.u8(), 0, 2));
        if (skips < 2)
            answer.archiveSkipsCheaply = skips == 1;
        // The second argument is the least an element can take, here the 4 bytes of a page's
        // length. A count that the remaining payload cannot hold is thus refused before the loop
        // starts.
        const uint32_t count = in.count(maxWirePages, 4);
        // An answer of pages needs at least one; a picture that gives none has to come as a skip.
        if (in.ok() && count == 0)
            in.fail();
        for (uint32_t i = 0; i < count && in.ok(); ++i) {
            const std::span<const uint8_t> page = in.bytes(maxAnswerBytes);
            answer.pages.emplace_back(page.begin(), page.end());
        }
        // None, or one for each page: its size, and as many bytes as that
        // size takes (none for a page that could not be decoded).
        const uint32_t decoded = in.count(maxWirePages, 12);
        if (in.ok() && decoded != 0 && decoded != count)
            in.fail();
        for (uint32_t i = 0; i < decoded && in.ok(); ++i) {
            PagePixels pixels;
            pixels.width = int32_t(in.inRange(in.i32(), 0, maxWirePageSide));
            pixels.height = int32_t(in.inRange(in.i32(), 0, maxWirePageSide));
            const std::span<const uint8_t> rgb = in.bytes(maxAnswerBytes);
            // A page of 2 by 3 must bring 18 bytes, and one of 0 by 0 none. A size of 0 by 5 would
            // also ask for no bytes, so the first test is what catches it. The sides are widened
            // before multiplying, since the product may not fit 32 bits.
            if ((pixels.width == 0) != (pixels.height == 0)
                || rgb.size() != size_t(pixels.width) * size_t(pixels.height) * 3)
                in.fail();
            // fail() does not leave the loop body: a bad page is still appended, without pixels,
            // then the loop condition stops and the check at the end discards the answer.
            if (in.ok())
                pixels.rgb.assign(rgb.begin(), rgb.end());
            answer.pixels.push_back(std::move(pixels));
        }
        break;
    }
    case AnswerKind::Skip: {
        answer.skip.kind = static_cast<SkipKind>(in.inRange(in.u32(), 0, lastSkipKind));
        answer.skip.detail = in.text(maxWireText);
        const auto category = static_cast<ErrorCategory>(in.inRange(in.u8(), 0, 2));
        // Read for ErrorCategory::None too, to stay in step with the encoder; the error then keeps
        // its empty default.
        const int32_t value = in.i32();
        if (category == ErrorCategory::System)
            answer.skip.error = std::error_code(value, std::system_category());
        else if (category == ErrorCategory::Generic)
            answer.skip.error = std::error_code(value, std::generic_category());
        break;
    }
    case AnswerKind::PageCount:
        answer.pageCount = int32_t(in.inRange(in.i32(), 0, maxPdfPages));
        break;
    case AnswerKind::Listing: {
        answer.listing.opened = in.boolean();
        // Each entry takes at least its text's length and its two numbers.
        const uint32_t pictures = in.count(uint32_t(maxArchiveHeaders), 20);
        for (uint32_t i = 0; i < pictures && in.ok(); ++i) {
            ArchiveEntry entry;
            entry.path = in.text(maxWireText);
            // Ordinals count from 0, so the highest one is one below the limit on headers. The
            // claimed size may be as low as -1; anything less is refused.
            entry.ordinal = in.inRange(in.i64(), 0, maxArchiveHeaders - 1);
            entry.claimedBytes = in.inRange(in.i64(), -1, INT64_MAX);
            answer.listing.pictures.push_back(std::move(entry));
        }
        // A refused entry takes at least 5 bytes: 4 for the length of its text and 1 for the
        // refusal.
        const uint32_t refused = in.count(uint32_t(maxArchiveHeaders), 5);
        for (uint32_t i = 0; i < refused && in.ok(); ++i) {
            RefusedEntry entry{};
            entry.path = in.text(maxWireText);
            entry.refusal = static_cast<EntryRefusal>(in.inRange(in.u8(), 0, lastRefusal));
            answer.listing.refused.push_back(std::move(entry));
        }
        answer.listing.damage = in.text(maxWireText);
        break;
    }
    case AnswerKind::Value:
        answer.value = in.i64();
        break;
    case AnswerKind::TiffPages: {
        answer.tiffPages.opened = in.boolean();
        const uint32_t pages = in.count(uint32_t(maxTiffDirectories), 4);
        // Starting at -1 lets the first directory be 0. After 0 and 2 the next must be at least 3,
        // so a repeated 2 or a step back to 1 fails the answer.
        int32_t last = -1;
        for (uint32_t i = 0; i < pages && in.ok(); ++i) {
            // Directories in file order, each one once.
            const int32_t directory = int32_t(in.inRange(in.i32(), last + 1, maxTiffDirectories - 1));
            answer.tiffPages.directories.push_back(directory);
            last = directory;
        }
        answer.tiffPages.error = in.text(maxWireText);
        // A TIFF that was not opened cannot have pages, so an answer claiming both contradicts
        // itself.
        if (in.ok() && !answer.tiffPages.opened && !answer.tiffPages.directories.empty())
            in.fail();
        break;
    }
    case AnswerKind::BookKind:
        // BookKind::Pdf serves as the upper bound here, so a kind added behind it needs this line
        // changed.
        answer.bookKind = static_cast<BookKind>(in.inRange(in.u8(), 0, int64_t(BookKind::Pdf)));
        break;
    case AnswerKind::NeedsFullWorker:
        break;
    }
    // Every failure noted above ends here. The answer is cleared so that the caller never sees one
    // that was half read.
    if (!in.done()) {
        answer = WorkerAnswer{};
        return false;
    }
    return true;
}

} // namespace pagrin
