/*
 * Keeps the ordered tags of a timeline and hands out character identifiers as definitions are
 * appended. Replacing a tag assigns no identifier, and the frame count is worked out from the tags
 * at each call.
 */
#include "swf/SwfMovie.h"

namespace pagrin {

SwfMovie::SwfMovie() : profile_(SwfProfile::version4Local()), frameRect_(0, 0, 550 * twipsPerPixel, 400 * twipsPerPixel)
{
    tags_.reserve(1000);
}

SwfMovie::~SwfMovie() = default;

SwfTag* SwfMovie::tagAt(size_t index) const
{
    return index < tags_.size() ? tags_[index].get() : nullptr;
}

uint16_t SwfMovie::addTag(std::unique_ptr<SwfTag> tag, bool assignId)
{
    if (!tag)
        return 0;
    uint16_t id = 0;
    if (assignId && tag->isDefinition()) {
        if (auto* definition = dynamic_cast<SwfDefinitionTag*>(tag.get())) {
            id = nextCharacterId_++;
            definition->characterId = id;
        }
    }
    // Asks for 1000 more places whenever the vector is full, instead of leaving the growth to
    // push_back.
    if (tags_.size() == tags_.capacity())
        tags_.reserve(tags_.size() + 1000);
    tags_.push_back(std::move(tag));
    return id;
}

std::unique_ptr<SwfTag> SwfMovie::replaceTagAt(size_t index, std::unique_ptr<SwfTag> tag)
{
    if (!tag || index >= tags_.size())
        return nullptr;
    // After the swap `tag` holds the former tag, so returning it gives the caller ownership.
    tags_[index].swap(tag);
    return tag;
}

uint16_t SwfMovie::frameCount() const
{
    uint32_t count = 0;
    for (const auto& tag : tags_) {
        if (tag && tag->code == SwfTagCode::ShowFrame && count < 0xFFFF)
            ++count;
    }
    return static_cast<uint16_t>(count);
}

}  // namespace pagrin
