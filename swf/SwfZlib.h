#pragma once
// zlib compression for compressed bitmap data and the compressed file form.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace pagrin {

// A zlib stream (RFC 1950 header, deflate data, Adler-32 trailer) of the
// input at zlib's default level. No value on any zlib error.
std::optional<std::vector<uint8_t>> swfZlibCompress(const uint8_t* data, size_t length);

}  // namespace pagrin
