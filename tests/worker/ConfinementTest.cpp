// A worker is confined before it reads its first request: the seccomp
// filter and no new privileges are on, and what the filter forbids fails.

#include "TestRequests.h"
#include "WorkerTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace pagrin::test {
namespace {

// A worker that has answered once, and so is confined.
pid_t confinedWorker(WorkerPool& pool)
{
    const WorkerResult result = pool.request(testRequest(TryOpen, "/nonexistent"));
    EXPECT_TRUE(result.answer) << result.failure.detail;
    const std::vector<pid_t> ids = pool.workerProcessIds();
    EXPECT_EQ(ids.size(), 1u);
    return ids.empty() ? -1 : ids.front();
}

TEST(Confinement, TheWorkerRunsUnderTheFilterWithoutNewPrivileges)
{
    ASSERT_FALSE(testWorkerProgram().empty()) << "pagrin-worker-test is not beside the tests";
    WorkerPool pool(testPoolOptions());
    const pid_t worker = confinedWorker(pool);
    ASSERT_GT(worker, 0);
    EXPECT_EQ(statusField(worker, "Seccomp"), "2");
    EXPECT_EQ(statusField(worker, "NoNewPrivs"), "1");
}

TEST(Confinement, TheShippedWorkersAreConfinedToo)
{
    for (const std::string_view name : {workerProgramName, pictureWorkerProgramName}) {
        SCOPED_TRACE(std::string(name));
        WorkerPoolOptions options;
        options.program = findWorkerProgram(name);
        ASSERT_FALSE(options.program.empty()) << name << " is not beside the tests";
        WorkerPool pool(options);
        // It knows no test request, and says so.
        const WorkerResult result = pool.request(testRequest(TryOpen, "/etc/passwd"));
        ASSERT_TRUE(result.answer) << result.failure.detail;
        EXPECT_EQ(result.answer->kind, AnswerKind::Skip);
        EXPECT_EQ(result.answer->skip.detail, "the worker does not know this request");
        const std::vector<pid_t> ids = pool.workerProcessIds();
        ASSERT_EQ(ids.size(), 1u);
        EXPECT_EQ(statusField(ids.front(), "Seccomp"), "2");
        EXPECT_EQ(statusField(ids.front(), "NoNewPrivs"), "1");
    }
}

TEST(Confinement, TheMemoryCapIsSet)
{
    if (!capApplies)
        GTEST_SKIP() << "sanitizer builds start their workers without the memory cap";
    WorkerPool pool(testPoolOptions());
    const pid_t worker = confinedWorker(pool);
    ASSERT_GT(worker, 0);
    // "Max data size   SOFT   HARD   bytes": the soft and the hard limit.
    const auto limitOf = [&](const std::string& name) {
        std::ifstream limits("/proc/" + std::to_string(worker) + "/limits");
        std::string line;
        while (std::getline(limits, line)) {
            if (line.rfind(name, 0) != 0)
                continue;
            std::istringstream rest(line.substr(name.size()));
            std::string soft, hard;
            rest >> soft >> hard;
            return soft + " " + hard;
        }
        return std::string();
    };
    const std::string cap = std::to_string(uint64_t(256) << 20);
    EXPECT_EQ(limitOf("Max data size"), cap + " " + cap);
    EXPECT_EQ(limitOf("Max core file size"), "0 0");
}

TEST(Confinement, TheWorkerCannotOpenAFile)
{
    WorkerPool pool(testPoolOptions());
    // Both exist and are readable by the test itself.
    for (const std::string& path : {std::string("/etc/passwd"), std::string(PAGRIN_WORKER_FIXTURES "/heif-oom-1.heic")}) {
        ASSERT_TRUE(std::ifstream(path).good()) << path;
        const WorkerResult result = pool.request(testRequest(TryOpen, path));
        ASSERT_TRUE(result.answer) << result.failure.detail;
        ASSERT_EQ(result.answer->kind, AnswerKind::Value);
        EXPECT_EQ(result.answer->value, EPERM) << path;
    }
}

TEST(Confinement, TheWorkerCannotMakeASocket)
{
    WorkerPool pool(testPoolOptions());
    const WorkerResult result = pool.request(testRequest(TrySocket));
    ASSERT_TRUE(result.answer) << result.failure.detail;
    EXPECT_EQ(result.answer->value, EPERM);
}

TEST(Confinement, AWorkerThatTriesToRunAProgramIsEnded)
{
    WorkerPool pool(testPoolOptions());
    const WorkerResult result = pool.request(testRequest(TryExec));
    if (builtWithSanitizer) {
        // The sanitizers run a symbolizer for their reports: there the
        // call only fails.
        ASSERT_TRUE(result.answer) << result.failure.detail;
        EXPECT_EQ(result.answer->value, EPERM);
        return;
    }
    ASSERT_FALSE(result.answer);
    EXPECT_EQ(result.failure.kind, SkipKind::NotAPicture);
    EXPECT_EQ(result.failure.detail, "the decoder crashed (SIGSYS)");
}

} // namespace
} // namespace pagrin::test
