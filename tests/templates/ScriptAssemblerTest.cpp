// The assembler that resolves symbolic jump labels, and its refusals.

#include "ScriptListing.h"

#include "swf/SwfActionWriter.h"
#include "templates/ScriptAssembler.h"

#include <gtest/gtest.h>

namespace pagrin::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Assembles the script and writes it out as bytes. A refusal gives an empty vector, so the refusal
// tests check for emptiness and then look into the reason; `error` is overwritten on success too.
Bytes assembled(const ScriptAssembler& script, std::string* error = nullptr)
{
    std::string reason;
    auto list = script.assemble(exportProfile(), reason);
    if (error)
        *error = reason;
    if (!list)
        return {};
    SwfActionWriter writer(exportProfile());
    writer.writeActions(list->get());
    return writer.output().bytes();
}

// The If ends at byte 11 and its label is at 12, hence +1. The Jump ends at 17 and goes back to 0,
// hence -17, stored as EF FF. Labels take no bytes and are not counted as actions.
TEST(ScriptAssembler, ResolvesForwardAndBackwardLabelsToByteDistancesFromTheBranchEnd)
{
    ScriptAssembler script;
    script.label("top").push("a").ifTrue("skip").op(0x07).label("skip").jump("top").op(0x00);
    // Push "a" (6 bytes), If (5), Stop (1), Jump (5), End (1).
    EXPECT_EQ(assembled(script), (Bytes{0x96, 0x03, 0x00, 0x00, 'a', 0x00, 0x9D, 0x02, 0x00, 0x01, 0x00, 0x07,
                                        0x99, 0x02, 0x00, 0xEF, 0xFF, 0x00}));
    EXPECT_EQ(script.actionCount(), 5u);
}

// The label stands at byte 6, after the last action, so no action starts there. The Jump ends at 5
// and gets +1.
TEST(ScriptAssembler, ABranchToTheEndOfTheScriptIsAllowed)
{
    ScriptAssembler script;
    script.jump("end").op(0x07).label("end");
    EXPECT_EQ(assembled(script), (Bytes{0x99, 0x02, 0x00, 0x01, 0x00, 0x07}));
}

TEST(ScriptAssembler, RefusesUnknownAndDoublyDefinedLabels)
{
    std::string error;
    ScriptAssembler unknown;
    unknown.ifTrue("nowhere").op(0x00);
    EXPECT_TRUE(assembled(unknown, &error).empty());
    EXPECT_NE(error.find("nowhere"), std::string::npos) << error;

    ScriptAssembler twice;
    twice.label("a").op(0x07).label("a").op(0x00);
    EXPECT_TRUE(assembled(twice, &error).empty());
    EXPECT_NE(error.find("twice"), std::string::npos) << error;
}

// Each push takes 205 bytes: three of header, one type byte, 200 characters and a closing zero.
// Two hundred of them make 41000, above the 32767 a signed 16-bit offset can hold.
TEST(ScriptAssembler, RefusesABranchBeyondSixteenBits)
{
    ScriptAssembler script;
    script.jump("far");
    const std::string text(200, 'x');
    for (int i = 0; i < 200; ++i)
        script.push(text);  // about 40 kB
    script.label("far").op(0x00);
    std::string error;
    EXPECT_TRUE(assembled(script, &error).empty());
    EXPECT_NE(error.find("reach"), std::string::npos) << error;
}

TEST(ScriptAssembler, NewLabelsAreDistinct)
{
    ScriptAssembler script;
    EXPECT_NE(script.newLabel(), script.newLabel());
}

// The actions start at 0, 5, 6 and 11. The If goes from 5 to 6, the first Jump from 11 back to 0,
// and the last one to 16, the size of the script, which counts as a valid target.
TEST(FindStrayBranch, AcceptsBranchesToActionStartsAndToTheEnd)
{
    // If +1 over a Stop, Jump -11 back to the If, End... and Jump +0 at the end.
    const Bytes bytes = {0x9D, 0x02, 0x00, 0x01, 0x00, 0x07, 0x99, 0x02, 0x00, 0xF5, 0xFF, 0x99, 0x02, 0x00, 0x00, 0x00};
    EXPECT_EQ(findStrayBranch(bytes), "");
}

// The If ends at 5, so +2 means byte 7, the second length byte of the Push that starts at 5.
TEST(FindStrayBranch, RefusesABranchIntoTheMiddleOfAnAction)
{
    // If +2 lands inside the Push that follows it.
    const Bytes bytes = {0x9D, 0x02, 0x00, 0x02, 0x00, 0x96, 0x03, 0x00, 0x00, 'a', 0x00, 0x00};
    EXPECT_NE(findStrayBranch(bytes).find("not on an action boundary"), std::string::npos);
}

// Both jumps end at byte 5, which is also the end of the script. F0 FF is -16 and leads to -11,
// before the start; +5 leads to 10, past the end.
TEST(FindStrayBranch, RefusesBranchesOutsideTheScript)
{
    EXPECT_NE(findStrayBranch(Bytes{0x99, 0x02, 0x00, 0xF0, 0xFF}), "");
    EXPECT_NE(findStrayBranch(Bytes{0x99, 0x02, 0x00, 0x05, 0x00}), "");
}

// The first record lacks a length byte, and the second declares five body bytes but has one. The
// third is complete by its own length of 1, yet too short for a branch.
TEST(FindStrayBranch, RefusesRecordsCutShort)
{
    EXPECT_NE(findStrayBranch(Bytes{0x96, 0x05}), "");
    EXPECT_NE(findStrayBranch(Bytes{0x96, 0x05, 0x00, 0x00}), "");
    EXPECT_NE(findStrayBranch(Bytes{0x9D, 0x01, 0x00, 0x00}), "") << "a branch needs its two offset bytes";
}

} // namespace
} // namespace pagrin::test
