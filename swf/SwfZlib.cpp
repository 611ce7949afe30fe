/*
 * Compresses a block of memory into a zlib stream, emptying deflate's output through a fixed
 * window into a growing vector.
 */
#include "swf/SwfZlib.h"

#include <zlib.h>

#include <array>
#include <limits>

namespace pagrin {

std::optional<std::vector<uint8_t>> swfZlibCompress(const uint8_t* data, size_t length)
{
    // avail_in is a uInt, so a longer input is refused rather than cut short.
    if (length > std::numeric_limits<uInt>::max() || (data == nullptr && length != 0))
        return std::nullopt;
    z_stream stream{};
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK)
        return std::nullopt;
    static const Bytef empty = 0;
    stream.next_in = const_cast<Bytef*>(length != 0 ? data : &empty);
    stream.avail_in = static_cast<uInt>(length);

    std::vector<uint8_t> result;
    std::array<uint8_t, 4096> window;
    int status;
    do {
        stream.next_out = window.data();
        stream.avail_out = static_cast<uInt>(window.size());
        // Z_FINISH fits from the first call because all input is present; Z_OK means the window
        // filled up, so another round follows.
        status = deflate(&stream, Z_FINISH);
        if (status != Z_OK && status != Z_STREAM_END) {
            deflateEnd(&stream);
            return std::nullopt;
        }
        result.insert(result.end(), window.data(), window.data() + (window.size() - stream.avail_out));
    } while (status != Z_STREAM_END);
    if (deflateEnd(&stream) != Z_OK)
        return std::nullopt;
    return result;
}

}  // namespace pagrin
