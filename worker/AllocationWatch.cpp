// malloc, calloc, realloc and the aligned allocations of the worker
// programs, defined in the executable so that every library's calls come
// here, each passed to glibc's own allocator (__libc_malloc and the rest,
// which glibc exports for this) and counted when it fails. free and the
// rest stay glibc's: the memory is glibc's either way.

#include "worker/AllocationWatch.h"

#include "worker/Sanitizers.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace pagrin {
namespace {

WorkerStatusPage ownCounts{};
std::atomic<WorkerStatusPage*> counts{&ownCounts};

[[maybe_unused]] void noteFailure(size_t bytes)
{
    WorkerStatusPage* page = counts.load(std::memory_order_relaxed);
    page->failedAllocations.fetch_add(1, std::memory_order_relaxed);
    uint64_t largest = page->largestFailedBytes.load(std::memory_order_relaxed);
    while (bytes > largest
           && !page->largestFailedBytes.compare_exchange_weak(largest, bytes, std::memory_order_relaxed)) {
    }
}

} // namespace

void watchAllocationsIn(WorkerStatusPage* page)
{
    counts.store(page, std::memory_order_relaxed);
}

bool allocationsAreWatched()
{
    return !builtWithSanitizer;
}

uint64_t failedAllocations()
{
    return counts.load(std::memory_order_relaxed)->failedAllocations.load(std::memory_order_relaxed);
}

} // namespace pagrin

#if !PAGRIN_SANITIZED

extern "C" {

void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);

void* malloc(size_t size)
{
    void* result = __libc_malloc(size);
    if (result == nullptr)
        pagrin::noteFailure(size);
    return result;
}

void* calloc(size_t count, size_t size)
{
    void* result = __libc_calloc(count, size);
    if (result == nullptr && count != 0 && size != 0)
        pagrin::noteFailure(count > SIZE_MAX / size ? SIZE_MAX : count * size);
    return result;
}

void* realloc(void* pointer, size_t size)
{
    void* result = __libc_realloc(pointer, size);
    // realloc(p, 0) frees p and may return null.
    if (result == nullptr && size != 0)
        pagrin::noteFailure(size);
    return result;
}

void* memalign(size_t alignment, size_t size)
{
    void* result = __libc_memalign(alignment, size);
    if (result == nullptr && errno == ENOMEM)
        pagrin::noteFailure(size);
    return result;
}

void* aligned_alloc(size_t alignment, size_t size)
{
    return memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size)
{
    if (alignment == 0 || alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* result = __libc_memalign(alignment, size);
    if (result == nullptr) {
        pagrin::noteFailure(size);
        return ENOMEM;
    }
    *out = result;
    return 0;
}

} // extern "C"

#endif
