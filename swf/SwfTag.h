#pragma once
// The tag model: the base classes, the raw tag that carries template records
// unchanged, and the control tags the export creates (End, ShowFrame,
// PlaceObject2, DoAction). Tags never serialise themselves; `accept` hands the
// tag to the visitor operation of its kind (SwfTagVisitor.h).

#include "swf/SwfAction.h"
#include "swf/SwfTagCode.h"
#include "swf/SwfTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pagrin {

class SwfTagVisitor;

class SwfTag {
public:
    explicit SwfTag(uint16_t tagCode) : code(tagCode) {}
    virtual ~SwfTag() = default;
    SwfTag(const SwfTag&) = delete;
    SwfTag& operator=(const SwfTag&) = delete;

    // The tag defines a character and takes an identifier from the movie.
    virtual bool isDefinition() const { return false; }
    // The tag kind may stand in a sprite's timeline.
    virtual bool isSpriteControl() const { return false; }
    virtual void accept(SwfTagVisitor& visitor) = 0;

    uint16_t code;
    uint32_t length = 0;  // body length as read from a tag stream
};

class SwfDefinitionTag : public SwfTag {
public:
    explicit SwfDefinitionTag(uint16_t tagCode) : SwfTag(tagCode) {}
    bool isDefinition() const override { return true; }
    bool isSpriteControl() const override { return false; }

    uint16_t characterId = 0;
};

// A tag record kept byte for byte. Whether it is a definition or a sprite
// control tag follows from its code. When written as a definition with a
// declared `length` of at least 2, the first two body bytes are replaced by
// `characterId` in the output (never in the tag).
class SwfRawTag : public SwfDefinitionTag {
public:
    SwfRawTag() : SwfDefinitionTag(0xFFFF) {}
    SwfRawTag(uint16_t tagCode, std::vector<uint8_t> bodyBytes);  // length = body size

    bool isDefinition() const override;
    bool isSpriteControl() const override;
    void accept(SwfTagVisitor& visitor) override;

    std::vector<uint8_t> body;
};

class SwfEnd : public SwfTag {
public:
    SwfEnd() : SwfTag(SwfTagCode::End) {}
    bool isSpriteControl() const override { return true; }
    void accept(SwfTagVisitor& visitor) override;
};

class SwfShowFrame : public SwfTag {
public:
    SwfShowFrame() : SwfTag(SwfTagCode::ShowFrame) {}
    bool isSpriteControl() const override { return true; }
    void accept(SwfTagVisitor& visitor) override;
};

class SwfPlaceObject2 : public SwfTag {
public:
    static constexpr uint8_t Move = 0x01;
    static constexpr uint8_t HasCharacter = 0x02;
    static constexpr uint8_t HasMatrix = 0x04;
    static constexpr uint8_t HasColorTransform = 0x08;
    static constexpr uint8_t HasRatio = 0x10;
    static constexpr uint8_t HasName = 0x20;
    // 0x40 (ClipDepth) and 0x80 (ClipActions) must stay clear: no field is
    // written for them.

    SwfPlaceObject2() : SwfTag(SwfTagCode::PlaceObject2) {}
    ~SwfPlaceObject2() override;

    // Places a character at `depth`, translated: flags HasCharacter|HasMatrix.
    static std::unique_ptr<SwfPlaceObject2> place(uint16_t characterId, int32_t translateX, int32_t translateY,
                                                  uint16_t depth);
    // Exchanges the character at `depth`, keeping the placement: flags
    // Move|HasCharacter.
    static std::unique_ptr<SwfPlaceObject2> replace(uint16_t characterId, uint16_t depth);

    bool isSpriteControl() const override { return true; }
    void accept(SwfTagVisitor& visitor) override;

    uint8_t flags = 0;
    uint16_t depth = 0;
    uint16_t characterId = 0;
    SwfMatrix matrix;
    SwfColorTransform colorTransform;  // written with alpha
    uint16_t ratio = 0;
    std::string name;                            // local text; converted by the writer's profile
    std::unique_ptr<SwfActionList> clipActions;  // held, never written
};

class SwfDoAction : public SwfTag {
public:
    explicit SwfDoAction(std::unique_ptr<SwfActionList> actionList = nullptr);
    ~SwfDoAction() override;

    bool isSpriteControl() const override { return true; }
    void accept(SwfTagVisitor& visitor) override;

    // Must end with the End action; the writer adds none. Null writes an
    // empty body.
    std::unique_ptr<SwfActionList> actions;
};

}  // namespace pagrin
