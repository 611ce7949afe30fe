#pragma once
// Whether the image loops may use AVX2: PAGRIN_AVX2 is defined where the
// compiler can make AVX2 copies of them (x86-64 with GCC or Clang), and
// processorHasAvx2() says whether the running processor has it. The copies
// are chosen at run time by that answer, never by target_clones, whose
// resolvers run before a sanitizer's runtime is ready.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PAGRIN_AVX2 1
#endif

namespace pagrin {

inline bool processorHasAvx2()
{
#ifdef PAGRIN_AVX2
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

} // namespace pagrin
