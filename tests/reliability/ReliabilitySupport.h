#pragma once
// What the reliability tests need beyond the export tests' support and the
// pagrin-cli runner: reading a run's peak memory, counting the threads of this
// process, a small tmpfs of a test's own, and checking every part movie an
// export left behind.

#include "CliRunner.h"
#include "ExportTestSupport.h"

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pagrin::test {

// ThreadSanitizer keeps shadow memory for every byte a program touches, so
// resident memory says little about the program itself under it.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool residentMemoryIsMeaningful = false;
#else
inline constexpr bool residentMemoryIsMeaningful = true;
#endif

// AddressSanitizer marks each allocation in its shadow memory, an eighth of
// the allocation's size, whether the program touches the allocation or not.
#if defined(__SANITIZE_ADDRESS__)
inline double shadowMiB(double allocatedMiB) { return allocatedMiB / 8 + 8; }
#else
inline double shadowMiB(double) { return 0; }
#endif

// The pixel memory of a 16000 x 16000 picture, in MiB.
inline constexpr double sixteenThousandSquaredMiB = 16000.0 * 16000.0 * 3 / (1 << 20);

// Peak resident memory of a finished child, in MiB.
inline double peakMiB(const ProgramResult& r) { return double(r.usage.ru_maxrss) / 1024.0; }

// The threads of this process now (entries of /proc/self/task), once any
// thread a sanitizer starts with the first thread of the process exists.
int threadCount();

// The thread count once it has come down to `expected`, or after two
// seconds. A joined thread can stay listed in /proc/self/task for a moment:
// its join returns as soon as it has cleared its id, before the kernel has
// reaped it, so a count taken straight after a join can be one too high on
// a loaded machine.
int threadCountSettledAt(int expected);

// Runs `work` in a forked child and returns the child's peak resident
// memory in MiB, or a negative value when the child failed (its exit status
// negated).
double childPeakMiB(const std::function<bool()>& work);

// A tmpfs of `bytes` mounted on a fresh folder of its own, unmounted again
// at the end. Mounting needs root (or a user namespace): `mounted()` is false
// and `reason()` says why when it cannot be had.
class SmallTmpfs {
public:
    explicit SmallTmpfs(size_t bytes);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& reason() const { return reason_; }
    const std::string& path() const { return path_; }

private:
    std::optional<TempFolder> mountPoint_;
    std::string path_;
    std::string reason_;
    bool mounted_ = false;
};

// The paths of the part movies 1.swf, 2.swf ... in `partsFolder` (ending in
// '/'), up to the first number that is missing.
std::vector<std::string> partFiles(const std::string& partsFolder);

// Every part in the folder parses as a whole movie (the project's parser);
// returns their page streams in order, all parts one after the other.
std::vector<std::vector<uint8_t>> allPageStreams(const std::string& partsFolder, int* parts = nullptr);

// Whether the file at `path` is a whole movie by the project's parser.
bool isWholeMovie(const std::string& path, std::string* reason = nullptr);

} // namespace pagrin::test
