/*
 * Has decoding requests carried out by a fixed number of child processes, so that a crash, a hang
 * or a lack of memory there comes back as a reason. A public method opens the file, fills a
 * WorkerRequest and calls request(), which takes a free place with acquire(), runs attempt() on it
 * and gives it back with release(); a failed try is made once more. attempt() starts the place's
 * process if there is none and ends it after a failure. mutex_ guards which places are busy and
 * what they last read; the thread that holds a busy place uses its process without the lock.
 */
#include "worker/WorkerPool.h"

#include "image/PagePreparer.h"
#include "worker/Sanitizers.h"
#include "worker/WorkerChannel.h"
#include "worker/WorkerProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace pagrin {

// One place in the pool, which outlasts the processes that fill it. start() sets pid, channel and
// status together and end() clears them together, so a pid above 0 means that the other two are
// valid.
struct WorkerPool::Worker {
    pid_t pid = -1;
    int channel = -1;
    // Memory shared with the worker, so its count of failed allocations can still be read after
    // the process has died.
    WorkerStatusPage* status = nullptr;
    bool busy = false;
    // As of the worker's last release, guarded by the pool's mutex (the
    // fields above are its requesting thread's while it is busy): whether
    // it ran then, and the book it read last.
    bool running = false;
    // The affinity text of its last request that had one, which is the book's path; empty when it
    // holds no book.
    std::string book;
    // The full worker holds this place, or is to be started for it: a
    // picture worker here was asked for what it cannot make. The requesting
    // thread's.
    bool full = false;
};

// How one try of a request ended.
struct WorkerPool::Attempt {
    // Answered means only that a whole answer was decoded; it may still be a Skip that says why
    // there are no pages.
    enum class End { Answered, TimedOut, Signalled, Exited, Malformed, Broken, NotStarted, Stopped };
    End end = End::Broken;
    WorkerAnswer answer;
    // Can be true beside any end that had a running worker, Answered included.
    bool memoryRanOut = false;  // allocations failed in the worker while it had the request
    int signal = 0;
    int exitStatus = 0;
    std::error_code error;  // NotStarted: why
};

namespace {

// Sanitizer builds start their workers without the cap (see Sanitizers.h).
constexpr bool memoryCapIsSet()
{
    // Where this is false, reasonFor() does not name the cap as the limit that was reached.
    return !builtWithSanitizer;
}

// A descriptor kept clear of 0 to 4, which the worker's are made of, so
// that moving it there in the child never leaves it as it was.
int keptClear(int fd)
{
    // Two dup2 calls run in the child. If a source already had one of the target numbers, the
    // first call could overwrite the source of the second, or a copy onto itself could leave
    // close-on-exec set.
    if (fd > workerStatusFd)
        return fd;
    // Takes the lowest free number above workerStatusFd. The old descriptor is closed even if this
    // fails, so the caller owns only what is returned, which may be -1.
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, workerStatusFd + 1);
    ::close(fd);
    return moved;
}

std::string signalName(int signal)
{
    // Gives null for a number without a name, such as a real-time signal; the number itself is
    // shown then.
    const char* abbreviation = ::sigabbrev_np(signal);
    return abbreviation ? std::string("SIG") + abbreviation : "signal " + std::to_string(signal);
}

std::string secondsText(std::chrono::milliseconds limit)
{
    char text[32];
    // Whole seconds print without a fraction and others with three significant digits: 30000 ms
    // gives "30", 1500 ms gives "1.5" and 12345 ms gives "12.3".
    if (limit.count() % 1000 == 0)
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(limit.count() / 1000));
    else
        std::snprintf(text, sizeof text, "%.3g", double(limit.count()) / 1000);
    return text;
}

SkipReason systemSkip(SkipKind kind, std::string detail, int error)
{
    return SkipReason{kind, std::move(detail), std::error_code(error, std::system_category())};
}

// A file the program opens for a worker: read-only, never as the
// controlling terminal, without waiting on a FIFO.
struct OpenedFile {
    int fd = -1;
    explicit OpenedFile(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)) {}
    // Runs when the pool method that opened the file returns, after both tries. The worker holds a
    // duplicate of its own, so this close does not take the file from it.
    ~OpenedFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // A copy would close the same descriptor a second time, by then perhaps another file's.
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
};

// Opens a picture file as the page preparer would read it, with its
// reasons: what cannot be opened, a folder, a file too large. Only the
// file's metadata is looked at here.
bool openPicture(OpenedFile& file, SkipReason& failure)
{
    // errno is still that of the open() in OpenedFile's constructor, so no call that may change it
    // can come between the constructor and this test.
    if (file.fd < 0) {
        failure = systemSkip(SkipKind::CannotRead, "cannot open the file", errno);
        return false;
    }
    struct stat status {};
    if (::fstat(file.fd, &status) != 0) {
        failure = systemSkip(SkipKind::CannotRead, "cannot open the file", errno);
        return false;
    }
    // open() accepts a folder for reading, so it has to be told apart here to get its own error
    // code.
    if (S_ISDIR(status.st_mode)) {
        failure = SkipReason{SkipKind::CannotRead, "cannot open the file", std::make_error_code(std::errc::is_a_directory)};
        return false;
    }
    // Turns away FIFOs, sockets and devices. O_NONBLOCK is what lets a FIFO without a writer get
    // as far as this test.
    if (!S_ISREG(status.st_mode)) {
        failure = SkipReason{SkipKind::CannotRead, "cannot open the file", std::make_error_code(std::errc::invalid_argument)};
        return false;
    }
    // A file of exactly maxPictureFileBytes still passes.
    if (uint64_t(status.st_size) > maxPictureFileBytes) {
        failure = SkipReason{SkipKind::TooLarge, "the file is too large", {}};
        return false;
    }
    return true;
}

// A book file (archive or PDF): a regular file that opens.
bool openBook(OpenedFile& file, const char* cannotOpen, SkipReason& failure)
{
    if (file.fd < 0) {
        failure = systemSkip(SkipKind::CannotRead, cannotOpen, errno);
        return false;
    }
    struct stat status {};
    // Whatever is not a regular file, a folder too, gets the same error. Unlike openPicture() this
    // sets no limit on the size.
    if (::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        failure = SkipReason{SkipKind::CannotRead, cannotOpen, std::make_error_code(std::errc::invalid_argument)};
        return false;
    }
    return true;
}

SkipReason stoppedReason()
{
    // The kind is the same as for a picture that would not decode, so callers must tell a stopped
    // request by the `stopped` flag.
    return SkipReason{SkipKind::NotAPicture, "stopped", {}};
}

} // namespace

// The counter starts at 0, so the descriptor is not readable until stop() adds to it.
WorkerStop::WorkerStop() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WorkerStop::~WorkerStop()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void WorkerStop::stop()
{
    // Set before the write, so that a thread woken by the descriptor already finds the flag.
    stopped_.store(true, std::memory_order_release);
    if (fd_ >= 0) {
        // The counter is not read back here, so the descriptor stays readable and every request
        // that polls it ends, not only the first.
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd_, &one, sizeof one);
    }
}

WorkerPool::WorkerPool(WorkerPoolOptions options) : options_(std::move(options))
{
    // With no place at all acquire() would wait for ever.
    if (options_.workers < 1)
        options_.workers = 1;
    if (options_.timeLimit.count() < 1)
        options_.timeLimit = std::chrono::milliseconds(1);
    // The picture program is looked up only when the main one is too. A caller that names just the
    // main program gets it for every worker, since start() falls back to it.
    if (options_.program.empty()) {
        options_.program = findWorkerProgram();
        if (options_.pictureProgram.empty())
            options_.pictureProgram = findWorkerProgram(pictureWorkerProgramName);
    }
    // Only the places are made here; their processes start with the first request or in
    // startWorkers(). The list does not change afterwards, so a Worker pointer stays valid without
    // the lock.
    for (int32_t i = 0; i < options_.workers; ++i)
        workers_.push_back(std::make_unique<Worker>());
}

// Takes no lock, so no request may still be running when the pool is destroyed.
WorkerPool::~WorkerPool()
{
    // All are told first and then waited for, so that they end together
    // rather than one after the other.
    for (const std::unique_ptr<Worker>& worker : workers_) {
        if (worker->pid > 0)
            ::kill(worker->pid, SIGKILL);
    }
    for (const std::unique_ptr<Worker>& worker : workers_) {
        bool signalled = false;
        int signal = 0, status = 0;
        // end() sends SIGKILL a second time. The pid still belongs to this child, because it is
        // not freed before waitpid() has collected it.
        end(*worker, signalled, signal, status);
        worker->running = false;
        worker->book.clear();
    }
}

// Either fills pid, channel and status and returns true, or gives back all it opened, leaves the
// worker as it was and sets error.
bool WorkerPool::start(Worker& worker, std::error_code& error)
{
    int ends[2];
    // Close-on-exec keeps a child started by another thread from inheriting an end. A stray copy
    // of the worker's end would keep the program from seeing that the worker had died.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        error = std::error_code(errno, std::system_category());
        return false;
    }
    // This end becomes non-blocking after the spawn. The other end has file flags of its own and
    // stays blocking, as the worker's reads and writes need it.
    const int mine = ends[0];
    const int theirs = keptClear(ends[1]);
    int statusFd = ::memfd_create("pagrin-worker-status", MFD_CLOEXEC);
    void* page = MAP_FAILED;
    // The size is set before mapping, because touching a page beyond the end of the file raises
    // SIGBUS. The new bytes are zero, so the counters start at 0.
    if (statusFd >= 0 && ::ftruncate(statusFd, workerStatusPageBytes) == 0)
        page = ::mmap(nullptr, workerStatusPageBytes, PROT_READ | PROT_WRITE, MAP_SHARED, statusFd, 0);
    // The mapping does not depend on the descriptor's number, so it stays valid when the
    // descriptor moves here and when it is closed later.
    if (statusFd >= 0)
        statusFd = keptClear(statusFd);
    // One cleanup serves all the failures above, so each resource is tested before it is released.
    if (theirs < 0 || statusFd < 0 || page == MAP_FAILED) {
        error = std::error_code(errno, std::system_category());
        ::close(mine);
        if (theirs >= 0)
            ::close(theirs);
        if (statusFd >= 0)
            ::close(statusFd);
        if (page != MAP_FAILED)
            ::munmap(page, workerStatusPageBytes);
        return false;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input and output lead nowhere; standard error has no action and stays the
    // program's.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // The copies that dup2 makes are not close-on-exec, so these two numbers survive into the
    // worker while the originals close by themselves.
    posix_spawn_file_actions_adddup2(&actions, theirs, workerChannelFd);
    posix_spawn_file_actions_adddup2(&actions, statusFd, workerStatusFd);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The worker starts with no signal blocked and every signal at its
    // default, whatever the program's threads do with theirs.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // With memoryCapMiB at 512 the argument reads "--memory-cap-mib=512".
    const std::string cap = "--memory-cap-mib=" + std::to_string(options_.memoryCapMiB);
    // A place marked full, or a pool without a picture program, runs the main program; other
    // places run the picture program.
    std::string program = worker.full || options_.pictureProgram.empty() ? options_.program : options_.pictureProgram;
    char serve[] = "--serve";
    char* argv[] = {program.data(), serve, const_cast<char*>(cap.c_str()), nullptr};
    pid_t pid = -1;
    // An empty path is reported as a file that does not exist, without a spawn.
    const int spawned = program.empty() ? ENOENT
                                        : ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
    // From here on the child has its own copies, whether the spawn worked or not. The program must
    // close its copy of the worker's end, or a dead worker would never show as end of file on the
    // channel.
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(theirs);
    ::close(statusFd);
    if (spawned != 0) {
        ::close(mine);
        ::munmap(page, workerStatusPageBytes);
        error = std::error_code(spawned, std::system_category());
        return false;
    }
    ::fcntl(mine, F_SETFL, ::fcntl(mine, F_GETFL) | O_NONBLOCK);
    worker.pid = pid;
    worker.channel = mine;
    worker.status = static_cast<WorkerStatusPage*>(page);
    return true;
}

// Kills and collects the process and clears the place, telling how the process ended. On a place
// without a process it does nothing but reset the results, so it can be called twice, as
// attemptOnFullWorker() may do after attempt().
void WorkerPool::end(Worker& worker, bool& signalled, int& signal, int& exitStatus)
{
    signalled = false;
    signal = 0;
    exitStatus = 0;
    if (worker.channel >= 0)
        ::close(worker.channel);
    worker.channel = -1;
    if (worker.pid > 0) {
        // A worker that has already died keeps the status it died with.
        ::kill(worker.pid, SIGKILL);
        int status = 0;
        pid_t waited;
        // A wait broken off by a signal is repeated, or the dead child would remain as a zombie.
        do {
            waited = ::waitpid(worker.pid, &status, 0);
        } while (waited < 0 && errno == EINTR);
        // A death by signal 11 gives signalled with signal 11 and exit status 0; an exit with 3
        // gives no signal and exit status 3.
        if (waited == worker.pid) {
            signalled = WIFSIGNALED(status);
            signal = signalled ? WTERMSIG(status) : 0;
            exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
        }
    }
    // Once collected, the number may go to another process, so it must not be kept for a later
    // kill.
    worker.pid = -1;
    // Whoever needs a count from the page must read it before end(), as attempt() does.
    if (worker.status != nullptr)
        ::munmap(worker.status, workerStatusPageBytes);
    worker.status = nullptr;
}

// Returns a place marked busy, whose process fields then belong to the caller until release().
// Null comes back only when `stop` is stopped.
WorkerPool::Worker* WorkerPool::acquire(const std::string& affinity, BookWorker rule, const WorkerStop* stop)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // Tested again after every wake-up, with the mutex held; stopRequests() relies on that.
        if (stop != nullptr && stop->stopped())
            return nullptr;
        // The book's own worker, waited for while it is busy, when the rule
        // says so and the book has one.
        if (rule == BookWorker::Wait && !affinity.empty()) {
            Worker* own = nullptr;
            for (const std::unique_ptr<Worker>& worker : workers_) {
                if (worker->running && worker->book == affinity)
                    own = worker.get();
            }
            if (own != nullptr) {
                if (!own->busy) {
                    own->busy = true;
                    return own;
                }
                // The search starts over after a wake-up: by then the process may be gone or may
                // have taken up another book, and the request no longer needs to wait for it.
                freed_.wait(lock);
                continue;
            }
        }
        // Else the free worker of the highest rank: 4 running and read this
        // book last; 3 running and holding no book; 2 not started; 1 running
        // and holding another book, which would have to reach its next
        // entry again.
        Worker* chosen = nullptr;
        // Below every rank, so any free worker beats it. For "a.zip", free workers that hold
        // "b.zip", are not started and hold no book rank 1, 2 and 3, and the third is taken.
        int rank = 0;
        for (const std::unique_ptr<Worker>& worker : workers_) {
            if (worker->busy)
                continue;
            int r = 2;
            if (worker->running) {
                // A request without a book ranks every worker that holds one at 1, so pictures go
                // elsewhere while another worker is free.
                if (worker->book.empty())
                    r = 3;
                else
                    r = !affinity.empty() && worker->book == affinity ? 4 : 1;
            }
            // Only a higher rank replaces the choice, so among equals the first in the list wins.
            if (r > rank) {
                rank = r;
                chosen = worker.get();
            }
        }
        if (chosen != nullptr) {
            chosen->busy = true;
            return chosen;
        }
        freed_.wait(lock);
    }
}

void WorkerPool::release(Worker& worker, const std::string& affinity)
{
    {
        std::lock_guard lock(mutex_);
        worker.busy = false;
        // Copied from pid under the lock, so that acquire() can judge a free place without looking
        // at the process fields.
        worker.running = worker.pid > 0;
        // What a process had open ended with it, so the book's name goes too. A living worker
        // whose request had no affinity keeps the name it had.
        if (!worker.running)
            worker.book.clear();
        else if (!affinity.empty())
            worker.book = affinity;
    }
    // Waiters wait for different workers (a book's own, or any).
    freed_.notify_all();
}

void WorkerPool::stopRequests(WorkerStop& stop)
{
    // The flag is set before the mutex is taken. A thread in acquire() either sees the flag or is
    // already waiting when notify_all() comes; without the lock the wake-up could fall between its
    // test and its wait and be lost.
    stop.stop();
    std::lock_guard lock(mutex_);
    freed_.notify_all();
}

void WorkerPool::startWorkers()
{
    // Held through all the starts, so acquire() cannot hand out a place that is half started.
    std::lock_guard lock(mutex_);
    for (const std::unique_ptr<Worker>& worker : workers_) {
        // A busy worker's fields are its requesting thread's.
        if (worker->busy || worker->pid > 0)
            continue;
        // A failed start is left for later: attempt() finds no process, tries again and reports
        // the reason then.
        std::error_code ignored;
        worker->running = start(*worker, ignored);
    }
}

void WorkerPool::endIdleWorkers(int32_t keep)
{
    std::lock_guard lock(mutex_);
    int32_t running = 0;
    for (const std::unique_ptr<Worker>& worker : workers_) {
        // A busy worker's fields are its requesting thread's.
        if (worker->busy) {
            ++running;
            continue;
        }
        if (worker->pid <= 0)
            continue;
        // Places are counted in list order, so with keep at 1 and three idle workers the first
        // stays and the other two end. A keep of 0 ends every idle worker; a busy one is never
        // ended here.
        if (running < keep) {
            ++running;
            continue;
        }
        bool signalled = false;
        int signal = 0, status = 0;
        end(*worker, signalled, signal, status);
        worker->running = false;
        worker->book.clear();
    }
}

// Makes one try of a request on a place the caller holds. The process survives only an answer
// during which no memory ran out; otherwise it is ended, since half a message could be left on the
// channel.
WorkerPool::Attempt WorkerPool::attempt(Worker& worker, const WorkerRequest& request, int number,
                                        const WorkerStop* stop)
{
    Attempt result;
    const auto observe = [&](WorkerStage stage) {
        if (options_.observer)
            options_.observer(stage, worker.pid, number);
    };
    if (worker.pid <= 0) {
        if (!start(worker, result.error)) {
            result.end = Attempt::End::NotStarted;
            return result;
        }
        observe(WorkerStage::Started);
    }
    // The page lives as long as the process, so the count may hold failures of earlier requests: 3
    // before and 3 after means that this one had none.
    const uint64_t failedBefore = worker.status->failedAllocations.load(std::memory_order_relaxed);
    // One deadline covers sending, decoding and the whole answer. Spawning comes before it and is
    // not counted, though the worker's own preparations after the spawn are.
    const Deadline deadline = std::chrono::steady_clock::now() + options_.timeLimit;
    // With -1 the channel's waits watch only the socket and the deadline.
    const int stopFd = stop != nullptr ? stop->descriptor() : -1;
    ChannelStatus status = sendRequest(worker.channel, request, deadline, stopFd);
    if (status == ChannelStatus::Ok) {
        observe(WorkerStage::RequestSent);
        status = receiveAnswer(
            worker.channel, request.kind, deadline, result.answer,
            [&](AnswerProgress progress) {
                observe(progress == AnswerProgress::HeaderRead ? WorkerStage::AnswerHeaderRead
                                                               : WorkerStage::AnswerPayloadBegun);
            },
            stopFd);
    }
    // Read here because both calls of end() below unmap the page.
    result.memoryRanOut = worker.status->failedAllocations.load(std::memory_order_relaxed) != failedBefore;
    if (status == ChannelStatus::Ok) {
        result.end = Attempt::End::Answered;
        // A worker whose allocations failed may hold what a library lost
        // on the way: it is not used again.
        const bool capHit = options_.memoryCapMiB > 0 && memoryCapIsSet() && result.answer.kind == AnswerKind::Skip
                            && result.answer.skip.kind == SkipKind::OutOfMemory;
        // A worker can report that memory ran out although its count did not move. Under a cap
        // this is treated the same, so the process is replaced and request() tries again.
        if (capHit)
            result.memoryRanOut = true;
        // The answer is already in result, so ending the process loses nothing, and pages that
        // came in spite of a failed allocation are still used.
        if (result.memoryRanOut) {
            bool signalled = false;
            int signal = 0, exitStatus = 0;
            end(worker, signalled, signal, exitStatus);
        }
        return result;
    }
    bool signalled = false;
    // Must come before the switch, which needs the signal to tell a crash from an exit.
    end(worker, signalled, result.signal, result.exitStatus);
    signalled = result.signal != 0;
    switch (status) {
    case ChannelStatus::TimedOut:
        result.end = Attempt::End::TimedOut;
        break;
    case ChannelStatus::Malformed:
        result.end = Attempt::End::Malformed;
        break;
    case ChannelStatus::Stopped:
        result.end = Attempt::End::Stopped;
        break;
    case ChannelStatus::Closed:
        result.end = signalled ? Attempt::End::Signalled : Attempt::End::Exited;
        break;
    default:
        result.end = signalled ? Attempt::End::Signalled : Attempt::End::Broken;
        break;
    }
    return result;
}

// Gives a request that the picture worker turned down to the main program in the same place. It
// counts as part of the same try, so `number` stays as it is.
WorkerPool::Attempt WorkerPool::attemptOnFullWorker(Worker& worker, const WorkerRequest& request, int number,
                                                    const WorkerStop* stop)
{
    if (options_.observer && !worker.full)
        options_.observer(WorkerStage::HandedOn, worker.pid, number);
    bool signalled = false;
    int signal = 0, exitStatus = 0;
    // The picture program's process has to go first, because attempt() starts a new one only where
    // there is none.
    end(worker, signalled, signal, exitStatus);
    if (worker.full) {
        // Only the picture worker hands a request on.
        Attempt malformed;
        malformed.end = Attempt::End::Malformed;
        return malformed;
    }
    // Set before attempt(), since start() chooses the program by it. It is not cleared again, so
    // later processes in this place run the main program from the start.
    worker.full = true;
    return attempt(worker, request, number, stop);
}

SkipReason WorkerPool::reasonFor(const Attempt& attempt) const
{
    using End = Attempt::End;
    // Tested first, so a worker that ran out of time is reported so even if allocations failed as
    // well.
    if (attempt.end == End::TimedOut)
        return SkipReason{SkipKind::NotAPicture, "stopped after " + secondsText(options_.timeLimit) + " s", {}};
    // Comes before the kind of end because a lack of memory often shows as a crash: a worker that
    // aborts after a failed allocation is reported for its memory and not for SIGABRT.
    if (attempt.memoryRanOut) {
        if (options_.memoryCapMiB > 0 && memoryCapIsSet())
            return SkipReason{SkipKind::OutOfMemory,
                              "stopped: it needed more than " + std::to_string(options_.memoryCapMiB) + " MiB", {}};
        return SkipReason{SkipKind::OutOfMemory, "out of memory", {}};
    }
    switch (attempt.end) {
    case End::Signalled:
        return SkipReason{SkipKind::NotAPicture, "the decoder crashed (" + signalName(attempt.signal) + ")", {}};
    case End::Exited:
        // This status speaks of the worker's own setup and not of the picture, hence CannotRead.
        if (attempt.exitStatus == workerConfinementStatus)
            return SkipReason{SkipKind::CannotRead, "the decoding worker cannot confine itself", {}};
        return SkipReason{SkipKind::NotAPicture,
                          "the decoder ended (exit status " + std::to_string(attempt.exitStatus) + ")", {}};
    case End::Malformed:
        return SkipReason{SkipKind::NotAPicture, "the decoder's answer was malformed", {}};
    case End::NotStarted:
        return SkipReason{SkipKind::CannotRead, "the decoding worker cannot be started", attempt.error};
    // Only Broken comes here: request() returns before this for Stopped, and passes Answered on
    // only when memory ran out, which is handled above.
    default:
        return SkipReason{SkipKind::NotAPicture, "the decoder's channel failed", {}};
    }
}

// Returns either an answer or, with `answer` empty, the reason for the last failure. The answer
// can itself be a Skip.
WorkerResult WorkerPool::request(const WorkerRequest& request, const std::string& affinity, const WorkerStop* stop,
                                 BookWorker rule)
{
    WorkerResult result;
    // The failed process has been ended, so the second try gets a new one or another worker. A
    // worker spoilt by an earlier request therefore does not decide the result.
    for (int number = 1; number <= 2; ++number) {
        Worker* worker = acquire(affinity, rule, stop);
        if (worker == nullptr) {
            result.stopped = true;
            result.failure = stoppedReason();
            return result;
        }
        Attempt tried;
        try {
            tried = attempt(*worker, request, number, stop);
            if (tried.end == Attempt::End::Answered && tried.answer.kind == AnswerKind::NeedsFullWorker)
                tried = attemptOnFullWorker(*worker, request, number, stop);
        } catch (...) {
            // Without this the place would stay busy for good, and threads waiting for it would
            // never go on. No book is noted, as the request did not finish.
            release(*worker, {});
            throw;
        }
        // Done before the result is judged, so that every path below leaves the place free.
        release(*worker, affinity);
        if (tried.end == Attempt::End::Stopped) {
            result.stopped = true;
            result.failure = stoppedReason();
            return result;
        }
        // A Skip with memory to spare is the decoder's verdict and is not tried again. A Skip
        // after failed allocations might have come from the shortage, so it counts as a failure;
        // pages are kept either way.
        const bool failed = tried.end != Attempt::End::Answered
                            || (tried.memoryRanOut && tried.answer.kind == AnswerKind::Skip);
        if (!failed) {
            result.answer = std::move(tried.answer);
            return result;
        }
        // The second failure replaces the first, so the caller sees the last reason.
        result.failure = reasonFor(tried);
    }
    return result;
}

// Turns the outcome into what callers of the page methods get: usable pages, or a reason with
// usable left unset.
WorkerPages WorkerPool::pagesOf(WorkerResult result) const
{
    WorkerPages pages;
    if (!result.answer) {
        pages.reason = std::move(result.failure);
        pages.stopped = result.stopped;
        return pages;
    }
    WorkerAnswer& answer = *result.answer;
    // Taken before the kind is looked at, so a skipped picture reports its peak memory too.
    pages.workerPeakKiB = answer.peakKiB;
    if (answer.kind != AnswerKind::Pages) {
        pages.reason = std::move(answer.skip);
        return pages;
    }
    pages.usable = true;
    pages.displayWidth = answer.displayWidth;
    pages.displayHeight = answer.displayHeight;
    pages.pages = std::move(answer.pages);
    pages.pixels = std::move(answer.pixels);
    pages.archiveSkipsCheaply = answer.archiveSkipsCheaply;
    return pages;
}

WorkerPages WorkerPool::preparePicture(const std::string& path, ImageFormat format, const ExportOptions& options,
                                       const WorkerCall& call)
{
    OpenedFile file(path);
    WorkerPages pages;
    if (!openPicture(file, pages.reason))
        return pages;
    WorkerRequest request;
    request.kind = RequestKind::PreparePicture;
    request.format = format;
    request.options = options;
    request.withPixels = call.pagePixels;
    request.fd = file.fd;
    // No affinity is given, as one picture has nothing to gain from the worker that read the last
    // one.
    return pagesOf(this->request(request, {}, call.stop));
}

WorkerPages WorkerPool::preparePicture(std::span<const uint8_t> bytes, ImageFormat format, const ExportOptions& options,
                                       const WorkerCall& call)
{
    WorkerPages pages;
    // Bytes in memory are held to the limit for archive entries, not to the one for picture files.
    if (bytes.size() > maxArchiveEntryBytes) {
        pages.reason = SkipReason{SkipKind::TooLarge, "the file is too large", {}};
        return pages;
    }
    WorkerRequest request;
    request.kind = RequestKind::PreparePicture;
    request.format = format;
    request.options = options;
    request.hasBytes = true;
    request.withPixels = call.pagePixels;
    // Copied into the request, so the caller's bytes need to last only for this call.
    request.bytes.assign(bytes.begin(), bytes.end());
    return pagesOf(this->request(request, {}, call.stop));
}

WorkerPages WorkerPool::prepareTiffPage(const std::string& path, int32_t directory, const ExportOptions& options,
                                        const WorkerCall& call)
{
    OpenedFile file(path);
    WorkerPages pages;
    if (!openPicture(file, pages.reason))
        return pages;
    WorkerRequest request;
    request.kind = RequestKind::PreparePicture;
    request.format = ImageFormat::Tiff;
    // A negative directory is taken as the first one, 0.
    request.tiffDirectory = directory < 0 ? 0 : directory;
    request.options = options;
    request.withPixels = call.pagePixels;
    request.fd = file.fd;
    return pagesOf(this->request(request, {}, call.stop));
}

WorkerPages WorkerPool::renderPdfPage(const std::string& path, int32_t pageNumber, const ExportOptions& options,
                                      const WorkerCall& call)
{
    OpenedFile file(path);
    WorkerPages pages;
    if (!openBook(file, "not a PDF that can be read", pages.reason))
        return pages;
    WorkerRequest request;
    request.kind = RequestKind::RenderPdfPage;
    // Callers count pages from 1 and the worker from 0: page 1 is sent as index 0.
    request.pageIndex = pageNumber - 1;
    request.options = options;
    request.withPixels = call.pagePixels;
    request.fd = file.fd;
    // The path as affinity leads the next page of the same PDF to the worker that read this one,
    // if it is free.
    return pagesOf(this->request(request, path, call.stop));
}

WorkerPageCount WorkerPool::countPdfPages(const std::string& path, const WorkerCall& call)
{
    OpenedFile file(path);
    WorkerPageCount count;
    if (!openBook(file, "not a PDF that can be read", count.reason))
        return count;
    WorkerRequest request;
    request.kind = RequestKind::CountPdfPages;
    request.fd = file.fd;
    // Also noted under the path, so that rendering afterwards prefers the worker that counted.
    WorkerResult result = this->request(request, path, call.stop);
    if (!result.answer)
        count.reason = std::move(result.failure);
    else if (result.answer->kind != AnswerKind::PageCount)
        count.reason = std::move(result.answer->skip);
    else {
        count.ok = true;
        count.pages = result.answer->pageCount;
    }
    return count;
}

WorkerListing WorkerPool::listArchive(const std::string& path, int64_t maxPictures, const WorkerCall& call)
{
    OpenedFile file(path);
    WorkerListing listing;
    if (!openBook(file, "the archive cannot be opened", listing.reason))
        return listing;
    WorkerRequest request;
    request.kind = RequestKind::ListArchive;
    request.maxPictures = maxPictures;
    request.fd = file.fd;
    // Listing has no affinity, so acquire() leaves workers that hold a book to the last.
    WorkerResult result = this->request(request, {}, call.stop);
    if (!result.answer) {
        listing.reason = std::move(result.failure);
    } else if (result.answer->kind != AnswerKind::Listing) {
        listing.reason = std::move(result.answer->skip);
    } else if (int64_t(result.answer->listing.pictures.size()) > std::max<int64_t>(0, maxPictures)) {
        // The worker's count is not taken on its word: with maxPictures at 10 a listing of 11 is
        // refused whole, not cut short. A negative maxPictures allows only an empty listing.
        listing.reason = SkipReason{SkipKind::NotAPicture, "the decoder's answer was malformed", {}};
    } else {
        listing.ok = true;
        listing.listing = std::move(result.answer->listing);
    }
    return listing;
}

WorkerTiffPages WorkerPool::listTiffPages(const std::string& path, int32_t maxPages, const WorkerCall& call)
{
    OpenedFile file(path);
    WorkerTiffPages listing;
    if (!openPicture(file, listing.reason))
        return listing;
    WorkerRequest request;
    request.kind = RequestKind::ListTiffPages;
    // The field that bounds an archive's pictures carries the bound on pages here.
    request.maxPictures = maxPages;
    request.fd = file.fd;
    WorkerResult result = this->request(request, {}, call.stop);
    if (!result.answer) {
        listing.reason = std::move(result.failure);
    } else if (result.answer->kind != AnswerKind::TiffPages) {
        listing.reason = std::move(result.answer->skip);
    } else if (int64_t(result.answer->tiffPages.directories.size()) > std::max<int64_t>(0, maxPages)) {
        // The same check as in listArchive(), applied to the number of directories.
        listing.reason = SkipReason{SkipKind::NotAPicture, "the decoder's answer was malformed", {}};
    } else {
        listing.ok = true;
        listing.pages = std::move(result.answer->tiffPages);
    }
    return listing;
}

WorkerBookKind WorkerPool::sniffBookKind(const std::string& path, const WorkerCall& call)
{
    OpenedFile file(path);
    WorkerBookKind sniffed;
    struct stat status {};
    // Only a regular file can be a book; anything else is not sent.
    if (file.fd < 0 || ::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        // Answered without a worker: ok is set and kind keeps its initial value, so this is a
        // finding and not a failure.
        sniffed.ok = true;
        return sniffed;
    }
    WorkerRequest request;
    request.kind = RequestKind::SniffBookKind;
    request.fd = file.fd;
    WorkerResult result = this->request(request, {}, call.stop);
    if (!result.answer) {
        sniffed.reason = std::move(result.failure);
    } else if (result.answer->kind != AnswerKind::BookKind) {
        sniffed.reason = std::move(result.answer->skip);
    } else {
        sniffed.ok = true;
        sniffed.kind = result.answer->bookKind;
    }
    return sniffed;
}

WorkerPages WorkerPool::prepareArchiveEntry(const std::string& path, int64_t ordinal, const std::string& entryPath,
                                            ImageFormat format, const ExportOptions& options, BookWorker rule,
                                            const WorkerCall& call)
{
    OpenedFile file(path);
    WorkerPages pages;
    if (!openBook(file, "the archive cannot be opened", pages.reason))
        return pages;
    WorkerRequest request;
    request.kind = RequestKind::PrepareArchiveEntry;
    request.ordinal = ordinal;
    request.entryPath = entryPath;
    request.format = format;
    request.options = options;
    request.withPixels = call.pagePixels;
    request.fd = file.fd;
    // The path together with the rule decides the worker. With BookWorker::Wait the request waits
    // for the one that last read this archive, even while others are free; otherwise that one is
    // only preferred.
    return pagesOf(this->request(request, path, call.stop, rule));
}

std::vector<pid_t> WorkerPool::workerProcessIds() const
{
    std::lock_guard lock(mutex_);
    std::vector<pid_t> ids;
    for (const std::unique_ptr<Worker>& worker : workers_) {
        if (worker->pid > 0)
            ids.push_back(worker->pid);
    }
    return ids;
}

} // namespace pagrin
