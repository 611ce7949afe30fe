#pragma once
// DefineButton2 (code 34): button records and condition actions.

#include "swf/SwfAction.h"
#include "swf/SwfTag.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace pagrin {

struct SwfButtonRecord {
    static constexpr uint8_t StateUp = 0x01;
    static constexpr uint8_t StateOver = 0x02;
    static constexpr uint8_t StateDown = 0x04;
    static constexpr uint8_t StateHitTest = 0x08;

    uint8_t recordFlags = 0;
    uint16_t characterId = 0;
    uint16_t depth = 0;
    SwfMatrix matrix;
    SwfColorTransform colorTransform;  // written with alpha
};

// `conditions` holds the two condition bytes, the first of the file as the
// high byte: 0x8000 IdleToOverDown down to 0x0100 IdleToOverUp, the key code
// of a key press in bits 1 to 7 (swfKeyPressCondition) and 0x0001
// OverDownToIdle.
struct SwfButtonCondAction {
    static constexpr uint16_t IdleToOverDown = 0x8000;
    static constexpr uint16_t OutDownToIdle = 0x4000;
    static constexpr uint16_t OutDownToOverDown = 0x2000;
    static constexpr uint16_t OverDownToOutDown = 0x1000;
    static constexpr uint16_t OverDownToOverUp = 0x0800;
    static constexpr uint16_t OverUpToOverDown = 0x0400;
    static constexpr uint16_t OverUpToIdle = 0x0200;
    static constexpr uint16_t IdleToOverUp = 0x0100;
    static constexpr uint16_t OverDownToIdle = 0x0001;

    uint16_t conditions = 0;
    std::unique_ptr<SwfActionList> actions;  // no End is added; null writes none
};

// The condition bits of a press of the key `keyCode` (1 to 127): a player
// reads the key code from bits 1 to 7 of the second condition byte.
constexpr uint16_t swfKeyPressCondition(uint8_t keyCode)
{
    return static_cast<uint16_t>((keyCode & 0x7F) << 1);
}

class SwfDefineButton2 : public SwfDefinitionTag {
public:
    SwfDefineButton2() : SwfDefinitionTag(SwfTagCode::DefineButton2) {}
    ~SwfDefineButton2() override;
    void accept(SwfTagVisitor& visitor) override;

    uint8_t trackAsMenu = 0;
    std::vector<SwfButtonRecord> buttonRecords;
    std::vector<SwfButtonCondAction> condActions;
};

}  // namespace pagrin
