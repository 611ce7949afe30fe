/*
 * Turns action bytecode into lines of text that tests can compare. disassemble reads the bytes
 * into a Listing of actions and offsets, and the render functions resolve branches against those
 * offsets. renderWithLabels and renderExpected both reduce their input to the same Step list and
 * share renderSteps, so a real script and a handwritten listing get the same label names. The
 * results can then go to sameLines, which reports the first difference.
 */
#include "ScriptListing.h"

#include "swf/SwfActionReader.h"
#include "swf/SwfActionWriter.h"

#include <cstdio>
#include <map>
#include <optional>
#include <sstream>

namespace pagrin::test {

// Reading and writing in these helpers use this one profile; with two different ones the
// write-back comparison could fail on a sound script.
SwfProfile exportProfile()
{
    return SwfProfile::flashLite11();
}

// Finds the offsets by writing the actions one at a time and adding up the sizes. The offsets end
// up one longer than the actions, so offsets[i + 1] is the end of action i, which the branch
// arithmetic relies on.
Listing disassemble(std::span<const uint8_t> bytes)
{
    Listing listing;
    SwfActionReader reader(exportProfile());
    reader.setData(bytes.data(), bytes.size());
    listing.actions = reader.readActionList();

    listing.offsets.push_back(0);
    SwfBuffer all;
    for (auto& action : listing.actions->actions) {
        SwfActionList single;
        // The writer takes a list, so the action is moved into a list of one and its slot in the
        // listing stays empty until it is moved back below.
        single.actions.push_back(std::move(action));
        SwfActionWriter writer(exportProfile());
        writer.writeActions(&single);
        // Without this step the action would be destroyed together with `single` and the listing
        // would keep an empty slot.
        action = std::move(single.actions.back());
        single.actions.clear();
        listing.offsets.push_back(listing.offsets.back() + writer.output().size());
        all.append(writer.output());
    }
    // A malformed input counts as not written back even if the bytes happen to agree.
    listing.writtenBack = !reader.malformed() && all.bytes() == std::vector<uint8_t>(bytes.begin(), bytes.end());
    return listing;
}

namespace {

const std::map<uint8_t, const char*>& names()
{
    static const std::map<uint8_t, const char*> table = {
        {0x00, "End"},          {0x04, "NextFrame"},   {0x05, "PreviousFrame"}, {0x06, "Play"},
        {0x07, "Stop"},         {0x0A, "Add"},         {0x0B, "Subtract"},      {0x0C, "Multiply"},
        {0x0D, "Divide"},       {0x0E, "Equals"},      {0x0F, "Less"},          {0x10, "And"},
        {0x11, "Or"},           {0x12, "Not"},         {0x13, "StringEquals"},  {0x17, "Pop"},
        {0x1C, "GetVariable"},  {0x1D, "SetVariable"}, {0x21, "StringAdd"},     {0x22, "GetProperty"},
        {0x23, "SetProperty"},  {0x2D, "FSCommand2"},  {0x9E, "Call"},          {0x99, "Jump"},
        {0x9D, "If"},
    };
    return table;
}

// Pads to two digits, as in 0x07. The buffer has room for five hex digits; snprintf would cut off
// longer values.
std::string hex(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// Gives nothing for actions that do not branch. Zero could not serve as that sign, because +0 is a
// valid offset to the next action.
std::optional<int16_t> branchOffset(const SwfAction& action)
{
    if (auto* branch = dynamic_cast<const SwfActionIf*>(&action))
        return branch->branchOffset;
    if (auto* branch = dynamic_cast<const SwfActionJump*>(&action))
        return branch->branchOffset;
    return std::nullopt;
}

// Index of the action starting at the branch's target, count() for the end,
// or -1 when the target is not a boundary.
long targetIndex(const Listing& listing, size_t i, int16_t offset)
{
    // Offsets count from the end of the branch: a five-byte If at 0 with +1 targets 6. The sum is
    // signed, so a target before the start becomes negative and matches no boundary.
    const long target = static_cast<long>(listing.offsets[i + 1]) + offset;
    for (size_t k = 0; k < listing.offsets.size(); ++k) {
        if (static_cast<long>(listing.offsets[k]) == target)
            return static_cast<long>(k);
    }
    return -1;
}

// An action reduced to what rendering needs. The target is an index into the steps, not a byte
// offset, so listings without bytes can be expressed too.
struct Step {
    std::string text;
    long target = -1;  // for branches: index of the action branched to
    bool branch = false;
};

// Names the targets in a first pass and prints in a second, since a backward branch needs its
// label line before the branch itself is reached. For Jump to 2, Play, If to 1 the result is "Jump
// L1", "L2:", "Play", "L1:", "If L2".
std::vector<std::string> renderSteps(const std::vector<Step>& steps)
{
    std::map<long, std::string> labelAt;
    for (const Step& step : steps) {
        // A target that already has a name keeps it. The right side is evaluated before the new
        // entry is inserted, so numbering starts at L1.
        if (step.branch && step.target >= 0 && !labelAt.count(step.target))
            labelAt[step.target] = "L" + std::to_string(labelAt.size() + 1);
    }
    std::vector<std::string> lines;
    // Runs one past the last step so that a label at the end of the script is printed as well.
    for (size_t i = 0; i <= steps.size(); ++i) {
        auto label = labelAt.find(static_cast<long>(i));
        if (label != labelAt.end())
            lines.push_back(label->second + ":");
        if (i == steps.size())
            break;
        const Step& step = steps[i];
        if (step.branch)
            lines.push_back(step.text + " " + (step.target >= 0 ? labelAt[step.target] : "(not an action boundary)"));
        else
            lines.push_back(step.text);
    }
    return lines;
}

} // namespace

// Tries the action types with operands first and falls back to the name table, then to the bare
// code. Pushed values other than strings show their type alone, so two different numbers of one
// type render alike. If and Jump come out as plain names; the callers append the target.
std::string describe(const SwfAction& action)
{
    if (auto* push = dynamic_cast<const SwfActionPush*>(&action)) {
        std::string text = "Push";
        for (const SwfPushValue& value : push->values)
            text += value.type == SwfPushValue::String ? " \"" + value.text + "\"" : " (type " + std::to_string(value.type) + ")";
        return text;
    }
    if (auto* go = dynamic_cast<const SwfActionGotoFrame*>(&action))
        return "GotoFrame " + std::to_string(go->frame);
    if (auto* go = dynamic_cast<const SwfActionGotoFrame2*>(&action))
        return "GotoFrame2 " + hex(go->gotoFlags);
    if (auto* target = dynamic_cast<const SwfActionSetTarget*>(&action))
        return "SetTarget \"" + target->target + "\"";
    if (auto* url = dynamic_cast<const SwfActionGetURL2*>(&action))
        return "GetURL2 " + hex(url->urlFlags);
    auto name = names().find(action.code);
    return name != names().end() ? name->second : "code " + hex(action.code);
}

std::vector<std::string> renderWithOffsets(const Listing& listing)
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < listing.actions->count(); ++i) {
        const SwfAction& action = *listing.actions->at(i);
        std::string line = std::to_string(listing.offsets[i]) + " " + describe(action);
        if (auto offset = branchOffset(action)) {
            // The printed target is the computed offset even when it misses a boundary, so a stray
            // branch can be located in the bytes.
            const long target = static_cast<long>(listing.offsets[i + 1]) + *offset;
            line += " ->" + std::to_string(target);
            if (targetIndex(listing, i, *offset) < 0)
                line += " (not an action boundary)";
        }
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> renderWithLabels(const Listing& listing)
{
    std::vector<Step> steps;
    for (size_t i = 0; i < listing.actions->count(); ++i) {
        const SwfAction& action = *listing.actions->at(i);
        Step step{describe(action)};
        if (auto offset = branchOffset(action)) {
            step.branch = true;
            step.target = targetIndex(listing, i, *offset);
        }
        steps.push_back(step);
    }
    return renderSteps(steps);
}

// Label positions are collected first because a branch may name a label further down. A label line
// does not advance the count: in "a:", "Play", "b:", "If a" the labels stand at 0 and 1, and the
// If is step 1. A name defined twice keeps its later position.
std::vector<std::string> renderExpected(const std::vector<std::string>& lines)
{
    std::map<std::string, long> positions;
    long count = 0;
    for (const std::string& line : lines) {
        if (!line.empty() && line.back() == ':')
            positions[line.substr(0, line.size() - 1)] = count;
        else
            ++count;
    }
    std::vector<Step> steps;
    for (const std::string& line : lines) {
        if (!line.empty() && line.back() == ':')
            continue;
        Step step{line};
        // The trailing space belongs to the prefix, so a line has to continue after the keyword to
        // count as a branch.
        for (const char* kind : {"If ", "Jump "}) {
            if (line.rfind(kind, 0) == 0) {
                const std::string name = line.substr(std::string(kind).size());
                // Drops that space again, leaving "If" or "Jump" exactly as describe returns them.
                step.text = std::string(kind, std::string(kind).size() - 1);
                step.branch = true;
                auto found = positions.find(name);
                // An undefined name gives -1, which renders with the same mark as a branch that
                // misses a boundary.
                step.target = found != positions.end() ? found->second : -1;
            }
        }
        steps.push_back(step);
    }
    return renderSteps(steps);
}

::testing::AssertionResult branchesLandOnActions(const Listing& listing)
{
    // Stops at the first stray branch and reports both its own offset and the offset it leads to.
    for (size_t i = 0; i < listing.actions->count(); ++i) {
        if (auto offset = branchOffset(*listing.actions->at(i))) {
            if (targetIndex(listing, i, *offset) < 0)
                return ::testing::AssertionFailure() << "the branch at offset " << listing.offsets[i]
                                                     << " lands on offset " << listing.offsets[i + 1] + *offset
                                                     << ", not on an action boundary";
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult sameLines(const std::vector<std::string>& expected, const std::vector<std::string>& actual)
{
    const size_t common = std::min(expected.size(), actual.size());
    for (size_t i = 0; i < common; ++i) {
        if (expected[i] != actual[i])
            return ::testing::AssertionFailure()
                   << "line " << i + 1 << ": expected [" << expected[i] << "], got [" << actual[i] << "]";
    }
    // Reached when the shared lines agree, so one list is a prefix of the other. Index `common`
    // exists in the longer list alone, which is why the size comparison picks the list to quote.
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << expected.size() << " lines expected, got " << actual.size()
                                             << (actual.size() > common ? " first extra: [" + actual[common] + "]"
                                                                        : " first missing: [" + expected[common] + "]");
    return ::testing::AssertionSuccess();
}

} // namespace pagrin::test
