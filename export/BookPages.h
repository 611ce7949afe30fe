#pragma once
// The turns of an export's archive entries: each archive is still read in
// one pass by the decoding workers, however many threads ask for its
// entries.

#include "worker/WorkerPool.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace pagrin {

class Clip;

// The pipeline claims clips in list order, and a clip of an archive takes
// a place in line then. An archive whose entries are passed over cheaply
// (ZIP, plain TAR) has its entries read side by side, each by a free worker
// (preferably one that read the archive before, whose reader goes on
// forward from there). The other archives (7z, RAR, compressed TARs:
// passing over an entry there means decompressing it) are read strictly in
// claim order, one entry at a time, by the worker that read the archive
// before, so each is still decompressed in a single pass. An archive's kind
// is known from the answer for its first entry: until then its entries
// take their turns too. Only a list whose entries go backwards in an
// archive makes a worker open it again.
class ArchiveTurns {
public:
    // A place in line. Every place taken must be served by read().
    uint64_t claim();

    // The pages of the clip's entry, read by `read` with the rule it is to
    // pick its worker by; for an archive read in turns, once every earlier
    // place has been served.
    using Read = std::function<WorkerPages(BookWorker rule)>;
    WorkerPages read(uint64_t place, const Clip& clip, const Read& read);

    // The entry bytes the workers reading for this export hold at once: each
    // read takes what its entry claims (the whole budget for an entry that
    // claims nothing) before its request goes out and gives it back with
    // the answer, so however many workers read, the entries in memory
    // together stay within archiveEntryBudgetBytes.
    const EntryBudget& budget() const { return budget_; }

private:
    void serve(uint64_t place);

    std::mutex mutex_;
    std::condition_variable turn_;
    uint64_t nextPlace_ = 0;
    uint64_t serving_ = 0;              // every place before it has been served
    std::set<uint64_t> servedEarly_;    // places after serving_ already served
    std::map<std::string, bool> skipsCheaply_;  // by archive, once known
    EntryBudget budget_{archiveEntryBudgetBytes};
};

} // namespace pagrin
