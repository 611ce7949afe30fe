#pragma once
// Test helpers: scripts disassembled with the library's own action reader,
// rendered as one line per action so that listings can be compared with the
// expected ones written out from the viewer's description.

#include "swf/SwfAction.h"
#include "swf/SwfProfile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace pagrin::test {

SwfProfile exportProfile();

// A script read back: the actions, the offset of every action and of the end
// (offsets.back()), computed from the sizes the action writer gives each
// action. `writtenBack` tells whether writing the list reproduces the bytes,
// which is what makes those offsets the offsets in the file.
struct Listing {
    std::unique_ptr<SwfActionList> actions;
    std::vector<uint32_t> offsets;
    bool writtenBack = false;
};
Listing disassemble(std::span<const uint8_t> bytes);

// One line per action: Push "text", GotoFrame 1, GotoFrame2 0x01,
// SetTarget "/pages_mc", GetURL2 0x40, or the action's name (SetVariable,
// FSCommand2, ...). Branches are rendered by `renderBranches`.
std::string describe(const SwfAction& action);

// Branch targets as absolute offsets: If ->147. A target that is not the
// start of an action (or the end) is marked "(not an action boundary)".
std::vector<std::string> renderWithOffsets(const Listing& listing);

// Branch targets as labels, named L1, L2, ... in the order in which branches
// first refer to them, each label on a line of its own ("L1:") before the
// action it marks. Two listings with the same control flow render alike
// whatever their label names.
std::vector<std::string> renderWithLabels(const Listing& listing);
// The same rendering of an expected listing written with labels of any name:
// lines "name:" mark a position, "If name" and "Jump name" branch to it.
std::vector<std::string> renderExpected(const std::vector<std::string>& lines);

// Every branch lands on an action boundary (or the end).
::testing::AssertionResult branchesLandOnActions(const Listing& listing);
// Line-by-line comparison that names the first differing line.
::testing::AssertionResult sameLines(const std::vector<std::string>& expected,
                                     const std::vector<std::string>& actual);

} // namespace pagrin::test
