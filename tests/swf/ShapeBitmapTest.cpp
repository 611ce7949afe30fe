/*
 * Checks how shapes and bitmaps become SWF definition tags, down to single bits. Helpers build a
 * shape from styles and edges given in absolute twips, and the tests compare its serialized
 * records or whole tags with expected bytes. The shape tests go from bounds and record flags to
 * edge encoding, style arrays and the limits on style counts. The bitmap tests cover JPEG data,
 * alpha planes and the lossless formats, inflating compressed parts instead of comparing them,
 * since compressed bytes may differ between zlib builds.
 */
#include "swf/SwfBitmapShape.h"
#include "swf/SwfDefineBits.h"
#include "swf/SwfDefineShape.h"
#include "swf/SwfShapeWriter.h"
#include "swf/SwfWriter.h"
#include "SwfTestBytes.h"
#include "SwfTestRecords.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace pagrin {
namespace {

using test::hex;
using test::hexOf;

using test::liteProfile;
using test::record;

// The page rectangle of the part movies: W x H twips filled with bitmap `bitmapId`.
std::unique_ptr<SwfShape> pageShape(uint16_t bitmapId, int32_t w, int32_t h)
{
    auto shape = std::make_unique<SwfShape>();
    // A scale of 20 maps one bitmap pixel to 20 twips, so the picture appears at its natural size.
    const SwfMatrix scale(swfFixed16(20), swfFixed16(20), 0, 0, 0, 0);
    // The returned index is 1-based and is what the style change selects. Passing -1 leaves that
    // style out of the change.
    const int fill = shape->addFillStyle(SwfFillStyle::bitmap(bitmapId, scale, SwfFillStyle::ClippedBitmap));
    shape->addStyleChange(-1, fill, -1);
    // No move comes first, so the outline starts at the origin and the last edge closes it there.
    shape->addStraightEdge(w, 0);
    shape->addStraightEdge(w, h);
    shape->addStraightEdge(0, h);
    shape->addStraightEdge(0, 0);
    return shape;
}

std::string shapeRecords(const SwfShape& shape, unsigned fillBits, unsigned lineBits)
{
    // Only the byte with the two bit counts and the records are written, not the style arrays. The
    // caller must pass widths that fit the indices used in the shape.
    SwfShapeWriter writer(liteProfile);
    writer.writeShapeRecords(shape, fillBits, lineBits);
    return hexOf(writer.output());
}

test::Bytes inflate(const uint8_t* data, size_t size, size_t expected)
{
    // The 16 spare bytes let a result that is slightly too long come back at its real length and
    // fail the comparison. A larger excess or bad data gives an empty vector.
    uLongf length = expected + 16;
    test::Bytes out(length);
    if (uncompress(out.data(), &length, data, size) != Z_OK)
        return {};
    out.resize(length);
    return out;
}

TEST(SwfDefineShapeRecord, PageShapeWorkedExample)
{
    // A4 00 is code 2 with length 36. The identifier and the RECT come first, then one fill of
    // type 41 with bitmap 3. Its matrix needs 22 bits per scale value, because 20 in 16.16 form is
    // 0x140000 plus a sign bit. The following 00 is the empty line style array, and 10 gives one
    // fill bit and no line bits. The records start at 13.
    SwfDefineShape tag(pageShape(3, 6400, 4800));
    tag.characterId = 4;
    EXPECT_EQ(record(tag), hex("A4 00 04 00 70 00 0C 80 00 00 96 00 01 41 03 00 D9 40 00 05 00 00 00 00 "
                               "10 13 E0 C8 07 8A 58 1E 13 80 78 DA 80 00"));
}

// A clipped bitmap fill of `matrix` on an outline through `points`, the
// first taken with a move when `move` is set, as the movies drew it by hand.
std::unique_ptr<SwfShape> drawnShape(uint16_t bitmapId, const SwfMatrix& matrix, bool move,
                                     const std::vector<std::pair<int32_t, int32_t>>& points)
{
    auto shape = std::make_unique<SwfShape>();
    const int fill = shape->addFillStyle(SwfFillStyle::bitmap(bitmapId, matrix, SwfFillStyle::ClippedBitmap));
    if (move)
        shape->addMoveStyleChange(points[0].first, points[0].second, -1, fill, -1);
    else
        shape->addStyleChange(-1, fill, -1);
    // With a move, points[0] is already used as the starting position. Without one the pen is at
    // the origin and points[0] is the end of the first edge.
    for (size_t i = move ? 1 : 0; i < points.size(); ++i)
        shape->addStraightEdge(points[i].first, points[i].second);
    return shape;
}

TEST(SwfBitmapRectangle, GivesTheRectanglesTheMoviesDrewByHand)
{
    const SwfMatrix scale(swfFixed16(20), swfFixed16(20), 0, 0, 0, 0);
    // The expected shapes are in twips and the inputs in pixels. For the index's warning, x runs
    // from 55 * 20 = 1100 to (55 + 209) * 20 = 5280 and y from 2100 to 2700. The start corner
    // matters although the area is the same, because it changes the order of the edges and so the
    // bytes.
    struct {
        const char* name;
        int32_t x, y, width, height;
        SwfOutlineStart start;
        std::unique_ptr<SwfShape> drawn;
    } cases[] = {
        {"a page", 0, 0, 320, 240, SwfOutlineStart::TopLeft, pageShape(3, 6400, 4800)},
        {"the part's warning", 0, 0, 171, 30, SwfOutlineStart::TopLeft, pageShape(3, 3420, 600)},
        {"the index's warning", 55, 105, 209, 30, SwfOutlineStart::BottomRight,
         drawnShape(3, SwfMatrix(swfFixed16(20), swfFixed16(20), 0, 0, 1100, 2100), true,
                    {{5280, 2700}, {1100, 2700}, {1100, 2100}, {5280, 2100}, {5280, 2700}})},
        {"away from the origin, from the top-left", 2, 3, 4, 5, SwfOutlineStart::TopLeft,
         drawnShape(3, SwfMatrix(swfFixed16(20), swfFixed16(20), 0, 0, 40, 60), true,
                    {{40, 60}, {120, 60}, {120, 160}, {40, 160}, {40, 60}})},
        {"at the origin, from the bottom-right", 0, 0, 4, 5, SwfOutlineStart::BottomRight,
         drawnShape(3, scale, true, {{80, 100}, {0, 100}, {0, 0}, {80, 0}, {80, 100}})},
    };
    for (auto& c : cases) {
        SwfDefineShape made(swfBitmapRectangle(3, c.x, c.y, c.width, c.height, c.start));
        SwfDefineShape drawn(std::move(c.drawn));
        // Both tags need the same identifier, since it is part of the compared bytes.
        made.characterId = drawn.characterId = 4;
        EXPECT_EQ(record(made), record(drawn)) << c.name;
        EXPECT_EQ(made.shape->bounds(), SwfRect(c.x * 20, c.y * 20, (c.x + c.width) * 20, (c.y + c.height) * 20))
            << c.name;
    }
    // Leaving out the last argument must give the same bytes as the page outline from the
    // top-left.
    SwfDefineShape page(swfBitmapRectangle(3, 0, 0, 320, 240));
    page.characterId = 4;
    EXPECT_EQ(record(page), hex("A4 00 04 00 70 00 0C 80 00 00 96 00 01 41 03 00 D9 40 00 05 00 00 00 00 "
                                "10 13 E0 C8 07 8A 58 1E 13 80 78 DA 80 00"));
    EXPECT_EQ(twipsPerPixel, 20);
}

TEST(SwfDefineShapeRecord, BoundsComeFromTheShapeNotTheTag)
{
    SwfDefineShape tag(pageShape(1, 3420, 600));
    // This box is deliberately wrong; the written RECT must come from the shape's own bounds.
    tag.bounds = SwfRect(5, 5, 5, 5);
    EXPECT_EQ(tag.shape->bounds(), SwfRect(0, 0, 3420, 600));
    SwfWriter writer(liteProfile);
    tag.accept(writer);
    SwfBuffer& out = writer.output();
    // Skips the 2-byte short header and the 2-byte identifier to land on the RECT.
    out.seek(4, SwfSeekOrigin::Start);
    EXPECT_EQ(out.readRect(), SwfRect(0, 0, 3420, 600));
}

TEST(SwfShapeBounds, MoveStartsTheBoxAndEdgesExtendIt)
{
    SwfShape warning;
    warning.addFillStyle(SwfFillStyle::bitmap(4, SwfMatrix(), SwfFillStyle::ClippedBitmap));
    // A move before the first edge sets the start of the box, so the origin is not pulled into it.
    warning.addMoveStyleChange(5280, 2700, -1, 1, -1);
    warning.addStraightEdge(1100, 2700);
    warning.addStraightEdge(1100, 2100);
    warning.addStraightEdge(5280, 2100);
    warning.addStraightEdge(5280, 2700);
    EXPECT_EQ(warning.bounds(), SwfRect(1100, 2100, 5280, 2700));

    SwfShape curve;
    // The first pair is the control point and the second the end point. The control point counts
    // towards the box too: -10 and 40 come from it, although the curve itself does not reach that
    // far.
    curve.addCurvedEdge(-10, 40, 20, -30);
    EXPECT_EQ(curve.bounds(), SwfRect(-10, -30, 20, 40));

    // An edge drawn from the origin before the first move keeps the origin.
    SwfShape late;
    late.addStraightEdge(10, 10);
    late.addMoveStyleChange(50, 50, -1, -1, -1);
    EXPECT_EQ(late.bounds(), SwfRect(0, 0, 50, 50));

    EXPECT_EQ(SwfShape().bounds(), SwfRect(0, 0, 0, 0));
}

TEST(SwfShapeModel, StyleChangeFlagsAndCounts)
{
    SwfShape shape;
    EXPECT_EQ(shape.addFillStyle(SwfFillStyle::solid(SwfColor{1, 2, 3, 255})), 1);
    EXPECT_EQ(shape.addFillStyle(SwfFillStyle::solid(SwfColor{})), 2);
    EXPECT_EQ(shape.addLineStyle(SwfLineStyle{20, SwfColor{}}), 1);
    // -1 means no change, so only the FillStyle1 flag is set. In the next call 0 is a real
    // selection, no fill, and therefore sets its flag.
    shape.addStyleChange(-1, 2, -1);
    shape.addStyleChange(0, -1, 1);
    EXPECT_EQ(shape.fillStyleCount(), 2u);
    EXPECT_EQ(shape.lineStyleCount(), 1u);
    ASSERT_EQ(shape.recordCount(), 2u);
    EXPECT_EQ(shape.recordAt(0)->changeFlags, SwfShapeRecord::FillStyle1);
    EXPECT_EQ(shape.recordAt(0)->fillStyle1, 2);
    EXPECT_EQ(shape.recordAt(1)->changeFlags, SwfShapeRecord::FillStyle0 | SwfShapeRecord::LineStyle);
    EXPECT_EQ(shape.recordAt(2), nullptr);
}

TEST(SwfShapeWriterRecords, EdgeTable)
{
    // After the 00 bit count byte, an edge holds two type bits, a 4-bit width stored minus 2, then
    // the line kind and the signed deltas. For dx = 3 the width is 3 bits, so C4 is 11 0001 0 0
    // and 60 begins with 011. The six zero bits of the end record follow, padded to a byte.
    const struct {
        const char* name;
        int32_t x, y;
        const char* bytes;
    } cases[] = {
        {"horizontal: VertLine 0 and dx", 3, 0, "00 C4 60 00"}, {"vertical: VertLine 1 and dy", 0, 3, "00 C5 60 00"},
        {"diagonal: GeneralLine 1", 1, -1, "00 C2 E0 00"},      {"delta 1 still takes 2 bits", 1, 0, "00 C0 40"},
        {"zero length is vertical", 0, 0, "00 C1 00"},
    };
    for (const auto& c : cases) {
        SwfShape shape;
        shape.addStraightEdge(c.x, c.y);
        EXPECT_EQ(shapeRecords(shape, 0, 0), hex(c.bytes)) << c.name;
    }
}

TEST(SwfShapeWriterRecords, CurvedEdge)
{
    SwfShape shape;
    // The points are absolute but stored as deltas: the control point is (2, 0) from the pen and
    // the end point (0, 2) from the control point. The value 2 needs 3 signed bits.
    shape.addCurvedEdge(2, 0, 2, 2);
    EXPECT_EQ(shapeRecords(shape, 0, 0), hex("00 85 00 80"));
}

TEST(SwfShapeWriterRecords, StyleChangeSelectingFillStyle1)
{
    SwfShape shape;
    shape.addStyleChange(-1, 1, -1);
    // Bit counts 1 and 0; flags 00100, then one bit of fill index, end record.
    EXPECT_EQ(shapeRecords(shape, 1, 0), hex("10 12 00"));
}

TEST(SwfShapeWriterRecords, OneFillNoLineGivesBitCountByte10)
{
    SwfShape shape;
    shape.addFillStyle(SwfFillStyle::solid(SwfColor{}));
    SwfShapeWriter writer(liteProfile);
    writer.writeShapeWithStyle(shape, false);
    // One solid fill with three colour bytes, no line styles, then the bit counts: 10 is one bit
    // for fill indices and none for lines. The last 00 is the end record.
    EXPECT_EQ(hexOf(writer.output()), hex("01 00 00 00 00 00 10 00"));
}

TEST(SwfShapeWriterRecords, EdgeLongerThanSeventeenBitsIsSplit)
{
    // The 4-bit width field reaches at most 15 + 2 = 17 bits, so a signed delta cannot pass 65535.
    // An edge of 100000 is therefore written as two of 50000, the same as if the caller had drawn
    // both halves.
    SwfShape tall;
    tall.addStraightEdge(0, 100000);
    SwfShape pieces;
    pieces.addStraightEdge(0, 50000);
    pieces.addStraightEdge(0, 100000);
    EXPECT_EQ(shapeRecords(tall, 0, 0), shapeRecords(pieces, 0, 0));

    SwfShape widest;
    widest.addStraightEdge(65535, 0);  // the largest single edge: 17 bits
    EXPECT_EQ(shapeRecords(widest, 0, 0), hex("00 FC 7F FF 80"));
}

TEST(SwfShapeWriterStyles, FillStyleKinds)
{
    SwfFillStyle gradient;
    gradient.type = SwfFillStyle::LinearGradient;
    gradient.gradient = std::make_shared<SwfGradient>();
    gradient.gradient->entries = {{0, SwfColor{255, 0, 0, 128}}, {255, SwfColor{0, 0, 255, 255}}};
    SwfFillStyle focal = gradient;
    focal.type = SwfFillStyle::FocalRadialGradient;
    // Copying the fill style copies only the shared pointer. A new SwfGradient keeps the focal
    // point from being set on the first style's gradient as well.
    focal.gradient = std::make_shared<SwfGradient>(*gradient.gradient);
    focal.gradient->focalPoint = 0x0080;
    SwfFillStyle strange;
    strange.type = 0x77;

    SwfShapeWriter writer(liteProfile);
    // With alpha on, each gradient entry is a ratio and four colour bytes. The focal kind adds its
    // focal point at the end, low byte first, and the unknown type 77 writes nothing but its type
    // byte.
    writer.writeFillStyles({gradient, focal, strange, SwfFillStyle::solid(SwfColor{1, 2, 3, 4})}, true, false);
    EXPECT_EQ(hexOf(writer.output()), hex("04  10 00 02 00 FF 00 00 80 FF 00 00 FF FF"
                                          "    13 00 02 00 FF 00 00 80 FF 00 00 FF FF 80 00"
                                          "    77"
                                          "    00 01 02 03 04"));
}

TEST(SwfShapeWriterStyles, LineStylesAndTheExtendedCount)
{
    SwfShapeWriter writer(liteProfile);
    writer.writeLineStyles({SwfLineStyle{20, SwfColor{9, 8, 7, 6}}}, false, false);
    // The width 20 is a 16-bit value, and the alpha of 6 is dropped because alpha is off.
    EXPECT_EQ(hexOf(writer.output()), hex("01 14 00 09 08 07"));

    SwfShapeWriter many(liteProfile);
    many.writeLineStyles(std::vector<SwfLineStyle>(300), false, true);
    // Eight characters cover three bytes of the hex text: the FF marker and 300 as 2C 01.
    EXPECT_EQ(hexOf(many.output()).substr(0, 8), "FF 2C 01");

    SwfShapeWriter exactly(liteProfile);
    // 255 must use the long form too, because a single FF is the marker for it.
    exactly.writeFillStyles(std::vector<SwfFillStyle>(255), false, true);
    EXPECT_EQ(hexOf(exactly.output()).substr(0, 8), "FF FF 00");
}

TEST(SwfDefineShapeRecord, TooManyStylesWritesNothing)
{
    auto shape = std::make_unique<SwfShape>();
    // 256 fills do not fit the one-byte count of DefineShape, which has no escape. The whole tag
    // is left out, header included.
    for (int i = 0; i < 256; ++i)
        shape->addFillStyle(SwfFillStyle::solid(SwfColor{}));
    SwfDefineShape tag(std::move(shape));
    EXPECT_EQ(record(tag), "");
}

TEST(SwfDefineShapeRecord, DefineShape2TakesManyStylesWithTheEscape)
{
    auto shape = std::make_unique<SwfShape>();
    for (int i = 0; i < 256; ++i)
        shape->addFillStyle(SwfFillStyle::solid(SwfColor{}));
    SwfDefineShape2 tag(std::move(shape));
    tag.characterId = 7;
    const std::string bytes = record(tag);
    // Long header of code 22, identifier, empty RECT, then FF 00 01.
    const std::string start = hex("BF 05 09 04 00 00 07 00 00 FF 00 01");
    EXPECT_EQ(bytes.substr(0, start.size()), start);
}

TEST(SwfDefineBitsRecord, JpegWithHundredBytes)
{
    test::Bytes jpeg(100);
    for (size_t i = 0; i < jpeg.size(); ++i)
        jpeg[i] = static_cast<uint8_t>(i);
    SwfDefineBits tag(SwfBitmap::jpeg(jpeg));
    tag.characterId = 3;
    const std::string bytes = record(tag);
    // The length 0x66 is 2 + 100, which is above 62 and so takes the long header. These 8 bytes
    // are 23 characters of hex text; position 23 is the space before the data.
    EXPECT_EQ(bytes.substr(0, 23), "BF 01 66 00 00 00 03 00");
    EXPECT_EQ(bytes.substr(24), hexOf(jpeg));
}

TEST(SwfDefineBitsRecord, TheFourTwinsShareTheBody)
{
    auto make = [] { return SwfBitmap::jpeg(test::hexBytes("FF D8 FF D9")); };
    SwfDefineBitsJPEG2 jpeg2(make());
    SwfDefineBitsJPEG3 jpeg3(make());
    SwfDefineBitsLossless lossless(make());
    SwfDefineBitsLossless2 lossless2(make());
    const struct {
        SwfDefineBits* tag;
        uint16_t code;
    } cases[] = {
        {&jpeg2, 21},
        {&jpeg3, 35},
        {&lossless, 20},
        {&lossless2, 36},
    };
    for (const auto& c : cases) {
        c.tag->characterId = 2;
        EXPECT_EQ(c.tag->code, c.code);
        // The length 6 is the identifier plus the four JPEG bytes. Only the code differs between
        // the classes, since the body follows the bitmap and not the tag type.
        const uint16_t header = static_cast<uint16_t>(c.code * 64 + 6);
        EXPECT_EQ(record(*c.tag),
                  hexOf(test::Bytes{uint8_t(header), uint8_t(header >> 8), 2, 0, 0xFF, 0xD8, 0xFF, 0xD9}));
    }
}

TEST(SwfBitmapBody, JpegWithAlphaCompressesThePlane)
{
    auto bitmap = SwfBitmap::jpeg(test::hexBytes("FF D8 FF D9"));
    bitmap->hasAlpha = true;
    bitmap->alphaData = test::Bytes(50, 0x80);
    SwfDefineBitsJPEG3 tag(std::move(bitmap));
    tag.characterId = 1;
    SwfWriter writer(liteProfile);
    tag.accept(writer);
    const auto& out = writer.output().bytes();
    ASSERT_GT(out.size(), 12u);
    EXPECT_EQ(hexOf(out.data() + 2, 10), hex("01 00 04 00 00 00 FF D8 FF D9"));
    // The plane starts at 12: header 2, identifier 2, JPEG length 4 and JPEG data 4.
    EXPECT_EQ(inflate(out.data() + 12, out.size() - 12, 50), test::Bytes(50, 0x80));

    auto ready = SwfBitmap::jpeg(test::hexBytes("FF D9"));
    ready->hasAlpha = true;
    // With this flag the alpha bytes are taken as already compressed and written unchanged after
    // the JPEG data.
    ready->alphaCompressed = true;
    ready->alphaData = test::hexBytes("AB CD");
    SwfDefineBitsJPEG3 keep(std::move(ready));
    EXPECT_EQ(record(keep), hex("CA 08 00 00 02 00 00 00 FF D9 AB CD"));
}

TEST(SwfBitmapBody, LosslessFormat5IsCompressedPixels)
{
    auto bitmap = std::make_unique<SwfBitmap>();
    bitmap->format = SwfBitmap::Rgb32;
    bitmap->width = 2;
    bitmap->height = 1;
    bitmap->data = test::hexBytes("FF 10 20 30 FF 40 50 60");
    SwfDefineBitsLossless tag(std::move(bitmap));
    tag.characterId = 1;
    SwfWriter writer(liteProfile);
    tag.accept(writer);
    const auto& out = writer.output().bytes();
    // After the header come the identifier, format 5, and width and height as 16-bit values, so
    // the compressed pixels start at 9.
    EXPECT_EQ(hexOf(out.data() + 2, 7), hex("01 00 05 02 00 01 00"));
    EXPECT_EQ(inflate(out.data() + 9, out.size() - 9, 8), test::hexBytes("FF 10 20 30 FF 40 50 60"));
}

TEST(SwfBitmapBody, LosslessFormat3PaletteGoesInFrontOfThePixels)
{
    auto bitmap = std::make_unique<SwfBitmap>();
    bitmap->format = SwfBitmap::ColorMapped8;
    bitmap->width = 4;
    bitmap->height = 1;
    bitmap->palette = {SwfColor{1, 2, 3, 4}, SwfColor{5, 6, 7, 8}};
    bitmap->data = test::hexBytes("00 01 01 00");
    SwfDefineBitsLossless tag(std::move(bitmap));
    SwfWriter writer(liteProfile);
    tag.accept(writer);
    const auto& out = writer.output().bytes();
    // The table size is stored minus one, at offset 9, and moves the compressed data on to 10.
    EXPECT_EQ(out[9], 1);  // two entries
    // Palette and pixels share one zlib stream: 2 entries of 3 bytes without alpha, then 4
    // indices, 10 bytes in all.
    EXPECT_EQ(inflate(out.data() + 10, out.size() - 10, 10), test::hexBytes("01 02 03 05 06 07 00 01 01 00"));
}

TEST(SwfBitmapBody, LosslessFormat3EmptyPaletteWritesFF)
{
    auto bitmap = std::make_unique<SwfBitmap>();
    bitmap->format = SwfBitmap::ColorMapped8;
    SwfDefineBitsLossless tag(std::move(bitmap));
    SwfWriter writer(liteProfile);
    tag.accept(writer);
    // The count minus one is kept in a single byte, so zero entries come out as FF.
    EXPECT_EQ(writer.output().bytes().at(9), 0xFF);
}

TEST(SwfBitmapBody, AlreadyCompressedDataIsWrittenAsItIs)
{
    auto bitmap = std::make_unique<SwfBitmap>();
    bitmap->format = SwfBitmap::ColorMapped8;
    bitmap->width = 1;
    bitmap->height = 1;
    bitmap->dataCompressed = true;
    // The palette is empty here, so the size byte has to come from this field: 16 - 1 = 0F. The
    // three data bytes pass through untouched.
    bitmap->colorTableSize = 16;
    bitmap->data = test::hexBytes("78 9C 01");
    SwfDefineBitsLossless tag(std::move(bitmap));
    tag.characterId = 5;
    EXPECT_EQ(record(tag), hex("0B 05 05 00 03 01 00 01 00 0F 78 9C 01"));
}

TEST(SwfBitmapBody, JpegTablesHaveNoIdentifier)
{
    SwfJPEGTables tag(SwfBitmap::jpeg(test::hexBytes("FF D8 FF D9")));
    EXPECT_FALSE(tag.isDefinition());
    // 04 02 is 8 * 64 + 4: the length covers the JPEG bytes alone, with no identifier in front.
    EXPECT_EQ(record(tag), hex("04 02 FF D8 FF D9"));
}

}  // namespace
}  // namespace pagrin
