// Loading length-prefixed tag streams into movies of raw tags, and turning a
// raw DoAction into an editable one.

#include "ScriptListing.h"
#include "TemplateBodies.h"

#include "swf/SwfActionWriter.h"
#include "swf/SwfTagCode.h"
#include "swf/SwfWriter.h"
#include "templates/TemplateLoader.h"
#include "templates/TemplateResources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pagrin::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Feeds hand-made byte streams and the real templates to the loader, then raw DoAction tags to the
// action parser. Small helpers put a length prefix before records, right or wrong on purpose, and
// the tests look at the resulting movie or at null. The loader's rule is all or nothing: one
// broken record means no movie. The parser is more lenient and keeps the actions it could read,
// and its results are checked mostly by writing them back to bytes.
Bytes prefixed(uint32_t n, const Bytes& records)
{
    // The count goes out low byte first. It is not checked against the records, which is what lets
    // the tests claim too many bytes or too few.
    Bytes out = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                 static_cast<uint8_t>(n >> 24)};
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

Bytes container(const Bytes& records)
{
    return prefixed(static_cast<uint32_t>(records.size()), records);
}

std::unique_ptr<SwfMovie> load(const Bytes& resource)
{
    return loadTemplateMovie(exportProfile(), std::span<const uint8_t>(resource));
}

// A short record header is a little-endian 16-bit number, code * 64 + length. ShowFrame is 1 * 64
// + 0 = 0x0040, and the background is 9 * 64 + 3 = 0x0243. A length field of 63 announces a 32-bit
// length after the header, so the long form starts with 9 * 64 + 63 = 0x027F.
const Bytes showFrame = {0x40, 0x00};
const Bytes end = {0x00, 0x00};
const Bytes whiteShort = {0x43, 0x02, 0xFF, 0xFF, 0xFF};                    // SetBackgroundColor
const Bytes whiteLong = {0x7F, 0x02, 0x03, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF};  // the same, long header

Bytes operator+(Bytes a, const Bytes& b)
{
    // The left operand is already a copy, so appending to it leaves the shared constants above
    // unchanged.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(TemplateLoader, AcceptsAPrefixThatCountsEveryByteAfterIt)
{
    const Bytes records = showFrame + end;
    auto movie = load(prefixed(static_cast<uint32_t>(records.size()), records));  // N = S - 4
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->tagCount(), 2u);
}

TEST(TemplateLoader, RefusesAPrefixThatCountsMoreBytesThanFollow)
{
    const Bytes records = showFrame + end;
    EXPECT_EQ(load(prefixed(static_cast<uint32_t>(records.size() + 1), records)), nullptr);  // N = S - 3
    EXPECT_EQ(load(prefixed(0xFFFFFFFF, records)), nullptr);
    // In 32 bits 0xFFFFFFFC + 4 is 0, and a comparison of that sum with the resource's 8 bytes
    // would let the prefix pass.
    EXPECT_EQ(load(prefixed(0xFFFFFFFC, records)), nullptr) << "no wrap-around in N + 4";
}

TEST(TemplateLoader, RefusesResourcesOfFourBytesOrLess)
{
    // Four zero bytes form a complete prefix of zero and are refused all the same, because nothing
    // follows them. The last entry promises two bytes that are not there.
    for (const Bytes& resource : {Bytes{}, Bytes{0}, Bytes{0, 0, 0}, Bytes{0, 0, 0, 0}, Bytes{2, 0, 0, 0}}) {
        SCOPED_TRACE(resource.size());
        EXPECT_EQ(load(resource), nullptr);
    }
}

TEST(TemplateLoader, AZeroPrefixGivesAMovieWithoutTags)
{
    // The two extra bytes lift the resource over the four-byte limit and are not read as a record.
    // The counter shows that numbering starts at 1.
    auto movie = load(prefixed(0, {0xAA, 0xBB}));
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->tagCount(), 0u);
    EXPECT_EQ(movie->nextCharacterId(), 1);
}

TEST(TemplateLoader, IgnoresBytesAfterThePrefixedRecords)
{
    // Read as a header, 12 34 would be 0x3412 = 208 * 64 + 18, a record of 18 bytes with one byte
    // left. Reading past the prefix would therefore end in a refusal and not just in an extra tag.
    auto movie = load(prefixed(2, showFrame + Bytes{0x12, 0x34, 0x56}));
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->tagCount(), 1u);
}

TEST(TemplateLoader, MovieCarriesTheProfileItWasGiven)
{
    const SwfProfile local = SwfProfile::version4Local();
    // The helper load() fixes the profile, so this test calls the loader itself. The temporary
    // container lives until the end of the statement, long enough to be read through the span.
    auto movie = loadTemplateMovie(local, std::span<const uint8_t>(container(showFrame)));
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->profile(), local);
}

// A stream that ends inside a record gives no movie at all.
TEST(TemplateLoader, RefusesAStreamThatEndsInsideARecord)
{
    struct Case {
        const char* what;
        Bytes records;
    };
    // Four of the cases start with a complete ShowFrame, so they also show that good tags before
    // the break do not save the movie. In the last case the header is 12 * 64 + 63 and the length
    // 0xFFFFFFFF, with a single byte behind it; adding that length to a position must not wrap
    // around. The prefix is right in each case, so the refusal comes from the records.
    const Case cases[] = {
        {"one byte left for a header", showFrame + Bytes{0x40}},
        {"short-header body cut off", showFrame + Bytes{0x43, 0x02, 0xFF, 0xFF}},
        {"long-header length cut off", showFrame + Bytes{0x7F, 0x02, 0x03, 0x00}},
        {"long-header body cut off", showFrame + Bytes{0x7F, 0x02, 0x03, 0x00, 0x00, 0x00, 0xFF}},
        {"huge long-header length", Bytes{0x3F, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(load(container(c.records)), nullptr);
    }
}

TEST(TemplateLoader, RefusesTheRealTemplatesCutShort)
{
    for (TemplateId id : {TemplateId::Index, TemplateId::Part}) {
        const auto resource = templateResource(id);
        ASSERT_GT(resource.size(), 100u);
        // One byte short, prefix fixed: the index's End loses half its
        // header, the part's RemoveObject2 a byte of its body.
        Bytes records(resource.begin() + 4, resource.end() - 1);
        EXPECT_EQ(load(container(records)), nullptr) << static_cast<int>(id);
    }
}

TEST(TemplateLoader, ReadsShortAndLongHeadersOfTheSameRecordAlike)
{
    // The tag's length is that of the body, 3, for both forms, and not the 5 or 9 bytes of the
    // whole record.
    for (const Bytes& record : {whiteShort, whiteLong}) {
        SCOPED_TRACE(record.size());
        auto movie = load(container(record));
        ASSERT_NE(movie, nullptr);
        ASSERT_EQ(movie->tagCount(), 1u);
        const SwfRawTag& tag = rawTagAt(*movie, 0);
        EXPECT_EQ(tag.code, SwfTagCode::SetBackgroundColor);
        EXPECT_EQ(tag.length, 3u);
        EXPECT_EQ(tag.body, (Bytes{0xFF, 0xFF, 0xFF}));
    }
}

TEST(TemplateLoader, ReadsALongHeaderWithABodyLongerThanSixtyTwoBytes)
{
    // The short form ends at 62 bytes, since 63 is the mark of the long one. Rising values make a
    // body copied from a wrong offset show up, which a run of equal bytes would hide.
    Bytes body(100);
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<uint8_t>(i);
    const Bytes record = Bytes{0x3F, 0x02, 100, 0, 0, 0} + body;  // JPEGTables (8 * 64 + 63), 100 bytes
    auto movie = load(container(record + end));
    ASSERT_NE(movie, nullptr);
    ASSERT_EQ(movie->tagCount(), 2u);
    EXPECT_EQ(rawTagAt(*movie, 0).code, SwfTagCode::JPEGTables);
    EXPECT_EQ(rawTagAt(*movie, 0).body, body);
}

TEST(TemplateLoader, RecordsWithoutBodyBecomeRawTagsWithEmptyBodies)
{
    auto movie = load(container(showFrame + end));
    ASSERT_NE(movie, nullptr);
    ASSERT_EQ(movie->tagCount(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(rawTagAt(*movie, i).body.empty());
        EXPECT_EQ(rawTagAt(*movie, i).length, 0u);
    }
    EXPECT_EQ(rawTagAt(*movie, 0).code, SwfTagCode::ShowFrame);
    EXPECT_EQ(rawTagAt(*movie, 1).code, SwfTagCode::End);
    EXPECT_EQ(movie->frameCount(), 1);
}

TEST(TemplateLoader, GivesDefinitionsTheNextIdentifiersInStreamOrder)
{
    // DefineShape-coded records (bodies not interpreted) around a ShowFrame.
    const Bytes records = Bytes{0x82, 0x00, 0x07, 0x00} + showFrame + Bytes{0x02, 0x05, 0x09, 0x00};
    // The first header is 0x0082 = 2 * 64 + 2, a DefineShape, and the last is 0x0502 = 20 * 64 +
    // 2, a DefineBitsLossless. Their bodies store 7 and 9, but the loader numbers them 1 and 2:
    // the order decides, not the stored value. The ShowFrame between them takes no number.
    auto movie = load(container(records));
    ASSERT_NE(movie, nullptr);
    ASSERT_EQ(movie->tagCount(), 3u);
    EXPECT_EQ(rawTagAt(*movie, 0).characterId, 1);
    EXPECT_EQ(rawTagAt(*movie, 2).characterId, 2);
    EXPECT_EQ(movie->nextCharacterId(), 3);
}

TEST(TemplateLoader, LoadingTwiceGivesIndependentMovies)
{
    auto first = loadTemplateMovie(exportProfile(), TemplateId::Index);
    auto second = loadTemplateMovie(exportProfile(), TemplateId::Index);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->nextCharacterId(), 6);
    EXPECT_EQ(second->nextCharacterId(), 6);
    ASSERT_EQ(first->tagCount(), second->tagCount());
    for (size_t i = 0; i < first->tagCount(); ++i)
        EXPECT_NE(first->tagAt(i), second->tagAt(i));

    // Changes made to the first movie must stay there. Its background bytes are overwritten and
    // one more definition moves its counter from 6 to 7, while the second keeps its bytes, its 19
    // tags and its counter.
    auto* changed = dynamic_cast<SwfRawTag*>(first->tagAt(0));
    ASSERT_NE(changed, nullptr);
    changed->body[0] = 0;
    first->addTag(std::make_unique<SwfRawTag>(SwfTagCode::DefineShape, Bytes{0, 0}), true);
    EXPECT_EQ(rawTagAt(*second, 0).body, (Bytes{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(second->tagCount(), 19u);
    EXPECT_EQ(second->nextCharacterId(), 6);
    EXPECT_EQ(first->nextCharacterId(), 7);
}

// ---- parseRawDoAction ----

std::unique_ptr<SwfRawTag> rawDoAction(const Bytes& body)
{
    return std::make_unique<SwfRawTag>(SwfTagCode::DoAction, body);
}

Bytes written(const SwfActionList* list)
{
    SwfActionWriter writer(exportProfile());
    writer.writeActions(list);
    return writer.output().bytes();
}

TEST(ParseRawDoAction, ReadsEveryActionIncludingEndAndWritesThemBackUnchanged)
{
    // Codes from 0x80 up carry a 16-bit length. The Push has 12 bytes: type 0 for a string, ten
    // letters and the closing zero. SetVariable (0x1D) and End (0x00) are single bytes, and End
    // counts as an action, which makes three.
    const Bytes body = {0x96, 0x0C, 0x00, 0x00, 't', 'o', 't', 'a', 'l', 'P', 'a', 'r', 't', 's', 0x00, 0x1D, 0x00};
    auto action = parseRawDoAction(exportProfile(), rawDoAction(body));
    ASSERT_NE(action, nullptr);
    ASSERT_NE(action->actions, nullptr);
    ASSERT_EQ(action->actions->count(), 3u);
    EXPECT_EQ(action->actions->at(0)->code, 0x96);
    EXPECT_EQ(action->actions->at(1)->code, 0x1D);
    EXPECT_EQ(action->actions->at(2)->code, 0x00);
    EXPECT_EQ(written(action->actions.get()), body);
}

TEST(ParseRawDoAction, TurnsTheIndexStartScriptIntoItsTwentyFiveActions)
{
    auto movie = loadTemplateMovie(exportProfile(), TemplateId::Index);
    ASSERT_NE(movie, nullptr);
    // The parser takes ownership of the tag it is given. The stored bytes are copied first, so
    // that the movie keeps its own tag and there is something to compare the result with.
    const Bytes stored = rawTagAt(*movie, 1).body;
    auto raw = std::make_unique<SwfRawTag>(SwfTagCode::DoAction, stored);
    auto action = parseRawDoAction(movie->profile(), std::move(raw));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->actions->count(), 25u);
    EXPECT_EQ(written(action->actions.get()), stored) << "FSCommand2 and End survive as their code bytes";
}

// The index builder puts six actions in front of the start-up script; its
// branches are relative and behind them, so they still land on actions.
TEST(ParseRawDoAction, StartScriptBranchesStillLandOnActionsAfterTheBuildersSixActions)
{
    auto movie = loadTemplateMovie(exportProfile(), TemplateId::Index);
    ASSERT_NE(movie, nullptr);
    auto action = parseRawDoAction(movie->profile(), std::make_unique<SwfRawTag>(SwfTagCode::DoAction,
                                                                                 rawTagAt(*movie, 1).body));
    ASSERT_NE(action, nullptr);
    SwfActionList front;
    front.addPushString("totalParts");
    front.addPushString("3");
    front.addSetVariable();
    front.addPushString("partFolderPath");
    front.addPushString("file://Clix Comics/abc_files/");
    front.addSetVariable();
    action->actions->insertAll(0, front);
    const Bytes body = written(action->actions.get());
    // The six new actions take 15 + 6 + 1 + 19 + 34 + 1 = 76 bytes; a string Push is its text plus
    // 5. Added to the stored 153 bytes this gives 229.
    EXPECT_EQ(body.size(), 229u);
    const Listing listing = disassemble(body);
    EXPECT_TRUE(listing.writtenBack);
    EXPECT_TRUE(branchesLandOnActions(listing));
    const std::vector<std::string> lines = renderWithOffsets(listing);
    ASSERT_EQ(lines.size(), 31u);
    // Both ends of the branch move by the same 76 bytes: If from 132 to 208 and its target from
    // 147 to 223. The stored distance stays 10, counted from the end of the If at 213. The indexes
    // move by six, from 20 to 26 and from 23 to 29.
    EXPECT_EQ(lines[26], "208 If ->223");
    EXPECT_EQ(lines[29], "223 GotoFrame 1");
}

TEST(ParseRawDoAction, ReadsNoMoreThanTheDeclaredLength)
{
    auto raw = rawDoAction({0x07, 0x06, 0x00});  // Stop, Play, End
    // The tag's length is set apart from its body to show that the parser stops at the shorter of
    // the two. Here the length wins and End is dropped; in the next test a length of 1000 meets a
    // body of two bytes, and the body wins.
    raw->length = 2;
    auto action = parseRawDoAction(exportProfile(), std::move(raw));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(written(action->actions.get()), (Bytes{0x07, 0x06}));
}

TEST(ParseRawDoAction, NeverReadsPastABodyShorterThanItsDeclaredLength)
{
    auto raw = rawDoAction({0x07, 0x00});
    raw->length = 1000;
    auto action = parseRawDoAction(exportProfile(), std::move(raw));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(written(action->actions.get()), (Bytes{0x07, 0x00}));
}

TEST(ParseRawDoAction, AnEmptyBodyGivesAnEmptyList)
{
    auto action = parseRawDoAction(exportProfile(), rawDoAction({}));
    // An empty script gives a list with nothing in it, not a null one, so a caller can insert
    // actions without asking first.
    ASSERT_NE(action, nullptr);
    ASSERT_NE(action->actions, nullptr);
    EXPECT_EQ(action->actions->count(), 0u);
}

TEST(ParseRawDoAction, KeepsWhatCanBeReadOfAScriptCutShort)
{
    // Stop, then a Push whose record runs past the end.
    auto action = parseRawDoAction(exportProfile(), rawDoAction({0x07, 0x96, 0x10, 0x00, 0x00, 'a'}));
    ASSERT_NE(action, nullptr);
    // The Push claims 16 bytes and two are left. The test asks for at least one action and leaves
    // open whether the broken Push appears in the list, since the Stop before it is what has to
    // survive.
    ASSERT_GE(action->actions->count(), 1u);
    EXPECT_EQ(action->actions->at(0)->code, 0x07);
}

TEST(ParseRawDoAction, RefusesANullTagAndATagThatIsNoDoAction)
{
    // Both refusals give null, which differs from the empty list of an empty DoAction. The second
    // tag has an empty body too, so its code alone is the reason.
    EXPECT_EQ(parseRawDoAction(exportProfile(), nullptr), nullptr);
    EXPECT_EQ(parseRawDoAction(exportProfile(), std::make_unique<SwfRawTag>(SwfTagCode::ShowFrame, Bytes{})),
              nullptr);
}

} // namespace
} // namespace pagrin::test
