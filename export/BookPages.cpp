#include "export/BookPages.h"

#include "core/Clip.h"

#include <algorithm>

namespace pagrin {

uint64_t ArchiveTurns::claim()
{
    std::lock_guard lock(mutex_);
    return nextPlace_++;
}

void ArchiveTurns::serve(uint64_t place)
{
    if (place != serving_) {
        servedEarly_.insert(place);
        return;
    }
    ++serving_;
    while (!servedEarly_.empty() && *servedEarly_.begin() == serving_) {
        servedEarly_.erase(servedEarly_.begin());
        ++serving_;
    }
    turn_.notify_all();
}

WorkerPages ArchiveTurns::read(uint64_t place, const Clip& clip, const Read& read)
{
    std::unique_lock lock(mutex_);
    const auto cheap = [&] {
        const auto known = skipsCheaply_.find(clip.path);
        return known != skipsCheaply_.end() && known->second;
    };
    turn_.wait(lock, [&] { return serving_ == place || cheap(); });
    // The place is served however this read ends, an exception included.
    struct ServeOnExit {
        ArchiveTurns& turns;
        std::unique_lock<std::mutex>& lock;
        uint64_t place;
        ~ServeOnExit()
        {
            if (!lock.owns_lock())
                lock.lock();
            turns.serve(place);
        }
    } serveOnExit{*this, lock, place};
    // The bytes are taken only once the read may start, without the lock:
    // a read that waits for them holds nothing else, and every holder
    // gives them back as soon as its worker answers.
    const uint64_t needed = clip.entryBytes >= 0
                                ? std::min<uint64_t>(uint64_t(clip.entryBytes), maxArchiveEntryBytes) + 1
                                : budget_.total();
    const auto readWithin = [&](BookWorker rule) {
        EntryBudget::Hold hold = budget_.take(needed);
        return read(rule);
    };
    if (cheap()) {
        lock.unlock();
        return readWithin(BookWorker::Prefer);
    }
    // This place's turn: the places after it wait until it is served, so
    // the lock can go while the worker reads.
    const bool known = skipsCheaply_.contains(clip.path);
    lock.unlock();
    WorkerPages pages = readWithin(known ? BookWorker::Wait : BookWorker::Prefer);
    lock.lock();
    if (pages.archiveSkipsCheaply && !skipsCheaply_.contains(clip.path))
        skipsCheaply_.emplace(clip.path, *pages.archiveSkipsCheaply);
    return pages;
}

} // namespace pagrin
