/*
 * Pins the bit and byte layout that SwfBuffer and its free helper functions produce for SWF
 * records. Most tests write through a fresh buffer and compare its contents as hex text, and the
 * read tests load fixed bytes with setData or seek back to the start first. Bit fields pass
 * through beginBits, writeBits and flushBits, while rectangles, matrices and colour transforms
 * choose their own field widths with the same rules as swfSignedBits. Writes and reads share one
 * position, so the order of calls in a test decides which bytes are touched.
 */
#include "swf/SwfBuffer.h"
#include "swf/SwfTypes.h"
#include "SwfTestBytes.h"

#include <gtest/gtest.h>

#include <climits>

namespace pagrin {
namespace {

using test::hex;
using test::hexOf;

// The width is the number of binary digits of the magnitude plus one sign bit, and zero needs
// none. 6400 has 13 digits and gives 14. -4 gives 4 although two's complement could hold it in 3,
// and INT_MIN gives 32 + 1 = 33.
TEST(SwfBitCounts, SignedBitsFollowTheHalvingRule)
{
    const struct {
        int32_t v;
        unsigned bits;
    } cases[] = {
        {0, 0}, {1, 2},  {-1, 2}, {2, 3},     {3, 3},      {-3, 3},        {4, 4},
        {7, 4}, {-4, 4}, {-8, 5}, {6400, 14}, {11000, 15}, {0x140000, 22}, {INT_MIN, 33},
    };
    for (const auto& c : cases)
        EXPECT_EQ(swfSignedBits(c.v), c.bits) << c.v;
}

TEST(SwfBitCounts, UnsignedBitsCountBinaryDigits)
{
    const struct {
        uint32_t v;
        unsigned bits;
    } cases[] = {
        {0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {7, 3}, {255, 8}, {256, 9}, {0xFFFFFFFF, 32},
    };
    for (const auto& c : cases)
        EXPECT_EQ(swfUnsignedBits(c.v), c.bits) << c.v;
}

TEST(SwfBitCounts, MaxMagnitudeKeepsTheSign)
{
    EXPECT_EQ(swfMaxMagnitude(3, -7, 5, 0), -7);
    EXPECT_EQ(swfMaxMagnitude(0, 0, 0, 0), 0);
    // The magnitude of INT_MIN is one more than INT_MAX, and it cannot be formed by negating an
    // int, so the comparison must work in a wider or unsigned type.
    EXPECT_EQ(swfMaxMagnitude(INT_MIN, INT_MAX), INT_MIN);
}

TEST(SwfFixedPoint, ConvertsIntegers)
{
    EXPECT_EQ(swfFixed16(20), 0x140000);
    EXPECT_EQ(swfFixed16(1), 0x10000);
    EXPECT_EQ(swfFixed8(1), 256);
    // The shift by 8 pushes bit 24 out of the 32-bit result: 0x1000001 becomes 0x100, which is
    // 256.
    EXPECT_EQ(swfFixed8(0x1000001), 256);  // only the low 24 bits count
}

TEST(SwfBufferBits, PackingExampleGivesA1)
{
    SwfBuffer b;
    b.beginBits();
    // Bits fill a byte from the top down: 5 in three bits is 101, 1 in five bits is 00001, and
    // together 10100001 is A1.
    b.writeBits(5, 3);
    b.writeBits(1, 5);
    b.flushBits();
    EXPECT_EQ(hexOf(b), "A1");
}

TEST(SwfBufferBits, PackingTable)
{
    // The flush fills the last byte with zero bits. In the row that crosses a boundary, 2 + 9 one
    // bits make 11111111 111, padded to FF E0. In the last row 0xFF is cut to its low four bits,
    // 1111, and padded to F0.
    const struct {
        std::vector<std::pair<uint32_t, unsigned>> writes;
        const char* bytes;
    } cases[] = {
        {{{1, 1}}, "80"},
        {{{0, 0}}, ""},                     // nothing pending: flush writes nothing
        {{{0xFFFF, 16}}, "FF FF"},          // whole bytes go out at once
        {{{0x3, 2}, {0x1FF, 9}}, "FF E0"},  // crosses a byte boundary
        {{{0xDEADBEEF, 32}}, "DE AD BE EF"},
        {{{0xFF, 4}}, "F0"},  // only the low bits count
    };
    for (const auto& c : cases) {
        SwfBuffer b;
        b.beginBits();
        for (auto [value, count] : c.writes)
            b.writeBits(value, count);
        b.flushBits();
        EXPECT_EQ(hexOf(b), hex(c.bytes));
    }
}

TEST(SwfBufferBits, SignedBitsAreTwosComplement)
{
    SwfBuffer b;
    b.beginBits();
    // Four bits hold -1 as 1111 and -8 as 1000. The caller picks the width, so -8 fits here
    // although swfSignedBits would ask for 5.
    b.writeSignedBits(-1, 4);
    b.writeSignedBits(-8, 4);
    b.flushBits();
    EXPECT_EQ(hexOf(b), "F8");
}

TEST(SwfBufferEncoders, RectTable)
{
    // A record is a 5-bit width, then xMin, xMax, yMin and yMax in that width, the widest value
    // deciding. For (-1, -1, 1, 1) the width is 2, so 00010 11 01 11 01 pads to 16 E8. With 11000
    // the width is 15, and 5 + 60 bits need nine bytes.
    const struct {
        SwfRect rect;
        const char* bytes;
    } cases[] = {
        {SwfRect(0, 0, 0, 0), "00"},
        {SwfRect(0, 0, 6400, 4800), "70 00 0C 80 00 00 96 00"},
        {SwfRect(0, 0, 11000, 8000), "78 00 05 5F 00 00 0F A0 00"},
        {SwfRect(-1, -1, 1, 1), "16 E8"},
    };
    for (const auto& c : cases) {
        SwfBuffer b;
        b.writeRect(c.rect);
        EXPECT_EQ(hexOf(b), hex(c.bytes));
    }
}

TEST(SwfBufferEncoders, ConstructorTakesCornersAndStoresFileOrder)
{
    // The arguments are two corners, x before y, while the written record pairs xMin with xMax.
    // Four different values make a swapped argument show up.
    const SwfRect r(1, 2, 3, 4);
    EXPECT_EQ(r.xMin, 1);
    EXPECT_EQ(r.yMin, 2);
    EXPECT_EQ(r.xMax, 3);
    EXPECT_EQ(r.yMax, 4);
}

TEST(SwfBufferEncoders, MatrixTable)
{
    // The layout is a scale flag, a rotate flag and a 5-bit translation width, each group present
    // only when needed. Scale 20 is 0x140000, so its width is 22 and the record takes 1 + 5 + 44 +
    // 1 + 5 = 56 bits. The rotation row packs 0, 1, 00010, 01, 11 and 00000 into 44 E0, two bits
    // for each term.
    const struct {
        SwfMatrix matrix;
        const char* bytes;
    } cases[] = {
        {SwfMatrix(), "00"},
        {SwfMatrix(swfFixed16(20), swfFixed16(20), 0, 0, 0, 0), "D9 40 00 05 00 00 00"},
        {SwfMatrix::translation(1480, 2100), "1A 5C 84 1A 00"},
        // Rotation terms only: HasScale 0, HasRotate 1, 3 bits of 1 and -1.
        {SwfMatrix(0x10000, 0x10000, 1, -1, 0, 0), "44 E0"},
    };
    for (const auto& c : cases) {
        SwfBuffer b;
        b.writeMatrix(c.matrix);
        EXPECT_EQ(hexOf(b), hex(c.bytes));
    }
}

TEST(SwfBufferEncoders, ColorTransformTable)
{
    SwfColorTransform addOnly;
    addOnly.redAdd = 1;
    SwfColorTransform halfAlpha;
    halfAlpha.alphaMultiply = 128;
    // Two flags, add before multiply, lead a 4-bit width. 256 needs 10 bits, so the default is 0 0
    // 1010, padded to 28. With half alpha the multiply flag brings in the unchanged colour terms
    // too: 6 + 4 * 10 = 46 bits, six bytes.
    const struct {
        SwfColorTransform t;
        bool alpha;
        const char* bytes;
    } cases[] = {
        // Default: no terms, but Nbits still counts the multiply terms (256).
        {SwfColorTransform(), false, "28"},
        {SwfColorTransform(), true, "28"},
        // Add terms only: 10 bits each, because 256 takes part in Nbits.
        {addOnly, false, "A8 01 00 00 00"},
        // The alpha multiply term counts only with alpha.
        {halfAlpha, false, "28"},
        {halfAlpha, true, "69 00 40 10 02 00"},
    };
    for (const auto& c : cases) {
        SwfBuffer b;
        b.writeColorTransform(c.t, c.alpha);
        EXPECT_EQ(hexOf(b), hex(c.bytes));
    }
}

TEST(SwfBufferEncoders, BitRecordsNeverMergeWithEarlierBits)
{
    SwfBuffer b;
    b.beginBits();
    b.writeBits(1, 1);  // left pending on purpose
    // A byte write does not flush the pending bit, so AB lands first and the bit follows as 80 at
    // the flush. The rectangle then starts on a byte of its own.
    b.writeU8(0xAB);
    b.flushBits();
    b.writeRect(SwfRect(0, 0, 0, 0));
    EXPECT_EQ(hexOf(b), "AB 80 00");
}

TEST(SwfBufferEncoders, ColorsAndIntegers)
{
    SwfBuffer b;
    // With the flag false the alpha byte is dropped and three bytes go out. The integers after it
    // are stored low byte first.
    b.writeColor(SwfColor{1, 2, 3, 4}, false);
    b.writeColor(SwfColor{1, 2, 3, 4}, true);
    b.writeU16(0x1234);
    b.writeU32(0x89ABCDEF);
    EXPECT_EQ(hexOf(b), "01 02 03 01 02 03 04 34 12 EF CD AB 89");
}

TEST(SwfBufferEncoders, EmptyStringIsOneZeroByte)
{
    SwfBuffer b;
    b.writeString("", false);
    EXPECT_EQ(hexOf(b), "00");
}

TEST(SwfBufferReadBack, RectMatrixAndTransformRoundTrip)
{
    const SwfRect rect(-20, 40, 6400, 4800);
    const SwfMatrix matrix(swfFixed16(20), -swfFixed16(3), 7, -9, 1480, -2100);
    SwfColorTransform transform;
    transform.redMultiply = -100;
    transform.alphaAdd = 255;
    transform.blueAdd = -3;
    SwfBuffer b;
    b.writeRect(rect);
    b.writeMatrix(matrix);
    b.writeColorTransform(transform, true);
    // A record with seven used bits follows the transform, so it reads back correctly only if each
    // earlier reader stops on the same byte boundary as its writer.
    b.writeMatrix(SwfMatrix());
    b.seek(0, SwfSeekOrigin::Start);
    EXPECT_EQ(b.readRect(), rect);
    EXPECT_EQ(b.readMatrix(), matrix);
    EXPECT_EQ(b.readColorTransform(true), transform);
    EXPECT_EQ(b.readMatrix(), SwfMatrix());
    EXPECT_TRUE(b.atEnd());
    EXPECT_FALSE(b.shortRead());
}

TEST(SwfBufferNavigation, SeekAndOverwriteInPlace)
{
    SwfBuffer b;
    b.writeU32(0);
    b.writeU32(0x11111111);
    b.seek(0, SwfSeekOrigin::Start);
    // Writing in the middle replaces bytes instead of inserting them: the size stays 8 and only
    // the position moves, to 4.
    b.writeU32(0xAABBCCDD);
    EXPECT_EQ(b.size(), 8u);
    EXPECT_EQ(b.position(), 4u);
    b.seek(0, SwfSeekOrigin::End);
    EXPECT_EQ(b.position(), 8u);
    EXPECT_EQ(hexOf(b), "DD CC BB AA 11 11 11 11");
}

TEST(SwfBufferNavigation, SeekAndSkipClampToTheContents)
{
    SwfBuffer b;
    b.writeU16(1);
    b.seek(100, SwfSeekOrigin::Start);
    EXPECT_EQ(b.position(), 2u);
    b.seek(-100, SwfSeekOrigin::Current);
    EXPECT_EQ(b.position(), 0u);
    b.seek(-1, SwfSeekOrigin::End);
    EXPECT_EQ(b.position(), 1u);
    // From position 1, adding 0xFFFFFFFF in 32 bits would wrap to 0. The skip has to stop at the
    // end, 2, instead.
    b.skip(0xFFFFFFFF);
    EXPECT_EQ(b.position(), 2u);
    EXPECT_TRUE(b.atEnd());
}

TEST(SwfBufferNavigation, SetDataRefusesNullAndEmpty)
{
    const uint8_t one = 1;
    SwfBuffer b;
    b.writeU8(9);
    // A refused call still drops the old contents: the 9 written before is gone and the buffer is
    // empty, not unchanged.
    EXPECT_FALSE(b.setData(nullptr, 4));
    EXPECT_EQ(b.size(), 0u);
    EXPECT_TRUE(b.atEnd());
    EXPECT_FALSE(b.setData(&one, 0));
    EXPECT_EQ(b.size(), 0u);
    EXPECT_TRUE(b.atEnd());
    EXPECT_EQ(b.pointerAt(0), nullptr);
    EXPECT_TRUE(b.setData(&one, 1));
    EXPECT_EQ(b.position(), 0u);
    EXPECT_EQ(b.readU8(), 1);
}

TEST(SwfBufferNavigation, WriteBytesOfItselfIsSafe)
{
    SwfBuffer b;
    b.writeU16(0x0201);
    // The source lies in the buffer's own storage, which can move when the write makes it grow, so
    // the bytes must be taken over before the old storage goes. Two bytes become four here, and
    // append then doubles them to eight.
    b.writeBytes(b.pointerAt(0), 2);
    b.append(b);
    EXPECT_EQ(hexOf(b), "01 02 01 02 01 02 01 02");
}

TEST(SwfBufferRead, IntegersAreLittleEndian)
{
    const auto bytes = test::hexBytes("01 02 03 04 05 06 07");
    SwfBuffer b;
    b.setData(bytes.data(), bytes.size());
    EXPECT_EQ(b.readU8(), 0x01);
    EXPECT_EQ(b.readU16(), 0x0302);
    EXPECT_EQ(b.readU32(), 0x07060504u);
    EXPECT_TRUE(b.atEnd());
    EXPECT_FALSE(b.shortRead());
}

// What a read yields when the contents end early.
TEST(SwfBufferRead, ShortReadsYieldZeroAndStopAtTheEnd)
{
    const auto bytes = test::hexBytes("AA BB CC");
    const struct {
        const char* name;
        uint32_t start;
        // Lambdas without captures convert to this plain function pointer, so each row can name a
        // different read and share one set of checks.
        uint32_t (*read)(SwfBuffer&);
    } cases[] = {
        {"u8 at end", 3, [](SwfBuffer& b) { return uint32_t(b.readU8()); }},
        {"u16 with one byte", 2, [](SwfBuffer& b) { return uint32_t(b.readU16()); }},
        {"u32 with three bytes", 0, [](SwfBuffer& b) { return b.readU32(); }},
        {"bits past the end", 2, [](SwfBuffer& b) { return b.readBits(9); }},
        {"rect cut short", 0, [](SwfBuffer& b) { return uint32_t(b.readRect().xMax); }},
    };
    // A value that is only partly there reads as 0, not as the bytes that were left: one remaining
    // byte CC gives 0 for a 16-bit read. The rest is consumed and shortRead is set.
    for (const auto& c : cases) {
        SwfBuffer b;
        b.setData(bytes.data(), bytes.size());
        b.seek(c.start, SwfSeekOrigin::Start);
        EXPECT_EQ(c.read(b), 0u) << c.name;
        EXPECT_TRUE(b.atEnd()) << c.name;
        EXPECT_TRUE(b.shortRead()) << c.name;
    }
}

TEST(SwfBufferRead, ReadBytesRefusesAShortRead)
{
    const auto bytes = test::hexBytes("01 02 03");
    SwfBuffer b;
    b.setData(bytes.data(), bytes.size());
    uint8_t out[4] = {};
    // Unlike the integer reads, a refused block read leaves the position where it was, so the
    // caller can ask again for fewer bytes.
    EXPECT_EQ(b.readBytes(out, 4), nullptr);
    EXPECT_EQ(b.position(), 0u);
    EXPECT_EQ(b.readBytes(nullptr, 1), nullptr);
    EXPECT_EQ(b.readBytes(out, 3), out);
    EXPECT_EQ(out[2], 3);
    EXPECT_TRUE(b.atEnd());
}

TEST(SwfBufferRead, StringWithoutTerminatorStopsAtTheEnd)
{
    const auto bytes = test::textBytes("abc");
    SwfBuffer b;
    b.setData(bytes.data(), bytes.size());
    // The text found so far is still returned, and shortRead is the only sign that the terminator
    // was absent.
    EXPECT_EQ(b.readString(false), "abc");
    EXPECT_TRUE(b.atEnd());
    EXPECT_TRUE(b.shortRead());
    EXPECT_EQ(b.readString(false), "");
}

TEST(SwfBufferRead, Utf8StringMovesPastTheStoredTerminator)
{
    // "한글" is six bytes of UTF-8, then the terminator, then one more byte.
    const auto bytes = test::hexBytes("ED 95 9C EA B8 80 00 7A");
    SwfBuffer b;
    b.setData(bytes.data(), bytes.size());
    EXPECT_EQ(b.readString(true), "\xED\x95\x9C\xEA\xB8\x80");
    EXPECT_EQ(b.position(), 7u);
    EXPECT_EQ(b.readU8(), 0x7A);
}

TEST(SwfBufferRead, MalformedUtf8StringReadsAsEmptyButIsConsumed)
{
    // 80 is a continuation byte without a lead byte, which spoils the whole string. The position
    // still moves past the terminator, 3 + 1 = 4, so the next field stays aligned.
    const auto bytes = test::hexBytes("41 80 42 00 43");
    SwfBuffer b;
    b.setData(bytes.data(), bytes.size());
    EXPECT_EQ(b.readString(true), "");
    EXPECT_EQ(b.position(), 4u);
}

TEST(SwfBufferWrite, Utf8StringsPassThroughValidText)
{
    SwfBuffer b;
    b.writeString("\xEC\x95\x88", true);      // 안
    b.writeString("\xF0\x9F\x98\x80", true);  // U+1F600
    EXPECT_EQ(hexOf(b), "EC 95 88 00 F0 9F 98 80 00");
}

}  // namespace
}  // namespace pagrin
