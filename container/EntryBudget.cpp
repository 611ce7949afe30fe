/*
 * Counts bytes under a mutex: take() blocks until its request fits, and the Hold it returns brings
 * the bytes back through giveBack(), which wakes the waiters. A Hold keeps a plain pointer to its
 * budget, so the budget must outlive it.
 */
#include "container/EntryBudget.h"

#include <algorithm>
#include <utility>

namespace pagrin {

EntryBudget::EntryBudget(uint64_t bytes) : total_(std::max<uint64_t>(bytes, 1)) {}

EntryBudget::Hold::Hold(Hold&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), bytes_(std::exchange(other.bytes_, 0))
{
}

EntryBudget::Hold& EntryBudget::Hold::operator=(Hold&& other) noexcept
{
    if (this != &other) {
        // Bytes already held go back first, or they would stay counted in used_ for good.
        release();
        budget_ = std::exchange(other.budget_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

void EntryBudget::Hold::shrinkTo(uint64_t bytes)
{
    if (budget_ == nullptr || bytes >= bytes_)
        return;
    budget_->giveBack(bytes_ - bytes);
    bytes_ = bytes;
    if (bytes_ == 0)
        budget_ = nullptr;
}

EntryBudget::Hold EntryBudget::take(uint64_t bytes)
{
    bytes = std::min(bytes, total_);
    Hold hold;
    if (bytes == 0)
        return hold;
    std::unique_lock lock(mutex_);
    // With a total of 100 and 70 used, a request for 40 waits until used_ falls to 60.
    freed_.wait(lock, [&] { return total_ - used_ >= bytes; });
    used_ += bytes;
    most_ = std::max(most_, used_);
    hold.budget_ = this;
    hold.bytes_ = bytes;
    return hold;
}

void EntryBudget::giveBack(uint64_t bytes)
{
    {
        std::lock_guard lock(mutex_);
        used_ -= std::min(bytes, used_);
    }
    // Waiters want different amounts: waking just one might pick a request that still does not fit
    // while another would.
    freed_.notify_all();
}

uint64_t EntryBudget::inUse() const
{
    std::lock_guard lock(mutex_);
    return used_;
}

uint64_t EntryBudget::mostInUse() const
{
    std::lock_guard lock(mutex_);
    return most_;
}

} // namespace pagrin
