#pragma once
// Whole files read and written by the tests.

#include <cstdint>
#include <string>
#include <vector>

namespace pagrin::test {

// Every byte of the file; empty when it cannot be read.
std::vector<uint8_t> readBytes(const std::string& path);

// The file at `path` becomes `bytes`; throws std::runtime_error when it cannot
// be written.
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace pagrin::test
