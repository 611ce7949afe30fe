// The rules by which the import command and drops add files and folders:
// the limit, the list-full message and the latch, and the drop order.

#include "InProcessBookReader.h"
#include "core/ClipList.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pagrin {
namespace {

using test::TempFolder;

// Pictures, folders and unusable paths are given to a ClipAdder, and the tests check the clips in
// the list, the count of list-full messages and the accepting() latch. A batch tests for room
// before it looks at a path and ignores the latch, while a drop obeys the latch and shows the
// message only for something it would add. Reaching the full list with more to add closes the
// latch, and removing clips so that room is left, or clearing, opens it again. Drops carry a
// position that moves on as clips are inserted, which keeps their order.
class ClipAdderTest : public ::testing::Test {
protected:
    // The folder "five" holds exactly these pictures, so the same files can be added as a batch,
    // one by one, or as a folder.
    ClipAdderTest()
    {
        for (const char* name : {"p1.png", "p2.png", "p3.png", "p4.png", "p5.png"})
            fivePictures_.push_back(tree_.write(std::string("five/") + name));
        fiveFolder_ = tree_.file("five");
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (int32_t i = 0; i < list_.count(); ++i)
            result.push_back(list_.clipAt(i)->name);
        return result;
    }

    // The position is taken from the current count on each call, so the folder lands at the end of
    // whatever the list holds by then.
    void dropFolder()
    {
        int32_t position = list_.count();
        adder_.addDroppedFolder(fiveFolder_, position);
    }

    TempFolder tree_;
    std::vector<std::string> fivePictures_;
    std::string fiveFolder_;
    ClipList list_;
    // Lower than the five pictures, so adding them overflows the list unless a test raises the
    // limit.
    int32_t maxClipCount_ = 3;
    std::vector<std::string> messages_;
    // Must stay below the list, the limit and the messages it is built from. Changes to
    // maxClipCount_ after construction take effect.
    ClipAdder adder_{list_, maxClipCount_, [this] { messages_.push_back("list full"); }, test::inProcessBooks()};
};

TEST_F(ClipAdderTest, BatchAppendsThePicturesInOrderAndSkipsTheRest)
{
    maxClipCount_ = 5000;
    list_.append(std::make_unique<Clip>(tree_.write("first.gif")));

    // The missing file and the text file stand between the two pictures, so the batch has to go on
    // past a path it cannot take.
    adder_.addBatch({tree_.write("b.png"), tree_.file("missing.png"), tree_.write("notes.txt"),
                     tree_.write("a.jpg")});

    EXPECT_EQ(names(), (std::vector<std::string>{"first", "b", "a"})) << "appended, not sorted";
    EXPECT_TRUE(messages_.empty());
    EXPECT_TRUE(adder_.accepting());
}

TEST_F(ClipAdderTest, BatchStopsWithOneMessageWhenTheListFills)
{
    // p1 to p3 fill the list, p4 meets it full and causes the message, and p5 must not cause
    // another.
    adder_.addBatch(fivePictures_);

    EXPECT_EQ(names(), (std::vector<std::string>{"p1", "p2", "p3"}));
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_FALSE(adder_.accepting());
}

// A list that has just become full is no reason for a message. That needs a further addition, so
// the latch stays open here.
TEST_F(ClipAdderTest, BatchOfExactlyTheRoomFillsTheListWithoutAMessage)
{
    adder_.addBatch({fivePictures_[0], fivePictures_[1], fivePictures_[2]});

    EXPECT_EQ(list_.count(), 3);
    EXPECT_TRUE(messages_.empty());
    EXPECT_TRUE(adder_.accepting());
}

// The room is tested before the path is looked at, so even a text file brings up the message and
// closes the latch.
TEST_F(ClipAdderTest, BatchOnAFullListShowsTheMessageEvenForAPathItWouldRefuse)
{
    adder_.addBatch({fivePictures_[0], fivePictures_[1], fivePictures_[2]});

    adder_.addBatch({tree_.write("notes.txt")});

    EXPECT_EQ(list_.count(), 3);
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_FALSE(adder_.accepting());
}

// The reverse of the batch rule: a drop first decides whether the path is a picture, so the text
// file leaves both the messages and the latch alone.
TEST_F(ClipAdderTest, DropOnAFullListShowsTheMessageOnlyForAPictureItWouldAdd)
{
    adder_.addBatch({fivePictures_[0], fivePictures_[1], fivePictures_[2]});
    int32_t position = 0;

    adder_.addDroppedPath(tree_.write("notes.txt"), position);
    EXPECT_TRUE(messages_.empty());
    EXPECT_TRUE(adder_.accepting());

    EXPECT_FALSE(adder_.addDroppedFile(fivePictures_[3], position));
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_FALSE(adder_.accepting());
    EXPECT_EQ(list_.count(), 3);
}

TEST_F(ClipAdderTest, FolderDropFillsTheListShowsTheMessageOnceAndLatches)
{
    dropFolder();
    EXPECT_EQ(list_.count(), 3);
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_FALSE(adder_.accepting());

    // A second drop onto the full list: nothing, and no message.
    dropFolder();
    int32_t position = 0;
    adder_.addDroppedPath(fivePictures_[0], position);
    EXPECT_EQ(list_.count(), 3);
    EXPECT_EQ(messages_.size(), 1u);

    // Deleting one clip makes room and re-arms the latch: the same drop adds
    // one clip and shows the message again.
    adder_.removePositions({1});
    EXPECT_TRUE(adder_.accepting());
    dropFolder();
    EXPECT_EQ(list_.count(), 3);
    EXPECT_EQ(messages_.size(), 2u);
}

TEST_F(ClipAdderTest, AfterTheImportMessageDropsAddNothingUntilDeletionOrClearing)
{
    adder_.addBatch(fivePictures_);
    ASSERT_EQ(messages_.size(), 1u);

    dropFolder();
    EXPECT_EQ(list_.count(), 3);
    EXPECT_EQ(messages_.size(), 1u) << "a latched drop shows nothing";

    // The import command does not look at the latch: it shows the message again.
    adder_.addBatch({fivePictures_[4]});
    EXPECT_EQ(messages_.size(), 2u);

    // Clearing opens the latch as well as emptying the list. The messages already counted stay, so
    // the overflowing drop after it brings the count to three.
    adder_.clearAll();
    EXPECT_TRUE(adder_.accepting());
    EXPECT_EQ(list_.count(), 0);
    dropFolder();
    EXPECT_EQ(list_.count(), 3);
    EXPECT_EQ(messages_.size(), 3u);
}

TEST_F(ClipAdderTest, BatchIgnoresTheLatchWhenThereIsRoom)
{
    // Closed by hand while the list is empty, to separate the latch from a full list.
    adder_.setAccepting(false);

    adder_.addBatch({fivePictures_[0]});

    EXPECT_EQ(list_.count(), 1);
    EXPECT_TRUE(messages_.empty());
}

// A list of no clips already counts as full when the limit is 0 or -1, so both kinds of addition
// show the message and add nothing.
TEST_F(ClipAdderTest, ALimitOfZeroOrLessRefusesEveryAddition)
{
    for (int32_t limit : {0, -1}) {
        SCOPED_TRACE(limit);
        maxClipCount_ = limit;
        // The previous pass leaves the latch closed, so it is opened again before the next limit
        // is tried.
        adder_.clearAll();
        messages_.clear();

        // The path does not exist, yet the message appears, because the batch finds no room before
        // it looks at the file.
        adder_.addBatch({tree_.file("missing.png")});
        EXPECT_EQ(messages_.size(), 1u);

        // The batch has closed the latch. Without this call the drop below would be silent and the
        // count would stay at one.
        adder_.clearAll();
        int32_t position = 0;
        adder_.addDroppedFile(fivePictures_[0], position);
        EXPECT_EQ(messages_.size(), 2u);
        EXPECT_EQ(list_.count(), 0);
    }
}

TEST_F(ClipAdderTest, DeletionReArmsTheLatchOnlyWhenItLeavesRoom)
{
    maxClipCount_ = 5;
    adder_.addBatch(fivePictures_);
    // Five pictures fill a limit of five without a message, so the latch is still open and has to
    // be closed by hand.
    adder_.setAccepting(false);

    adder_.removePositions({});
    EXPECT_FALSE(adder_.accepting()) << "nothing selected, nothing happens";

    // A limit lowered by hand below the count: still no room after a deletion.
    maxClipCount_ = 2;
    adder_.removePositions({4});
    EXPECT_FALSE(adder_.accepting());

    // Positions 0 and 2 of p1 to p4 are p1 and p3. That leaves p2 and p4, which still equals the
    // limit of two.
    adder_.removePositions({0, 2});
    EXPECT_FALSE(adder_.accepting()) << "two clips left with a limit of two: still full";

    adder_.removePositions({1});
    EXPECT_TRUE(adder_.accepting());
    EXPECT_EQ(names(), (std::vector<std::string>{"p2"}));
}

TEST_F(ClipAdderTest, RemovePositionsTakesAnyOrderAndPassesOverBadPositions)
{
    maxClipCount_ = 5;
    adder_.addBatch(fivePictures_);

    // The positions refer to the list before the call: 1, 3 and 4 are p2, p4 and p5. The repeated
    // 1 removes nothing more, and -1 and 9 lie outside the list.
    adder_.removePositions({1, 4, 1, -1, 9, 3});

    EXPECT_EQ(names(), (std::vector<std::string>{"p1", "p3"}));
}

TEST_F(ClipAdderTest, TakingHandsTheRemovedClipsBackInListOrderWithTheLatchOfRemoving)
{
    maxClipCount_ = 5;
    adder_.addBatch(fivePictures_);
    adder_.setAccepting(false);

    // The clips come back in list order and not in the order asked for, the repeated 3 counts once
    // and 9 is passed over. They can still be read after leaving the list.
    const ClipRun taken = adder_.takePositions({3, 1, 3, 9});
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0]->name, "p2");
    EXPECT_EQ(taken[1]->name, "p4");
    EXPECT_EQ(names(), (std::vector<std::string>{"p1", "p3", "p5"}));
    EXPECT_TRUE(adder_.accepting());

    // Closed again to show that takeAll opens the latch too.
    adder_.setAccepting(false);
    const ClipRun all = adder_.takeAll();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->name, "p1");
    EXPECT_EQ(all[2]->name, "p5");
    EXPECT_EQ(list_.count(), 0);
    EXPECT_TRUE(adder_.accepting());
}

TEST_F(ClipAdderTest, RearmingWhenRoomLooksOnlyAtTheCount)
{
    maxClipCount_ = 2;
    adder_.addBatch({fivePictures_[0], fivePictures_[1]});
    adder_.setAccepting(false);
    adder_.rearmWhenRoom();
    EXPECT_FALSE(adder_.accepting()) << "full";
    // The clip is taken out through the list, not through removePositions, and rearmWhenRoom then
    // finds one clip with a limit of two.
    list_.removeAt(0);
    adder_.rearmWhenRoom();
    EXPECT_TRUE(adder_.accepting());
}

TEST_F(ClipAdderTest, DropInsideTheListKeepsTheDropOrder)
{
    maxClipCount_ = 100;
    adder_.addBatch({tree_.write("x.png"), tree_.write("y.png")});
    const std::string a = tree_.write("drop/A.png");
    const std::string b = tree_.write("drop/B.png");
    const std::string c = tree_.write("drop/C.png");

    // The same variable goes through the three calls and moves on by one each time, from 1 to 4.
    // With a fixed position of 1 the pictures would end up as C, B, A.
    int32_t position = 1;
    for (const std::string& path : {a, b, c})
        EXPECT_TRUE(adder_.addDroppedFile(path, position));

    EXPECT_EQ(names(), (std::vector<std::string>{"x", "A", "B", "C", "y"}));
    EXPECT_EQ(position, 4);
}

TEST_F(ClipAdderTest, DropAtOrBeyondTheEndAppendsInDropOrder)
{
    maxClipCount_ = 100;
    const std::string a = tree_.write("drop/A.png");
    const std::string b = tree_.write("drop/B.png");

    // The list holds two clips, so 2 is its end, 7 lies beyond it and -1 asks for an append. These
    // three must give the same result, with B after A, and only 0 inserts in front.
    for (int32_t start : {0, 2, 7, -1}) {
        SCOPED_TRACE(start);
        adder_.clearAll();
        adder_.addBatch({tree_.write("x.png"), tree_.write("y.png")});
        int32_t position = start;
        adder_.addDroppedFile(a, position);
        adder_.addDroppedFile(b, position);
        const std::vector<std::string> expected =
            start == 0 ? std::vector<std::string>{"A", "B", "x", "y"} : std::vector<std::string>{"x", "y", "A", "B"};
        EXPECT_EQ(names(), expected);
    }
}

TEST_F(ClipAdderTest, FolderDroppedInsideTheListKeepsTheWalkOrder)
{
    maxClipCount_ = 100;
    adder_.addBatch({tree_.write("x.png"), tree_.write("y.png")});

    int32_t position = 1;
    adder_.addDroppedFolder(fiveFolder_, position);

    ASSERT_EQ(list_.count(), 7);
    EXPECT_EQ(list_.clipAt(0)->name, "x");
    EXPECT_EQ(list_.clipAt(6)->name, "y");
    // The five stand in the order the walk met them: the order of names.
    const std::vector<std::string> all = names();
    EXPECT_EQ(std::vector<std::string>(all.begin() + 1, all.begin() + 6),
              (std::vector<std::string>{"p1", "p2", "p3", "p4", "p5"}));
    // Five clips inserted from position 1 leave the position at 6, where y now stands.
    EXPECT_EQ(position, 6);
}

// The first callback runs while the count is still the old one and gets the position the clip will
// take; the second gets no argument and finds the clip already in the list.
TEST_F(ClipAdderTest, TheInsertWatchHearsOfEachClipBeforeAndAfterItJoins)
{
    maxClipCount_ = 4;
    adder_.addBatch({tree_.write("x.png"), tree_.write("y.png")});
    std::vector<std::string> heard;
    int32_t countBefore = -1;
    adder_.setInsertWatch({
        [&](int32_t position) {
            countBefore = list_.count();
            heard.push_back("before " + std::to_string(position));
        },
        [&] {
            EXPECT_EQ(list_.count(), countBefore + 1) << "after comes once the clip is in";
            // "before " is seven characters long, so the text from index 7 on is the position
            // noted by the first callback. It is used to look up the clip that has just joined.
            heard.push_back("after " + list_.clipAt(std::stoi(heard.back().substr(7)))->name);
        },
    });

    int32_t position = 1;
    adder_.addDroppedFolder(fiveFolder_, position);  // room for two: p1, p2, then the latch
    int32_t append = -1;
    adder_.addDroppedFile(tree_.write("z.png"), append);  // latched: nothing

    EXPECT_EQ(names(), (std::vector<std::string>{"x", "p1", "p2", "y"}));
    EXPECT_EQ(heard, (std::vector<std::string>{"before 1", "after p1", "before 2", "after p2"}));

    // An append is told by the position past the last clip.
    adder_.clearAll();
    heard.clear();
    adder_.addBatch({tree_.write("x.png"), tree_.write("y.png")});
    EXPECT_EQ(heard, (std::vector<std::string>{"before 0", "after x", "before 1", "after y"}));
}

TEST_F(ClipAdderTest, DroppedPathGoesToTheFileOrFolderRuleAndMissingOnesAreSkipped)
{
    maxClipCount_ = 100;
    int32_t position = -1;

    adder_.addDroppedPath(tree_.file("missing"), position);
    adder_.addDroppedPath(fivePictures_[0], position);
    adder_.addDroppedPath(fiveFolder_, position);

    // The missing path adds nothing, the file one clip and the folder five. p1 is in the list
    // twice, as a picture already present is not refused.
    EXPECT_EQ(list_.count(), 6);
    EXPECT_TRUE(messages_.empty());
}

// There is room for 100 clips, so it is the latch alone that turns both drops away, and a latched
// drop shows no message.
TEST_F(ClipAdderTest, LatchedDropOfAFolderAddsNothing)
{
    maxClipCount_ = 100;
    adder_.setAccepting(false);
    int32_t position = 0;

    adder_.addDroppedFolder(fiveFolder_, position);
    EXPECT_FALSE(adder_.addDroppedFile(fivePictures_[0], position));

    EXPECT_EQ(list_.count(), 0);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(ClipAdderTest, LatchIsClosedBeforeTheMessageIsShown)
{
    // Showing the message may run a nested event loop that delivers a drop.
    bool acceptingWhileShown = true;
    // The callback needs the adder it is passed to, which does not exist yet, so it goes through a
    // pointer that is set before the first addition can run it.
    ClipAdder* self = nullptr;
    ClipAdder observed(list_, maxClipCount_, [&] { acceptingWhileShown = self->accepting(); }, test::inProcessBooks());
    self = &observed;

    observed.addBatch(fivePictures_);

    // The flag starts as true, so this also fails when the message is never shown. With a limit of
    // three, the fourth picture is what causes it.
    EXPECT_FALSE(acceptingWhileShown);
}

} // namespace
} // namespace pagrin
