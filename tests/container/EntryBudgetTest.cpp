// The budget of entry bytes that the reading threads of an export share.

#include "container/EntryBudget.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace pagrin {
namespace {

TEST(EntryBudget, HoldsAreTakenWholeAndGivenBack)
{
    EntryBudget budget(100);
    EntryBudget::Hold a = budget.take(60);
    EXPECT_EQ(a.bytes(), 60u);
    EXPECT_EQ(budget.inUse(), 60u);
    EntryBudget::Hold b = budget.take(40);
    EXPECT_EQ(budget.inUse(), 100u);
    b.shrinkTo(10);
    EXPECT_EQ(b.bytes(), 10u);
    EXPECT_EQ(budget.inUse(), 70u);
    b.shrinkTo(50);  // a hold never grows
    EXPECT_EQ(b.bytes(), 10u);
    EntryBudget::Hold moved = std::move(a);
    EXPECT_EQ(a.bytes(), 0u);
    EXPECT_EQ(budget.inUse(), 70u);
    a.release();
    EXPECT_EQ(budget.inUse(), 70u);
    moved = std::move(b);  // gives back what `moved` held
    EXPECT_EQ(budget.inUse(), 10u);
    moved.release();
    EXPECT_EQ(budget.inUse(), 0u);
    EXPECT_EQ(budget.mostInUse(), 100u);
    // More than the whole budget is the whole budget.
    {
        const EntryBudget::Hold all = budget.take(1000);
        EXPECT_EQ(all.bytes(), 100u);
    }
    EXPECT_EQ(budget.inUse(), 0u);
    EXPECT_EQ(budget.take(0).bytes(), 0u);
}

// However the threads interleave, what they hold together never passes the
// budget, and every request is served.
TEST(EntryBudget, ThreadsTogetherStayWithinIt)
{
    EntryBudget budget(150);
    std::vector<std::thread> threads;
    std::vector<uint64_t> served(8, 0);
    for (size_t t = 0; t < served.size(); ++t) {
        threads.emplace_back([&, t] {
            for (uint64_t i = 0; i < 200; ++i) {
                const uint64_t want = (t * 37 + i * 11) % 100 + 1;
                EntryBudget::Hold hold = budget.take(want);
                if (hold.bytes() == want && budget.inUse() <= budget.total())
                    ++served[t];
                hold.shrinkTo(want / 2);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (uint64_t count : served)
        EXPECT_EQ(count, 200u);
    EXPECT_LE(budget.mostInUse(), 150u);
    EXPECT_EQ(budget.inUse(), 0u);
}

} // namespace
} // namespace pagrin
