/*
 * Moves frames, a fixed-size header and then a payload, over a Unix stream socket. The program's
 * side tries each transfer without blocking and, when the socket is not ready, sits in waitFor(),
 * which watches the deadline and the stop descriptor. The worker's side uses plain blocking calls
 * and has no deadline. A stream keeps no message boundaries, so the helpers loop over short
 * transfers, and once a transfer has stopped half way the channel cannot carry another frame.
 */
#include "worker/WorkerChannel.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace pagrin {

namespace {

ChannelStatus statusOfErrno(int error)
{
    // Both errors mean that the peer is gone, which the pool treats differently from a fault of
    // the socket: it then asks how the process ended.
    return error == EPIPE || error == ECONNRESET ? ChannelStatus::Closed : ChannelStatus::Failed;
}

// Waits until the socket is ready for `events`, the deadline passes or
// `stopFd` is readable.
ChannelStatus waitFor(int channel, short events, Deadline deadline, int stopFd)
{
    // Goes round again after a signal, and when one poll, held to an hour at most, ends early:
    // with three hours left it returns 0 after the first and the time left is worked out anew.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return ChannelStatus::TimedOut;
        pollfd ready[2] = {{channel, events, 0}, {stopFd, POLLIN, 0}};
        // Rounded up, so the wait never ends before the deadline.
        const int result = ::poll(ready, stopFd >= 0 ? 2 : 1, int(std::min<int64_t>(left.count() + 1, 60 * 60 * 1000)));
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0)
            return ChannelStatus::Failed;
        // Looked at before the channel, so a request that was called off ends even when the socket
        // is ready too.
        if (stopFd >= 0 && ready[1].revents != 0)
            return ChannelStatus::Stopped;
        // An error or a hang-up on the channel also counts as ready; the send or receive that
        // follows reports it.
        if (result > 0)
            return ChannelStatus::Ok;
    }
}

// Sends all `size` bytes, with `fd`, unless it is -1, attached to the first of them. The receiver
// gets a duplicate, so `fd` stays the caller's to close.
ChannelStatus sendAll(int channel, const uint8_t* data, size_t size, Deadline deadline, int fd, int stopFd)
{
    size_t sent = 0;
    while (sent < size) {
        iovec part{const_cast<uint8_t*>(data + sent), size - sent};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        // The CMSG macros treat this buffer as a cmsghdr, hence the alignment. It is filled again
        // on each pass while fd is set, because a send that moved no bytes did not pass the
        // descriptor either.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        if (fd >= 0) {
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            cmsghdr* header = CMSG_FIRSTHDR(&message);
            header->cmsg_level = SOL_SOCKET;
            header->cmsg_type = SCM_RIGHTS;
            header->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(header), &fd, sizeof(int));
        }
        // MSG_NOSIGNAL makes a dead worker show as EPIPE; without it SIGPIPE would by default end
        // the program.
        const ssize_t got = ::sendmsg(channel, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (const ChannelStatus ready = waitFor(channel, POLLOUT, deadline, stopFd); ready != ChannelStatus::Ok)
                return ready;
            continue;
        }
        if (got < 0)
            return statusOfErrno(errno);
        sent += size_t(got);
        fd = -1;  // the descriptor went with the first bytes
    }
    return ChannelStatus::Ok;
}

// Reads exactly `size` bytes within the deadline.
ChannelStatus receiveAll(int channel, uint8_t* data, size_t size, Deadline deadline, int stopFd)
{
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::recv(channel, data + got, size - got, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (const ChannelStatus ready = waitFor(channel, POLLIN, deadline, stopFd); ready != ChannelStatus::Ok)
                return ready;
            continue;
        }
        if (n < 0)
            return statusOfErrno(errno);
        // At least one byte was asked for, so 0 can only be the end of the stream.
        if (n == 0)
            return ChannelStatus::Closed;
        got += size_t(n);
    }
    return ChannelStatus::Ok;
}

// The worker's blocking reads and writes.
ChannelStatus readAll(int channel, uint8_t* data, size_t size)
{
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(channel, data + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return statusOfErrno(errno);
        if (n == 0)
            return ChannelStatus::Closed;
        got += size_t(n);
    }
    return ChannelStatus::Ok;
}

ChannelStatus writeAll(int channel, const uint8_t* data, size_t size)
{
    size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::write(channel, data + sent, size - sent);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return statusOfErrno(errno);
        sent += size_t(n);
    }
    return ChannelStatus::Ok;
}

} // namespace

ChannelStatus sendRequest(int channel, const WorkerRequest& request, Deadline deadline, int stopFd)
{
    const std::vector<uint8_t> payload = encodeRequest(request);
    // Refused before the first byte goes out, so nothing is left half sent.
    if (payload.size() > maxRequestBytes)
        return ChannelStatus::Malformed;
    uint8_t header[frameHeaderBytes];
    writeFrameHeader(header, static_cast<uint32_t>(request.kind), payload.size());
    // The descriptor must go with the header, since receiveRequest() looks for one only while it
    // reads the header.
    if (const ChannelStatus sent = sendAll(channel, header, sizeof header, deadline, request.fd, stopFd);
        sent != ChannelStatus::Ok)
        return sent;
    return sendAll(channel, payload.data(), payload.size(), deadline, -1, stopFd);
}

ChannelStatus receiveAnswer(int channel, RequestKind asked, Deadline deadline, WorkerAnswer& answer,
                            const std::function<void(AnswerProgress)>& progress, int stopFd)
{
    uint8_t bytes[frameHeaderBytes];
    if (const ChannelStatus got = receiveAll(channel, bytes, sizeof bytes, deadline, stopFd); got != ChannelStatus::Ok)
        return got;
    FrameHeader header;
    if (!readFrameHeader(bytes, maxAnswerBytes, header))
        return ChannelStatus::Malformed;
    if (progress)
        progress(AnswerProgress::HeaderRead);
    // The length is the worker's word: the buffer grows only as the bytes
    // come.
    std::vector<uint8_t> payload;
    // An answer of 2.5 MiB is read in steps of 1, 1 and 0.5 MiB, so a false length makes the
    // payload at most one chunk larger than what has arrived.
    constexpr size_t chunk = size_t(1) << 20;
    try {
        bool begun = false;
        while (payload.size() < header.length) {
            const size_t at = payload.size();
            const size_t take = size_t(std::min<uint64_t>(chunk, header.length - at));
            payload.resize(at + take);
            if (const ChannelStatus got = receiveAll(channel, payload.data() + at, take, deadline, stopFd);
                got != ChannelStatus::Ok)
                return got;
            // Reported once, when the first chunk is in whole; an answer with an empty payload
            // never gets here.
            if (!begun && progress)
                progress(AnswerProgress::PayloadBegun);
            begun = true;
        }
    } catch (const std::bad_alloc&) {
        // Memory ran out on the program's side, so the frame is not called malformed.
        return ChannelStatus::Failed;
    }
    if (!decodeAnswer(header.kind, payload, asked, answer))
        return ChannelStatus::Malformed;
    return ChannelStatus::Ok;
}

// Reads the header with recvmsg(), because the descriptor comes beside it, and the payload with
// plain reads. On Ok the caller owns request.fd, which is -1 when none came; on any other status a
// received descriptor has been closed here.
ChannelStatus receiveRequest(int channel, WorkerRequest& request, bool& eof)
{
    eof = false;
    uint8_t bytes[frameHeaderBytes];
    size_t got = 0;
    int fd = -1;
    while (got < sizeof bytes) {
        iovec part{bytes + got, sizeof bytes - got};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        // The descriptor is close-on-exec from the moment it arrives, with no gap before a
        // separate fcntl().
        const ssize_t n = ::recvmsg(channel, &message, MSG_CMSG_CLOEXEC);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            if (fd >= 0)
                ::close(fd);
            return statusOfErrno(errno);
        }
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
                continue;
            // One control message can hold several descriptors. Where the header takes 16 bytes, a
            // cmsg_len of 20 leaves 4, which is one int.
            const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; ++i) {
                int received = -1;
                std::memcpy(&received, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
                // The first descriptor is kept and further ones are closed, or they would stay
                // open for as long as the process lives.
                if (fd < 0)
                    fd = received;
                else
                    ::close(received);
            }
        }
        if (n == 0) {
            if (fd >= 0)
                ::close(fd);
            // With no header byte read the channel closed between frames; with even one read it
            // closed inside a frame.
            eof = got == 0;
            return ChannelStatus::Closed;
        }
        got += size_t(n);
    }
    FrameHeader header;
    std::vector<uint8_t> payload;
    // A header that is refused leaves this value as it is and falls through to the shared cleanup
    // below.
    ChannelStatus status = ChannelStatus::Malformed;
    if (readFrameHeader(bytes, maxRequestBytes, header)) {
        try {
            payload.resize(size_t(header.length));
            status = readAll(channel, payload.data(), payload.size());
        } catch (const std::bad_alloc&) {
            status = ChannelStatus::Failed;
        }
        if (status == ChannelStatus::Ok && !decodeRequest(header.kind, payload, request))
            status = ChannelStatus::Malformed;
    }
    if (status != ChannelStatus::Ok) {
        if (fd >= 0)
            ::close(fd);
        return status;
    }
    // Set last, once decodeRequest() has filled the request and no error path can close the
    // descriptor any more.
    request.fd = fd;
    return ChannelStatus::Ok;
}

ChannelStatus sendAnswer(int channel, const WorkerAnswer& answer)
{
    const std::vector<uint8_t> payload = encodeAnswer(answer);
    uint8_t header[frameHeaderBytes];
    writeFrameHeader(header, static_cast<uint32_t>(answer.kind), payload.size());
    // The header goes first because receiveAnswer() takes from it how much payload to read.
    if (const ChannelStatus sent = writeAll(channel, header, sizeof header); sent != ChannelStatus::Ok)
        return sent;
    return writeAll(channel, payload.data(), payload.size());
}

} // namespace pagrin
