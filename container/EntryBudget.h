#pragma once
// The bytes of archive entries that the threads of one export hold in memory
// at once. A read takes the bytes its entry may need before it reads, all at
// once, and gives them back when its entry's bytes are done with: however
// many threads read, and whatever sizes the entries claim, the entries in
// memory together stay within the budget.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace pagrin {

class EntryBudget {
public:
    explicit EntryBudget(uint64_t bytes);
    EntryBudget(const EntryBudget&) = delete;
    EntryBudget& operator=(const EntryBudget&) = delete;

    // Bytes taken from the budget, given back when the hold is released or
    // destroyed. A hold is used by one thread at a time.
    class Hold {
    public:
        Hold() = default;
        Hold(Hold&& other) noexcept;
        Hold& operator=(Hold&& other) noexcept;
        ~Hold() { release(); }

        uint64_t bytes() const { return bytes_; }
        // Gives back what is held beyond `bytes`.
        void shrinkTo(uint64_t bytes);
        void release() { shrinkTo(0); }

    private:
        friend class EntryBudget;
        EntryBudget* budget_ = nullptr;
        uint64_t bytes_ = 0;
    };

    // Waits until `bytes` are free and takes them in one step, so no thread
    // ever waits while it holds a part of what it needs. A request for more
    // than the whole budget takes the whole budget. A thread that already
    // holds bytes of this budget must give them back before it takes more:
    // otherwise two such threads could wait for each other.
    Hold take(uint64_t bytes);

    uint64_t total() const { return total_; }
    uint64_t inUse() const;
    // The most that was ever held at once.
    uint64_t mostInUse() const;

private:
    void giveBack(uint64_t bytes);

    const uint64_t total_;
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    uint64_t used_ = 0;
    uint64_t most_ = 0;
};

} // namespace pagrin
