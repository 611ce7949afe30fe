#pragma once
// The requests a decoding worker answers, and its answers, as plain values,
// with their encoding as frames on the worker's socket. A frame is a
// 16-byte header (magic, kind, payload length) and the payload written with
// WireWriter. A request may carry one file descriptor beside its header
// (SCM_RIGHTS): the book or picture file, opened read-only by the program,
// since the worker opens no file itself. The program reads every answer as
// untrusted: each count, size and text is bounded and checked.

#include "container/ArchiveReader.h"
#include "container/BookKind.h"
#include "container/TiffPages.h"
#include "core/ExportOptions.h"
#include "core/ImageFormat.h"
#include "core/SkipReason.h"
#include "image/PageJpeg.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pagrin {

enum class RequestKind : uint32_t {
    // The pages of a picture: the file at the descriptor, or the bytes sent
    // with the request; a TIFF's page by its directory when tiffDirectory >= 0.
    PreparePicture = 1,
    // The pages of page `pageIndex` (from 0) of the PDF at the descriptor.
    RenderPdfPage = 2,
    // How many pages the PDF at the descriptor has.
    CountPdfPages = 3,
    // The picture entries of the archive at the descriptor.
    ListArchive = 4,
    // The pages of the entry at `ordinal`, named `entryPath`, of the
    // archive at the descriptor.
    PrepareArchiveEntry = 5,
    // The pages of the TIFF at the descriptor (at most `maxPictures`).
    ListTiffPages = 6,
    // What kind of book the file at the descriptor is, by its first bytes.
    SniffBookKind = 7,
    // Kinds from here on are served only by the test worker.
    FirstTestKind = 1000,
};

enum class AnswerKind : uint32_t {
    Pages = 1,      // a picture's pages
    Skip = 2,       // the request's picture or book cannot be used: `skip` says why
    PageCount = 3,  // a PDF's pages
    Listing = 4,    // an archive's pictures
    Value = 5,      // a number (the test worker's answers)
    TiffPages = 6,  // a TIFF's pages
    BookKind = 7,   // a file's kind of book
    // The picture worker has no decoder for the request's picture or book
    // (see pagrin-picture-worker): a worker with every decoder is to answer it.
    NeedsFullWorker = 8,
};

struct WorkerRequest {
    RequestKind kind = RequestKind::PreparePicture;
    ImageFormat format = ImageFormat::None;
    ExportOptions options;
    int32_t tiffDirectory = -1;
    int32_t pageIndex = 0;
    int64_t ordinal = -1;
    int64_t maxPictures = 0;     // ListArchive, ListTiffPages: the listing stops after this many
    std::string entryPath;       // PrepareArchiveEntry; a test kind's argument
    bool hasBytes = false;       // PreparePicture: the picture comes as `bytes`, not as a file
    bool withPixels = false;     // a request of pages: their pixels too, decoded as the player decodes them
    std::vector<uint8_t> bytes;
    int fd = -1;                 // travels beside the frame, not in it
};

struct WorkerAnswer {
    AnswerKind kind = AnswerKind::Skip;
    SkipReason skip;
    int32_t displayWidth = 0;
    int32_t displayHeight = 0;
    std::vector<std::vector<uint8_t>> pages;  // abbreviated JPEG streams, in showing order
    // With withPixels: each page's pixels, empty for a page that cannot be
    // decoded again.
    std::vector<PagePixels> pixels;
    // PrepareArchiveEntry: whether the archive passes over entries without
    // decompressing them (see ArchiveCursor::skipsCheaply); none when not known.
    std::optional<bool> archiveSkipsCheaply;
    int32_t pageCount = 0;
    ArchiveListing listing;
    TiffPages tiffPages;
    BookKind bookKind = BookKind::None;
    int64_t value = 0;
    // The worker's peak resident memory so far, in KiB (getrusage).
    uint64_t peakKiB = 0;
};

// ------------------------------------------------------------- the frames

inline constexpr uint32_t frameMagic = 0x4b574750;  // "PGWK"
inline constexpr size_t frameHeaderBytes = 16;

// A request's payload: picture bytes up to an archive entry's limit, and a
// little for the rest.
inline constexpr uint64_t maxRequestBytes = maxArchiveEntryBytes + (uint64_t(1) << 20);
// An answer's payload: the JPEG streams of two pages at the pixel limit.
inline constexpr uint64_t maxAnswerBytes = uint64_t(1) << 30;
// A text in a message: a path, an entry's name, a library's reason.
inline constexpr uint32_t maxWireText = 64 * 1024;
// Pages of one picture.
inline constexpr uint32_t maxWirePages = 2;
// The largest side of a page (the JPEG encoder's limit is 65,500).
inline constexpr int32_t maxWirePageSide = 65535;

struct FrameHeader {
    uint32_t kind = 0;
    uint64_t length = 0;
};

void writeFrameHeader(uint8_t (&out)[frameHeaderBytes], uint32_t kind, uint64_t length);
// False when the magic is wrong or the length is over maxLength.
bool readFrameHeader(const uint8_t (&in)[frameHeaderBytes], uint64_t maxLength, FrameHeader& header);

std::vector<uint8_t> encodeRequest(const WorkerRequest& request);
// False when the payload is not a whole, well-formed request of that kind.
bool decodeRequest(uint32_t kind, std::span<const uint8_t> payload, WorkerRequest& request);

std::vector<uint8_t> encodeAnswer(const WorkerAnswer& answer);
// False when the payload is not a whole, well-formed answer of that kind
// within the bounds above, or not an answer the request can have.
bool decodeAnswer(uint32_t kind, std::span<const uint8_t> payload, RequestKind asked, WorkerAnswer& answer);

// ------------------------------------------------------ the status page

// A page of memory that the program and one worker share (a memfd the
// worker maps before it is confined). The worker's allocator counts there
// every allocation that failed, and the count is still there for the
// program to read when the worker has died of it.
struct WorkerStatusPage {
    std::atomic<uint64_t> failedAllocations;
    std::atomic<uint64_t> largestFailedBytes;
};
inline constexpr size_t workerStatusPageBytes = 4096;

// The descriptors a worker is started with.
inline constexpr int workerChannelFd = 3;
inline constexpr int workerStatusFd = 4;

// Exit statuses of a worker that could not start serving.
inline constexpr int workerUsageStatus = 2;        // not started by the program
inline constexpr int workerConfinementStatus = 3;  // could not confine itself

} // namespace pagrin
