/*
 * Records a script as a flat list of items and later turns it into SWF actions whose branches hold
 * byte distances. The chaining methods only append an item with its own copy of the text, so
 * nothing is checked until assemble runs. There makeAction creates the actions, writtenSize
 * measures them under the given profile, and running offsets give the distance from each branch to
 * its label. The result is then written out and walked by findStrayBranch, which needs only the
 * bytes and shares no state with the assembler.
 */
#include "templates/ScriptAssembler.h"

#include "swf/SwfActionWriter.h"

#include <algorithm>
#include <limits>
#include <map>

namespace pagrin {

ScriptAssembler& ScriptAssembler::push(std::string_view text)
{
    items_.push_back({Kind::Push, SwfActionCode::Push, 0, std::string(text)});
    return *this;
}

// Takes any code at this point; one of 0x80 or above is refused later, in assemble.
ScriptAssembler& ScriptAssembler::op(uint8_t code)
{
    items_.push_back({Kind::Plain, code, 0, {}});
    return *this;
}

ScriptAssembler& ScriptAssembler::gotoFrame(uint16_t frameIndex)
{
    items_.push_back({Kind::GotoFrame, SwfActionCode::GotoFrame, frameIndex, {}});
    return *this;
}

ScriptAssembler& ScriptAssembler::gotoFrame2(uint8_t flags)
{
    items_.push_back({Kind::GotoFrame2, SwfActionCode::GotoFrame2, flags, {}});
    return *this;
}

ScriptAssembler& ScriptAssembler::setTarget(std::string_view target)
{
    items_.push_back({Kind::SetTarget, SwfActionCode::SetTarget, 0, std::string(target)});
    return *this;
}

ScriptAssembler& ScriptAssembler::getUrl2(uint8_t flags)
{
    items_.push_back({Kind::GetUrl2, SwfActionCode::GetURL2, flags, {}});
    return *this;
}

ScriptAssembler& ScriptAssembler::call()
{
    items_.push_back({Kind::Call, SwfActionCode::Call, 0, {}});
    return *this;
}

ScriptAssembler& ScriptAssembler::ifTrue(std::string_view label)
{
    items_.push_back({Kind::If, SwfActionCode::If, 0, std::string(label)});
    return *this;
}

ScriptAssembler& ScriptAssembler::jump(std::string_view label)
{
    items_.push_back({Kind::Jump, SwfActionCode::Jump, 0, std::string(label)});
    return *this;
}

ScriptAssembler& ScriptAssembler::label(std::string_view name)
{
    items_.push_back({Kind::Label, 0, 0, std::string(name)});
    return *this;
}

std::string ScriptAssembler::newLabel()
{
    // Gives "#1", then "#2" and so on. Only the counter is consulted, so defining a label of that
    // form by hand as well makes assemble fail on a duplicate.
    return "#" + std::to_string(++labelCounter_);
}

size_t ScriptAssembler::actionCount() const
{
    // Labels mark a position and become no action, so they are left out.
    return static_cast<size_t>(std::count_if(items_.begin(), items_.end(),
                                             [](const Item& item) { return item.kind != Kind::Label; }));
}

namespace {

// Bytes of one action as the library writes it.
uint32_t writtenSize(std::unique_ptr<SwfAction>& action, SwfProfile profile)
{
    // The action is lent to a one-element list and moved back after writing, so the caller's
    // pointer is filled again on return. A branch can be measured before its distance is known,
    // since its offset takes two bytes whatever the value.
    SwfActionList single;
    single.actions.push_back(std::move(action));
    SwfActionWriter writer(profile);
    writer.writeActions(&single);
    action = std::move(single.actions.back());
    single.actions.clear();
    return writer.output().size();
}

} // namespace

std::unique_ptr<SwfAction> ScriptAssembler::makeAction(const Item& item)
{
    switch (item.kind) {
    case Kind::Push: {
        auto action = std::make_unique<SwfActionPush>();
        action->values.push_back(SwfPushValue::fromString(item.text));
        return action;
    }
    case Kind::GotoFrame: {
        auto action = std::make_unique<SwfActionGotoFrame>();
        action->frame = item.number;
        return action;
    }
    case Kind::GotoFrame2: {
        auto action = std::make_unique<SwfActionGotoFrame2>();
        action->gotoFlags = static_cast<uint8_t>(item.number);
        return action;
    }
    case Kind::SetTarget: {
        auto action = std::make_unique<SwfActionSetTarget>();
        action->target = item.text;
        return action;
    }
    case Kind::GetUrl2: {
        auto action = std::make_unique<SwfActionGetURL2>();
        action->urlFlags = static_cast<uint8_t>(item.number);
        return action;
    }
    case Kind::Call:
        return std::make_unique<SwfActionCall>();
    case Kind::If:
        return std::make_unique<SwfActionIf>();  // offset filled in once sizes are known
    case Kind::Jump:
        return std::make_unique<SwfActionJump>();
    // A Label never gets here because assemble skips it, so the generic action below serves Plain
    // items.
    case Kind::Plain:
    case Kind::Label:
        break;
    }
    return std::make_unique<SwfAction>(item.code);
}

// A branch may name a label defined further on, so the first loop only notes branches; they are
// resolved once all labels and sizes are known.
std::optional<std::unique_ptr<SwfActionList>> ScriptAssembler::assemble(SwfProfile profile,
                                                                         std::string& error) const
{
    auto list = std::make_unique<SwfActionList>();
    std::map<std::string, size_t> labelIndex;  // label -> index of the action it precedes
    struct Branch {
        size_t index;
        std::string label;
    };
    std::vector<Branch> branches;

    for (const Item& item : items_) {
        if (item.kind == Kind::Label) {
            // The index is the number of actions so far. A label after the last action gets the
            // count itself, which the extra entry in offsets covers.
            if (!labelIndex.emplace(item.text, list->count()).second) {
                error = "label defined twice: " + item.text;
                return std::nullopt;
            }
            continue;
        }
        // Noted before the append, while the count still equals the index this branch is about to
        // get.
        if (item.kind == Kind::If || item.kind == Kind::Jump)
            branches.push_back({list->count(), item.text});
        if (item.kind == Kind::Plain && item.code >= 0x80) {
            error = "a long action needs its payload: code " + std::to_string(item.code);
            return std::nullopt;
        }
        list->append(makeAction(item));
    }

    // Offsets of every action, and of the end as offsets[count].
    std::vector<uint32_t> offsets(list->count() + 1, 0);
    // Example: an If (5 bytes), a Pop (1 byte), then the label give offsets 0, 5, 6, so the If's
    // distance is 6 - 5 = 1.
    for (size_t i = 0; i < list->count(); ++i)
        offsets[i + 1] = offsets[i] + writtenSize(list->actions[i], profile);

    for (const Branch& branch : branches) {
        auto found = labelIndex.find(branch.label);
        if (found == labelIndex.end()) {
            error = "branch to an unknown label: " + branch.label;
            return std::nullopt;
        }
        // Offsets count from the end of the branch action.
        const int64_t distance = static_cast<int64_t>(offsets[found->second]) - offsets[branch.index + 1];
        // The distance is signed and wider than the field, so a backward branch comes out negative
        // and an excess is caught before the cast could wrap it.
        if (distance < std::numeric_limits<int16_t>::min() || distance > std::numeric_limits<int16_t>::max()) {
            error = "branch to " + branch.label + " is out of reach";
            return std::nullopt;
        }
        SwfAction* action = list->at(branch.index);
        if (action->code == SwfActionCode::If)
            static_cast<SwfActionIf*>(action)->branchOffset = static_cast<int16_t>(distance);
        else
            static_cast<SwfActionJump*>(action)->branchOffset = static_cast<int16_t>(distance);
    }

    // Written again now that the distances are filled in, so the check sees the final offsets.
    SwfActionWriter writer(profile);
    writer.writeActions(list.get());
    const std::string stray = findStrayBranch(writer.output().bytes());
    if (!stray.empty()) {
        error = stray;
        return std::nullopt;
    }
    return list;
}

std::string findStrayBranch(std::span<const uint8_t> bytes)
{
    // One slot more than there are bytes, because the end is a valid landing place too.
    std::vector<bool> starts(bytes.size() + 1, false);
    struct Target {
        size_t from;
        int64_t to;
    };
    // Targets are judged after the walk, as a forward branch points at records not yet marked.
    std::vector<Target> targets;

    size_t at = 0;
    while (at < bytes.size()) {
        starts[at] = true;
        const uint8_t code = bytes[at];
        size_t size = 1;
        if (code >= 0x80) {
            if (bytes.size() - at < 3)
                return "action record header cut short at offset " + std::to_string(at);
            const size_t length = bytes[at + 1] | (static_cast<size_t>(bytes[at + 2]) << 8);
            size = 3 + length;
            if (bytes.size() - at < size)
                return "action record cut short at offset " + std::to_string(at);
            if ((code == SwfActionCode::If || code == SwfActionCode::Jump) && length == 2) {
                // The cast restores the sign: bytes FA FF give -6, so a 5-byte Jump at offset 1
                // lands on 1 + 5 - 6 = 0.
                const auto offset = static_cast<int16_t>(bytes[at + 3] | (bytes[at + 4] << 8));
                targets.push_back({at, static_cast<int64_t>(at + size) + offset});
            } else if (code == SwfActionCode::If || code == SwfActionCode::Jump) {
                return "branch without a 2-byte offset at offset " + std::to_string(at);
            }
        }
        at += size;
    }
    starts[bytes.size()] = true;

    for (const Target& target : targets) {
        // The range tests must come first, as they keep the index into starts within bounds.
        if (target.to < 0 || target.to > static_cast<int64_t>(bytes.size()) || !starts[target.to])
            return "branch at offset " + std::to_string(target.from) + " lands on offset " +
                   std::to_string(target.to) + ", not on an action boundary";
    }
    return {};
}

} // namespace pagrin
