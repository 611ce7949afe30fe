/*
 * Checks SwfMovie as a tag container and SwfWriter as the serializer that turns it into file
 * bytes. Tags are added to a movie, which may hand out character identifiers, and a writer built
 * from a profile then visits them and fills a buffer. The expected bytes are written out in full,
 * so a change in header layout, field width or byte order shows up here. Two tests close the loop
 * by decompressing the output or by parsing it back. The movie and the writer each hold a profile,
 * and tests that need agreement pass one to the other.
 */
#include "swf/SwfControlTags.h"
#include "swf/SwfDefineBits.h"
#include "swf/SwfDefineShape.h"
#include "swf/SwfFileParser.h"
#include "swf/SwfMovie.h"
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

// Only the three listed codes are known. Another code gives back the fallback passed as second
// argument, or a default profile when there is none, so 1026 with `mine` returns `mine` unchanged.
TEST(SwfProfileCodes, KnownCodesAndUnchangedOthers)
{
    const struct {
        uint16_t code;
        SwfProfile profile;
    } cases[] = {
        {1024, {0, 4, 0}},
        {1025, {0, 4, 1}},
        {1792, {0, 7, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SwfProfile::fromCode(c.code), c.profile) << c.code;
        EXPECT_TRUE(SwfProfile::isKnownCode(c.code));
    }
    const SwfProfile mine{1, 6, 1};
    EXPECT_EQ(SwfProfile::fromCode(1026, mine), mine);
    EXPECT_EQ(SwfProfile::fromCode(0), SwfProfile());
    EXPECT_FALSE(SwfProfile::isKnownCode(0x401 + 1));
}

TEST(SwfMovieDefaults, FrameRateProfileAndRect)
{
    // The rectangle is in twips, 20 to a pixel, so 11000 x 8000 is 550 x 400 pixels. The frame
    // rate is 8.8 fixed point: 0x0C00 is 12 frames a second.
    SwfMovie movie;
    EXPECT_EQ(movie.profile(), SwfProfile::version4Local());
    EXPECT_EQ(movie.frameRect(), SwfRect(0, 0, 11000, 8000));
    EXPECT_EQ(movie.frameRate(), 0x0C00);
    EXPECT_EQ(movie.nextCharacterId(), 1);
    EXPECT_EQ(movie.tagCount(), 0u);
    EXPECT_GE(movie.tagCapacity(), 1000u);
    EXPECT_EQ(movie.tagAt(0), nullptr);
}

TEST(SwfMovieTags, DefinitionsReceiveIdentifiersInOrder)
{
    // The counter starts at 1 and moves only for definitions added with `true`. ShowFrame returns
    // 0 and uses no identifier, and a definition added with `false` keeps the 77 it came with. The
    // null tag is not stored, so six calls to addTag leave five tags and the next identifier is 4.
    SwfMovie movie;
    EXPECT_EQ(movie.addTag(std::make_unique<SwfDefineBits>(SwfBitmap::jpeg({})), true), 1);
    EXPECT_EQ(movie.addTag(std::make_unique<SwfRawTag>(SwfTagCode::DefineButton2, test::Bytes{0, 0}), true), 2);
    EXPECT_EQ(movie.addTag(std::make_unique<SwfDefineShape>(std::make_unique<SwfShape>()), true), 3);
    EXPECT_EQ(movie.addTag(std::make_unique<SwfShowFrame>(), true), 0);
    auto late = std::make_unique<SwfDefineBits>(SwfBitmap::jpeg({}));
    late->characterId = 77;
    // The movie takes ownership on the move below, so a raw pointer is kept to look at the tag
    // afterwards.
    SwfDefineBits* kept = late.get();
    EXPECT_EQ(movie.addTag(std::move(late), false), 0);
    EXPECT_EQ(kept->characterId, 77);
    EXPECT_EQ(movie.addTag(nullptr, true), 0);
    EXPECT_EQ(movie.tagCount(), 5u);
    EXPECT_EQ(movie.nextCharacterId(), 4);
}

TEST(SwfMovieTags, CapacityGrowsByAThousandKeepingOrder)
{
    // One tag more than a thousand forces a single growth step to 2000. The depth of each tag
    // doubles as its index, which shows that growing moved nothing out of order.
    SwfMovie movie;
    for (int i = 0; i < 1001; ++i)
        movie.addTag(std::make_unique<SwfRemoveObject2>(static_cast<uint16_t>(i)), false);
    EXPECT_EQ(movie.tagCapacity(), 2000u);
    for (int i = 0; i < 1001; ++i)
        ASSERT_EQ(static_cast<SwfRemoveObject2*>(movie.tagAt(i))->depth, i);
}

TEST(SwfMovieTags, ReplaceHandsTheOldTagBack)
{
    // A successful replacement returns ownership of the old tag. A null replacement or an index
    // past the end returns null and leaves the list as it was; the call with index 5 does not
    // append either.
    SwfMovie movie;
    movie.addTag(std::make_unique<SwfShowFrame>(), false);
    movie.addTag(std::make_unique<SwfRawTag>(SwfTagCode::DoAction, test::Bytes{0}), false);
    auto old = movie.replaceTagAt(1, std::make_unique<SwfDoAction>());
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->code, SwfTagCode::DoAction);
    EXPECT_NE(dynamic_cast<SwfRawTag*>(old.get()), nullptr);
    EXPECT_NE(dynamic_cast<SwfDoAction*>(movie.tagAt(1)), nullptr);
    EXPECT_EQ(movie.replaceTagAt(1, nullptr), nullptr);
    EXPECT_NE(dynamic_cast<SwfDoAction*>(movie.tagAt(1)), nullptr);
    EXPECT_EQ(movie.replaceTagAt(5, std::make_unique<SwfEnd>()), nullptr);
    EXPECT_EQ(movie.tagCount(), 2u);
}

TEST(SwfMovieTags, FrameCountCountsRawAndObjectShowFramesAtTopLevelOnly)
{
    SwfMovie movie;
    movie.addTag(std::make_unique<SwfShowFrame>(), false);
    movie.addTag(std::make_unique<SwfRawTag>(SwfTagCode::ShowFrame, test::Bytes{}), false);
    // The sprite body is identifier 1, frame count 1, a ShowFrame (40 00) and an End (00 00). Its
    // inner ShowFrame must not be counted, so the total stays at 2.
    auto sprite = std::make_unique<SwfRawTag>(SwfTagCode::DefineSprite, test::hexBytes("01 00 01 00 40 00 00 00"));
    movie.addTag(std::move(sprite), true);
    movie.addTag(std::make_unique<SwfEnd>(), false);
    EXPECT_EQ(movie.frameCount(), 2);
}

TEST(SwfWriterMovie, EmptyMovieIsTheTwentyOneByteHeader)
{
    SwfMovie movie;
    SwfWriter writer(SwfProfile::version4Local());
    writer.writeMovie(movie);
    // Signature, version and 32-bit length take 8 bytes. 11000 needs 15 signed bits, so the RECT
    // takes 5 + 4 * 15 = 65 bits, padded to 9 bytes. Rate and frame count add 4, giving 21 (0x15).
    EXPECT_EQ(hexOf(writer.output()), hex("46 57 53 04 15 00 00 00 78 00 05 5F 00 00 0F A0 00 00 0C 00 00"));
}

TEST(SwfWriterMovie, Profile1025HeaderIsTwentyBytes)
{
    SwfMovie movie;
    movie.setProfile(liteProfile);
    movie.setFrameRect(SwfRect(0, 0, 6400, 4800));
    movie.addTag(std::make_unique<SwfShowFrame>(), false);
    movie.addTag(std::make_unique<SwfEnd>(), false);
    SwfWriter writer(movie.profile());
    writer.writeMovie(movie);
    // 6400 fits in 14 signed bits, so the RECT is 5 + 4 * 14 = 61 bits, or 8 bytes, and the header
    // is one byte shorter than the default one. The length 0x18 is 20 plus two tags of 2 bytes.
    EXPECT_EQ(hexOf(writer.output()), hex("46 57 53 04 18 00 00 00 70 00 0C 80 00 00 96 00 00 0C 01 00  40 00  00 00"));
}

TEST(SwfWriterMovie, VersionAndSignatureComeFromTheWriter)
{
    SwfMovie movie;
    movie.setProfile(SwfProfile::version7Utf8());
    SwfWriter writer(liteProfile);
    writer.writeMovie(&movie);
    // Byte 3 is the version: the writer's 4 wins over the movie's 7.
    EXPECT_EQ(writer.output().bytes()[3], 4);
    writer.writeMovie(nullptr);  // nothing
    EXPECT_EQ(writer.output().size(), 21u);
}

TEST(SwfWriterMovie, NullTagsAreSkipped)
{
    SwfMovie movie;
    movie.addTag(std::make_unique<SwfEnd>(), false);
    SwfWriter writer(liteProfile);
    writer.writeMovie(movie);
    EXPECT_EQ(writer.output().size(), 23u);
}

TEST(SwfWriterMovie, CompressedFormKeepsTheFirstEightBytes)
{
    SwfMovie movie;
    movie.addTag(std::make_unique<SwfShowFrame>(), false);
    movie.addTag(std::make_unique<SwfEnd>(), false);
    SwfProfile profile = liteProfile;
    profile.compressed = 1;
    SwfWriter writer(profile);
    writer.writeMovie(movie);
    const auto& out = writer.output().bytes();
    ASSERT_GT(out.size(), 8u);
    // The length field holds the uncompressed size, 21 + 4 = 25 (0x19), even though fewer or more
    // bytes may follow.
    EXPECT_EQ(hexOf(out.data(), 8), hex("43 57 53 04 19 00 00 00"));
    EXPECT_EQ(writer.output().position(), writer.output().size());

    // On entry plainSize is the room available, and uncompress replaces it with the real size,
    // here 25 - 8 = 17 bytes, hence the resize before comparing.
    uLongf plainSize = 64;
    std::vector<uint8_t> plain(plainSize);
    ASSERT_EQ(uncompress(plain.data(), &plainSize, out.data() + 8, out.size() - 8), Z_OK);
    plain.resize(plainSize);
    EXPECT_EQ(hexOf(plain), hex("78 00 05 5F 00 00 0F A0 00 00 0C 01 00 40 00 00 00"));
}

TEST(SwfWriterMovie, FileLengthEqualsTheBytesWritten)
{
    SwfMovie movie;
    movie.setProfile(liteProfile);
    movie.addTag(std::make_unique<SwfDefineBits>(SwfBitmap::jpeg(std::vector<uint8_t>(500, 0xAB))), true);
    movie.addTag(std::make_unique<SwfShowFrame>(), false);
    movie.addTag(std::make_unique<SwfEnd>(), false);
    SwfWriter writer(movie.profile());
    writer.writeMovie(movie);
    std::string reason;
    auto file = swfParseFile(writer.output().bytes(), &reason);
    ASSERT_TRUE(file) << reason;
    EXPECT_EQ(file->fileLength, writer.output().size());
    EXPECT_EQ(file->frameCount, 1);
    EXPECT_EQ(file->frameRate, 0x0C00);
    ASSERT_EQ(file->tags.size(), 3u);
    // The body is 500 data bytes plus the 2-byte identifier.
    EXPECT_EQ(file->tags[0].body.size(), 502u);
}

TEST(SwfWriterTagHeader, ShortAndLongFormBoundary)
{
    // The header word is code * 64 + length, low byte first: 12 * 64 + 62 = 0x033E gives 3E 03.
    // From 63 on, the low six bits are all set and a 32-bit length follows, so a length of exactly
    // 63 already needs the long form.
    const struct {
        uint16_t code;
        uint32_t length;
        const char* bytes;
    } cases[] = {
        {1, 0, "40 00"},
        {0, 0, "00 00"},
        {12, 62, "3E 03"},
        {12, 63, "3F 03 3F 00 00 00"},
        {12, 153, "3F 03 99 00 00 00"},
        {6, 102, "BF 01 66 00 00 00"},
        {1023, 70000, "FF FF 70 11 01 00"},
    };
    for (const auto& c : cases) {
        SwfWriter writer(liteProfile);
        writer.writeTagHeader(c.code, c.length);
        EXPECT_EQ(hexOf(writer.output()), hex(c.bytes)) << c.code << "/" << c.length;
    }
}

TEST(SwfWriterTagHeader, BodiesOf62And63Bytes)
{
    for (uint32_t size : {62u, 63u}) {
        SwfGenericTag tag(SwfTagCode::DoAction, std::vector<uint8_t>(size, 0x07));
        SwfWriter writer(liteProfile);
        tag.accept(writer);
        // The totals are 62 + 2 = 64 and 63 + 6 = 69 bytes.
        EXPECT_EQ(writer.output().size(), size + (size == 62 ? 2 : 6));
        EXPECT_EQ(writer.output().bytes()[0] & 0x3F, size == 62 ? 62 : 63);
    }
}

TEST(SwfWriterOutput, WritesIntoTheCallersBuffer)
{
    SwfBuffer mine;
    {
        // The inner block ends the writer's life before `mine` is read, so the bytes must be in
        // the caller's buffer and not in one owned by the writer.
        SwfWriter writer(liteProfile, &mine);
        SwfEnd end;
        end.accept(writer);
        EXPECT_EQ(&writer.output(), &mine);
    }
    EXPECT_EQ(hexOf(mine), "00 00");  // still there after the writer is gone
}

}  // namespace
}  // namespace pagrin
