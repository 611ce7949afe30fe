/*
 * Cuts a run of bytes into tag records and adds each whole one to a movie as a raw tag.
 * swfReadTagStream calls the reader until it reports no more. The reader moves its position only
 * once a record is known to fit, so the final position is both the count of bytes used and the
 * start of a record cut short.
 */
#include "swf/SwfTagStream.h"

#include <cstdio>

namespace pagrin {

bool SwfTagRecordReader::next(SwfTagRecord& record)
{
    if (atEnd() || cutShort_)
        return false;
    const size_t left = bytes_.size() - position_;
    const uint8_t* at = bytes_.data() + position_;
    if (left < 2) {
        cutShort_ = true;
        return false;
    }
    // Little-endian: the bytes 43 02 give 0x0243, which is code 9 with length 3.
    const uint16_t header = static_cast<uint16_t>(at[0] | (at[1] << 8));
    uint32_t length = header & 0x3F;
    uint8_t headerSize = 2;
    if (length == 0x3F) {
        if (left < 6) {
            cutShort_ = true;
            return false;
        }
        length = uint32_t(at[2]) | (uint32_t(at[3]) << 8) | (uint32_t(at[4]) << 16) | (uint32_t(at[5]) << 24);
        headerSize = 6;
    }
    // Compared by subtraction, which cannot wrap as `left` covers the header here; `length +
    // headerSize` could overflow 32 bits.
    if (length > left - headerSize) {
        cutShort_ = true;
        return false;
    }
    record.code = static_cast<uint16_t>(header >> 6);
    record.length = length;
    record.offset = position_;
    record.headerSize = headerSize;
    record.body = at + headerSize;
    position_ += headerSize + size_t(length);
    return true;
}

SwfTagStreamResult swfReadTagStream(std::span<const uint8_t> bytes, SwfMovie& movie)
{
    SwfTagStreamResult result;
    SwfTagRecordReader reader(bytes);
    SwfTagRecord record;
    while (reader.next(record)) {
        auto tag =
            std::make_unique<SwfRawTag>(record.code, std::vector<uint8_t>(record.body, record.body + record.length));
        movie.addTag(std::move(tag), true);
        ++result.tagCount;
    }
    result.bytesRead = reader.position();
    result.complete = !reader.cutShort();
    if (!result.complete) {
        char reason[96];
        std::snprintf(reason, sizeof reason, "tag record at byte %zu is cut short", reader.position());
        result.reason = reason;
    }
    return result;
}

}  // namespace pagrin
