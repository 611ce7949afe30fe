// The operations of the list itself: positions, ids, insertion, removal,
// runs and ownership.

#include "core/ClipList.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pagrin {
namespace {

using test::TempFolder;

// Counts its own destruction, to see who destroys what.
class TrackedClip : public Clip {
public:
    TrackedClip(const std::string& path, int& destroyed)
        : Clip(path)
        , destroyed_(destroyed)
    {
    }
    // The override compiles only while the destructor of Clip is virtual, and that is what lets a
    // unique_ptr<Clip> reach this count.
    ~TrackedClip() override { ++destroyed_; }

private:
    // Refers to a counter in the test, which must outlive every tracked clip. The tests declare
    // the counter before the list, so the list is destroyed first.
    int& destroyed_;
};

// Every test starts with a new folder holding one picture, and all its clips are made from that
// same file. They differ by id and not by path, so the tests compare ids or pointers.
class ClipListTest : public ::testing::Test {
protected:
    std::unique_ptr<Clip> clip()
    {
        auto made = std::make_unique<Clip>(picture_);
        // A refused clip would have the id -1 and blur the comparisons of ids. This is EXPECT
        // because ASSERT returns without a value and works only in void functions.
        EXPECT_TRUE(made->isValid());
        return made;
    }

    // The ids of the list, front to back.
    static std::vector<int32_t> ids(const ClipList& list)
    {
        std::vector<int32_t> result;
        for (int32_t i = 0; i < list.count(); ++i)
            result.push_back(list.idAt(i));
        return result;
    }

    // Must stay above picture_, whose initializer writes into this folder; members are initialized
    // in the order of their declaration.
    TempFolder tree_;
    std::string picture_ = tree_.write("page.png");
};

TEST_F(ClipListTest, LooksUpByPositionAndById)
{
    ClipList list;
    auto a = clip();
    auto b = clip();
    // The ids and the raw pointer are taken before the clips are appended, since moving leaves a
    // and b null.
    const int32_t idA = a->id;
    const int32_t idB = b->id;
    const Clip* rawB = b.get();
    list.append(std::move(a));
    list.append(std::move(b));

    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.clipAt(1), rawB);
    EXPECT_EQ(list.idAt(0), idA);
    EXPECT_EQ(list.indexOfId(idB), 1);

    // With two clips, -1 lies before the list, 2 is the first position past its end and 1000 is
    // far beyond it.
    for (int32_t outside : {-1, 2, 1000}) {
        SCOPED_TRACE(outside);
        EXPECT_EQ(list.clipAt(outside), nullptr);
        EXPECT_EQ(list.idAt(outside), -1);
    }
    // idAt answers -1 for a position without a clip, so looking up that value must not find one
    // either.
    EXPECT_EQ(list.indexOfId(-1), -1);
    EXPECT_EQ(list.indexOfId(idB + 1000), -1);
}

TEST_F(ClipListTest, InsertsBeforeThePositionAndAppendsAtOrPastTheEnd)
{
    ClipList list;
    auto a = clip();
    auto b = clip();
    auto c = clip();
    auto d = clip();
    auto e = clip();
    // Has to be built before the insertions, which leave the five pointers null.
    const std::vector<int32_t> expected{d->id, a->id, c->id, b->id, e->id};

    list.insertAt(0, std::move(a));     // a
    list.insertAt(1, std::move(b));     // a b   (position == count appends)
    list.insertAt(1, std::move(c));     // a c b
    list.insertAt(0, std::move(d));     // d a c b
    list.insertAt(99, std::move(e));    // d a c b e
    list.insertAt(2, nullptr);          // ignored
    list.append(nullptr);               // ignored

    EXPECT_EQ(ids(list), expected);
}

TEST_F(ClipListTest, RemoveAtHandsTheClipToTheCaller)
{
    int destroyed = 0;
    ClipList list;
    list.append(std::make_unique<TrackedClip>(picture_, destroyed));
    list.append(clip());
    const int32_t firstId = list.idAt(0);

    std::unique_ptr<Clip> taken = list.removeAt(0);

    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->id, firstId);
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(destroyed, 0) << "the caller owns a removed clip";
    // One clip is left at position 0, so 1 is now just past the end. Both calls answer null and
    // leave the count as it was.
    EXPECT_EQ(list.removeAt(-1), nullptr);
    EXPECT_EQ(list.removeAt(1), nullptr);
    EXPECT_EQ(list.count(), 1);
    taken.reset();
    // Exactly one destruction, at the moment the caller lets go, shows that the list kept no hold
    // on the clip.
    EXPECT_EQ(destroyed, 1);
}

TEST_F(ClipListTest, RunsGoInWholeAndInOrderAndAreLeftEmpty)
{
    ClipList list;
    list.append(clip());
    list.append(clip());
    const int32_t first = list.idAt(0);
    const int32_t second = list.idAt(1);

    ClipRun run;
    run.push_back(clip());
    run.push_back(nullptr);
    run.push_back(clip());
    // Read before the run is handed over, which empties it. The second new clip is at 2 because
    // the null sits at 1.
    const int32_t x = run[0]->id;
    const int32_t y = run[2]->id;
    // The null is dropped, so two of the three elements go in, at positions 1 and 2, and the clip
    // that was at 1 moves to 3.
    list.insertAllAt(1, run);
    EXPECT_TRUE(run.empty());
    EXPECT_EQ(ids(list), (std::vector<int32_t>{first, x, y, second}));

    run.push_back(clip());
    const int32_t z = run[0]->id;
    list.appendAll(run);
    EXPECT_TRUE(run.empty());
    EXPECT_EQ(ids(list), (std::vector<int32_t>{first, x, y, second, z}));

    run.push_back(clip());
    const int32_t w = run[0]->id;
    // A negative position is not pulled up to 0, which would put the clip at the front.
    list.insertAllAt(-5, run);
    EXPECT_EQ(list.idAt(list.count() - 1), w) << "a position outside the list appends";
}

TEST_F(ClipListTest, ClearAndDestructionDestroyEveryClip)
{
    int destroyed = 0;
    {
        // The inner block ends the list's life before the last check: clearing destroys two clips
        // and the destructor the one added afterwards, 3 in all.
        ClipList list;
        list.append(std::make_unique<TrackedClip>(picture_, destroyed));
        list.append(std::make_unique<TrackedClip>(picture_, destroyed));
        list.clear();
        EXPECT_EQ(destroyed, 2);
        EXPECT_EQ(list.count(), 0);
        list.append(std::make_unique<TrackedClip>(picture_, destroyed));
    }
    EXPECT_EQ(destroyed, 3);
}

TEST_F(ClipListTest, IdsGoOnGrowingAfterClearing)
{
    ClipList list;
    list.append(clip());
    list.append(clip());
    const int32_t highest = list.idAt(1);

    list.clear();
    list.append(clip());

    // Shelves find clips by id, so a number given out again after clearing could stand for two
    // different clips.
    EXPECT_GT(list.idAt(0), highest);
}

} // namespace
} // namespace pagrin
