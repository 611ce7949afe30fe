#pragma once
// Splits a run of SWF tag records (RECORDHEADER and body, as they follow the
// header of a SWF file, or as a template holds them) without interpreting them.
//
// A record header is a u16: the code in the upper 10 bits, the body length in
// the lower 6; 63 there means that a u32 length follows. The splitter never
// reads past its input: a record whose header or body is cut short by the end
// ends the stream, and the caller learns that it did not end cleanly.

#include "swf/SwfMovie.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace pagrin {

// One record inside the bytes given to the splitter; `body` points into them.
struct SwfTagRecord {
    uint16_t code = 0;
    uint32_t length = 0;     // declared body length
    size_t offset = 0;       // where the record header starts
    uint8_t headerSize = 0;  // 2 (short form) or 6 (long form)
    const uint8_t* body = nullptr;

    std::span<const uint8_t> bodyBytes() const { return {body, length}; }
};

class SwfTagRecordReader {
public:
    explicit SwfTagRecordReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    // The next whole record; false at the end of the bytes or at a record cut
    // short (then cutShort() tells which, and position() stays at its start).
    bool next(SwfTagRecord& record);

    bool atEnd() const { return position_ >= bytes_.size(); }
    bool cutShort() const { return cutShort_; }
    size_t position() const { return position_; }

private:
    std::span<const uint8_t> bytes_;
    size_t position_ = 0;
    bool cutShort_ = false;
};

struct SwfTagStreamResult {
    size_t tagCount = 0;    // records added to the movie
    size_t bytesRead = 0;   // bytes of those whole records
    bool complete = false;  // every byte belonged to a whole record
    std::string reason;     // why the stream did not end cleanly, else empty
};

// Adds every whole record, in order, as a SwfRawTag (code, declared length,
// a copy of the body) to `movie` with identifier assignment, so definitions
// receive the movie's next identifiers. A record cut short is not added.
SwfTagStreamResult swfReadTagStream(std::span<const uint8_t> bytes, SwfMovie& movie);

}  // namespace pagrin
