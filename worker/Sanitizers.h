#pragma once
// Whether this build runs under AddressSanitizer or ThreadSanitizer. Their
// runtimes reserve terabytes of address space for shadow memory and put
// their own allocator in malloc's place, so the workers of such a build are
// started without the memory cap and without the allocation watch.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PAGRIN_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define PAGRIN_SANITIZED 1
#endif
#endif
#ifndef PAGRIN_SANITIZED
#define PAGRIN_SANITIZED 0
#endif

namespace pagrin {

inline constexpr bool builtWithSanitizer = PAGRIN_SANITIZED != 0;

} // namespace pagrin
