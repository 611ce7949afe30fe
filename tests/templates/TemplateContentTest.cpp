// The two embedded templates: their tag streams, the written-back bytes, the
// JPEG tables and the warning pictures.

#include "ScriptListing.h"
#include "TemplateBodies.h"

#include "image/PageJpeg.h"
#include "swf/SwfBuffer.h"
#include "swf/SwfTagCode.h"
#include "swf/SwfWriter.h"
#include "templates/PngPicture.h"
#include "templates/TemplateLoader.h"
#include "templates/TemplateResources.h"
#include "templates/TemplateStreams.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace pagrin::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Pins down the two embedded templates from the outside in. The first tests load them into movies
// and compare the tag codes, the assigned identifiers, and the bytes written back or rebuilt from
// the PNG sources. The next ones compare whole bodies of small control tags. The last ones unpack
// the warning bitmaps, decode the warning shapes bit by bit, and hold both against the PNG files.
// Tags are addressed by their position in the stream, so a tag inserted into a template shifts the
// numbers in the case tables, and these have to change with it.
std::vector<uint16_t> codesOf(const SwfMovie& movie)
{
    std::vector<uint16_t> codes;
    for (size_t i = 0; i < movie.tagCount(); ++i)
        codes.push_back(movie.tagAt(i)->code);
    return codes;
}

TEST(IndexTemplate, LoadsAsNineteenTagsInStreamOrderEndingWithEnd)
{
    auto movie = loadIndexTemplate();
    ASSERT_NE(movie, nullptr);
    using C = SwfTagCode;
    const std::vector<uint16_t> expected = {
        C::SetBackgroundColor, C::DoAction,      C::ShowFrame,     C::DoAction,      C::DefineButton2,
        C::PlaceObject2,       C::DefineSprite,  C::PlaceObject2,  C::DefineSprite,  C::PlaceObject2,
        C::ShowFrame,          C::RemoveObject2, C::RemoveObject2, C::RemoveObject2, C::DefineBitsLossless,
        C::DefineShape,        C::PlaceObject2,  C::ShowFrame,     C::End,
    };
    EXPECT_EQ(codesOf(*movie), expected);
    // Five definitions take the identifiers 1 to 5 in stream order: the button, the two sprites,
    // the bitmap and the shape. The next free one is therefore 6, and the three ShowFrame tags
    // make the frame count 3.
    EXPECT_EQ(movie->nextCharacterId(), 6);
    EXPECT_EQ(movie->frameCount(), 3);
    EXPECT_TRUE(rawTagAt(*movie, 18).body.empty());
}

TEST(PartTemplate, LoadsAsEightTagsStoppingAfterTheWarningRemoval)
{
    auto movie = loadPartTemplate();
    ASSERT_NE(movie, nullptr);
    using C = SwfTagCode;
    const std::vector<uint16_t> expected = {
        C::SetBackgroundColor, C::DoAction, C::JPEGTables, C::DefineBitsLossless,
        C::DefineShape,        C::PlaceObject2, C::ShowFrame, C::RemoveObject2,
    };
    EXPECT_EQ(codesOf(*movie), expected);
    // The bitmap and the shape take 1 and 2. JPEGTables is no definition and uses up no
    // identifier, so the counter stands at 3 and not at 4.
    EXPECT_EQ(movie->nextCharacterId(), 3);
    EXPECT_EQ(movie->frameCount(), 1);
}

TEST(Templates, DefinitionsCarryTheIdentifiersTheLoaderGivesThem)
{
    auto index = loadIndexTemplate();
    auto part = loadPartTemplate();
    ASSERT_TRUE(index && part);
    const std::pair<const SwfMovie*, std::vector<uint16_t>> cases[] = {{index.get(), {1, 2, 3, 4, 5}},
                                                                       {part.get(), {1, 2}}};
    // Two numbers are gathered for a definition: the one stored in the first two bytes of its body
    // and the one assigned while loading. Placements and bitmap fills refer to the stored numbers,
    // so both lists must agree. A definition added in front of the others would shift the assigned
    // numbers alone and break those references.
    for (const auto& [movie, ids] : cases) {
        std::vector<uint16_t> stored, assigned;
        for (size_t i = 0; i < movie->tagCount(); ++i) {
            const SwfRawTag& tag = rawTagAt(*movie, i);
            if (tag.isDefinition()) {
                stored.push_back(u16At(tag.body, 0));
                assigned.push_back(tag.characterId);
            }
        }
        EXPECT_EQ(stored, ids);
        EXPECT_EQ(assigned, ids);
    }
}

// The stored records, without the u32 prefix.
Bytes storedRecords(TemplateId id)
{
    const auto resource = templateResource(id);
    EXPECT_GT(resource.size(), 4u);
    // The prefix is little-endian. The top byte is cast before its shift because, as a promoted
    // int, a value of 0x80 or more shifted by 24 would reach the sign bit.
    const uint32_t n = resource[0] | resource[1] << 8 | resource[2] << 16 | static_cast<uint32_t>(resource[3]) << 24;
    EXPECT_EQ(n, resource.size() - 4) << "the embedded resource holds exactly its records";
    return Bytes(resource.begin() + 4, resource.end());
}

TEST(Templates, WrittenBackAfterLoadingGiveTheStoredRecordsAfterTheHeader)
{
    for (TemplateId id : {TemplateId::Index, TemplateId::Part}) {
        SCOPED_TRACE(static_cast<int>(id));
        auto movie = loadTemplateMovie(exportProfile(), id);
        ASSERT_NE(movie, nullptr);
        SwfWriter writer(exportProfile());
        writer.writeMovie(*movie);
        const Bytes& file = writer.output().bytes();

        // An empty movie written with the same profile gives the length of the file header. Its
        // size alone is used, since header fields such as the frame count can differ between the
        // two files. What follows must be the stored records and nothing else: the part ends with
        // RemoveObject2, so an End tag added by the writer would fail here.
        SwfMovie empty;
        SwfWriter headerOnly(exportProfile());
        headerOnly.writeMovie(empty);
        const size_t header = headerOnly.output().size();

        const Bytes records = storedRecords(id);
        ASSERT_EQ(file.size(), header + records.size());
        EXPECT_EQ(Bytes(file.begin() + header, file.end()), records);
    }
}

TEST(Templates, StoredResourcesAreWhatTheTemplateSourcesBuild)
{
    std::string error;
    const auto indexWarning = readPngPicture(PAGRIN_TEMPLATE_SOURCE_DIR "/warning_index.png", error);
    const auto partWarning = readPngPicture(PAGRIN_TEMPLATE_SOURCE_DIR "/warning_part.png", error);
    ASSERT_TRUE(indexWarning && partWarning) << error;
    // Both templates are built again in memory and must match the embedded bytes, length prefix
    // included. A change to a script, a picture or a builder therefore fails below until the
    // embedded resource is made anew, and so does a zlib that compresses the same pixels to
    // different bytes.
    const auto index = buildIndexTemplate(*indexWarning, error);
    const auto part = buildPartTemplate(*partWarning, jpegTablesStream(), error);
    ASSERT_TRUE(index && part) << error;
    const auto storedIndex = templateResource(TemplateId::Index);
    const auto storedPart = templateResource(TemplateId::Part);
    EXPECT_EQ(*index, Bytes(storedIndex.begin(), storedIndex.end()));
    EXPECT_EQ(*part, Bytes(storedPart.begin(), storedPart.end()));
}

TEST(Templates, ResourceIdsOtherThanTheTwoHaveNoBytes)
{
    EXPECT_TRUE(templateResource(TemplateId(130)).empty());
    EXPECT_TRUE(templateResource(TemplateId(133)).empty());
    EXPECT_TRUE(templateResource(TemplateId(0)).empty());
    EXPECT_EQ(loadTemplateMovie(exportProfile(), TemplateId(130)), nullptr);
}

// ---- the fixed records ----

struct RecordCase {
    // True picks the index template, false the part. The tag number is the zero-based position in
    // that template's stream, and the body is compared whole, without the record header.
    bool index;
    size_t tag;
    Bytes body;
};

TEST(Templates, ControlRecordsHoldTheirPlacementsAndDepths)
{
    // A PlaceObject2 body is a flag byte, a 16-bit depth, a character number and a matrix; flag
    // 0x20 adds a zero-terminated name. In the part's placement the matrix begins with two zero
    // bits (no scale, no rotation) and the width 01101, so two signed 13-bit numbers follow:
    // 0010111001000 is 1480 and 0100000110100 is 2100. A RemoveObject2 body is a depth alone. The
    // index frees depths 1, 3 and 5 before tag 16 uses depth 1 again.
    const std::vector<RecordCase> cases = {
        {true, 0, {0xFF, 0xFF, 0xFF}},                    // white background
        {true, 5, {0x06, 0x01, 0x00, 0x01, 0x00, 0x00}},  // key catcher at depth 1, identity
        {true, 7, {0x26, 0x03, 0x00, 0x02, 0x00, 0x00, 'c', 'a', 'l', 'l', 'C', 'l', 'i', 'p', '_', 'm', 'c', 0}},
        {true, 9, {0x26, 0x05, 0x00, 0x03, 0x00, 0x00, 'p', 'a', 'g', 'e', 's', '_', 'm', 'c', 0}},
        {true, 11, {0x01, 0x00}},
        {true, 12, {0x03, 0x00}},
        {true, 13, {0x05, 0x00}},
        {true, 16, {0x06, 0x01, 0x00, 0x05, 0x00, 0x00}},  // warning shape at depth 1
        {false, 0, {0xFF, 0xFF, 0xFF}},
        // The part's warning shape at depth 1, translated to (1480, 2100) twips.
        {false, 5, {0x06, 0x01, 0x00, 0x02, 0x00, 0x1A, 0x5C, 0x84, 0x1A, 0x00}},
        {false, 7, {0x01, 0x00}},
    };
    auto index = loadIndexTemplate();
    auto part = loadPartTemplate();
    ASSERT_TRUE(index && part);
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(std::string(c.index ? "index" : "part") + " tag " + std::to_string(c.tag));
        EXPECT_EQ(rawTagAt(c.index ? *index : *part, c.tag).body, c.body);
    }
}

TEST(PartTemplate, JpegTablesAreTheEncodersTablesStream)
{
    auto movie = loadPartTemplate();
    ASSERT_NE(movie, nullptr);
    const SwfRawTag& tag = rawTagAt(*movie, 2);
    EXPECT_EQ(tag.code, SwfTagCode::JPEGTables);
    EXPECT_EQ(tag.body, jpegTablesStream());
    EXPECT_EQ(tag.body.size(), 574u);
    // The checks below index from both ends, so a body too short for them has to stop the test
    // first. FF D8 opens a JPEG stream and FF D9 closes it, which makes the tables a complete
    // stream of their own.
    ASSERT_GE(tag.body.size(), 4u);
    EXPECT_EQ(tag.body[0], 0xFF);
    EXPECT_EQ(tag.body[1], 0xD8);
    EXPECT_EQ(tag.body[tag.body.size() - 2], 0xFF);
    EXPECT_EQ(tag.body.back(), 0xD9);
}

// ---- the warning pictures ----

struct WarningCase {
    bool index;
    size_t tag;
    uint16_t id;
    uint16_t width;
    const char* png;
};

const WarningCase warningCases[] = {
    {true, 14, 4, 209, PAGRIN_TEMPLATE_SOURCE_DIR "/warning_index.png"},
    {false, 3, 1, 171, PAGRIN_TEMPLATE_SOURCE_DIR "/warning_part.png"},
};

Bytes inflate(std::span<const uint8_t> data, size_t expected)
{
    // Data one byte too long fills the spare byte and comes back with the wrong size; anything
    // longer makes uncompress fail and gives an empty vector. Either way the caller's size check
    // stops the test. For the index picture 209 * 30 * 4 = 25080 bytes are expected in a buffer of
    // 25081.
    Bytes out(expected + 1);
    uLongf length = out.size();
    if (uncompress(out.data(), &length, data.data(), data.size()) != Z_OK)
        return {};
    out.resize(length);
    return out;
}

TEST(WarningBitmaps, AreLosslessFormatFiveOfThePngPixelsEachOpaque)
{
    auto index = loadIndexTemplate();
    auto part = loadPartTemplate();
    ASSERT_TRUE(index && part);
    for (const WarningCase& c : warningCases) {
        SCOPED_TRACE(c.png);
        const SwfRawTag& tag = rawTagAt(c.index ? *index : *part, c.tag);
        ASSERT_EQ(tag.code, SwfTagCode::DefineBitsLossless);
        // The zlib data starts after seven bytes: identifier (2), format (1), width (2) and height
        // (2). The subspan below needs the body to reach past them.
        ASSERT_GT(tag.body.size(), 7u);
        EXPECT_EQ(u16At(tag.body, 0), c.id);
        EXPECT_EQ(tag.body[2], 5) << "format 5";
        EXPECT_EQ(u16At(tag.body, 3), c.width);
        EXPECT_EQ(u16At(tag.body, 5), 30);
        EXPECT_LT(tag.body.size(), 1024u) << "a small picture, under a kilobyte compressed";

        const size_t pixels = static_cast<size_t>(c.width) * 30;
        // Format 5 takes four bytes per pixel, so a row needs no padding to a multiple of four and
        // pixel p starts at p * 4, against p * 3 in the PNG's RGB bytes. Both sizes are asserted
        // before the loop, which keeps its indexing in range.
        const Bytes argb = inflate(std::span(tag.body).subspan(7), pixels * 4);
        ASSERT_EQ(argb.size(), pixels * 4);
        std::string error;
        const auto png = readPngPicture(c.png, error);
        ASSERT_TRUE(png) << error;
        ASSERT_EQ(png->rgb.size(), pixels * 3);
        for (size_t p = 0; p < pixels; ++p) {
            ASSERT_EQ(argb[p * 4], 0xFF) << "pixel " << p;
            ASSERT_EQ(argb[p * 4 + 1], png->rgb[p * 3]) << "pixel " << p;
            ASSERT_EQ(argb[p * 4 + 2], png->rgb[p * 3 + 1]) << "pixel " << p;
            ASSERT_EQ(argb[p * 4 + 3], png->rgb[p * 3 + 2]) << "pixel " << p;
        }
    }
}

// White ground; ink only in the triangle's box (x 1-28, y 1-25) and in the
// two text bands (y 1-12 and 17-28 from x 49); black text in each band.
TEST(WarningPictures, KeepTheirInkInsideTheTriangleAndTheTwoTextBands)
{
    for (const WarningCase& c : warningCases) {
        SCOPED_TRACE(c.png);
        std::string error;
        const auto png = readPngPicture(c.png, error);
        ASSERT_TRUE(png) << error;
        ASSERT_EQ(png->width, c.width);
        ASSERT_EQ(png->height, 30);
        int triangle = 0, black[2] = {0, 0}, grey = 0;
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const uint8_t* p = &png->rgb[(static_cast<size_t>(y) * c.width + x) * 3];
                if (p[0] == 255 && p[1] == 255 && p[2] == 255)
                    continue;
                const bool inTriangle = x >= 1 && x <= 28 && y >= 1 && y <= 25;
                // From column 49 on, rows 1 to 12 are band 0 and rows 17 to 28 are band 1; other
                // rows and smaller columns give -1. The triangle ends at column 28, so no pixel
                // counts for both. Ink at (60, 14) lies in neither and fails.
                const int band = x >= 49 ? (y >= 1 && y <= 12 ? 0 : y >= 17 && y <= 28 ? 1 : -1) : -1;
                EXPECT_TRUE(inTriangle || band >= 0) << "ink at " << x << "," << y;
                if (inTriangle) {
                    ++triangle;
                    // The condition adds 0 or 1. Pure black is left out, so triangle minus grey is
                    // the number of pixels that are not grey, and that must be above zero.
                    grey += p[0] == p[1] && p[1] == p[2] && p[0] > 0 && p[0] < 255;
                }
                if (band >= 0) {
                    EXPECT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 0) << "unsmoothed black text at " << x << "," << y;
                    ++black[band];
                }
            }
        }
        EXPECT_GT(grey, 100) << "a grey triangle";
        EXPECT_GT(triangle, grey) << "with a black exclamation mark";
        EXPECT_GT(black[0], 100);
        EXPECT_GT(black[1], 100);
    }
}

struct Point {
    int32_t x, y;
    bool operator==(const Point&) const = default;
};

// The shape records after the bit-count byte, decoded by hand: the pen
// position after every record, and the fill selections made.
struct Outline {
    std::vector<Point> points;
    // The value -1 means that no record selected fill 1, which keeps a missing selection apart
    // from an explicit choice of style 0, no fill.
    int fill0Changes = 0, fill1 = -1, lineChanges = 0;
    bool moved = false;
};

Outline readOutline(SwfBuffer& body, unsigned fillBits, unsigned lineBits)
{
    Outline outline;
    Point pen{0, 0};
    // A type bit of 0 starts a style change, and five zero flags in it mark the end; a type bit of
    // 1 starts an edge. The optional fields are read in stream order (move, fill 0, fill 1, line),
    // since a field skipped or read out of turn would misplace every bit after it. Sixty-four
    // rounds bound the loop on a damaged body.
    for (int guard = 0; guard < 64; ++guard) {
        if (body.readBits(1) == 0) {
            const uint32_t flags = body.readBits(5);
            if (flags == 0)
                break;  // end record
            if (flags & 0x01) {
                const unsigned bits = body.readBits(5);
                // A move is measured from the shape's origin, so the pen is set and not added to.
                // The braces matter: they fix left-to-right evaluation, so x is read before y,
                // which function arguments would not promise.
                pen = {body.readSignedBits(bits), body.readSignedBits(bits)};
                outline.moved = true;
            }
            if (flags & 0x02) {
                body.readBits(fillBits);
                ++outline.fill0Changes;
            }
            if (flags & 0x04)
                outline.fill1 = static_cast<int>(body.readBits(fillBits));
            if (flags & 0x08) {
                body.readBits(lineBits);
                ++outline.lineChanges;
            }
        } else {
            EXPECT_EQ(body.readBits(1), 1u) << "straight edges only";
            // The stream stores the width less two, so 0 means two-bit deltas. The next bit is 1
            // for an edge with both deltas; otherwise one more bit tells vertical (1) from
            // horizontal (0).
            const unsigned bits = body.readBits(4) + 2;
            if (body.readBits(1)) {
                pen.x += body.readSignedBits(bits);
                pen.y += body.readSignedBits(bits);
            } else if (body.readBits(1)) {
                pen.y += body.readSignedBits(bits);
            } else {
                pen.x += body.readSignedBits(bits);
            }
        }
        // A style change adds a point too, so the first entry is where the outline starts, even
        // for the part, whose shape has no move and starts at (0, 0).
        outline.points.push_back(pen);
    }
    return outline;
}

struct ShapeCase {
    bool index;
    size_t tag;
    uint16_t id;
    uint16_t bitmapId;
    SwfRect bounds;  // constructor order: xMin, yMin, xMax, yMax
    int32_t translateX, translateY;
    bool startsWithMove;
    std::vector<Point> points;  // after the style change and each edge
};

TEST(WarningShapes, HaveTheBoundsAndTheTwentyTimesBitmapFillOfTheirPictures)
{
    // The bounds are the picture size at 20 twips per pixel: 209 * 20 = 4180 from 1100 to 5280,
    // 171 * 20 = 3420, and 30 * 20 = 600 in height. Both outlines run clockwise on screen, which
    // puts the inside on the right, the side that fill 1 paints. The index shape holds its
    // position in its own coordinates; the part's starts at zero and is moved by its placement.
    // Both pictures end up centred on x = 3190.
    const ShapeCase cases[] = {
        {true, 15, 5, 4, SwfRect(1100, 2100, 5280, 2700), 1100, 2100, true,
         {{5280, 2700}, {1100, 2700}, {1100, 2100}, {5280, 2100}, {5280, 2700}}},
        {false, 4, 2, 1, SwfRect(0, 0, 3420, 600), 0, 0, false,
         {{0, 0}, {3420, 0}, {3420, 600}, {0, 600}, {0, 0}}},
    };
    auto index = loadIndexTemplate();
    auto part = loadPartTemplate();
    ASSERT_TRUE(index && part);
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.index ? "index" : "part");
        const SwfRawTag& tag = rawTagAt(c.index ? *index : *part, c.tag);
        ASSERT_EQ(tag.code, SwfTagCode::DefineShape);
        SwfBuffer body;
        ASSERT_TRUE(body.setData(tag.body.data(), tag.body.size()));
        EXPECT_EQ(body.readU16(), c.id);
        EXPECT_EQ(body.readRect(), c.bounds);
        EXPECT_EQ(body.readU8(), 1) << "one fill style";
        EXPECT_EQ(body.readU8(), 0x41) << "clipped bitmap fill";
        EXPECT_EQ(body.readU16(), c.bitmapId);
        // A bitmap fill counts one bitmap pixel as one twip, so it needs a scale of 20 to show
        // pixels at their size. The translation puts the bitmap's corner on the shape's top left
        // corner; a different one would shift the picture inside its outline.
        EXPECT_EQ(body.readMatrix(), SwfMatrix(swfFixed16(20), swfFixed16(20), 0, 0, c.translateX, c.translateY));
        EXPECT_EQ(body.readU8(), 0) << "no line style";
        EXPECT_EQ(body.readU8(), 0x10) << "one fill bit, no line bits";
        const Outline outline = readOutline(body, 1, 0);
        EXPECT_EQ(outline.moved, c.startsWithMove);
        EXPECT_EQ(outline.fill1, 1) << "fill style 1 on the right side";
        EXPECT_EQ(outline.fill0Changes, 0);
        EXPECT_EQ(outline.lineChanges, 0);
        EXPECT_EQ(outline.points, c.points);
        // The records must use up the body exactly, with no read past its end and nothing left
        // behind the end record.
        EXPECT_FALSE(body.shortRead());
        EXPECT_TRUE(body.atEnd());
    }
}

} // namespace
} // namespace pagrin::test
