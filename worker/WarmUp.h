#pragma once
// Libraries load some of what they need on first use: configuration files,
// font lists and caches, conversion tables. A confined worker can open no
// file, so before it is confined it answers one request of every kind on
// small sample files built into the program (a picture of each format, a
// PDF with text in a font it does not embed, an archive of each kind),
// and whatever the libraries load then stays loaded.

#include <cstddef>
#include <cstdint>
#include <span>

namespace pagrin {

class WorkerServer;

struct WarmUpSample {
    const char* name;  // the file's name; its extension says what it is
    const uint8_t* data;
    size_t size;
};

// The samples, from worker/warmup/.
std::span<const WarmUpSample> warmUpSamples();

// Answers the requests of the samples. False when one of them was not
// answered as expected; the worker then says so on its error output (the
// program still runs, and a picture that needs what was missing fails on
// its own).
bool warmUp(WorkerServer& server);

} // namespace pagrin
