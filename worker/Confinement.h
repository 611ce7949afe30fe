#pragma once
// What a decoding worker may still do once it reads requests: read and
// write the descriptors it holds, map memory, run threads, end. It takes on
// these limits itself, after it has loaded everything the libraries would
// otherwise load lazily (see WarmUp.h) and before it reads the first
// request:
//  - no new privileges (PR_SET_NO_NEW_PRIVS), which the filter needs anyway;
//  - a memory cap on its data (RLIMIT_DATA: the heap, anonymous and private
//    writable mappings, thread stacks; not the code of the libraries nor
//    the read-only mappings of the files it reads), left out in sanitizer
//    builds, whose shadow memory alone is far larger than any cap;
//  - no core files;
//  - a seccomp filter on every thread of the process (see Confinement.cpp
//    for the list and the reasons).

#include <cstdint>
#include <string>

namespace pagrin {

struct Confinement {
    uint64_t memoryCapBytes = 0;  // 0: none
    int channel = -1;             // the socket to the program: the one descriptor written and received on
};

// Whether the memory cap is set in this build (not under the sanitizers).
bool memoryCapApplies();

// Confines the calling process for good. False with the reason when a
// step is refused; the worker must then not serve.
bool confineWorker(const Confinement& confinement, std::string& error);

} // namespace pagrin
