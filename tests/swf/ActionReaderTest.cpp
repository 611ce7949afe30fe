/*
 * Checks how SwfActionReader turns action bytes into an SwfActionList, with most inputs written as
 * hex text. The helpers run a reader over the bytes, describe the resulting list through
 * ActionText and write it back through SwfActionWriter, so a test can compare fields, text or
 * bytes. Several well-formed scripts have to come back unchanged, while damaged ones have to lose
 * the part that is cut short and raise the malformed flag. Some tests drive the reader over a
 * buffer owned by the caller.
 */
#include "swf/SwfAction.h"
#include "swf/SwfActionReader.h"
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

struct ReadResult {
    std::unique_ptr<SwfActionList> list;
    bool malformed = false;
};

ReadResult readBytes(const test::Bytes& bytes, SwfProfile profile = liteProfile)
{
    SwfActionReader reader(profile);
    reader.setData(bytes.data(), bytes.size());
    ReadResult result;
    result.list = reader.readActionList();
    // Asked after the read, because reading is what finds the damage; the list is owned by the
    // result and outlives the reader.
    result.malformed = reader.malformed();
    return result;
}

std::string readText(const char* hexText)
{
    return test::ActionText::of(readBytes(test::hexBytes(hexText)).list.get());
}

std::string writeBack(const SwfActionList& list, SwfProfile profile = liteProfile)
{
    SwfActionWriter writer(profile);
    writer.writeActions(&list);
    return hexOf(writer.output());
}

TEST(SwfActionReader, TotalPartsScriptReadsAndWritesBackUnchanged)
{
    // 0C 00 is the record length 12: one type byte, ten letters and the terminator. 1D and 00 are
    // codes below 80 hex, which have no length field.
    const char* bytes = "96 0C 00 00 74 6F 74 61 6C 50 61 72 74 73 00 1D 00";
    auto result = readBytes(test::hexBytes(bytes));
    ASSERT_EQ(result.list->count(), 3u);
    auto* push = dynamic_cast<SwfActionPush*>(result.list->at(0));
    ASSERT_NE(push, nullptr);
    ASSERT_EQ(push->values.size(), 1u);
    EXPECT_EQ(push->values[0].type, SwfPushValue::String);
    EXPECT_EQ(push->values[0].text, "totalParts");
    EXPECT_EQ(push->length, 12u);
    EXPECT_EQ(result.list->at(1)->code, SwfActionCode::SetVariable);
    EXPECT_EQ(result.list->at(2)->code, SwfActionCode::End);
    EXPECT_FALSE(result.malformed);
    EXPECT_EQ(writeBack(*result.list), hex(bytes));
}

TEST(SwfActionReader, FSCommand2AndEndSurviveAReadAndWrite)
{
    const char* bytes = "96 0D 00 00 53 65 74 53 6F 66 74 4B 65 79 73 00 2D 17 00 06";
    auto result = readBytes(test::hexBytes(bytes));
    EXPECT_EQ(test::ActionText::of(result.list.get()), "Push(0:0:'SetSoftKeys') 2D 17 00 06");
    EXPECT_EQ(writeBack(*result.list), hex(bytes));
}

TEST(SwfActionReader, UnknownLongActionIsDroppedWithItsPayload)
{
    EXPECT_EQ(readText("A5 03 00 01 02 03 06"), "06");
    EXPECT_EQ(readText("80 00 00 07"), "07");
}

TEST(SwfActionReader, GotoFrame2ConsumesByItsFlags)
{
    // The flag byte decides what follows: 00 has no scene bias, while 02 announces a two-byte one,
    // here 05 00 for 5.
    EXPECT_EQ(readText("9F 01 00 00 06"), "GotoFrame2(0,0) 06");
    EXPECT_EQ(readText("9F 03 00 02 05 00 06"), "GotoFrame2(2,5) 06");
}

TEST(SwfActionReader, DefineFunctionWithEmptyBody)
{
    EXPECT_EQ(readText("9B 06 00 67 00 00 00 00 00 07"), "DefineFunction('g',,{}) 07");
}

TEST(SwfActionReader, PushIsConsumedWholeWhateverItsValues)
{
    // FF is no known type, so each one becomes a value of type 255 without payload and the read is
    // not malformed. In the third row the boolean 05 01 is kept, and the integer 07, with one of
    // its four bytes there, is dropped. In each row the action after the record must still be
    // read.
    const struct {
        const char* bytes;
        const char* text;
        bool malformed;
    } cases[] = {
        // A terminated string short of the record: the rest of the record is skipped.
        {"96 05 00 00 61 00 FF FF 07", "Push(0:0:'a',255:0:'',255:0:'') 07", false},
        // A value cut off at the end of its record is dropped.
        {"96 03 00 07 01 02 07", "Push() 07", true},
        {"96 04 00 05 01 07 01 06", "Push(5:1:'') 06", true},
        // An unterminated string stays inside its record.
        {"96 03 00 00 61 62 06", "Push() 06", true},
        {"96 00 00 06", "Push() 06", false},
    };
    for (const auto& c : cases) {
        auto result = readBytes(test::hexBytes(c.bytes));
        EXPECT_EQ(test::ActionText::of(result.list.get()), c.text) << c.bytes;
        EXPECT_EQ(result.malformed, c.malformed) << c.bytes;
    }
}

TEST(SwfActionReader, Utf8KoreanPushEndsExactlyAfterItsRecord)
{
    // The length 8 counts bytes and not letters: the type, two syllables of three bytes each and
    // the terminator.
    auto result = readBytes(test::hexBytes("96 08 00 00 ED 95 9C EA B8 80 00 1D"));
    ASSERT_EQ(result.list->count(), 2u);
    auto* push = dynamic_cast<SwfActionPush*>(result.list->at(0));
    ASSERT_NE(push, nullptr);
    EXPECT_EQ(push->values.at(0).text, "\xED\x95\x9C\xEA\xB8\x80");
    EXPECT_EQ(result.list->at(1)->code, SwfActionCode::SetVariable);
}

TEST(SwfActionReader, ReadingGoesOnAfterAnEndAction)
{
    // End is kept as an action like the others; the end of the input is what stops the reader.
    EXPECT_EQ(readText("00 06 00"), "00 06 00");
}

TEST(SwfActionReader, NestedBodies)
{
    // A body size is part of the fields and the body follows the record. In the nested function
    // below, the outer size 0A 00 covers the inner record of 8 bytes, its one-byte body 3E and the
    // 07 after it. Try's 9 bytes are the flags, three two-byte sizes and the name with its
    // terminator.
    EXPECT_EQ(readText("94 02 00 02 00 17 17 06"), "With({17 17}) 06");
    // A function inside a function.
    EXPECT_EQ(readText("9B 05 00 00 00 00 0A 00 "
                       "  9B 05 00 00 00 00 01 00  3E  07"
                       "06"),
              "DefineFunction('',,{DefineFunction('',,{3E}) 07}) 06");
    // Try with its three bodies after the record.
    EXPECT_EQ(readText("8F 09 00 03 01 00 01 00 01 00 65 00  2A 17 06  1D"), "Try(3,'e',0,{2A}{17}{06}) 1D");
}

// Every record the writer can make is read back with the same fields.
TEST(SwfActionReader, EveryPayloadKindReadsBackAsWritten)
{
    SwfActionList list;
    list.add<SwfActionGotoFrame>().frame = 513;
    {
        auto& a = list.add<SwfActionGetURL>();
        a.url = "http://x/\xEA\xB0\x80";
        a.target = "_level1";
    }
    list.add<SwfActionStoreRegister>().registerNumber = 3;
    list.add<SwfActionConstantPool>().constants = {"a", "", "\xF0\x9F\x98\x80"};
    {
        auto& a = list.add<SwfActionWaitForFrame>();
        a.frame = 9;
        a.skipCount = 2;
    }
    list.add<SwfActionSetTarget>().target = "/pages_mc";
    list.add<SwfActionGoToLabel>().label = "scroll";
    list.add<SwfActionWaitForFrame2>().skipCount = 4;
    {
        auto& a = list.add<SwfActionDefineFunction2>();
        a.functionName = "f2";
        a.registerCount = 5;
        a.functionFlags = 0x8101;
        a.parameters = {{1, "a"}, {0, "b"}};
        a.body = std::make_unique<SwfActionList>();
        a.body->add(SwfActionCode::Return);
    }
    {
        auto& a = list.add<SwfActionTry>();
        // The catch variable is a register here, so catchName stays empty: the writer stores the
        // register number in its place, and a name would be lost.
        a.tryFlags = SwfActionTry::CatchInRegister | SwfActionTry::CatchBlock | SwfActionTry::FinallyBlock;
        a.catchRegister = 2;
        a.tryBody = std::make_unique<SwfActionList>();
        a.tryBody->add(SwfActionCode::Throw);
        a.catchBody = std::make_unique<SwfActionList>();
        a.catchBody->add<SwfActionJump>().branchOffset = 1;
        a.finallyBody = std::make_unique<SwfActionList>();
        a.finallyBody->add(SwfActionCode::Pop);
    }
    {
        auto& a = list.add<SwfActionWith>();
        a.body = std::make_unique<SwfActionList>();
        a.body->addPushString("w");
    }
    {
        auto& a = list.add<SwfActionPush>();
        // Constant 200 fits the one-byte index form and 0x1234 needs the two-byte one, so both are
        // read back.
        a.values = {SwfPushValue::fromString("s"),     SwfPushValue::fromFloat(2.5f), SwfPushValue::null(),
                    SwfPushValue::undefined(),         SwfPushValue::fromRegister(1), SwfPushValue::fromBoolean(true),
                    SwfPushValue::fromDouble(-1.25),   SwfPushValue::fromInteger(-7), SwfPushValue::fromConstant(200),
                    SwfPushValue::fromConstant(0x1234)};
    }
    list.add<SwfActionJump>().branchOffset = -300;
    list.add<SwfActionGetURL2>().urlFlags = 0x40;
    {
        auto& a = list.add<SwfActionDefineFunction>();
        a.functionName = "f";
        a.parameters = {"x", "y"};
        a.body = std::make_unique<SwfActionList>();
        a.body->add<SwfActionIf>().branchOffset = 0;
    }
    list.add<SwfActionIf>().branchOffset = 12;
    list.add<SwfActionCall>();
    {
        auto& a = list.add<SwfActionGotoFrame2>();
        a.gotoFlags = 3;
        a.sceneBias = 40000;
    }
    list.add<SwfActionGotoFrame2>().gotoFlags = 1;
    list.add(SwfActionCode::End);

    SwfActionWriter writer(liteProfile);
    writer.writeActions(&list);
    auto result = readBytes(writer.output().bytes());
    EXPECT_FALSE(result.malformed);
    EXPECT_EQ(test::ActionText::of(result.list.get()), test::ActionText::of(&list));
    EXPECT_EQ(writeBack(*result.list), hexOf(writer.output()));
}

// The old form of Try, whose length also covered the bodies, reads the same:
// the reader takes the bodies from after the fields either way.
TEST(SwfActionReader, TryIsReadFromItsFieldsWhateverItsLength)
{
    // The fields take 8 bytes and the length says 9, so it also covers the body 17. Reading must
    // go on at 06, with 17 taken once.
    EXPECT_EQ(readText("8F 09 00 00 01 00 00 00 00 00 00  17  06"), "Try(0,'',0,{17}{}{}) 06");
}

TEST(SwfActionReader, ReaderOverTheCallersBuffer)
{
    const auto bytes = test::hexBytes("06 07");
    SwfBuffer input;
    input.setData(bytes.data(), bytes.size());
    // The reader starts where the caller's buffer stands and moves that same buffer on, so 06 is
    // passed over and 07 uses up the input.
    input.skip(1);
    SwfActionReader reader(liteProfile, &input);
    auto action = reader.readAction();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->code, SwfActionCode::Stop);
    EXPECT_TRUE(input.atEnd());
    EXPECT_EQ(reader.readAction(), nullptr);
}

// Whatever the end of the input cuts short is dropped, and reading stops.
TEST(SwfActionReader, TruncatedInputOfEveryKind)
{
    // A 06 in front shows that the actions read before the damage are kept. In the function body
    // row the size says 9 and one byte is left, so the function is dropped whole and no partial
    // body is kept.
    const struct {
        const char* name;
        const char* bytes;
        const char* text;
    } cases[] = {
        {"length field missing", "06 96", "06"},
        {"length half there", "06 96 05", "06"},
        {"record longer than the input", "06 96 05 00 00 61", "06"},
        {"unknown action longer than the input", "06 A5 09 00 01", "06"},
        {"field cut off", "06 81 02 00", "06"},
        {"GotoFrame2 bias cut off", "9F 01 00 02", ""},
        {"string without terminator", "06 8B 01 00 61 62", "06"},
        {"GetURL second string missing", "83 02 00 61 00", ""},
        {"constant pool short of its count", "88 04 00 05 00 61 00", ""},
        {"function body past the end", "9B 05 00 00 00 00 09 00 06", ""},
        {"function parameters cut off", "9B 07 00 00 03 00 61 00", ""},
        {"with body past the end", "94 02 00 05 00 17", ""},
        {"try catch body past the end", "8F 08 00 04 01 00 07 00 00 00 01 2A", ""},
        {"DefineFunction2 flags cut off", "8E 05 00 00 00 00 03 80", ""},
    };
    for (const auto& c : cases) {
        auto result = readBytes(test::hexBytes(c.bytes));
        EXPECT_EQ(test::ActionText::of(result.list.get()), c.text) << c.name;
        EXPECT_TRUE(result.malformed) << c.name;
    }
}

TEST(SwfActionReader, CutShortInsideABodyKeepsTheOuterAction)
{
    // The body holds a record cut short at the end of the body.
    auto result = readBytes(test::hexBytes("94 02 00 03 00 06 81 02  07"));
    // The body is the three bytes 06 81 02, so the record 81 may not borrow the 07 behind the body
    // to complete its length.
    EXPECT_EQ(test::ActionText::of(result.list.get()), "With({06}) 07");
    EXPECT_TRUE(result.malformed);
}

TEST(SwfActionReader, DeepNestingIsBounded)
{
    // 40 levels of With, each holding the next.
    test::Bytes bytes = {0x06};
    for (int i = 0; i < 40; ++i) {
        // Each level adds five bytes: the sizes go 1, 6, 11 and so on up to 196, stored low byte
        // first.
        const auto size = static_cast<uint16_t>(bytes.size());
        test::Bytes outer = {0x94, 0x02, 0x00, static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8)};
        outer.insert(outer.end(), bytes.begin(), bytes.end());
        bytes = outer;
    }
    bytes.push_back(0x07);
    auto result = readBytes(bytes);
    EXPECT_TRUE(result.malformed);
    // The body that goes too deep is skipped by its size, so the outermost With and the Stop
    // behind it are still read.
    ASSERT_EQ(result.list->count(), 2u);
    EXPECT_EQ(result.list->at(1)->code, SwfActionCode::Stop);
    std::string text = test::ActionText::of(result.list.get());
    EXPECT_EQ(text.find("06"), std::string::npos);  // the innermost body was skipped
}

TEST(SwfActionReader, PushHandedOverDirectlyStaysInsideTheInput)
{
    const auto bytes = test::hexBytes("00 61 00");
    SwfBuffer input;
    input.setData(bytes.data(), bytes.size());
    SwfActionReader reader(liteProfile, &input);
    SwfActionPush push;
    push.length = 100;  // more than the input holds
    // Calls the reader's visit of Push without a record header, so the length set by hand is the
    // sole claim about its size.
    push.accept(reader);
    ASSERT_EQ(push.values.size(), 1u);
    EXPECT_EQ(push.values[0].text, "a");
    EXPECT_TRUE(input.atEnd());
}

TEST(SwfActionReader, EmptyInput)
{
    SwfActionReader reader(liteProfile);
    // Null data is refused, yet the reader still gives an empty list and not a null one.
    EXPECT_FALSE(reader.setData(nullptr, 0));
    auto list = reader.readActionList();
    EXPECT_EQ(list->count(), 0u);
    EXPECT_FALSE(reader.malformed());
    EXPECT_EQ(reader.readAction(), nullptr);
}

}  // namespace
}  // namespace pagrin
