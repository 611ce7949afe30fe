// pagrin-worker-test: the worker program with requests for the tests that
// misbehave on purpose or try what the confinement forbids. Built from the
// same sources as pagrin-worker plus this file; never installed.

#include "TestRequests.h"
#include "worker/WorkerServer.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

namespace pagrin::test {
namespace {

WorkerAnswer value(int64_t number)
{
    WorkerAnswer answer;
    answer.kind = AnswerKind::Value;
    answer.value = number;
    return answer;
}

void addTestRequests(WorkerServer& server)
{
    server.handle(RequestKind(TryOpen), [](WorkerRequest& request) {
        const int fd = ::open(request.entryPath.c_str(), O_RDONLY | O_CLOEXEC);
        // Saved before close, which may overwrite errno.
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        return value(fd >= 0 ? 0 : error);
    });
    server.handle(RequestKind(TrySocket), [](WorkerRequest&) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        return value(fd >= 0 ? 0 : error);
    });
    server.handle(RequestKind(TryExec), [](WorkerRequest&) {
        char program[] = "/bin/true";
        char* argv[] = {program, nullptr};
        ::execve(program, argv, environ);
        // A successful execve does not return, so reaching this line means it failed and errno
        // says why.
        return value(errno);
    });
    // The return type is spelled out because the body has no return statement, and the lambda
    // would otherwise be deduced to return void.
    server.handle(RequestKind(Hang), [](WorkerRequest&) -> WorkerAnswer {
        for (;;) {
            const timespec second{1, 0};
            ::nanosleep(&second, nullptr);
        }
    });
    server.handle(RequestKind(Crash), [](WorkerRequest&) {
        // Volatile on the pointer hides its null value from the optimizer, and volatile on the int
        // keeps the store from being dropped.
        volatile int* volatile nowhere = nullptr;
        *nowhere = 1;
        return value(0);
    });
    server.handle(RequestKind(AllocateWithNew), [](WorkerRequest&) {
        std::vector<char*> blocks;
        for (;;) {
            char* block = new char[1 << 20];
            // Writing to the whole block makes its pages really get used. When new can get no more
            // it throws std::bad_alloc, which this handler does not catch.
            std::memset(block, 1, 1 << 20);
            blocks.push_back(block);
        }
        return value(0);
    });
    server.handle(RequestKind(AllocateWithMalloc), [](WorkerRequest&) {
        for (;;) {
            // The volatile pointer keeps the compiler from removing an allocation whose result is
            // otherwise unused.
            char* volatile block = static_cast<char*>(std::malloc(1 << 20));
            std::memset(block, 1, 1 << 20);
        }
        return value(0);
    });
    server.handle(RequestKind(WriteBadFrame), [](WorkerRequest& request) {
        uint8_t header[frameHeaderBytes];
        // Only one thing is wrong in each mode. For "length" the magic stays right and the length
        // is one over the maximum; for "magic" the length is a harmless 8.
        writeFrameHeader(header, uint32_t(AnswerKind::Value), request.entryPath == "length" ? maxAnswerBytes + 1 : 8);
        if (request.entryPath == "magic")
            header[0] ^= 0xff;
        // A partial header would test something else than the two cases meant here, so the worker
        // ends instead.
        if (::write(workerChannelFd, header, sizeof header) != ssize_t(sizeof header))
            std::abort();
        return value(0);
    });
}

} // namespace
} // namespace pagrin::test

int main(int argc, char** argv)
{
    return pagrin::runWorker(argc, argv, pagrin::test::addTestRequests);
}
