/*
 * Checks how a byte stream is split into tag records, both through swfReadTagStream, which fills a
 * movie with raw tags, and through the record reader, which yields one record per call. The split
 * test and the write-back test share one hex stream, so a change to it must be carried into the
 * expectations of both. A record header is a little-endian word with the tag code above six length
 * bits; the value 63 there announces a 32-bit length after it.
 */
#include "swf/SwfTagStream.h"
#include "swf/SwfWriter.h"
#include "SwfTestBytes.h"
#include "SwfTestRecords.h"

#include <gtest/gtest.h>

namespace pagrin {
namespace {

using test::hex;
using test::hexOf;

using test::liteProfile;

// SetBackgroundColor, a DefineBitsLossless stored with identifier 1, a long
// header around a 3-byte body, ShowFrame and End.
const char* stream = "43 02 FF FF FF   05 05 01 00 05 01 00   7F 02 03 00 00 00 00 00 00   40 00   00 00";

TEST(SwfTagStreamSplit, RecordsBecomeRawTagsWithIdentifiers)
{
    SwfMovie movie;
    const auto bytes = test::hexBytes(stream);
    const auto result = swfReadTagStream(bytes, movie);
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.reason, "");
    EXPECT_EQ(result.tagCount, 5u);
    EXPECT_EQ(result.bytesRead, bytes.size());
    ASSERT_EQ(movie.tagCount(), 5u);
    auto* lossless = dynamic_cast<SwfRawTag*>(movie.tagAt(1));
    ASSERT_NE(lossless, nullptr);
    EXPECT_EQ(lossless->code, SwfTagCode::DefineBitsLossless);
    EXPECT_EQ(lossless->length, 5u);
    EXPECT_EQ(lossless->characterId, 1);
    EXPECT_EQ(static_cast<SwfRawTag*>(movie.tagAt(2))->length, 3u);
    EXPECT_TRUE(static_cast<SwfRawTag*>(movie.tagAt(3))->body.empty());
    // Identifier 1 is taken by the stored bitmap, so the next free one is 2.
    EXPECT_EQ(movie.nextCharacterId(), 2);
    EXPECT_EQ(movie.frameCount(), 1);
}

TEST(SwfTagStreamSplit, WrittenBackGivesTheSameRecordsInShortForm)
{
    SwfMovie movie;
    swfReadTagStream(test::hexBytes(stream), movie);
    SwfWriter writer(liteProfile);
    for (size_t i = 0; i < movie.tagCount(); ++i)
        movie.tagAt(i)->accept(writer);
    // The third record shrinks from nine bytes to five: its 3-byte body fits the six length bits,
    // so 7F 02 03 00 00 00 becomes 43 02.
    EXPECT_EQ(hexOf(writer.output()), hex("43 02 FF FF FF  05 05 01 00 05 01 00  43 02 00 00 00  40 00  00 00"));
}

TEST(SwfTagStreamSplit, EmptyStreamIsComplete)
{
    SwfMovie movie;
    const auto result = swfReadTagStream({}, movie);
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.tagCount, 0u);
}

// Whole records before the cut stay in the movie, and bytesRead stops after the last of them, at 2
// once 40 00 has been read. The last case declares 0xFFFFFFFF body bytes: added to the 6-byte
// header in 32 bits, that would wrap to 5 and seem to fit.
TEST(SwfTagStreamSplit, RecordCutShortEndsTheStream)
{
    const struct {
        const char* name;
        const char* bytes;
        size_t tags;
        size_t used;
    } cases[] = {
        {"one byte of a header", "40 00  43", 1, 2},
        {"long header without its length", "40 00  7F 02 03 00", 1, 2},
        {"body past the end", "40 00  43 02 FF FF", 1, 2},
        {"long body past the end", "7F 02 FF FF FF FF 00", 0, 0},
    };
    for (const auto& c : cases) {
        SwfMovie movie;
        const auto result = swfReadTagStream(test::hexBytes(c.bytes), movie);
        EXPECT_FALSE(result.complete) << c.name;
        EXPECT_NE(result.reason, "") << c.name;
        EXPECT_EQ(result.tagCount, c.tags) << c.name;
        EXPECT_EQ(movie.tagCount(), c.tags) << c.name;
        EXPECT_EQ(result.bytesRead, c.used) << c.name;
    }
}

TEST(SwfTagRecordReader, RecordsPointIntoTheBytes)
{
    const auto bytes = test::hexBytes("7F 02 03 00 00 00 01 02 03  40 00");
    SwfTagRecordReader reader(bytes);
    SwfTagRecord record;
    ASSERT_TRUE(reader.next(record));
    EXPECT_EQ(record.code, 9);
    EXPECT_EQ(record.headerSize, 6);
    EXPECT_EQ(record.offset, 0u);
    EXPECT_EQ(hexOf(record.bodyBytes().data(), record.length), "01 02 03");
    ASSERT_TRUE(reader.next(record));
    EXPECT_EQ(record.code, 1);
    // Six header bytes and three body bytes put the second record at offset 9.
    EXPECT_EQ(record.offset, 9u);
    // A false result alone does not say why reading stopped, so the two state queries are checked
    // as well.
    EXPECT_FALSE(reader.next(record));
    EXPECT_TRUE(reader.atEnd());
    EXPECT_FALSE(reader.cutShort());
}

}  // namespace
}  // namespace pagrin
