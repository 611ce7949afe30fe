// Sorting by name: the collation's properties, the locale it is taken from,
// and the stable sort of the list.

#include "core/ClipCollator.h"
#include "core/ClipList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pagrin {
namespace {

// The sort reads names only, so these clips need no file behind them.
std::unique_ptr<Clip> namedClip(const std::string& name, int32_t id)
{
    auto clip = std::make_unique<Clip>(std::string());
    clip->name = name;
    // The id marks a clip apart from its name, so a test can tell clips of equal name from each
    // other after a sort.
    clip->id = id;
    return clip;
}

// Ids run from 1 in the order of the names, so the names {"b", "a"} become clips 1 and 2.
void fill(ClipList& list, const std::vector<std::string>& names)
{
    int32_t id = 1;
    for (const std::string& name : names)
        list.append(namedClip(name, id++));
}

std::vector<std::string> namesOf(const ClipList& list)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < list.count(); ++i)
        names.push_back(list.clipAt(i)->name);
    return names;
}

// Goes through the list's own sort instead of calling the collator directly, so an expectation on
// the result covers the comparison and the reordering of the clips together.
std::vector<std::string> sorted(const std::vector<std::string>& names, const ClipCollator& collator)
{
    ClipList list;
    fill(list, names);
    list.sortByName(collator);
    return namesOf(list);
}

// One list of names and the order it must come out in. The text in `what` only labels a failure.
struct SortCase {
    const char* what;
    std::vector<std::string> input;
    std::vector<std::string> expected;
};

// Properties every locale's order must have; checked under the root
// collation (what C and POSIX get) and under Korean.
const std::vector<SortCase> commonCases = {
    {"digits compare one by one, case only between otherwise equal names, lower first",
     {"a9", "A9", "a10"}, {"a10", "a9", "A9"}},
    {"numbers are not compared by value", {"2", "10", "1", "100", "20"}, {"1", "10", "100", "2", "20"}},
    {"letters first, then case", {"B", "a", "b", "A"}, {"a", "A", "b", "B"}},
    // Hyphens and apostrophes count only between names that are otherwise
    // equal: each pair sits together, in a fixed order, between its neighbours.
    {"hyphen", {"coq", "coop", "coo", "co-op", "coopa"}, {"coo", "co-op", "coop", "coopa", "coq"}},
    {"apostrophe", {"itsa", "its", "ita", "it's"}, {"ita", "it's", "its", "itsa"}},
    {"Hangul in Korean order", {"하늘", "다리", "가방", "마음", "나무"}, {"가방", "나무", "다리", "마음", "하늘"}},
    {"Hangul names with numbers", {"만화 9", "만화 10", "만화 1"}, {"만화 1", "만화 10", "만화 9"}},
};

// Returns nothing because ASSERT_TRUE leaves the function with a plain return. An invalid collator
// therefore ends this helper, while the calling test records the failure and goes on.
void expectCases(const ClipCollator& collator, const std::vector<SortCase>& cases)
{
    ASSERT_TRUE(collator.isValid());
    for (const SortCase& c : cases) {
        // All cases share the one expectation below, so without the trace a failure would not say
        // which property broke.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sorted(c.input, collator), c.expected);
    }
}

TEST(ClipSort, RootCollationHasTheListsOrder)
{
    // The shared cases never mix Latin and Hangul names in one list, since that is where the two
    // locales differ. Each of the two tests checks that point by itself after the shared cases.
    expectCases(ClipCollator("root"), commonCases);
    expectCases(ClipCollator(""), commonCases);
    // The root order puts Latin before Hangul.
    EXPECT_EQ(sorted({"가", "b", "a"}, ClipCollator("root")), (std::vector<std::string>{"a", "b", "가"}));
}

TEST(ClipSort, KoreanCollationHasTheListsOrder)
{
    expectCases(ClipCollator("ko"), commonCases);
    // Naming the region must not change the order. This is also the form that
    // collationLocaleFromPosix gives for ko_KR.UTF-8.
    expectCases(ClipCollator("ko_KR"), commonCases);
    // The Korean tailoring moves Hangul ahead of Latin.
    EXPECT_EQ(sorted({"b", "가", "a", "나"}, ClipCollator("ko")), (std::vector<std::string>{"가", "나", "a", "b"}));
}

// Case must stay the last thing compared: a10 leads because 1 sorts before 9, and only a9 and A9
// are left for case to decide, lower first in spite of the tailoring.
TEST(ClipSort, TailoringsThatPutUpperCaseFirstStillPutLowerCaseFirst)
{
    // Danish orders upper case first by default.
    EXPECT_EQ(sorted({"A9", "a9", "a10"}, ClipCollator("da")), (std::vector<std::string>{"a10", "a9", "A9"}));
}

TEST(ClipSort, HyphenAndApostropheStillTellNamesApart)
{
    const ClipCollator collator("root");
    EXPECT_TRUE(collator.less("co-op", "coop"));
    EXPECT_FALSE(collator.less("coop", "co-op"));
    // Both keys are optionals, and two empty ones would compare equal, so this also fails when
    // neither key could be made.
    EXPECT_NE(collator.sortKey("co-op"), collator.sortKey("coop"));
    EXPECT_TRUE(collator.less("it's", "its"));
    // A sort needs a strict order, in which a name is never less than itself.
    EXPECT_FALSE(collator.less("same", "same"));
}

// Every name is paired with every other and with itself, in both directions. Comparing std::string
// goes by unsigned byte values, which is how ICU sort keys are meant to be compared, so the keys
// can stand in for the collator.
TEST(ClipSort, SortKeysOrderAsTheComparisonDoes)
{
    const ClipCollator collator("ko");
    const std::vector<std::string> names{"a10", "a9", "A9", "co-op", "coop", "가방", "나무", ""};
    for (const std::string& a : names) {
        for (const std::string& b : names) {
            SCOPED_TRACE(a + " / " + b);
            const std::optional<std::string> keyA = collator.sortKey(a);
            const std::optional<std::string> keyB = collator.sortKey(b);
            // Reading an empty optional is undefined, so the test stops here if a key is missing.
            ASSERT_TRUE(keyA && keyB);
            EXPECT_EQ(*keyA < *keyB, collator.less(a, b));
        }
    }
}

// The bytes 0xFF and 0xFE occur nowhere in well-formed UTF-8. Such a name must still get a key,
// and a stray byte after "a" must leave the name between "a" and "b".
TEST(ClipSort, IllFormedUtf8SortsWithoutFailing)
{
    const ClipCollator collator("root");
    EXPECT_TRUE(collator.sortKey("bad\xff\xfe").has_value());
    EXPECT_EQ(sorted({"b", "a\xff", "a"}, collator), (std::vector<std::string>{"a", "a\xff", "b"}));
}

TEST(ClipSort, IsStable)
{
    ClipList list;
    list.append(namedClip("b", 1));
    list.append(namedClip("same", 2));
    list.append(namedClip("a", 3));
    list.append(namedClip("same", 4));
    list.append(namedClip("same", 5));

    list.sortByName(ClipCollator("root"));

    std::vector<int32_t> ids;
    for (int32_t i = 0; i < list.count(); ++i)
        ids.push_back(list.idAt(i));
    // The names alone could not show stability, so the ids are compared: a (3) and b (1) move to
    // the front, and the three clips called "same" keep the order 2, 4, 5 in which they were
    // appended.
    EXPECT_EQ(ids, (std::vector<int32_t>{3, 1, 2, 4, 5}));
}

TEST(ClipSort, EmptyListAndSingleClipStayAsTheyAre)
{
    ClipList empty;
    // Without an argument the sort takes its locale from the environment, which cannot matter here
    // as there is nothing to reorder.
    empty.sortByName();
    EXPECT_EQ(empty.count(), 0);

    ClipList one;
    fill(one, {"only"});
    one.sortByName();
    EXPECT_EQ(namesOf(one), std::vector<std::string>{"only"});
}

// The environment is left as it is, so the names are limited to ones that come out alike under the
// collations tested above: digits one by one, then lower case before upper.
TEST(ClipSort, UserLocaleSortWorksInWhateverLocaleTheTestsRunIn)
{
    ClipList list;
    fill(list, {"a9", "A9", "a10"});
    list.sortByName();
    EXPECT_EQ(namesOf(list), (std::vector<std::string>{"a10", "a9", "A9"}));
}

TEST(ClipSortLocale, PosixNamesBecomeIcuIdsAndCAndPosixBecomeRoot)
{
    struct Case {
        const char* posix;
        const char* icu;
    };
    // The encoding after the dot is dropped, while a modifier after @ is kept in upper case:
    // de_DE.UTF-8@euro becomes de_DE_EURO. C and POSIX become root with or without an encoding.
    const Case cases[] = {
        {"", "root"},           {"C", "root"},           {"POSIX", "root"},
        {"C.UTF-8", "root"},    {"C.utf8", "root"},      {"POSIX.UTF-8", "root"},
        {"ko_KR.UTF-8", "ko_KR"}, {"ko_KR.eucKR", "ko_KR"}, {"ko_KR", "ko_KR"},
        {"en_US.UTF-8", "en_US"}, {"de_DE.UTF-8@euro", "de_DE_EURO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.posix);
        EXPECT_EQ(collationLocaleFromPosix(c.posix), c.icu);
    }
}

TEST(ClipSortLocale, WhatICUMakesOfTheCLocaleWouldSortByCodePoint)
{
    // Why C and POSIX get the root collation rather than ICU's mapping.
    const ClipCollator posix("en_US_POSIX");
    // By code point A (0x41) comes before a (0x61), so the first letter settles it. The root
    // collation leaves case for last, sees 1 before 9, and puts a10 first.
    EXPECT_TRUE(posix.less("A9", "a10"));
    EXPECT_FALSE(ClipCollator("root").less("A9", "a10"));
}

// Sets the three variables for one test and puts them back afterwards.
class EnvironmentLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : names_) {
            const char* value = std::getenv(name);
            // A variable that was not set is kept as nullopt, apart from one set to an empty
            // value, so that TearDown can unset it again.
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    // The environment belongs to the whole process, so a value left behind would reach the tests
    // that run later. Entries of saved_ match names_ by index.
    void TearDown() override
    {
        for (std::size_t i = 0; i < names_.size(); ++i) {
            if (saved_[i])
                ::setenv(names_[i], saved_[i]->c_str(), 1);
            else
                ::unsetenv(names_[i]);
        }
    }
    // A null pointer unsets the variable and an empty string sets it to an empty value; the tests
    // need both. The arguments stand in the order of names_.
    static void set(const char* lcAll, const char* lcCollate, const char* lang)
    {
        const char* values[] = {lcAll, lcCollate, lang};
        for (std::size_t i = 0; i < 3; ++i) {
            if (values[i])
                ::setenv(names_[i], values[i], 1);
            else
                ::unsetenv(names_[i]);
        }
    }

    static constexpr std::array<const char*, 3> names_{"LC_ALL", "LC_COLLATE", "LANG"};
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(EnvironmentLocale, TakesLcAllThenLcCollateThenLang)
{
    set("ko_KR.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8");
    EXPECT_EQ(collationLocaleFromEnvironment(), "ko_KR");
    set("", "de_DE.UTF-8", "fr_FR.UTF-8");
    EXPECT_EQ(collationLocaleFromEnvironment(), "de_DE") << "an empty variable counts as unset";
    set(nullptr, nullptr, "fr_FR.UTF-8");
    EXPECT_EQ(collationLocaleFromEnvironment(), "fr_FR");
    set(nullptr, nullptr, nullptr);
    EXPECT_EQ(collationLocaleFromEnvironment(), "root");
    set("C.UTF-8", "ko_KR.UTF-8", nullptr);
    // C.UTF-8 counts as a value, not as unset: it gives root and keeps the Korean LC_COLLATE from
    // being looked at.
    EXPECT_EQ(collationLocaleFromEnvironment(), "root");
}

TEST_F(EnvironmentLocale, UserLocaleSortFollowsTheEnvironment)
{
    set(nullptr, "ko_KR.UTF-8", "C");
    ClipList korean;
    fill(korean, {"b", "가"});
    korean.sortByName();
    EXPECT_EQ(namesOf(korean), (std::vector<std::string>{"가", "b"}));

    set(nullptr, nullptr, "C");
    // The environment changed since the first sort, so a locale remembered from then would put the
    // Hangul name first here and fail.
    ClipList root;
    fill(root, {"b", "가"});
    root.sortByName();
    EXPECT_EQ(namesOf(root), (std::vector<std::string>{"b", "가"}));
}

} // namespace
} // namespace pagrin
