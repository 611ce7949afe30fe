#pragma once
// Further control tags: the generic tag (code plus body), RemoveObject2,
// SetBackgroundColor and DoInitAction.

#include "swf/SwfAction.h"
#include "swf/SwfTag.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace pagrin {

// Any tag held as its code and body, written unchanged, without identifier
// substitution (even for a definition code). Allowed in a sprite when its code
// is a sprite control code (FrameLabel, for example).
class SwfGenericTag : public SwfTag {
public:
    explicit SwfGenericTag(uint16_t tagCode, std::vector<uint8_t> bodyBytes = {});
    bool isSpriteControl() const override;
    void accept(SwfTagVisitor& visitor) override;

    std::vector<uint8_t> body;
};

// A FrameLabel (code 43) as a generic tag: the label's bytes and a 0 byte.
// The label is written as given (UTF-8, like every string in memory).
std::unique_ptr<SwfGenericTag> swfFrameLabel(std::string_view label);

// A tag whose body is one u16: RemoveObject2 (code 28) and its depth.
class SwfRemoveObject2 : public SwfTag {
public:
    explicit SwfRemoveObject2(uint16_t depthValue = 0) : SwfTag(SwfTagCode::RemoveObject2), depth(depthValue) {}
    bool isSpriteControl() const override { return true; }
    void accept(SwfTagVisitor& visitor) override;

    uint16_t depth;
};

// SetBackgroundColor (code 9), written as RGB.
class SwfSetBackgroundColor : public SwfTag {
public:
    explicit SwfSetBackgroundColor(SwfColor colorValue = SwfColor())
        : SwfTag(SwfTagCode::SetBackgroundColor), color(colorValue)
    {
    }
    void accept(SwfTagVisitor& visitor) override;

    SwfColor color;
};

// DoInitAction (code 59): actions run once for the sprite `spriteId`.
class SwfDoInitAction : public SwfTag {
public:
    explicit SwfDoInitAction(uint16_t spriteIdValue = 0, std::unique_ptr<SwfActionList> actionList = nullptr);
    ~SwfDoInitAction() override;
    void accept(SwfTagVisitor& visitor) override;

    uint16_t spriteId;
    std::unique_ptr<SwfActionList> actions;  // must end with End; null writes none
};

}  // namespace pagrin
