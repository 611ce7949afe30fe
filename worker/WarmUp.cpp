/*
 * Runs each built-in sample through the server as real requests, chosen by the sample's extension:
 * a PDF, an archive or else a picture. Each request gets a fresh in-memory file, and its answer is
 * judged by its kind alone. This has to run before the process is confined, since the filter
 * allows neither memfd_create nor writes to such a descriptor.
 */
#include "worker/WarmUp.h"

#include "core/Clip.h"
#include "worker/WorkerServer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace pagrin {

namespace {

// The sample as a file of its own in memory, for a request's descriptor.
int sampleFile(const WarmUpSample& sample)
{
    const int fd = ::memfd_create(sample.name, MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    size_t done = 0;
    // write may take fewer bytes than asked, so each pass goes on from where the last one stopped;
    // a zero or negative result closes the file and gives up.
    while (done < sample.size) {
        const ssize_t wrote = ::write(fd, sample.data + done, sample.size - done);
        if (wrote <= 0) {
            ::close(fd);
            return -1;
        }
        done += size_t(wrote);
    }
    return fd;
}

// The last extension in lower case, dot included: "A.B.PDF" gives ".pdf", and a name without a dot
// gives an empty string.
std::string extensionOf(std::string_view name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : asciiLower(name.substr(dot));
}

bool ask(WorkerServer& server, WorkerRequest request, const WarmUpSample& sample, AnswerKind expected,
         WorkerAnswer* answer = nullptr)
{
    // The request is a copy, so the caller's own is unchanged and can be sent again with other
    // fields set.
    request.fd = sampleFile(sample);
    if (request.fd < 0)
        return false;
    WorkerAnswer got = server.answer(request);
    // The picture worker leaves some formats to the full worker.
    const bool ok = got.kind == expected || got.kind == AnswerKind::NeedsFullWorker;
    if (answer)
        *answer = std::move(got);
    return ok;
}

} // namespace

bool warmUp(WorkerServer& server)
{
    bool ok = true;
    for (const WarmUpSample& sample : warmUpSamples()) {
        const std::string extension = extensionOf(sample.name);
        WorkerRequest request;
        WorkerRequest sniff;
        sniff.kind = RequestKind::SniffBookKind;
        // &= does not short-circuit: after a failure the remaining requests still run, so what
        // they load is loaded too.
        ok &= ask(server, sniff, sample, AnswerKind::BookKind);
        if (extension == ".pdf") {
            request.kind = RequestKind::CountPdfPages;
            ok &= ask(server, request, sample, AnswerKind::PageCount);
            request.kind = RequestKind::RenderPdfPage;
            request.pageIndex = 0;
            // Small: what poppler opens lazily does not depend on the size.
            request.options.imageMaxWidth = 32;
            ok &= ask(server, request, sample, AnswerKind::Pages);
        } else if (hasArchiveExtension(std::string("a") + extension)) {
            request.kind = RequestKind::ListArchive;
            request.maxPictures = 1000;
            WorkerAnswer listed;
            ok &= ask(server, request, sample, AnswerKind::Listing, &listed);
            for (const ArchiveEntry& entry : listed.listing.pictures) {
                WorkerRequest read;
                read.kind = RequestKind::PrepareArchiveEntry;
                // Ordinal and path come from the listing just answered, so each picture it names
                // is read back.
                read.ordinal = entry.ordinal;
                read.entryPath = entry.path;
                const size_t dot = entry.path.rfind('.');
                read.format = dot == std::string::npos ? ImageFormat::None
                                                       : imageFormatForExtension(entry.path.substr(dot));
                ok &= ask(server, read, sample, AnswerKind::Pages);
            }
        } else {
            request.kind = RequestKind::PreparePicture;
            request.format = imageFormatForExtension(extension);
            ok &= ask(server, request, sample, AnswerKind::Pages);
            if (std::string_view(sample.name).find("multipage") != std::string_view::npos) {
                // The same request again for directory 1, with the format kept from the first
                // call.
                request.tiffDirectory = 1;
                ok &= ask(server, request, sample, AnswerKind::Pages);
                WorkerRequest list;
                list.kind = RequestKind::ListTiffPages;
                list.maxPictures = 1000;
                ok &= ask(server, list, sample, AnswerKind::TiffPages);
            }
        }
    }
    return ok;
}

} // namespace pagrin
