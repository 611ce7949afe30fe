#pragma once
// A thread of its own that runs only the latest of the jobs handed to it:
// a job handed in while another waits takes its place, and the one running
// is asked to stop. For work the window asks for again and again (the
// pages of the selected picture, the figures of the book) where only the
// answer to the last question matters.

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace pagrin {

class LatestJobThread {
public:
    // A job looks at `stop` between its steps and returns early once it is set.
    using Job = std::function<void(const std::atomic<bool>& stop)>;

    explicit LatestJobThread(QThread::Priority priority);
    // Stops the running job and waits for the thread to end.
    ~LatestJobThread();
    LatestJobThread(const LatestJobThread&) = delete;
    LatestJobThread& operator=(const LatestJobThread&) = delete;

    void post(Job job);
    // Drops the waiting job and asks the running one to stop.
    void cancel();
    // Whether a job is waiting or running.
    bool busy() const;

private:
    void run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    Job waiting_;
    bool running_ = false;
    bool quitting_ = false;
    bool ended_ = false;
    std::atomic<bool> stop_{false};
    std::unique_ptr<QThread> thread_;
};

} // namespace pagrin
