#include "worker/Confinement.h"

#include "worker/Sanitizers.h"

#include <fcntl.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sched.h>

namespace pagrin {

namespace {

std::string withErrno(const char* what, int error)
{
    return std::string(what) + ": " + std::strerror(error);
}

// The filter. Anything not named here fails with EPERM, as a call the
// worker has no right to: open and openat above all (libraries that look
// for a file then go without it), socket, connect and the rest of the
// network, stat of paths, ioctl, kill of other processes. A few calls
// that no decoder makes, and that an attacker who took over a decoder
// would want, end the worker at once instead.
class Filter {
public:
    explicit Filter(int channel) : channel_(channel), context_(seccomp_init(SCMP_ACT_ERRNO(EPERM))) {}
    ~Filter()
    {
        if (context_ != nullptr)
            seccomp_release(context_);
    }

    bool build(std::string& error)
    {
        if (context_ == nullptr) {
            error = "the system call filter cannot be made";
            return false;
        }
        // On every thread: the libraries' thread pools (OpenMP's among
        // them) may have started during the warm-up.
        seccomp_attr_set(context_, SCMP_FLTATR_CTL_TSYNC, 1);

        // Reading the descriptors the worker holds: the request's file and
        // the socket. The descriptors come only from the program.
        for (int call : {SCMP_SYS(read), SCMP_SYS(readv), SCMP_SYS(pread64), SCMP_SYS(preadv), SCMP_SYS(preadv2),
                         SCMP_SYS(lseek), SCMP_SYS(fstat), SCMP_SYS(close), SCMP_SYS(fcntl)})
            allow(call);
        // glibc's fstat() is newfstatat(fd, "", AT_EMPTY_PATH); a call
        // without that flag looks a path up, which is refused.
        allow(SCMP_SYS(newfstatat), SCMP_A3(SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH));
        allow(SCMP_SYS(statx), SCMP_A2(SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH));
        // Requests (with their descriptor) come on the socket alone, and
        // writing goes there and to the standard output and error.
        allow(SCMP_SYS(recvmsg), SCMP_A0(SCMP_CMP_EQ, uint64_t(channel_)));
        allow(SCMP_SYS(recvfrom), SCMP_A0(SCMP_CMP_EQ, uint64_t(channel_)));
        for (int call : {SCMP_SYS(write), SCMP_SYS(writev)}) {
            for (int fd : {STDOUT_FILENO, STDERR_FILENO, channel_})
                allow(call, SCMP_A0(SCMP_CMP_EQ, uint64_t(fd)));
        }
        // Memory, never executable: no code is loaded after the warm-up.
        allow(SCMP_SYS(mmap), SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));
        allow(SCMP_SYS(mprotect), SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));
        for (int call : {SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(madvise), SCMP_SYS(brk)})
            allow(call);
        // Threads of the decoders (dav1d, libde265, libjxl, OpenMP): clone
        // only for a thread of this process, never a new process; clone3
        // hides its flags in memory, so glibc is told it is missing and
        // falls back to clone.
        allow(SCMP_SYS(clone), SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD));
        rule(SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3));
        for (int call : {SCMP_SYS(futex), SCMP_SYS(set_robust_list), SCMP_SYS(get_robust_list), SCMP_SYS(rseq),
                         SCMP_SYS(sched_yield), SCMP_SYS(sched_getaffinity), SCMP_SYS(getcpu),
                         SCMP_SYS(membarrier)})
            allow(call);
        // Time, and who it is.
        for (int call : {SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres), SCMP_SYS(gettimeofday), SCMP_SYS(time),
                         SCMP_SYS(nanosleep), SCMP_SYS(clock_nanosleep), SCMP_SYS(getpid), SCMP_SYS(gettid),
                         SCMP_SYS(getppid), SCMP_SYS(getuid), SCMP_SYS(geteuid), SCMP_SYS(getgid),
                         SCMP_SYS(getegid)})
            allow(call);
        // Signals of its own: handlers, masks, and raise() (abort()) on
        // itself; never a signal to another process.
        for (int call : {SCMP_SYS(rt_sigaction), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn),
                         SCMP_SYS(sigaltstack), SCMP_SYS(restart_syscall)})
            allow(call);
        allow(SCMP_SYS(tgkill), SCMP_A0(SCMP_CMP_EQ, uint64_t(::getpid())));
        // Its own peak memory for the answers; limits may be read (glibc
        // reads the stack limit when it starts a thread) but not raised.
        allow(SCMP_SYS(getrusage));
        allow(SCMP_SYS(getrlimit));
        allow(SCMP_SYS(prlimit64), SCMP_A2(SCMP_CMP_EQ, 0));
        // glibc's malloc and libstdc++ seed themselves with it.
        allow(SCMP_SYS(getrandom));
        allow(SCMP_SYS(exit));
        allow(SCMP_SYS(exit_group));

        // Never: running a program, a new process, another's memory. A
        // sanitizer runs a symbolizer program for its reports: in such a
        // build these calls only fail, as every call not named here does,
        // so that the report still comes.
        if (!builtWithSanitizer) {
            for (int call : {SCMP_SYS(execve), SCMP_SYS(execveat), SCMP_SYS(fork), SCMP_SYS(vfork),
                             SCMP_SYS(ptrace), SCMP_SYS(process_vm_readv), SCMP_SYS(process_vm_writev)})
                rule(SCMP_ACT_KILL_PROCESS, call);
        }
        if (failed_) {
            error = "the system call filter cannot be made";
            return false;
        }
        return true;
    }

    bool load(std::string& error)
    {
        const int result = seccomp_load(context_);
        if (result != 0) {
            error = withErrno("the system call filter is refused", -result);
            return false;
        }
        return true;
    }

private:
    template <typename... Conditions>
    void rule(uint32_t action, int call, Conditions... conditions)
    {
        if (seccomp_rule_add(context_, action, call, sizeof...(conditions), conditions...) != 0)
            failed_ = true;
    }
    template <typename... Conditions>
    void allow(int call, Conditions... conditions)
    {
        rule(SCMP_ACT_ALLOW, call, conditions...);
    }

    int channel_;
    scmp_filter_ctx context_;
    bool failed_ = false;
};

} // namespace

bool memoryCapApplies()
{
    return !builtWithSanitizer;
}

bool confineWorker(const Confinement& confinement, std::string& error)
{
    // A crashed decoder leaves no core file behind.
    const rlimit noCore{0, 0};
    if (::setrlimit(RLIMIT_CORE, &noCore) != 0) {
        error = withErrno("the core file limit cannot be set", errno);
        return false;
    }
    if (confinement.memoryCapBytes > 0 && memoryCapApplies()) {
        const rlimit cap{rlim_t(confinement.memoryCapBytes), rlim_t(confinement.memoryCapBytes)};
        if (::setrlimit(RLIMIT_DATA, &cap) != 0) {
            error = withErrno("the memory cap cannot be set", errno);
            return false;
        }
    }
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        error = withErrno("no new privileges cannot be set", errno);
        return false;
    }
    Filter filter(confinement.channel);
    return filter.build(error) && filter.load(error);
}

} // namespace pagrin
