#pragma once
// DefineSprite (code 39): a character with a timeline of its own.

#include "swf/SwfMovie.h"
#include "swf/SwfTag.h"

#include <memory>

namespace pagrin {

// Written as: identifier, the timeline's frame count, every tag of the
// timeline that may stand in a sprite (others are left out), a ShowFrame
// unless the timeline already ends with one (before an End or not), and End.
class SwfDefineSprite : public SwfDefinitionTag {
public:
    // A null timeline is replaced by an empty one.
    explicit SwfDefineSprite(std::unique_ptr<SwfMovie> ownedTimeline = nullptr);
    ~SwfDefineSprite() override;
    void accept(SwfTagVisitor& visitor) override;

    std::unique_ptr<SwfMovie> timeline;
};

}  // namespace pagrin
