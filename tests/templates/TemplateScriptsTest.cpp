// The scripts of both templates as stored, read back with the library's own
// action reader and compared action by action with the viewer's description.

#include "ScriptListing.h"
#include "TemplateBodies.h"

#include "swf/SwfTagCode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pagrin::test {
namespace {

using Lines = std::vector<std::string>;

// Writes out by hand the action listing expected of each template script and compares it with what
// the disassembler reads from the stored bytes. Small builders return lines of text for one
// expression or statement and are joined in stack order, operands before operator. Branches use
// label names, which renderExpected and renderWithLabels bring to a common form. The tests then
// fetch scripts from where they live (main frames, button conditions, clip frames, the part's
// first frame), and a final pass checks the branch targets of all of them.
Lines operator+(Lines a, const Lines& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Lines push(const std::string& text) { return {"Push \"" + text + "\""}; }
Lines op(const char* name) { return {name}; }
Lines var(const std::string& name) { return push(name) + op("GetVariable"); }
// SetVariable expects the name below the value on the stack, so the name is pushed before the
// value is worked out.
Lines setVar(const std::string& name, const Lines& value) { return push(name) + value + op("SetVariable"); }
// Properties are addressed by number, written as a string: 0 is _x, 1 _y, 4 _currentframe, 5
// _totalframes, 8 _width and 9 _height.
Lines page(const char* property) { return push("/pages_mc") + push(property) + op("GetProperty"); }
Lines setPage(const char* property, const Lines& value)
{
    return push("/pages_mc") + push(property) + value + op("SetProperty");
}
// Actions without a target operand, such as NextFrame, act on the current target. The closing
// empty SetTarget gives control back to the clip that runs the script; without it a later Stop
// would halt the page and not the clip.
Lines tell(const Lines& action) { return Lines{"SetTarget \"/pages_mc\""} + action + Lines{"SetTarget \"\""}; }

// These constants are built at start-up in the order they are written, and later ones such as
// loadCurrentPart and nextPartLoaded copy earlier ones. Moving one above what it uses would build
// it from an empty list.
const Lines X = page("0"), Y = page("1"), CF = page("4"), TF = page("5"), W = page("8"), H = page("9");
const Lines origin = setPage("0", push("0")) + setPage("1", push("0"));

Lines loadPart(const Lines& folder, const Lines& number)
{
    // With the folder "f/" and part 3 the stack ends up with "f/3.swf" and the target path.
    // GetURL2 with 0x40 loads the movie into that clip, in place of what it held.
    return folder + number + op("StringAdd") + push(".swf") + op("StringAdd") + push("/pages_mc") + Lines{"GetURL2 0x40"};
}
const Lines loadCurrentPart = loadPart(var("/:partFolderPath"), var("/:currentPart"));

Lines savePlace(const Lines& frame)
{
    // Joins one string, for example "currentPart=2&gotoLastFrame=0&gotoFrame=5", a step at a time.
    // FSCommand2 finds the number of its arguments on top of the stack, here 2 for the command
    // name and the string. It leaves a result behind, and the Pop removes it.
    const Lines text = push("currentPart=") + var("/:currentPart") + op("StringAdd") + push("&gotoLastFrame=") +
                       op("StringAdd") + var("/:gotoLastFrame") + op("StringAdd") + push("&gotoFrame=") +
                       op("StringAdd") + frame + op("StringAdd");
    return text + push("SetPersistentData") + push("2") + op("FSCommand2") + op("Pop");
}

// The compiled forms of "if", "or" and "and", with labels named by the caller.
Lines ifElse(const Lines& test, const Lines& then, const Lines& otherwise, const std::string& name)
{
    // If jumps when its operand is true, so the test is negated to jump over the "then" part. An
    // inner ifThen at the end of the "otherwise" part may also be named "end": both labels then
    // mark the same position.
    return test + op("Not") + Lines{"If " + name + "else"} + then + Lines{"Jump " + name + "end", name + "else:"} +
           otherwise + Lines{name + "end:"};
}
Lines ifThen(const Lines& test, const Lines& then, const std::string& name)
{
    return test + op("Not") + Lines{"If " + name} + then + Lines{name + ":"};
}
Lines either(const Lines& left, const Lines& right, const std::string& name)
{
    // The left side is worked out twice: one copy is used up by If, the other stays as the result
    // when it is true. When it is false, Pop drops that copy and the right side becomes the
    // result. Both ways leave one value on the stack.
    return left + left + Lines{"If " + name} + op("Pop") + right + Lines{name + ":"};
}
Lines both(const Lines& left, const Lines& right, const std::string& name)
{
    // The same pattern with a Not before the branch: a false left side stays as the result and
    // skips the right side.
    return left + left + op("Not") + Lines{"If " + name} + op("Pop") + right + Lines{name + ":"};
}
// Call runs the frame's actions and comes back, which suits a page turn that is done at once. A
// scroll takes several frames, so scroll() moves the clip to the label and lets it play on from
// there.
Lines run(const std::string& label) { return push("/callClip_mc:" + label) + op("Call"); }
Lines scroll(const std::string& label) { return push("/callClip_mc:" + label) + Lines{"GotoFrame2 0x01"}; }

Listing scriptOf(const SwfRawTag& tag)
{
    EXPECT_EQ(tag.code, SwfTagCode::DoAction);
    Listing listing = disassemble(tag.body);
    EXPECT_TRUE(listing.writtenBack) << "the script does not read back into the same bytes";
    return listing;
}

// ---- main frame 1 ----

TEST(IndexStartScript, IsTheTwentyFiveActionsOfTheStartUpTableWithTheirOffsets)
{
    auto movie = loadIndexTemplate();
    ASSERT_NE(movie, nullptr);
    const SwfRawTag& tag = rawTagAt(*movie, 1);
    EXPECT_EQ(tag.body.size(), 153u);
    const Listing listing = scriptOf(tag);
    // The offsets add up the action sizes: Push "currentPart" takes 11 + 5 = 16 bytes, so the next
    // action starts at 16. For the named device StringEquals gives 1, the two Nots leave it at 1,
    // and the If jumps to 147. The last offset, checked below, lies one past End, at the script's
    // length.
    const Lines expected = {
        "0 Push \"currentPart\"", "16 Push \"1\"",     "22 SetVariable",       "23 Push \"gotoLastFrame\"",
        "41 Push \"0\"",           "47 SetVariable",    "48 Push \"gotoFrame\"", "62 Push \"0\"",
        "68 SetVariable",          "69 Push \"device\"", "80 Push \"GetDevice\"", "94 Push \"2\"",
        "100 FSCommand2",          "101 Pop",           "102 Push \"device\"",  "113 GetVariable",
        "114 Push \"iriver U10\"", "129 StringEquals",  "130 Not",              "131 Not",
        "132 If ->147",
        // Players with another device name also go to the viewer (frame index 1).
        "137 GotoFrame 1",         "142 Jump ->152",    "147 GotoFrame 1",      "152 End",
    };
    EXPECT_TRUE(sameLines(expected, renderWithOffsets(listing)));
    EXPECT_EQ(listing.offsets.back(), 153u);
}

TEST(IndexStartScript, StaysTheSecondTagWithALongHeaderSoTheIndexBuilderFindsIt)
{
    auto movie = loadIndexTemplate();
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->tagAt(1)->code, SwfTagCode::DoAction);
    EXPECT_EQ(movie->tagAt(1)->length, 153u);
}

// ---- main frame 2 ----

TEST(IndexViewerScript, AsksTheDeviceForSoftKeysAndTheSavedPlaceThenLoadsThePartAtTheOrigin)
{
    auto movie = loadIndexTemplate();
    ASSERT_NE(movie, nullptr);
    const Listing listing = scriptOf(rawTagAt(*movie, 3));
    // GetPersistentData puts its answer into the variable whose name was pushed before it, so each
    // name stands in front of this block. The saved values have to be read before the part is
    // loaded, because the file name is made from currentPart.
    const Lines getSaved = push("GetPersistentData") + push("2") + op("FSCommand2") + op("Pop");
    const Lines expected = push("SetSoftKeys") + push("1") + op("FSCommand2") + op("Pop") + push("currentPart") +
                           getSaved + push("gotoLastFrame") + getSaved + push("gotoFrame") + getSaved +
                           loadPart(var("partFolderPath"), var("currentPart")) + origin + op("End");
    EXPECT_EQ(listing.actions->count(), 37u);
    EXPECT_TRUE(sameLines(renderExpected(expected), renderWithLabels(listing)));
}

// ---- the key catcher ----

struct KeyCase {
    uint8_t keyCode;
    Lines script;
};

std::vector<KeyCase> keyCases()
{
    // True when the page's right side is on the screen's edge, or when the page is no wider than
    // 320 and has nothing to scroll. A page 480 wide has x = 320 - 480 = -160 there. The bottom
    // test works the same way with 240: a height of 600 gives y = -360.
    const Lines atRightEdge = either(X + push("320") + W + op("Subtract") + op("Equals"),
                                     push("320") + W + op("Less") + op("Not"), "or");
    const Lines atBottom = either(Y + push("240") + H + op("Subtract") + op("Equals"),
                                  push("240") + H + op("Less") + op("Not"), "or");
    // The codes are those for left, right, up, down, page up and page down. An arrow key scrolls
    // until the page's edge is reached and turns the page after that. The page moves against the
    // key: left calls moveRight, because the page has to slide right to show its left part.
    return {
        {1, ifElse(X + push("0") + op("Equals"), run("gotoPrevPage"), scroll("moveRight"), "") + op("End")},
        {2, ifElse(atRightEdge, run("gotoNextPage"), scroll("moveLeft"), "") + op("End")},
        {14, ifElse(Y + push("0") + op("Equals"), run("gotoPrevPage"), scroll("moveDown"), "") + op("End")},
        {15, ifElse(atBottom, run("gotoNextPage"), scroll("moveUp"), "") + op("End")},
        {16, run("gotoPrevPart") + op("End")},
        {17, run("gotoNextPart") + op("End")},
    };
}

TEST(KeyCatcher, IsAnInvisibleButtonWithSixKeyPressConditionsInOrder)
{
    auto movie = loadIndexTemplate();
    ASSERT_NE(movie, nullptr);
    const SwfRawTag& tag = rawTagAt(*movie, 4);
    ASSERT_EQ(tag.code, SwfTagCode::DefineButton2);
    const ButtonBody button = splitButton(tag.body);
    ASSERT_TRUE(button.wellFormed);
    EXPECT_EQ(button.id, 1);
    EXPECT_EQ(button.trackAsMenu, 0);
    // The offset counts from its own field: two bytes for the field and one for the end byte of
    // the empty record list.
    EXPECT_EQ(button.actionOffset, 3) << "no button records: only their end byte before the conditions";
    EXPECT_EQ(button.records, std::vector<uint8_t>{0});

    const std::vector<KeyCase> cases = keyCases();
    ASSERT_EQ(button.conditions.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("key code " + std::to_string(cases[i].keyCode));
        // A player takes the key code from bits 1 to 7 of the second
        // condition byte; no other condition is set.
        EXPECT_EQ(button.conditions[i].firstByte, 0);
        EXPECT_EQ(button.conditions[i].secondByte, cases[i].keyCode << 1);
        EXPECT_EQ(button.conditions[i].secondByte >> 1, cases[i].keyCode);
        const Listing listing = disassemble(button.conditions[i].actions);
        EXPECT_TRUE(listing.writtenBack);
        EXPECT_TRUE(sameLines(renderExpected(cases[i].script), renderWithLabels(listing)));
        EXPECT_TRUE(branchesLandOnActions(listing));
    }
}

// ---- the subroutine clip ----

struct ClipFrameCase {
    const char* label;
    Lines script;
};

// The empty target is the clip itself. On clip frame 4 this gives 3 and plays, so frames 3 and 4
// alternate until the step in frame 3 stops the clip.
Lines stepBack() { return push("") + push("4") + op("GetProperty") + push("1") + op("Subtract") + Lines{"GotoFrame2 0x01"} + op("End"); }

// The goal is half a screen width further, but not beyond the page's far edge. With x = 0 and a
// width of 400 the goal -160 is less than 320 - 400 = -80, so it becomes -80.
Lines targetBack(const Lines& axis, const char* dest, const char* screen, const Lines& size)
{
    return setVar(dest, axis + push("160") + op("Subtract")) +
           ifThen(var(dest) + push(screen) + size + op("Subtract") + op("Less"),
                  setVar(dest, push(screen) + size + op("Subtract")), "end") +
           op("End");
}

// Towards the start the limit is 0: from x = -100 the goal would be 60, and since 0 is less than
// 60 it is set to 0.
Lines targetForward(const Lines& axis, const char* dest)
{
    return setVar(dest, axis + push("160") + op("Add")) +
           ifThen(push("0") + var(dest) + op("Less"), setVar(dest, push("0")), "end") + op("End");
}

Lines step(const char* property, const Lines& axis, const char* dest, const char* distance, bool back)
{
    // The subtraction is turned round with the direction so that the distance comes out positive
    // and the test against 4 works both ways. From 0 to -160 the distances are 160, 40, 10 and
    // 2.5, each step covering three quarters. At 2.5 the page is put exactly on the goal and Stop
    // keeps the clip from going on to the step-back frame.
    const Lines remaining = back ? axis + var(dest) + op("Subtract") : var(dest) + axis + op("Subtract");
    const Lines moved = var(distance) + push("0.75") + op("Multiply");
    return setVar(distance, remaining) + setPage(property, axis + moved + op(back ? "Subtract" : "Add")) +
           ifThen(var(distance) + push("4") + op("Less"), setPage(property, var(dest)) + op("Stop"), "end") +
           op("End");
}

// The part number is raised first, because the file name is built from it. The page number is set
// to the constant 2: the new movie is not there yet when the script goes on, so its frame can't be
// read.
const Lines nextPartLoaded = setVar("/:currentPart", var("/:currentPart") + push("1") + op("Add")) +
                             setVar("/:gotoFrame", push("2")) + loadCurrentPart + origin +
                             setVar("currentFrame", push("2"));
// Frame 2 or lower counts as the first page, and the part number must be above 1, so that there is
// a part before this one.
const Lines firstPageOfLaterPart = both(push("2") + CF + op("Less") + op("Not"),
                                        push("1") + var("/:currentPart") + op("Less"), "and");

std::vector<ClipFrameCase> clipFrameCases()
{
    // Clearing gotoLastFrame makes a newly loaded part open at gotoFrame. The page is noted at the
    // start so that the saved place is right even when no branch below moves anything, as on the
    // last page of the last part.
    const Lines begin = setVar("/:gotoLastFrame", push("0")) + setVar("currentFrame", CF);
    const Lines finish = savePlace(var("currentFrame")) + op("Stop") + op("End");

    // Without a later part the key goes to the last page of this one. GotoFrame2 with 0x00 goes
    // there without playing on.
    const Lines gotoNextPart =
        begin +
        ifElse(var("/:currentPart") + var("/:totalParts") + op("Less"), nextPartLoaded,
               ifThen(CF + TF + op("Less"),
                      tell(TF + Lines{"GotoFrame2 0x00"}) + origin + setVar("currentFrame", TF), "end"),
               "") +
        finish;
    // From a page further in, the key first returns to the start of the same part. GotoFrame
    // counts from zero, so its 1 is frame 2, the number that is noted as currentFrame.
    const Lines gotoPrevPart =
        begin +
        ifElse(firstPageOfLaterPart,
               setVar("/:currentPart", var("/:currentPart") + push("1") + op("Subtract")) +
                   setVar("/:gotoFrame", push("2")) + loadCurrentPart + origin + setVar("currentFrame", push("2")),
               ifThen(push("2") + CF + op("Less"),
                      tell({"GotoFrame 1"}) + origin + setVar("currentFrame", push("2")), "end"),
               "") +
        finish;
    // The next part is loaded only from the last page and only if there is one. In the other
    // branch the page number is read after NextFrame, so the new page is the one that is saved.
    const Lines gotoNextPage =
        begin +
        ifElse(both(CF + TF + op("Equals"), var("/:currentPart") + var("/:totalParts") + op("Less"), "and"),
               nextPartLoaded,
               ifThen(CF + TF + op("Less"), tell(op("NextFrame")) + origin + setVar("currentFrame", CF), "end"),
               "") +
        finish;
    // Going back into the part before, gotoLastFrame = 1 makes that part open on its last page.
    // Within a part, a page taller than 240 is placed with its bottom in view, so reading
    // continues backwards: a height of 600 gives y = -360. That has to come after the move to the
    // origin, which would undo it.
    const Lines gotoPrevPage =
        setVar("/:gotoLastFrame", push("0")) +
        ifElse(firstPageOfLaterPart,
               setVar("/:currentPart", var("/:currentPart") + push("1") + op("Subtract")) +
                   setVar("/:gotoLastFrame", push("1")) + loadCurrentPart + origin,
               ifThen(push("2") + CF + op("Less"),
                      tell(op("PreviousFrame")) + origin +
                          ifThen(push("240") + H + op("Less"), setPage("1", push("240") + H + op("Subtract")), "tall"),
                      "end"),
               "") +
        savePlace(CF) + op("Stop") + op("End");

    // The order is the frame order, and an empty label means a frame without one. A scroll takes
    // three frames (set the goal, step, step back), so the list has 1 + 4 * 3 + 4 = 17 entries.
    return {
        {"", op("Stop") + op("End")},
        {"moveLeft", targetBack(X, "destX", "320", W)},
        {"", step("0", X, "destX", "dx", true)},
        {"", stepBack()},
        {"moveRight", targetForward(X, "destX")},
        {"", step("0", X, "destX", "dx", false)},
        {"", stepBack()},
        {"moveUp", targetBack(Y, "destY", "240", H)},
        {"", step("1", Y, "destY", "dy", true)},
        {"", stepBack()},
        {"moveDown", targetForward(Y, "destY")},
        {"", step("1", Y, "destY", "dy", false)},
        {"", stepBack()},
        {"gotoNextPart", gotoNextPart},
        {"gotoPrevPart", gotoPrevPart},
        {"gotoNextPage", gotoNextPage},
        {"gotoPrevPage", gotoPrevPage},
    };
}

struct SpriteFrame {
    std::vector<uint8_t> script;
    std::string label;
    int doActions = 0;
};

// Frames of the sprite: each a DoAction, the FrameLabel where there is one,
// and a ShowFrame; the timeline ends with End.
std::vector<SpriteFrame> framesOf(const SpriteBody& sprite, bool& endsWithEnd)
{
    // One frame is open from the start, and each ShowFrame closes it and opens the next. After the
    // last ShowFrame an unused one remains, which is removed at the end.
    std::vector<SpriteFrame> frames(1);
    endsWithEnd = false;
    for (size_t i = 0; i < sprite.records.size(); ++i) {
        const SpriteRecord& record = sprite.records[i];
        switch (record.code) {
        case SwfTagCode::DoAction:
            frames.back().script = record.body;
            ++frames.back().doActions;
            break;
        case SwfTagCode::FrameLabel:
            EXPECT_FALSE(record.body.empty());
            EXPECT_EQ(frames.back().doActions, 1) << "the label follows the frame's DoAction";
            frames.back().label.assign(record.body.begin(), record.body.end() - (record.body.empty() ? 0 : 1));
            EXPECT_EQ(record.body.back(), 0);
            break;
        case SwfTagCode::ShowFrame:
            frames.emplace_back();
            break;
        case SwfTagCode::End:
            // True for an End in last place; an End in the middle of the records leaves it false.
            endsWithEnd = i + 1 == sprite.records.size();
            break;
        default:
            ADD_FAILURE() << "unexpected tag " << record.code << " in the clip";
        }
    }
    frames.pop_back();  // after the last ShowFrame
    return frames;
}

TEST(SubroutineClip, HasSeventeenFramesEachADoActionWithItsLabelAndAShowFrame)
{
    auto movie = loadIndexTemplate();
    ASSERT_NE(movie, nullptr);
    const SwfRawTag& tag = rawTagAt(*movie, 6);
    ASSERT_EQ(tag.code, SwfTagCode::DefineSprite);
    const SpriteBody sprite = splitSprite(tag.body);
    ASSERT_TRUE(sprite.wellFormed);
    EXPECT_EQ(sprite.id, 2);
    // This is the count stored in the sprite's header; the ShowFrame tags are counted apart from
    // it through the size of the frame list below.
    EXPECT_EQ(sprite.frameCount, 17);
    bool endsWithEnd = false;
    const std::vector<SpriteFrame> frames = framesOf(sprite, endsWithEnd);
    EXPECT_TRUE(endsWithEnd);

    const std::vector<ClipFrameCase> cases = clipFrameCases();
    ASSERT_EQ(frames.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("clip frame " + std::to_string(i + 1));
        EXPECT_EQ(frames[i].doActions, 1);
        EXPECT_EQ(frames[i].label, cases[i].label);
        const Listing listing = disassemble(frames[i].script);
        EXPECT_TRUE(listing.writtenBack);
        EXPECT_TRUE(sameLines(renderExpected(cases[i].script), renderWithLabels(listing)));
        EXPECT_TRUE(branchesLandOnActions(listing));
    }
}

TEST(SubroutineClip, ScrollsStartOnTheLabelFramesThatTheKeysName)
{
    auto movie = loadIndexTemplate();
    ASSERT_NE(movie, nullptr);
    bool endsWithEnd = false;
    const std::vector<SpriteFrame> frames = framesOf(splitSprite(rawTagAt(*movie, 6).body), endsWithEnd);
    ASSERT_EQ(frames.size(), 17u);
    // The numbers are written out here, counted from 1 as a player counts them, so a frame added
    // both to the clip and to the case table still shows up.
    const std::vector<std::pair<size_t, std::string>> labels = {
        {2, "moveLeft"},      {5, "moveRight"},     {8, "moveUp"},        {11, "moveDown"},
        {14, "gotoNextPart"}, {15, "gotoPrevPart"}, {16, "gotoNextPage"}, {17, "gotoPrevPage"},
    };
    for (const auto& [frame, label] : labels)
        EXPECT_EQ(frames[frame - 1].label, label) << "frame " << frame;
}

TEST(PageHolder, IsASpriteOfOneEmptyFrame)
{
    auto movie = loadIndexTemplate();
    ASSERT_NE(movie, nullptr);
    const SwfRawTag& tag = rawTagAt(*movie, 8);
    EXPECT_EQ(tag.code, SwfTagCode::DefineSprite);
    // Sprite 3 with a frame count of 1, then a bare ShowFrame (0x0040) and End. It draws nothing
    // itself; the viewer's scripts load the parts into it.
    EXPECT_EQ(tag.body, (std::vector<uint8_t>{0x03, 0x00, 0x01, 0x00, 0x40, 0x00, 0x00, 0x00}));
}

// ---- the part start script ----

// The start script's table, and after the GotoFrame2 to the last frame the
// placement of a tall last page (actions 20 to 34): _y of the movie itself
// becomes 240 - _height when _height is above 240.
TEST(PartStartScript, IsTheStartTableWithTheBottomOfATallLastPagePutInView)
{
    auto movie = loadPartTemplate();
    ASSERT_NE(movie, nullptr);
    const Listing listing = scriptOf(rawTagAt(*movie, 1));
    // Property 11 is _target, and "/" means that the part runs as the main movie: it then stops at
    // once. Inside the viewer gotoLastFrame = 1 sends it to its last frame. Otherwise gotoFrame
    // decides: 0 takes the branch to 204 and steps to the next frame, another value is used as the
    // frame number. For a last page 600 high the addition sets _y to -360.
    const Lines expected = {
        "0 Push \"\"",            "5 Push \"11\"",          "12 GetProperty",  "13 Push \"/\"",
        "19 StringEquals",        "20 Not",                 "21 If ->32",      "26 Stop",
        "27 Jump ->205",          "32 Push \"/:gotoLastFrame\"", "52 GetVariable", "53 Push \"1\"",
        "59 Equals",              "60 Not",                 "61 If ->147",     "66 Push \"\"",
        "71 Push \"5\"",          "77 GetProperty",         "78 GotoFrame2 0x00",
        // The addition: if 240 < _height then _y = 240 - _height.
        "82 Push \"240\"",        "90 Push \"\"",           "95 Push \"9\"",   "101 GetProperty",
        "102 Less",               "103 Not",                "104 If ->142",    "109 Push \"\"",
        "114 Push \"1\"",         "120 Push \"240\"",       "128 Push \"\"",   "133 Push \"9\"",
        "139 GetProperty",        "140 Subtract",           "141 SetProperty",
        // The table again, its offsets moved by the 60 bytes of the addition.
        "142 Jump ->205",         "147 Push \"/:gotoFrame\"", "163 GetVariable", "164 Push \"0\"",
        "170 Equals",             "171 Not",                "172 Not",         "173 If ->204",
        "178 Push \"/:gotoFrame\"", "194 GetVariable",      "195 GotoFrame2 0x00", "199 Jump ->205",
        "204 NextFrame",          "205 End",
    };
    EXPECT_TRUE(sameLines(expected, renderWithOffsets(listing)));
    EXPECT_EQ(listing.actions->count(), 48u);
    EXPECT_EQ(rawTagAt(*movie, 1).body.size(), 206u);
}

TEST(PartStartScript, WithoutTheAdditionIsTheThirtyThreeActionsOfTheStartTableInOrder)
{
    auto movie = loadPartTemplate();
    ASSERT_NE(movie, nullptr);
    const Listing listing = scriptOf(rawTagAt(*movie, 1));
    // Cut the addition (actions 20 to 34) out.
    Lines withoutAddition;
    size_t action = 0;
    for (const std::string& line : renderWithLabels(listing)) {
        // Labels end with a colon. A Push line ends with its closing quote, so a text such as
        // "/:gotoFrame" is not taken for one.
        const bool label = line.back() == ':';
        if (!label)
            ++action;
        // Actions are counted from 1 and labels are not counted. The label behind action 34 comes
        // while the count is still 34, so labels are let through explicitly; otherwise one that
        // other branches need could be lost.
        if (action >= 20 && action <= 34 && !label)
            continue;
        withoutAddition.push_back(line);
    }
    // The addition's own label (the Jump after it) is referred to by no
    // remaining branch, so renderExpected drops it.
    const Lines expectedTable = {
        "Push \"\"", "Push \"11\"", "GetProperty", "Push \"/\"", "StringEquals", "Not", "If else1", "Stop",
        "Jump end", "else1:", "Push \"/:gotoLastFrame\"", "GetVariable", "Push \"1\"", "Equals", "Not",
        "If else2", "Push \"\"", "Push \"5\"", "GetProperty", "GotoFrame2 0x00", "Jump end", "else2:",
        "Push \"/:gotoFrame\"", "GetVariable", "Push \"0\"", "Equals", "Not", "Not", "If first",
        "Push \"/:gotoFrame\"", "GetVariable", "GotoFrame2 0x00", "Jump end", "first:", "NextFrame", "end:", "End",
    };
    // Both sides go through renderExpected, so the label names chosen here need not match those of
    // the disassembler.
    EXPECT_TRUE(sameLines(renderExpected(expectedTable), renderExpected(withoutAddition)));
}

// ---- every branch of every script ----

TEST(TemplateScripts, EveryBranchOfEveryScriptLandsOnAnActionBoundary)
{
    int scripts = 0;
    auto index = loadIndexTemplate();
    auto part = loadPartTemplate();
    ASSERT_NE(index, nullptr);
    ASSERT_NE(part, nullptr);
    // The trace names the place of a failing script, and the counter records how many were really
    // checked.
    auto check = [&](std::span<const uint8_t> bytes, const std::string& where) {
        SCOPED_TRACE(where);
        const Listing listing = disassemble(bytes);
        EXPECT_TRUE(listing.writtenBack);
        EXPECT_TRUE(branchesLandOnActions(listing));
        ++scripts;
    };
    for (const SwfMovie* movie : {index.get(), part.get()}) {
        for (size_t t = 0; t < movie->tagCount(); ++t) {
            const SwfRawTag& tag = rawTagAt(*movie, t);
            const std::string where = std::string(movie == index.get() ? "index" : "part") + " tag " + std::to_string(t);
            // Scripts sit at three levels: directly in the movie, in a button's conditions and in
            // a sprite's own records. A loop over the movie's tags alone would reach three of the
            // 26.
            if (tag.code == SwfTagCode::DoAction)
                check(tag.body, where);
            if (tag.code == SwfTagCode::DefineButton2) {
                const ButtonBody button = splitButton(tag.body);
                EXPECT_TRUE(button.wellFormed);
                for (size_t c = 0; c < button.conditions.size(); ++c)
                    check(button.conditions[c].actions, where + " condition " + std::to_string(c));
            }
            if (tag.code == SwfTagCode::DefineSprite) {
                const SpriteBody sprite = splitSprite(tag.body);
                EXPECT_TRUE(sprite.wellFormed);
                for (size_t r = 0; r < sprite.records.size(); ++r) {
                    if (sprite.records[r].code == SwfTagCode::DoAction)
                        check(sprite.records[r].body, where + " record " + std::to_string(r));
                }
            }
        }
    }
    // 2 main frames + 6 keys + 17 clip frames + 1 part script.
    EXPECT_EQ(scripts, 26);
}

} // namespace
} // namespace pagrin::test
