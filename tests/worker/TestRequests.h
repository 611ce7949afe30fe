#pragma once
// Requests that only the test worker (pagrin-worker-test) answers: the
// shipped worker has no such handlers.

#include "worker/WorkerProtocol.h"

namespace pagrin::test {

enum TestRequest : uint32_t {
    // open(entryPath, O_RDONLY): answers 0 when it opened, else errno.
    TryOpen = uint32_t(RequestKind::FirstTestKind),
    // socket(AF_INET, SOCK_STREAM): 0 when made, else errno.
    TrySocket,
    // execve("/bin/true"): the filter ends the worker (SIGSYS).
    TryExec,
    // Never answers.
    Hang,
    // Writes through a null pointer (SIGSEGV).
    Crash,
    // Allocates 1 MiB blocks with new and touches them, without end.
    AllocateWithNew,
    // The same with malloc, writing to each block without looking whether
    // it came: a decoder that trusts malloc dies on the null pointer.
    AllocateWithMalloc,
    // Writes a frame header with a wrong magic on the channel
    // (argument "magic") or one whose length is over any answer's
    // ("length"), then answers as usual.
    WriteBadFrame,
};

inline WorkerRequest testRequest(TestRequest kind, std::string argument = {})
{
    WorkerRequest request;
    request.kind = static_cast<RequestKind>(kind);
    request.entryPath = std::move(argument);
    return request;
}

} // namespace pagrin::test
