/*
 * Moves whole files between disk and byte vectors; reading reports no error, so a missing file and
 * an empty one look alike to the caller.
 */
#include "Files.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pagrin::test {

std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Stream-buffer iterators read unformatted, so bytes that are whitespace, such as 0x20 or
    // 0x0A, are kept.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

} // namespace pagrin::test
