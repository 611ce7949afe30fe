/*
 * Checks the bytes SwfActionWriter makes from action lists built in memory, and the list and push
 * value helpers that build them. Expected records are spelled out as hex, which fixes the size,
 * order and byte order of the fields: a code, a two-byte length for codes from 80 hex up, then the
 * fields. Function, With and Try bodies follow their record and are not counted in its length.
 * Further tests cover how SwfActionList adds and inserts actions and how SwfPushValue stores
 * numbers as bits.
 */
#include "swf/SwfAction.h"
#include "swf/SwfActionWriter.h"
#include "ActionText.h"
#include "SwfTestBytes.h"
#include "SwfTestRecords.h"

#include <gtest/gtest.h>

namespace pagrin {
namespace {

using test::hex;
using test::hexOf;

using test::liteProfile;
const SwfProfile localProfile = SwfProfile::version4Local();

std::string written(const SwfActionList& list, SwfProfile profile = liteProfile)
{
    SwfActionWriter writer(profile);
    writer.writeActions(&list);
    return hexOf(writer.output());
}

template <class A>
std::string writtenOne(const A& filled, SwfProfile profile = liteProfile)
{
    SwfActionList list;
    // Copies the action into a list of its own, so A must be copyable and the caller's object is
    // left as it was.
    list.append(std::make_unique<A>(filled));
    return written(list, profile);
}

TEST(SwfActionWriter, PushStringTotalParts)
{
    SwfActionList list;
    list.addPushString("totalParts");
    EXPECT_EQ(written(list), hex("96 0C 00 00 74 6F 74 61 6C 50 61 72 74 73 00"));
}

TEST(SwfActionWriter, SetVariableIsOneByte)
{
    SwfActionList list;
    list.addSetVariable();
    EXPECT_EQ(written(list), "1D");
}

TEST(SwfActionWriter, PushDoubleWritesTheHighWordFirst)
{
    // 1.0 is 3FF0000000000000 in hex. Its upper 32 bits go out first, as 00 00 F0 3F, then the
    // lower 32, with low byte first inside each half.
    SwfActionPush push;
    push.values.push_back(SwfPushValue::fromDouble(1.0));
    EXPECT_EQ(writtenOne(push), hex("96 09 00 06 00 00 F0 3F 00 00 00 00"));
}

TEST(SwfActionWriter, PushValueTable)
{
    // A type byte comes first, then a payload whose size depends on the type: integer -2 takes
    // four bytes and constant 7 takes one, while constant 0x1234 gets the next type code and two
    // bytes.
    const struct {
        SwfPushValue value;
        const char* payload;
    } cases[] = {
        {SwfPushValue::fromString("a"), "00 61 00"},
        {SwfPushValue::fromFloat(1.0f), "01 00 00 80 3F"},
        {SwfPushValue::null(), "02"},
        {SwfPushValue::undefined(), "03"},
        {SwfPushValue::fromRegister(3), "04 03"},
        {SwfPushValue::fromBoolean(true), "05 01"},
        {SwfPushValue::fromInteger(-2), "07 FE FF FF FF"},
        {SwfPushValue::fromConstant(7), "08 07"},
        {SwfPushValue::fromConstant(0x1234), "09 34 12"},
        {SwfPushValue{12, 0xFFFF, "ignored"}, "0C"},  // unknown type: its type byte only
    };
    for (const auto& c : cases) {
        SwfActionPush push;
        push.values.push_back(c.value);
        const auto payload = test::hexBytes(c.payload);
        // Builds the header by hand with a high length byte of 0, so a payload in the table has to
        // stay below 256 bytes.
        std::string expected = "96 " + hexOf(test::Bytes{uint8_t(payload.size()), 0}) + " " + hexOf(payload);
        EXPECT_EQ(writtenOne(push), expected) << int(c.value.type);
    }
}

TEST(SwfActionWriter, RecordsOfThePayloadKinds)
{
    SwfActionGotoFrame gotoFrame;
    gotoFrame.frame = 2;
    SwfActionGetURL getUrl;
    getUrl.url = "u";
    getUrl.target = "t";
    SwfActionStoreRegister store;
    store.registerNumber = 1;
    SwfActionConstantPool pool;
    pool.constants = {"a", "bc"};
    SwfActionWaitForFrame wait;
    wait.frame = 0x0102;
    wait.skipCount = 3;
    SwfActionSetTarget setTarget;
    setTarget.target = "/pages_mc";
    SwfActionGoToLabel label;
    label.label = "s";
    SwfActionWaitForFrame2 wait2;
    wait2.skipCount = 9;
    SwfActionJump jump;
    // Offsets are signed: -5 is FFFB in two's complement and goes out as FB FF.
    jump.branchOffset = -5;
    SwfActionIf branch;
    branch.branchOffset = 300;
    SwfActionGetURL2 getUrl2;
    getUrl2.urlFlags = 0x40;
    SwfActionGotoFrame2 play;
    play.gotoFlags = SwfActionGotoFrame2::Play;
    play.sceneBias = 0x7777;  // not written without SceneBias
    SwfActionGotoFrame2 biased;
    biased.gotoFlags = SwfActionGotoFrame2::Play | SwfActionGotoFrame2::SceneBias;
    biased.sceneBias = 2;

    EXPECT_EQ(writtenOne(gotoFrame), hex("81 02 00 02 00"));
    EXPECT_EQ(writtenOne(getUrl), hex("83 04 00 75 00 74 00"));
    EXPECT_EQ(writtenOne(store), hex("87 01 00 01"));
    EXPECT_EQ(writtenOne(pool), hex("88 07 00 02 00 61 00 62 63 00"));
    EXPECT_EQ(writtenOne(wait), hex("8A 03 00 02 01 03"));
    EXPECT_EQ(writtenOne(setTarget), hex("8B 0A 00 2F 70 61 67 65 73 5F 6D 63 00"));
    EXPECT_EQ(writtenOne(label), hex("8C 02 00 73 00"));
    EXPECT_EQ(writtenOne(wait2), hex("8D 01 00 09"));
    EXPECT_EQ(writtenOne(jump), hex("99 02 00 FB FF"));
    EXPECT_EQ(writtenOne(branch), hex("9D 02 00 2C 01"));
    EXPECT_EQ(writtenOne(getUrl2), hex("9A 01 00 40"));
    EXPECT_EQ(writtenOne(SwfActionCall()), hex("9E 00 00"));
    EXPECT_EQ(writtenOne(play), hex("9F 01 00 01"));
    EXPECT_EQ(writtenOne(biased), hex("9F 03 00 03 02 00"));
}

TEST(SwfActionWriter, DefineFunctionLengthCoversTheFieldsOnly)
{
    SwfActionList list;
    auto& function = list.add<SwfActionDefineFunction>();
    function.functionName = "f";
    function.parameters = {"x"};
    function.body = std::make_unique<SwfActionList>();
    function.body->add(SwfActionCode::Play);
    function.body->add(SwfActionCode::Return);
    list.add(SwfActionCode::Stop);
    // The length 8 is name, parameter count, parameter and body size, two bytes each. The body
    // size 2 stands for 06 3E, which come after the record and before the Stop.
    EXPECT_EQ(written(list), hex("9B 08 00 66 00 01 00 78 00 02 00  06 3E  07"));
}

TEST(SwfActionWriter, DefineFunctionWithEmptyBody)
{
    SwfActionList list;
    auto& function = list.add<SwfActionDefineFunction>();
    function.functionName = "g";
    EXPECT_EQ(written(list), hex("9B 06 00 67 00 00 00 00 00"));
}

TEST(SwfActionWriter, DefineFunction2FlagBytesHighFirst)
{
    SwfActionList list;
    auto& function = list.add<SwfActionDefineFunction2>();
    function.functionName = "";
    function.registerCount = 3;
    function.functionFlags = SwfActionDefineFunction2::PreloadParent | SwfActionDefineFunction2::PreloadGlobal;
    function.parameters = {{2, "p"}};
    function.body = std::make_unique<SwfActionList>();
    function.body->add(SwfActionCode::Pop);
    // The length 11 is name 1, parameter count 2, register count 1, flags 2, parameter 3 and body
    // size 2. The flags go out as 80 01, high byte first, unlike the counts and sizes around them,
    // which are low byte first.
    EXPECT_EQ(written(list), hex("8E 0B 00 00 01 00 03 80 01 02 70 00 01 00  17"));
}

TEST(SwfActionWriter, WithLengthIsTwoAndTheBodyFollows)
{
    SwfActionList list;
    auto& with = list.add<SwfActionWith>();
    with.body = std::make_unique<SwfActionList>();
    with.body->add(SwfActionCode::Pop);
    with.body->add(SwfActionCode::Pop);
    EXPECT_EQ(written(list), hex("94 02 00 02 00 17 17"));
}

// Players run the try body as the actions following the record, so the record
// length must not cover the bodies.
TEST(SwfActionWriter, TryLengthCoversTheFieldsOnly)
{
    SwfActionList list;
    auto& attempt = list.add<SwfActionTry>();
    attempt.tryFlags = SwfActionTry::CatchBlock;
    attempt.catchName = "e";
    attempt.tryBody = std::make_unique<SwfActionList>();
    attempt.tryBody->add(SwfActionCode::Throw);
    attempt.catchBody = std::make_unique<SwfActionList>();
    attempt.catchBody->add(SwfActionCode::Pop);
    attempt.catchBody->add(SwfActionCode::Pop);
    // Nine bytes: flags 1, three body sizes of 2 each, and the name with its terminator 2. The
    // bodies follow in the order of their sizes, and the missing finally body has size 0.
    EXPECT_EQ(written(list), hex("8F 09 00 01 01 00 02 00 00 00 65 00  2A  17 17"));

    SwfActionList inRegister;
    auto& registered = inRegister.add<SwfActionTry>();
    registered.tryFlags = SwfActionTry::CatchInRegister | SwfActionTry::FinallyBlock;
    registered.catchRegister = 4;
    registered.catchName = "unused";
    // A one-byte register number takes the place of the name, so the record is one byte shorter
    // and "unused" is not written. FinallyBlock is set with no body behind it: the flag is written
    // as given, with size 0.
    EXPECT_EQ(written(inRegister), hex("8F 08 00 06 00 00 00 00 00 00 04"));
}

TEST(SwfActionWriter, Utf8ProfileConvertsStringsAndGrowsTheLength)
{
    SwfActionList list;
    list.addPushString("\xED\x95\x9C\xEA\xB8\x80");  // 한글
    EXPECT_EQ(written(list, liteProfile), hex("96 08 00 00 ED 95 9C EA B8 80 00"));
    // Local text is UTF-8 here as well, so both profiles give the same bytes.
    EXPECT_EQ(written(list, localProfile), written(list, liteProfile));
}

TEST(SwfActionWriter, NullsAndPlainActionsOfLongCodes)
{
    SwfActionList list;
    // Pushed past append, which would refuse a null; the writer has to skip such an entry.
    list.actions.push_back(nullptr);
    list.add(SwfActionCode::FSCommand2);
    list.add(0x01);                 // names no kind: still its code byte
    list.add(SwfActionCode::Push);  // a plain action of a long code: nothing
    list.add(SwfActionCode::End);
    EXPECT_EQ(written(list), hex("2D 01 00"));
    SwfActionWriter writer(liteProfile);
    writer.writeActions(nullptr);
    EXPECT_EQ(writer.output().size(), 0u);
}

TEST(SwfActionList, AppendRefusesNullAndAtChecksTheIndex)
{
    SwfActionList list;
    EXPECT_EQ(list.append(nullptr), nullptr);
    EXPECT_EQ(list.count(), 0u);
    SwfAction* added = list.append(std::make_unique<SwfAction>(SwfActionCode::Play));
    EXPECT_EQ(list.at(0), added);
    EXPECT_EQ(list.at(1), nullptr);
}

TEST(SwfActionList, InsertAllMovesInFrontKeepingOrder)
{
    SwfActionList list;
    list.add(0x0A);  // A
    list.add(0x0B);  // B
    SwfActionList other;
    other.add(0x01);
    other.add(0x02);
    other.add(0x03);
    list.insertAll(0, other);
    EXPECT_EQ(test::ActionText::of(&list), "01 02 03 0A 0B");
    // The actions are moved, not copied, so the source list ends up empty.
    EXPECT_EQ(other.count(), 0u);

    SwfActionList tail;
    tail.add(0x04);
    list.insertAll(99, tail);  // past the end: appended
    EXPECT_EQ(test::ActionText::of(&list), "01 02 03 0A 0B 04");
}

TEST(SwfActionList, IndexScriptPrologue)
{
    SwfActionList prologue;
    prologue.addPushString("totalParts");
    prologue.addPushString("3");
    prologue.addSetVariable();
    prologue.addPushString("partFolderPath");
    prologue.addPushString("file://Clix Comics/book_files/");
    prologue.addSetVariable();
    SwfActionList script;
    script.add(SwfActionCode::Stop);
    script.add(SwfActionCode::End);
    // Goes in front of Stop and End, so both variables are set before either is reached. Within
    // each pair the name is pushed before the value, the order SetVariable takes them in. Six
    // actions and two make the 8.
    script.insertAll(0, prologue);
    EXPECT_EQ(script.count(), 8u);
    EXPECT_EQ(test::ActionText::of(&script), "Push(0:0:'totalParts') Push(0:0:'3') 1D Push(0:0:'partFolderPath') "
                                             "Push(0:0:'file://Clix Comics/book_files/') 1D 07 00");
}

TEST(SwfPushValues, NumbersKeepTheirBitPatterns)
{
    EXPECT_EQ(SwfPushValue::fromDouble(1.0).number, 0x3FF0000000000000ull);
    EXPECT_EQ(SwfPushValue::fromDouble(-2.5).asDouble(), -2.5);
    EXPECT_EQ(SwfPushValue::fromFloat(1.0f).number, 0x3F800000ull);
    EXPECT_EQ(SwfPushValue::fromFloat(0.5f).asFloat(), 0.5f);
    // Held as 32 bits without sign extension, so the upper half of the 64-bit number stays zero.
    EXPECT_EQ(SwfPushValue::fromInteger(-1).number, 0xFFFFFFFFull);
}

}  // namespace
}  // namespace pagrin
