// A decoding worker killed during an export costs nothing: the request is
// tried again in a fresh worker, and the movies are those of an export that
// nothing disturbed, byte for byte, at one thread and at several. The
// points of the kill come from a fixed list.

#include "BookFixtures.h"
#include "ExportTestSupport.h"
#include "InProcessBookReader.h"
#include "worker/WorkerPool.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <filesystem>
#include <utility>

namespace pagrin::test {
namespace {

namespace fs = std::filesystem;

// Where a worker is killed: at a stage of the request with that number
// (counting each request's first try, from 1; 0: the last request).
struct KillPoint {
    const char* what;
    WorkerStage stage;
    int request;
};

const KillPoint killPoints[] = {
    {"after the first answer, before the second request is read", WorkerStage::RequestSent, 2},
    {"mid-answer", WorkerStage::AnswerPayloadBegun, 3},
    {"as the answer's header came", WorkerStage::AnswerHeaderRead, 5},
    {"during the last clip", WorkerStage::RequestSent, 0},
};

// The book: pictures, a solid 7z whose entries a fresh worker must reach
// again, and a PDF.
std::vector<std::string> writeBook(const TempFolder& dir)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i) {
        paths.push_back(dir.file("p" + std::to_string(i) + ".jpg"));
        writeJpeg(paths.back(), 500 + 150 * i, 700, scanLike(500 + 150 * i, 700, i));
    }
    std::vector<BookEntry> entries;
    for (int i = 0; i < 4; ++i)
        entries.push_back(BookEntry::file(std::to_string(10 + i) + ".jpg", jpegBytes(420, 600, scanLike(420, 600, 10 + i))));
    paths.push_back(dir.file("book.cb7"));
    writeArchive(paths.back(), ArchiveKind::SevenZip, entries);
    paths.push_back(dir.file("scans.pdf"));
    writeBytes(paths.back(), pdfOfScans({PdfScan{jpegBytes(600, 850, scanLike(600, 850, 20)), 600, 850, 420, 595},
                                         PdfScan{jpegBytes(600, 850, scanLike(600, 850, 21)), 600, 850, 420, 595}}));
    return paths;
}

struct Movies {
    std::vector<std::vector<uint8_t>> files;  // the index movie, then the parts
    int requests = 0;                         // requests sent (first tries)
    int kills = 0;
};

Movies exportWith(const std::vector<std::string>& inputs, const std::string& folder, int32_t threads,
                  const KillPoint* kill, int lastRequest)
{
    ClipList clips;
    const int32_t limit = 100;
    ClipAdder adder(clips, limit, nullptr, inProcessBooks());
    int32_t position = -1;
    for (const std::string& input : inputs)
        adder.addDroppedPath(input, position);
    Movies movies;
    std::atomic<int> requests = 0;
    std::atomic<int> kills = 0;
    WorkerPoolOptions options;
    options.workers = threads;
    // Each request knows its number when it is sent; the kill comes at the
    // stage of the request with the number asked for.
    options.observer = [&](WorkerStage stage, pid_t worker, int attempt) {
        if (attempt != 1)
            return;
        thread_local int number = 0;
        // A request the picture worker hands on keeps its number.
        thread_local bool handedOn = false;
        if (stage == WorkerStage::HandedOn)
            handedOn = true;
        else if (stage == WorkerStage::RequestSent && !std::exchange(handedOn, false))
            number = ++requests;
        if (kill == nullptr || stage != kill->stage)
            return;
        const int wanted = kill->request > 0 ? kill->request : lastRequest;
        if (number == wanted) {
            ::kill(worker, SIGKILL);
            ++kills;
        }
    };
    WorkerPool pool(options);
    fs::create_directories(folder);
    ExportRun run;
    run.job.pool = &pool;
    ExportOptions exportOptions;
    exportOptions.maxPartSize = 60000;  // several parts
    runExport(run, clips, folder + "/book.swf", exportOptions, threads);
    EXPECT_TRUE(run.result.ok()) << ::testing::PrintToString(run.result);
    EXPECT_TRUE(run.listener.skipped.empty()) << run.listener.skipped.front();
    movies.files.push_back(readBytes(folder + "/book.swf"));
    for (int n = 1; n <= run.result.partCount; ++n)
        movies.files.push_back(readBytes(folder + "/book_files/" + std::to_string(n) + ".swf"));
    movies.requests = requests;
    movies.kills = kills;
    return movies;
}

TEST(WorkerKilled, AtEveryPointOfTheListTheMoviesAreThoseOfAnUndisturbedExport)
{
    TempFolder dir;
    const std::vector<std::string> inputs = writeBook(dir);
    for (const int32_t threads : {1, 3}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const Movies undisturbed = exportWith(inputs, dir.file("plain-" + std::to_string(threads)), threads, nullptr, 0);
        ASSERT_GT(undisturbed.files.size(), 2u);
        ASSERT_EQ(undisturbed.requests, 10) << "four pictures, four entries, two pages";
        int n = 0;
        for (const KillPoint& point : killPoints) {
            SCOPED_TRACE(point.what);
            const Movies killed = exportWith(inputs, dir.file("killed-" + std::to_string(threads) + "-" + std::to_string(n++)),
                                             threads, &point, undisturbed.requests);
            EXPECT_EQ(killed.kills, 1);
            ASSERT_EQ(killed.files.size(), undisturbed.files.size());
            for (size_t i = 0; i < killed.files.size(); ++i)
                EXPECT_TRUE(killed.files[i] == undisturbed.files[i]) << "file " << i;
        }
    }
}

// The entries of a solid archive are read in one pass whatever the number
// of threads: one worker reads them all, in order.
TEST(WorkerKilled, ASolidArchiveIsReadByOneWorkerAtAnyNumberOfThreads)
{
    TempFolder dir;
    std::vector<BookEntry> entries;
    for (int i = 0; i < 24; ++i)
        entries.push_back(BookEntry::file(std::to_string(100 + i) + ".jpg", jpegBytes(200, 300, scanLike(200, 300, i))));
    const std::string book = dir.file("many.cb7");
    writeArchive(book, ArchiveKind::SevenZip, entries);
    ClipList clips;
    const int32_t limit = 100;
    ClipAdder adder(clips, limit, nullptr, inProcessBooks());
    int32_t position = -1;
    adder.addDroppedPath(book, position);
    ASSERT_EQ(clips.count(), 24);
    std::atomic<int> starts = 0;
    WorkerPoolOptions options;
    options.workers = 4;
    options.observer = [&](WorkerStage stage, pid_t, int) {
        if (stage == WorkerStage::Started)
            ++starts;
    };
    WorkerPool pool(options);
    ExportRun run;
    run.job.pool = &pool;
    runExport(run, clips, dir.file("book.swf"), ExportOptions(), 4);
    ASSERT_TRUE(run.result.ok()) << ::testing::PrintToString(run.result);
    EXPECT_EQ(run.result.pageCount, 24);
    EXPECT_EQ(starts, 1) << "the entries took their turns in one worker";
}

} // namespace
} // namespace pagrin::test
