#include "app/LatestJobThread.h"

namespace pagrin {

LatestJobThread::LatestJobThread(QThread::Priority priority)
    : thread_(QThread::create([this] { run(); }))
{
    thread_->start(priority);
}

LatestJobThread::~LatestJobThread()
{
    std::unique_lock lock(mutex_);
    quitting_ = true;
    waiting_ = nullptr;
    stop_.store(true);
    wake_.notify_all();
    // The end is also told under the mutex, so that a race checker that
    // cannot see inside QThread::wait() knows the thread is done with this.
    wake_.wait(lock, [this] { return ended_; });
    lock.unlock();
    thread_->wait();
}

void LatestJobThread::post(Job job)
{
    {
        std::lock_guard lock(mutex_);
        waiting_ = std::move(job);
        stop_.store(true);
    }
    wake_.notify_all();
}

void LatestJobThread::cancel()
{
    std::lock_guard lock(mutex_);
    waiting_ = nullptr;
    stop_.store(true);
}

bool LatestJobThread::busy() const
{
    std::lock_guard lock(mutex_);
    return running_ || waiting_;
}

void LatestJobThread::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quitting_ || waiting_; });
        if (quitting_) {
            ended_ = true;
            wake_.notify_all();
            return;
        }
        Job job = std::move(waiting_);
        waiting_ = nullptr;
        // Cleared under the lock, so a job posted from now on stops this one.
        stop_.store(false);
        running_ = true;
        lock.unlock();
        job(stop_);
        // The job's captures go before the lock is taken again: they may
        // hold what its owner waits to free.
        job = nullptr;
        lock.lock();
        running_ = false;
    }
}

} // namespace pagrin
