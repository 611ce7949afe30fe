#include "templates/TemplateResources.h"

#include "templates/TemplateData.h"

namespace pagrin {

std::span<const uint8_t> templateResource(int id)
{
    switch (id) {
    case indexTemplateResourceId:
        return {indexTemplateData, indexTemplateSize};
    case partTemplateResourceId:
        return {partTemplateData, partTemplateSize};
    default:
        return {};
    }
}

} // namespace pagrin
