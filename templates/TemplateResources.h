#pragma once
// The two template streams built from this folder and embedded in the
// program, found by their resource ids. Each is in the container form: a u32
// N (little-endian), then N bytes of SWF tag records.

#include <cstdint>
#include <span>

namespace pagrin {

// The two templates by their resource ids.
enum class TemplateId { Index = 131, Part = 132 };

// The stored bytes of template `id`; an empty span for any other value.
std::span<const uint8_t> templateResource(TemplateId id);

} // namespace pagrin
