#include "worker/WorkerServer.h"

#include "container/ArchiveReader.h"
#include "container/BookKind.h"
#ifndef PAGRIN_PICTURE_WORKER
#include "container/PdfReader.h"
#endif
#include "container/TiffPages.h"
#include "core/Clip.h"
#include "image/PagePreparer.h"
#include "image/RowSource.h"
#include "worker/AllocationWatch.h"
#include "worker/BookSkip.h"
#include "worker/Confinement.h"
#ifndef PAGRIN_PICTURE_WORKER
#include "worker/PdfPageScale.h"
#endif
#include "worker/WarmUp.h"
#include "worker/WorkerChannel.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <new>
#include <string_view>
#include <utility>

namespace pagrin {

namespace {

WorkerAnswer skipAnswer(SkipReason reason)
{
    WorkerAnswer answer;
    answer.kind = AnswerKind::Skip;
    answer.skip = std::move(reason);
    return answer;
}

WorkerAnswer skipAnswer(SkipKind kind, std::string detail, std::error_code error = {})
{
    return skipAnswer(SkipReason{kind, std::move(detail), error});
}

WorkerAnswer bookSkip(const ReadError& error)
{
    return skipAnswer(skipReasonOf(error));
}

WorkerAnswer pagesAnswer(const PagePreparer& pages)
{
    WorkerAnswer answer;
    answer.kind = AnswerKind::Pages;
    answer.displayWidth = pages.displayWidth();
    answer.displayHeight = pages.displayHeight();
    for (int i = 0; i < pages.pageCount(); ++i)
        answer.pages.push_back(pages.pageJpeg(i));
    return answer;
}

WorkerAnswer needsFullWorker()
{
    WorkerAnswer answer;
    answer.kind = AnswerKind::NeedsFullWorker;
    return answer;
}

WorkerAnswer noFile()
{
    return skipAnswer(SkipKind::CannotRead, "no file came with the request",
                      std::make_error_code(std::errc::bad_file_descriptor));
}

std::error_code lastSystemError()
{
    return std::error_code(errno, std::system_category());
}

// What a file is, to tell whether a request is for the same book as the
// last one.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

bool identify(int fd, FileIdentity& identity)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return false;
    identity = {status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
    return true;
}

// A request's picture file in memory: mapped read-only where the file
// system allows it (the mapping does not count against the memory cap),
// read otherwise. A file cut short while it is mapped ends the worker with
// SIGBUS; the program then tries once more and sees the shorter file.
class FileBytes {
public:
    ~FileBytes()
    {
        if (mapping_ != MAP_FAILED)
            ::munmap(mapping_, size_);
    }

    bool read(int fd, SkipReason& failure)
    {
        struct stat status {};
        if (::fstat(fd, &status) != 0) {
            failure = {SkipKind::CannotRead, "cannot open the file", lastSystemError()};
            return false;
        }
        if (S_ISDIR(status.st_mode)) {
            failure = {SkipKind::CannotRead, "cannot open the file", std::make_error_code(std::errc::is_a_directory)};
            return false;
        }
        if (uint64_t(status.st_size) > maxPictureFileBytes) {
            failure = {SkipKind::TooLarge, "the file is too large", {}};
            return false;
        }
        size_ = size_t(status.st_size);
        if (size_ == 0)
            return true;
        mapping_ = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapping_ != MAP_FAILED)
            return true;
        try {
            copy_.resize(size_);
        } catch (const std::bad_alloc&) {
            failure = {SkipKind::OutOfMemory, "out of memory", {}};
            return false;
        }
        size_t done = 0;
        while (done < size_) {
            const ssize_t got = ::pread(fd, copy_.data() + done, size_ - done, off_t(done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                failure = {SkipKind::CannotRead, "cannot read the file",
                           got < 0 ? lastSystemError() : std::make_error_code(std::errc::io_error)};
                return false;
            }
            done += size_t(got);
        }
        return true;
    }

    const uint8_t* data() const
    {
        return mapping_ != MAP_FAILED ? static_cast<const uint8_t*>(mapping_) : copy_.data();
    }
    size_t size() const { return size_; }

private:
    void* mapping_ = MAP_FAILED;
    size_t size_ = 0;
    std::vector<uint8_t> copy_;
};

// A buffer this large is given back after use rather than kept for the
// next request.
constexpr size_t keptBufferBytes = size_t(64) << 20;

} // namespace

struct WorkerServer::Books {
    PagePreparer pages;
    std::vector<uint8_t> entry;

    // The archive of the last entry request, with its descriptor kept open
    // for the cursor.
    int archiveFd = -1;
    FileIdentity archive;
    std::unique_ptr<ArchiveCursor> cursor;

#ifndef PAGRIN_PICTURE_WORKER
    // The PDF of the last page request (mapped; its descriptor is closed).
    bool pdfKnown = false;
    FileIdentity pdfFile;
    std::unique_ptr<PdfDocument> pdf;
    std::string pdfError;
    std::unique_ptr<PdfDocument> keptOpen;  // the last document while no other is open
#endif

    ~Books() { forgetArchive(); }

    void forgetArchive()
    {
        cursor.reset();
        if (archiveFd >= 0)
            ::close(archiveFd);
        archiveFd = -1;
    }

    // The cursor for the request's archive; takes the request's descriptor
    // when the archive is another than the last.
    ArchiveCursor* cursorFor(WorkerRequest& request)
    {
        FileIdentity identity;
        if (!identify(request.fd, identity))
            return nullptr;
        if (!cursor || !(identity == archive)) {
            forgetArchive();
            archive = identity;
            archiveFd = request.fd;
            request.fd = -1;
            cursor = std::make_unique<ArchiveCursor>(ArchiveCursor::Descriptor{archiveFd});
        }
        return cursor.get();
    }

    WorkerAnswer preparePicture(WorkerRequest& request)
    {
        FileBytes file;
        const uint8_t* data = request.bytes.data();
        size_t size = request.bytes.size();
        if (!request.hasBytes) {
            if (request.fd < 0)
                return noFile();
            SkipReason failure;
            if (!file.read(request.fd, failure))
                return skipAnswer(std::move(failure));
            data = file.data();
            size = file.size();
        }
        leftOutDecoderWasAsked();
        const bool made = request.tiffDirectory >= 0
                              ? pages.prepareTiffPage(data, size, request.tiffDirectory, request.options)
                              : pages.preparePages(data, size, request.format, request.options);
        if (leftOutDecoderWasAsked())
            return needsFullWorker();
        return made ? pagesAnswer(pages) : skipAnswer(pages.lastFailure());
    }

#ifdef PAGRIN_PICTURE_WORKER
    // The picture worker is built without poppler.
    WorkerAnswer renderPdfPage(const WorkerRequest&) { return needsFullWorker(); }
    WorkerAnswer countPdfPages(const WorkerRequest&) { return needsFullWorker(); }
#else
    // The request's PDF, or null with the reason in pdfError.
    const PdfDocument* pdfFor(const WorkerRequest& request)
    {
        FileIdentity identity;
        if (!identify(request.fd, identity)) {
            pdfError = "the PDF cannot be read";
            return nullptr;
        }
        if (!pdfKnown || !(identity == pdfFile)) {
            // The new document is opened before the old one goes: poppler
            // keeps its global parameters while any document is open, and
            // making them again would look for its data files, which a
            // confined worker cannot open.
            pdfError.clear();
            std::unique_ptr<PdfDocument> next = PdfDocument::openDescriptor(request.fd, pdfError);
            if (pdf)
                keptOpen = std::move(pdf);
            pdf = std::move(next);
            if (pdf)
                keptOpen.reset();
            pdfFile = identity;
            pdfKnown = true;
        }
        return pdf.get();
    }

    WorkerAnswer renderPdfPage(const WorkerRequest& request)
    {
        if (request.fd < 0)
            return noFile();
        const PdfDocument* document = pdfFor(request);
        if (document == nullptr)
            return bookSkip(ReadError{ReadErrorKind::Unreadable, pdfError});
        const int32_t index = request.pageIndex;
        double width = 0, height = 0;
        if (!document->pageSize(index, width, height))
            return bookSkip(ReadError{ReadErrorKind::Unreadable, index >= document->pageCount()
                                                                     ? "the PDF has no such page"
                                                                     : "the page has no size"});
        RgbPicture page;
        ReadError error;
        if (!document->render(index, pdfPagePixelsPerPoint(width, height, request.options), page, error))
            return bookSkip(error);
        RenderedPageRows rows(page);
        return pages.preparePages(rows, request.options) ? pagesAnswer(pages) : skipAnswer(pages.lastFailure());
    }

    WorkerAnswer countPdfPages(const WorkerRequest& request)
    {
        if (request.fd < 0)
            return noFile();
        const PdfDocument* document = pdfFor(request);
        if (document == nullptr)
            return skipAnswer(SkipKind::CannotRead, pdfError);
        WorkerAnswer answer;
        answer.kind = AnswerKind::PageCount;
        answer.pageCount = document->pageCount();
        return answer;
    }
#endif

    WorkerAnswer listArchive(const WorkerRequest& request)
    {
        if (request.fd < 0)
            return noFile();
        WorkerAnswer answer;
        answer.kind = AnswerKind::Listing;
        answer.listing = pagrin::listArchive(request.fd, isPictureFileName, std::max<int64_t>(0, request.maxPictures));
        return answer;
    }

    WorkerAnswer listTiffPages(const WorkerRequest& request)
    {
        if (request.fd < 0)
            return noFile();
        WorkerAnswer answer;
        answer.kind = AnswerKind::TiffPages;
        const int64_t most = std::clamp<int64_t>(request.maxPictures, 0, maxTiffDirectories);
        answer.tiffPages = listTiffPagesOfDescriptor(request.fd, int32_t(most));
        return answer;
    }

    WorkerAnswer sniffBookKind(const WorkerRequest& request)
    {
        if (request.fd < 0)
            return noFile();
        WorkerAnswer answer;
        answer.kind = AnswerKind::BookKind;
        answer.bookKind = bookKindOfDescriptor(request.fd);
        return answer;
    }

    WorkerAnswer prepareArchiveEntry(WorkerRequest& request)
    {
        if (request.fd < 0)
            return noFile();
        ArchiveCursor* reader = cursorFor(request);
        if (reader == nullptr)
            return bookSkip(ReadError{ReadErrorKind::Unreadable, "the archive cannot be opened"});
        ReadError error;
        const bool read = reader->read(request.ordinal, request.entryPath, entry, error);
        WorkerAnswer answer;
        if (!read) {
            answer = bookSkip(error);
        } else {
            // The entry's bytes go the way a file's bytes go, so the pages
            // come out as they do from the same picture in a folder.
            leftOutDecoderWasAsked();
            const bool made = pages.preparePages(entry.data(), entry.size(), request.format, request.options);
            answer = leftOutDecoderWasAsked() ? needsFullWorker()
                     : made                   ? pagesAnswer(pages)
                                              : skipAnswer(pages.lastFailure());
        }
        if (entry.capacity() > keptBufferBytes)
            std::vector<uint8_t>().swap(entry);
        if (answer.kind == AnswerKind::Pages)
            answer.archiveSkipsCheaply = reader->skipsCheaply();
        return answer;
    }
};

WorkerServer::WorkerServer() : books_(std::make_unique<Books>())
{
    Books& books = *books_;
    handle(RequestKind::PreparePicture, [&books](WorkerRequest& r) { return books.preparePicture(r); });
    handle(RequestKind::RenderPdfPage, [&books](WorkerRequest& r) { return books.renderPdfPage(r); });
    handle(RequestKind::CountPdfPages, [&books](WorkerRequest& r) { return books.countPdfPages(r); });
    handle(RequestKind::ListArchive, [&books](WorkerRequest& r) { return books.listArchive(r); });
    handle(RequestKind::PrepareArchiveEntry, [&books](WorkerRequest& r) { return books.prepareArchiveEntry(r); });
    handle(RequestKind::ListTiffPages, [&books](WorkerRequest& r) { return books.listTiffPages(r); });
    handle(RequestKind::SniffBookKind, [&books](WorkerRequest& r) { return books.sniffBookKind(r); });
}

WorkerServer::~WorkerServer() = default;

void WorkerServer::handle(RequestKind kind, Handler handler)
{
    handlers_[static_cast<uint32_t>(kind)] = std::move(handler);
}

WorkerAnswer WorkerServer::answer(WorkerRequest& request)
{
    WorkerAnswer answer;
    try {
        const auto found = handlers_.find(static_cast<uint32_t>(request.kind));
        if (found == handlers_.end())
            answer = skipAnswer(SkipKind::NotAPicture, "the worker does not know this request");
        else
            answer = found->second(request);
    } catch (const std::bad_alloc&) {
        answer = skipAnswer(SkipKind::OutOfMemory, "out of memory");
    } catch (const std::exception& e) {
        answer = skipAnswer(SkipKind::NotAPicture, e.what());
    }
    if (request.fd >= 0) {
        ::close(request.fd);
        request.fd = -1;
    }
    if (answer.kind == AnswerKind::Pages && request.withPixels) {
        // The pages as the player shows them, for a front end that draws
        // them without decoding anything itself.
        for (const std::vector<uint8_t>& page : answer.pages) {
            PagePixels pixels;
            decodeAbbreviatedJpeg(page, pixels, maxWirePageSide, request.options.jpegQuality);
            answer.pixels.push_back(std::move(pixels));
        }
    }
    if (answer.kind == AnswerKind::Pages) {
        uint64_t bytes = 0;
        for (const std::vector<uint8_t>& page : answer.pages)
            bytes += page.size();
        for (const PagePixels& pixels : answer.pixels)
            bytes += pixels.rgb.size();
        if (bytes > maxAnswerBytes - 4096 || answer.pages.size() > maxWirePages)
            answer = skipAnswer(SkipKind::TooLarge, "the pages are too large");
    }
    rusage usage {};
    if (::getrusage(RUSAGE_SELF, &usage) == 0)
        answer.peakKiB = uint64_t(usage.ru_maxrss);
    return answer;
}

int WorkerServer::serve(int channel)
{
    for (;;) {
        WorkerRequest request;
        bool eof = false;
        if (receiveRequest(channel, request, eof) != ChannelStatus::Ok)
            return eof ? 0 : 1;
        const WorkerAnswer reply = answer(request);
        if (sendAnswer(channel, reply) != ChannelStatus::Ok)
            return 1;
    }
}

namespace {

bool isSocket(int fd)
{
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

} // namespace

int runWorker(int argc, char** argv, const std::function<void(WorkerServer&)>& extend)
{
    bool serve = false;
    uint64_t capMiB = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--serve")
            serve = true;
        else if (arg.rfind("--memory-cap-mib=", 0) == 0)
            capMiB = std::strtoull(argv[i] + std::strlen("--memory-cap-mib="), nullptr, 10);
        else
            serve = false;
    }
    if (!serve || !isSocket(workerChannelFd)) {
        std::fprintf(stderr, "%s: the decoding worker of pagrin and pagrin-cli, started by them only\n",
                     argc > 0 ? argv[0] : "pagrin-worker");
        return workerUsageStatus;
    }
    // The program's side of the socket is gone: writing an answer fails
    // with EPIPE, and the worker ends.
    std::signal(SIGPIPE, SIG_IGN);
    // The worker writes no file of the user's, only the warm-up's samples
    // to files in memory: a limit on the size of the files the program may
    // write (ulimit -f) is lifted as far as it may be, and a write over it
    // fails rather than ending the worker.
    rlimit fileSize {};
    if (::getrlimit(RLIMIT_FSIZE, &fileSize) == 0 && fileSize.rlim_cur != fileSize.rlim_max) {
        fileSize.rlim_cur = fileSize.rlim_max;
        ::setrlimit(RLIMIT_FSIZE, &fileSize);
    }
    std::signal(SIGXFSZ, SIG_IGN);
    // Only the channel and the status page are the worker's.
    ::close_range(workerStatusFd + 1, ~0U, 0);
    void* page = ::mmap(nullptr, workerStatusPageBytes, PROT_READ | PROT_WRITE, MAP_SHARED, workerStatusFd, 0);
    if (page != MAP_FAILED)
        watchAllocationsIn(static_cast<WorkerStatusPage*>(page));
    ::close(workerStatusFd);

    // glibc looks at /etc/localtime again on every local time conversion
    // (libarchive makes one for each ZIP entry) while TZ is not set; set
    // to that file, it is read once, during the warm-up.
    if (std::getenv("TZ") == nullptr)
        ::setenv("TZ", ":/etc/localtime", 1);
    ::tzset();

    WorkerServer server;
    if (extend)
        extend(server);
    if (!warmUp(server))
        std::fprintf(stderr, "pagrin-worker: a warm-up sample was not read as expected\n");
    std::string error;
    if (!confineWorker(Confinement{capMiB << 20, workerChannelFd}, error)) {
        std::fprintf(stderr, "pagrin-worker: %s\n", error.c_str());
        std::fflush(stderr);
        ::_exit(workerConfinementStatus);
    }
    const int status = server.serve(workerChannelFd);
    // Straight out: nothing is left to flush, and a sanitizer's exit-time
    // checks would need files the worker can no longer open.
    ::_exit(status);
}

} // namespace pagrin
