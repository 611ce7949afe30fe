#pragma once
// The two template streams built from this folder and embedded in the
// program, found by their resource ids. Each is in the container form: a u32
// N (little-endian), then N bytes of SWF tag records.

#include <cstdint>
#include <span>

namespace pagrin {

inline constexpr int indexTemplateResourceId = 131;
inline constexpr int partTemplateResourceId = 132;

// The stored bytes of template `id`; an empty span for any other id.
std::span<const uint8_t> templateResource(int id);

} // namespace pagrin
