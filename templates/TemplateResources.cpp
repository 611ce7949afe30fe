/*
 * Gives out views of the embedded template bytes by id, without copying them; an unknown id yields
 * an empty span.
 */
#include "templates/TemplateResources.h"

#include "templates/TemplateData.h"

namespace pagrin {

std::span<const uint8_t> templateResource(TemplateId id)
{
    switch (id) {
    case TemplateId::Index:
        return {indexTemplateData, indexTemplateSize};
    case TemplateId::Part:
        return {partTemplateData, partTemplateSize};
    default:
        return {};
    }
}

} // namespace pagrin
