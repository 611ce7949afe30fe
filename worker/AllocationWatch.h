#pragma once
// The worker counts the allocations that fail. Under the memory cap a
// picture that needs too much memory makes malloc return null; a library
// may then report an error of its own, throw, or crash on the null pointer.
// The count, kept on the page the worker shares with the program, tells the
// program afterwards that memory ran out, however the request ended.
//
// The counting allocator (AllocationWatch.cpp) takes malloc's place in the
// worker program itself: it is linked into the worker executables only,
// and does nothing in a sanitizer build (see Sanitizers.h).

#include "worker/WorkerProtocol.h"

#include <cstdint>

namespace pagrin {

// Counts from now on into `page` (which must stay mapped); before this the
// counts go to a counter of the process's own.
void watchAllocationsIn(WorkerStatusPage* page);
// Whether failed allocations are counted in this build.
bool allocationsAreWatched();
uint64_t failedAllocations();

} // namespace pagrin
