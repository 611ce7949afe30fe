// Putting a list back into an order it had, with the clips it lacks kept on
// a shelf: the ground of undo and redo.

#include "core/ClipOrder.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pagrin {
namespace {

using test::TempFolder;

// Tests how arrangeInOrder brings a list into a given order of ids, moving clips the order leaves
// out onto a shelf and fetching them back when a later order names them. The fixture fills the
// list with four clips, a to d, and keeps their ids, so that orders can be written as letters. A
// clip is either in the list or on the shelf, which is why an earlier order can be restored.
class ClipOrderTest : public ::testing::Test {
protected:
    ClipOrderTest()
    {
        for (const char* name : {"a", "b", "c", "d"}) {
            auto clip = std::make_unique<Clip>(tree_.write(std::string(name) + ".png"));
            // The id is noted before the move on the next line leaves the pointer null.
            ids_.push_back(clip->id);
            list_.append(std::move(clip));
        }
    }

    std::string names() const
    {
        std::string text;
        for (int32_t i = 0; i < list_.count(); ++i)
            text += list_.clipAt(i)->name;
        return text;
    }

    // Takes only the letters a to d, as the index is not checked: 'c' - 'a' is 2, the third id.
    int32_t id(char name) const { return ids_[static_cast<std::size_t>(name - 'a')]; }

    TempFolder tree_;
    ClipList list_;
    std::vector<int32_t> ids_;
    ClipShelf shelf_;
};

TEST_F(ClipOrderTest, TheOrderIsTheIdsFrontToBack)
{
    EXPECT_EQ(orderOf(list_), ids_);
    EXPECT_TRUE(orderOf(ClipList()).empty());
}

TEST_F(ClipOrderTest, ArrangingMovesShelvesAndBringsBack)
{
    // The rows share one list and one shelf, and each begins where the one before ended, so their
    // order matters: "db" shelves a and c, and "cabd" needs them from there. In each row the
    // listed and shelved clips add up to four.
    const struct {
        const char* what;
        const char* order;   // the names of the order asked for
        const char* names;   // the list after
        std::size_t shelved;
    } cases[] = {
        {"the same order", "abcd", "abcd", 0},
        {"reversed", "dcba", "dcba", 0},
        {"two left out go onto the shelf", "db", "db", 2},
        {"and come back from it", "cabd", "cabd", 0},
        {"everything shelved", "", "", 4},
        {"everything back", "abcd", "abcd", 0},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        ClipOrder order;
        for (const char* name = entry.order; *name; ++name)
            order.push_back(id(*name));
        arrangeInOrder(list_, order, shelf_);
        EXPECT_EQ(names(), entry.names);
        EXPECT_EQ(shelf_.size(), entry.shelved);
        EXPECT_EQ(orderOf(list_), order);
    }
}

TEST_F(ClipOrderTest, UnknownAndRepeatedIdsArePassedOver)
{
    // The unknown id and the second b are skipped, which leaves b and a. The clips not named, c
    // and d, go onto the shelf.
    arrangeInOrder(list_, {id('b'), 999999, id('b'), id('a')}, shelf_);
    EXPECT_EQ(names(), "ba");
    EXPECT_EQ(shelf_.size(), 2u);
    EXPECT_EQ(shelf_.count(id('c')), 1u);
}

TEST_F(ClipOrderTest, ShelvingARunKeepsItsClipsByIdAndEmptiesIt)
{
    ClipRun run;
    run.push_back(list_.removeAt(1));
    run.push_back(nullptr);
    shelve(run, shelf_);
    EXPECT_TRUE(run.empty());
    ASSERT_EQ(shelf_.size(), 1u);
    EXPECT_EQ(shelf_.at(id('b'))->name, "b");
    // ids_ still holds the first order, so b returns from the shelf to its place between a and c.
    arrangeInOrder(list_, ids_, shelf_);
    EXPECT_EQ(names(), "abcd");
}

} // namespace
} // namespace pagrin
