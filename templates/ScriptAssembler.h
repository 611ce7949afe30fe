#pragma once
// Turns a script written as actions and symbolic jump labels into an action
// list whose If and Jump offsets are byte distances, so that no offset in the
// templates is ever counted by hand.
//
// Sizes come from the library's own action writer, and the finished list is
// checked once more on its written bytes: a script in which a branch does not
// land on the start of an action (or the end of the script) is refused.

#include "swf/SwfAction.h"
#include "swf/SwfProfile.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pagrin {

class ScriptAssembler {
public:
    // One Push holding one string value: the templates push every operand,
    // numbers included, as text and let the player convert.
    ScriptAssembler& push(std::string_view text);
    // A payload-less action (codes below 0x80, and End).
    ScriptAssembler& op(uint8_t code);
    ScriptAssembler& gotoFrame(uint16_t frameIndex);
    ScriptAssembler& gotoFrame2(uint8_t flags);
    ScriptAssembler& setTarget(std::string_view target);
    ScriptAssembler& getUrl2(uint8_t flags);
    ScriptAssembler& call();
    ScriptAssembler& ifTrue(std::string_view label);
    ScriptAssembler& jump(std::string_view label);

    // Marks the position of the next action (or the end of the script).
    ScriptAssembler& label(std::string_view name);
    // A label name not used before in this script.
    std::string newLabel();

    size_t actionCount() const;

    // The finished list, or no value with the reason in `error`: an unknown or
    // doubly defined label, an offset beyond the 16-bit range, or a branch
    // that does not land on an action boundary in the written bytes.
    std::optional<std::unique_ptr<SwfActionList>> assemble(SwfProfile profile, std::string& error) const;

private:
    enum class Kind : uint8_t { Plain, Push, GotoFrame, GotoFrame2, SetTarget, GetUrl2, Call, If, Jump, Label };
    struct Item {
        Kind kind;
        uint8_t code = 0;
        uint16_t number = 0;
        std::string text;  // Push operand, SetTarget target, branch or label name
    };

    static std::unique_ptr<SwfAction> makeAction(const Item& item);

    std::vector<Item> items_;
    unsigned labelCounter_ = 0;
};

// Every branch (If, Jump) of the action records in `bytes` must land on the
// start of a record or on the end of the bytes. Empty when that holds and the
// records tile the bytes exactly; otherwise the first fault, in words.
std::string findStrayBranch(std::span<const uint8_t> bytes);

} // namespace pagrin
