/*
 * Hands out one shared pool of decoding workers and a book reader that runs on it. Callers own the
 * pool between them; only a weak reference is kept here, so the pool goes with its last holder and
 * the next call makes a new one.
 */
#include "app/WindowWorkers.h"

#include "worker/WorkerBookReader.h"
#include "worker/WorkerPool.h"

#include <algorithm>
#include <mutex>
#include <thread>

namespace pagrin {

namespace {

std::mutex& kept()
{
    static std::mutex mutex;
    return mutex;
}

// The reader keeps its pool.
class PooledBookReader final : public BookReader {
public:
    explicit PooledBookReader(std::shared_ptr<WorkerPool> pool) : pool_(std::move(pool)), reader_(*pool_) {}
    ArchiveListing listArchive(const std::string& path, int64_t maxPictures) override
    {
        return reader_.listArchive(path, maxPictures);
    }
    PdfPageCount countPdfPages(const std::string& path) override { return reader_.countPdfPages(path); }
    TiffPages listTiffPages(const std::string& path, int32_t maxPages) override
    {
        return reader_.listTiffPages(path, maxPages);
    }
    BookKind bookKindOfFile(const std::string& path) override { return reader_.bookKindOfFile(path); }

private:
    // Declared before reader_ so that it is set first and destroyed last: the reader is built on
    // *pool_.
    std::shared_ptr<WorkerPool> pool_;
    WorkerBookReader reader_;
};

} // namespace

int32_t windowWorkerCount()
{
    // hardware_concurrency may return 0 when the count is unknown; 0 and 1 both become 2.
    return int32_t(std::max(2u, std::thread::hardware_concurrency()));
}

std::shared_ptr<WorkerPool> windowWorkers(int32_t memoryMiB)
{
    static std::weak_ptr<WorkerPool> current;
    // Held over both the look-up and the making, so two threads asking at once cannot each make a
    // pool.
    std::lock_guard lock(kept());
    if (std::shared_ptr<WorkerPool> pool = current.lock())
        return pool;
    WorkerPoolOptions options;
    options.workers = windowWorkerCount();
    options.memoryCapMiB = uint64_t(std::max(memoryMiB, leastWorkerMemoryMiB));
    auto pool = std::make_shared<WorkerPool>(std::move(options));
    current = pool;
    return pool;
}

std::shared_ptr<BookReader> windowBookReader(int32_t memoryMiB)
{
    return std::make_shared<PooledBookReader>(windowWorkers(memoryMiB));
}

} // namespace pagrin
