#pragma once
// The decoding workers of the desktop program: the window's own process
// reads no picture or book. The list's adder, the preview and the figures
// of the book share one pool of confined workers, one for each core (two
// at least); the figures are counted by all of them but one, which stays
// free for the preview of the selected picture. An export runs a pool of
// its own.

#include "core/BookReader.h"

#include <cstdint>
#include <memory>

namespace pagrin {

class WorkerPool;

// The pool, made when first asked for with each worker capped at
// `memoryMiB`, and kept while anything holds it: asked for again meanwhile,
// it is that same pool, whatever cap is asked for.
std::shared_ptr<WorkerPool> windowWorkers(int32_t memoryMiB);

// The adder's reader of books, through that pool.
std::shared_ptr<BookReader> windowBookReader(int32_t memoryMiB);

// How many workers the window's pool has.
int32_t windowWorkerCount();

} // namespace pagrin
