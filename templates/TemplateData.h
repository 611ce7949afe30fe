#pragma once
// Defined in the source the build generates from the builder's output.

#include <cstddef>
#include <cstdint>

namespace pagrin {

extern const uint8_t indexTemplateData[];
extern const size_t indexTemplateSize;
extern const uint8_t partTemplateData[];
extern const size_t partTemplateSize;

} // namespace pagrin
