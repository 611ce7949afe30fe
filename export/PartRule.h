#pragma once
// Where an export closes its part movies: before a clip whose pages the part
// in hand cannot take (a movie's character ids are 16 bits; each page takes
// two), and after a clip once the part's JPEG bytes have reached
// maxPartSize, unless it was the last clip. The export and the window's
// figures of the book both go by it, so the figures count the parts the
// export will write from the sizes of the pages alone.

#include "core/ExportOptions.h"

#include <cstdint>

namespace pagrin {

class PartRule {
public:
    // `idsForPages`: the character ids a part has for pages once its
    // template's own are taken.
    PartRule(const ExportOptions& options, int32_t clipCount, int32_t idsForPages);

    // Whether the part in hand must be closed before a clip of `pages` pages.
    bool closesBefore(int32_t pages) const;

    // The clip at `index`, of `pages` pages and `jpegBytes` bytes of JPEG,
    // went into the part in hand. True when the part must be closed after it.
    bool add(int32_t index, int32_t pages, uint64_t jpegBytes);

    // The part in hand was closed; the next one starts empty.
    void startNextPart();

    // The number of the part in hand, from 1.
    int32_t partNumber() const { return partNumber_; }

private:
    const uint64_t limit_;
    const int32_t clipCount_;
    const int32_t idsForPages_;
    int32_t partNumber_ = 1;
    int32_t idsUsed_ = 0;
    uint64_t jpegBytes_ = 0;
};

} // namespace pagrin
