// The pool's promises: a worker that crashes, hangs, runs out of memory,
// is killed from outside or answers nonsense costs only itself; the
// request is tried once more in a fresh worker and, failing again, comes
// back as a skip that says what happened. Hostile pictures are refused
// without the program's own memory growing.

#include "ExportTestSupport.h"
#include "TestPictures.h"
#include "TestRequests.h"
#include "WorkerTestSupport.h"
#include "BookFixtures.h"
#include "container/BookKind.h"
#include "container/TiffPages.h"
#include "image/PagePreparer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace pagrin::test {
namespace {

// How often a worker was started for the pool's requests.
struct StartCounter {
    // Atomic, so that the count holds whichever thread the observer is called on.
    std::atomic<int> starts = 0;
    void attachTo(WorkerPoolOptions& options)
    {
        // The observer keeps a pointer to this counter, so the counter must outlive the pool; the
        // tests declare it first. It takes the one observer the options have, and has to be set
        // before the pool is made from them.
        options.observer = [this](WorkerStage stage, pid_t, int) {
            if (stage == WorkerStage::Started)
                ++starts;
        };
    }
};

TEST(WorkerPool, ACrashIsToldByItsSignalAfterASecondTry)
{
    WorkerPoolOptions options = testPoolOptions();
    StartCounter counter;
    counter.attachTo(options);
    WorkerPool pool(options);
    const WorkerResult result = pool.request(testRequest(Crash));
    ASSERT_FALSE(result.answer);
    EXPECT_EQ(result.failure.kind, SkipKind::NotAPicture);
    if (builtWithSanitizer) {
        // The sanitizer's own handler reports the bad write, and ends the
        // worker in its own way (AddressSanitizer with exit status 1).
        EXPECT_TRUE(result.failure.detail == "the decoder ended (exit status 1)"
                    || result.failure.detail.rfind("the decoder crashed (SIG", 0) == 0)
            << result.failure.detail;
    } else {
        EXPECT_EQ(result.failure.detail, "the decoder crashed (SIGSEGV)");
    }
    // One start for the first try and one for the second, both for a single request.
    EXPECT_EQ(counter.starts, 2);
    // The pool goes on with a fresh worker.
    const WorkerResult after = pool.request(testRequest(TrySocket));
    ASSERT_TRUE(after.answer) << after.failure.detail;
    // Neither crashed worker could be kept, so this request starts the third.
    EXPECT_EQ(counter.starts, 3);
}

TEST(WorkerPool, AHangIsStoppedAtTheTimeLimit)
{
    WorkerPoolOptions options = testPoolOptions();
    // The limit holds for one try, not for the request as a whole, so with 2 s the test takes at
    // least 4 s.
    options.timeLimit = std::chrono::seconds(2);
    StartCounter counter;
    counter.attachTo(options);
    WorkerPool pool(options);
    const auto started = std::chrono::steady_clock::now();
    const WorkerResult result = pool.request(testRequest(Hang));
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(result.answer);
    EXPECT_EQ(result.failure.kind, SkipKind::NotAPicture);
    // The message names the limit of one try, although the caller has waited for two.
    EXPECT_EQ(result.failure.detail, "stopped after 2 s");
    EXPECT_EQ(counter.starts, 2);
    // Two tries of two seconds each, never less.
    EXPECT_GE(took, std::chrono::seconds(4));
}

TEST(WorkerPool, AllocatingWithoutBoundStopsAtTheCap)
{
    if (!capApplies)
        GTEST_SKIP() << "sanitizer builds start their workers without the memory cap";
    WorkerPool pool(testPoolOptions());
    // One library throws std::bad_alloc, another dies on malloc's null.
    for (const TestRequest kind : {AllocateWithNew, AllocateWithMalloc}) {
        // Both ways of dying have to be told as OutOfMemory. The second looks like an ordinary
        // crash from outside, so its signal alone must not decide the reason. The pool is the same
        // for both, so it also has to go on after the first.
        const WorkerResult result = pool.request(testRequest(kind));
        ASSERT_FALSE(result.answer) << kind;
        EXPECT_EQ(result.failure.kind, SkipKind::OutOfMemory) << kind;
        EXPECT_EQ(result.failure.detail, "stopped: it needed more than 256 MiB") << kind;
    }
}

TEST(WorkerPool, BadFramesAreRefusedAndTheWorkerReplaced)
{
    for (const char* bad : {"magic", "length"}) {
        // A pool and a counter of its own for each kind of bad frame, so that the 2 below counts
        // the starts of one request.
        WorkerPoolOptions options = testPoolOptions();
        StartCounter counter;
        counter.attachTo(options);
        WorkerPool pool(options);
        const WorkerResult result = pool.request(testRequest(WriteBadFrame, bad));
        ASSERT_FALSE(result.answer) << bad;
        EXPECT_EQ(result.failure.detail, "the decoder's answer was malformed") << bad;
        // A malformed answer costs the worker its place just as a crash does: the second try goes
        // to a fresh one.
        EXPECT_EQ(counter.starts, 2) << bad;
    }
}

// A page the size of a scan, as a JPEG file.
struct ScanFile {
    // folder has to stay above path: members are initialised in the order they are declared, and
    // path is built from folder. The constructor's body then writes the file once both exist.
    TempFolder folder;
    std::string path = folder.file("scan.jpg");
    ScanFile() { writeJpeg(path, 1800, 2600, scanLike(1800, 2600, 3)); }
};

// The pages a pool must match, made without a worker and with default options, as the requests in
// these tests are. A failed preparation is reported here but still returns, so a caller that
// cannot go on without pages has to check for an empty result.
std::vector<std::vector<uint8_t>> inProcessPages(const std::string& path, ImageFormat format)
{
    PagePreparer preparer;
    EXPECT_TRUE(preparer.preparePages(path, format, ExportOptions{})) << preparer.lastError();
    std::vector<std::vector<uint8_t>> pages;
    for (int i = 0; i < preparer.pageCount(); ++i)
        pages.push_back(preparer.pageJpeg(i));
    return pages;
}

// Where the test kills the worker, by the stage the request has reached.
const WorkerStage killPoints[] = {WorkerStage::Started, WorkerStage::RequestSent, WorkerStage::AnswerHeaderRead,
                                  WorkerStage::AnswerPayloadBegun};

TEST(WorkerPool, AWorkerKilledMidRequestCostsNothing)
{
    const ScanFile scan;
    const std::vector<std::vector<uint8_t>> expected = inProcessPages(scan.path, ImageFormat::Jpeg);
    ASSERT_FALSE(expected.empty());
    for (const WorkerStage point : killPoints) {
        WorkerPoolOptions options = testPoolOptions();
        std::atomic<int> kills = 0;
        options.observer = [&](WorkerStage stage, pid_t worker, int attempt) {
            // Attempts count from 1, so the second try is left alone and can finish the request.
            if (stage == point && attempt == 1) {
                ::kill(worker, SIGKILL);
                ++kills;
            }
        };
        WorkerPool pool(options);
        const WorkerPages pages = pool.preparePicture(scan.path, ImageFormat::Jpeg, ExportOptions{});
        // Checked before the next request, because that one has a first attempt too and may lose
        // its worker again. The count also proves that the stage was reached; without a kill the
        // rest would pass and show nothing.
        EXPECT_EQ(kills, 1) << int(point);
        ASSERT_TRUE(pages.usable) << int(point) << ": " << pages.reason.detail;
        // Equal bytes also mean that what had been read of the dead worker's answer, as at
        // AnswerPayloadBegun, was not mixed into that of the second try.
        EXPECT_EQ(pages.pages, expected) << int(point);
        // And the next request is served as well.
        const WorkerPages again = pool.preparePicture(scan.path, ImageFormat::Jpeg, ExportOptions{});
        ASSERT_TRUE(again.usable) << int(point) << ": " << again.reason.detail;
        EXPECT_EQ(again.pages, expected) << int(point);
    }
}

TEST(WorkerPool, AWorkerKilledOnBothTriesIsToldAsKilled)
{
    const ScanFile scan;
    WorkerPoolOptions options = testPoolOptions();
    options.observer = [&](WorkerStage stage, pid_t worker, int) {
        // No look at the attempt here, so both tries lose their worker once the request is sent.
        if (stage == WorkerStage::RequestSent)
            ::kill(worker, SIGKILL);
    };
    WorkerPool pool(options);
    const WorkerPages pages = pool.preparePicture(scan.path, ImageFormat::Jpeg, ExportOptions{});
    ASSERT_FALSE(pages.usable);
    // A kill from outside is not taken for the memory cap, which would be OutOfMemory.
    EXPECT_EQ(pages.reason.kind, SkipKind::NotAPicture);
    EXPECT_EQ(pages.reason.detail, "the decoder crashed (SIGKILL)");
}

// An interlaced PNG (read whole) of width x height RGB pixels, all black:
// a few hundred KiB whose picture takes width * height * 3 bytes.
std::vector<uint8_t> interlacedPngBomb(uint32_t width, uint32_t height)
{
    const auto chunk = [](std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
        const auto be32 = [&](uint32_t v) {
            for (int i = 3; i >= 0; --i)
                out.push_back(uint8_t(v >> (8 * i)));
        };
        be32(uint32_t(data.size()));
        // Taken after the length, which the CRC leaves out; type and data are covered.
        const size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data.begin(), data.end());
        be32(uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
    };
    std::vector<uint8_t> header;
    for (uint32_t v : {width, height})
        for (int i = 3; i >= 0; --i)
            header.push_back(uint8_t(v >> (8 * i)));
    header.insert(header.end(), {8, 2, 0, 0, 1});  // 8 bits, RGB, interlaced (Adam7)
    // The rows of the seven passes, each with its filter byte.
    const uint32_t startX[] = {0, 4, 0, 2, 0, 1, 0}, startY[] = {0, 0, 4, 0, 2, 0, 1};
    // Pass p takes every stepX[p]th pixel of every stepY[p]th row, beginning at startX[p],
    // startY[p]. These are the Adam7 values, with which the seven passes together hit each pixel
    // exactly once.
    const uint32_t stepX[] = {8, 8, 4, 4, 2, 2, 1}, stepY[] = {8, 8, 8, 4, 4, 2, 2};
    uint64_t raw = 0;
    for (int p = 0; p < 7; ++p) {
        // The division rounds up, so a last partial step still counts: for a width of 12000 the
        // second pass has (12000 - 4 + 7) / 8 = 1500 columns. The comparison before it keeps the
        // unsigned subtraction from wrapping round when the picture is too narrow for the pass.
        const uint64_t columns = width > startX[p] ? (width - startX[p] + stepX[p] - 1) / stepX[p] : 0;
        const uint64_t rows = height > startY[p] ? (height - startY[p] + stepY[p] - 1) / stepY[p] : 0;
        // A pass without columns has no filter bytes either. For 12000 x 12000 the sum is
        // 432,000,000 bytes of pixels and 22,500 filter bytes, one for each row of each pass.
        if (columns > 0)
            raw += rows * (1 + columns * 3);
    }
    z_stream z{};
    deflateInit(&z, 9);
    // Zero serves both as the filter byte for "none" and as a black sample, so one block of 1 MiB
    // can be fed again and again and the full 412 MiB need not exist here.
    std::vector<uint8_t> zeros(1 << 20, 0), idat, out(1 << 16);
    uint64_t left = raw;
    int flush = Z_NO_FLUSH;
    do {
        // A new piece is given once the last is used up. The piece that brings left to 0 also
        // switches to Z_FINISH, and from then on no input is added.
        if (z.avail_in == 0 && flush == Z_NO_FLUSH) {
            const size_t take = size_t(std::min<uint64_t>(left, zeros.size()));
            z.next_in = zeros.data();
            z.avail_in = uInt(take);
            left -= take;
            if (left == 0)
                flush = Z_FINISH;
        }
        // deflate may fill this buffer and still have more to write, so it is offered afresh at
        // each turn. The loop ends when a call with Z_FINISH leaves room in it, which means the
        // stream is complete.
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        deflate(&z, flush);
        idat.insert(idat.end(), out.data(), out.data() + (out.size() - z.avail_out));
    } while (!(flush == Z_FINISH && z.avail_out != 0));
    deflateEnd(&z);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", idat);
    chunk(png, "IEND", {});
    return png;
}

TEST(WorkerPool, HostilePicturesAreRefusedAtTheCapWhileTheProgramStaysSmall)
{
    if (!capApplies)
        GTEST_SKIP() << "sanitizer builds start their workers without the memory cap";
    TempFolder folder;
    const std::string bomb = folder.file("bomb.png");
    // 12000 x 12000: 412 MiB of pixels, within the decoders' pixel limit.
    writeBytes(bomb, interlacedPngBomb(12000, 12000));
    // deflate shrinks a run of zeros about a thousandfold, so 432 MB of rows come to less than
    // half a megabyte, and the size of the file gives no hint of what it unpacks to.
    ASSERT_LT(std::filesystem::file_size(bomb), 2u << 20);
    const std::string heif = PAGRIN_WORKER_FIXTURES "/heif-oom-1.heic";
    // The exact size makes sure the fixture is still the same small file and was not exchanged for
    // another.
    ASSERT_EQ(std::filesystem::file_size(heif), 842u);
    // Found by the long fuzzing campaign: a grid whose header says 26128 x 8
    // while its tiles make a picture of 25088 x 24950, which libheif builds
    // in memory before it compares the two.
    const std::string grid = PAGRIN_WORKER_FIXTURES "/heif-grid-oom-2.heic";

    WorkerPoolOptions options;  // the shipped worker, with the cap lowered
    // 256 MiB lies below the 12000 * 12000 * 3 bytes, or 412 MiB, that the bomb's pixels need.
    options.memoryCapMiB = 256;
    WorkerPool pool(options);
    // A peak does not go down by itself. Without the reset, memory used earlier, for building the
    // bomb or by another test, could hide growth during the requests.
    ASSERT_TRUE(resetResidentPeak());
    const double before = residentPeakMiB();
    for (const auto& [path, format] : {std::pair{heif, ImageFormat::Heif}, std::pair{grid, ImageFormat::Heif},
                                       std::pair{bomb, ImageFormat::Png}}) {
        const WorkerPages pages = pool.preparePicture(path, format, ExportOptions{});
        EXPECT_FALSE(pages.usable) << path;
        EXPECT_EQ(pages.reason.kind, SkipKind::OutOfMemory) << path << ": " << pages.reason.detail;
        EXPECT_EQ(pages.reason.detail, "stopped: it needed more than 256 MiB") << path;
    }
    // The pictures' memory was the workers'; the program holds their
    // answers only.
    EXPECT_LT(residentPeakMiB() - before, 64) << "before: " << before << " MiB";
}

TEST(WorkerPool, ThreadsShareThePool)
{
    TempFolder folder;
    std::vector<std::string> paths;
    std::vector<std::vector<std::vector<uint8_t>>> expected;
    for (int i = 0; i < 3; ++i) {
        paths.push_back(folder.file("page" + std::to_string(i) + ".jpg"));
        // Widths of 700, 1000 and 1300, so an answer given to the wrong thread cannot match the
        // pages it is compared with.
        writeJpeg(paths.back(), 700 + 300 * i, 1000, scanLike(700 + 300 * i, 1000, i));
        expected.push_back(inProcessPages(paths.back(), ImageFormat::Jpeg));
    }
    // Four threads ask a pool of two, so requests have to wait for a worker and workers pass from
    // one thread to another.
    WorkerPool pool(testPoolOptions(2));
    std::mutex mutex;
    std::vector<std::string> failures;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is copied because the loop goes on changing it while the threads run. The rest is
        // shared by reference, which holds because the threads are joined before the test ends.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                // Thread 0 takes the pictures 0, 1, 2 and thread 1 takes 1, 2, 0. Thread 3 runs in
                // step with thread 0, so the same file is also asked for twice at about the same
                // time.
                const size_t i = size_t(t + round) % paths.size();
                const WorkerPages pages = pool.preparePicture(paths[i], ImageFormat::Jpeg, ExportOptions{});
                if (!pages.usable || pages.pages != expected[i]) {
                    std::lock_guard lock(mutex);
                    failures.push_back(paths[i] + ": " + pages.reason.detail);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // front() is evaluated only when the check fails, and then there is a failure to show.
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_LE(pool.workerProcessIds().size(), 2u);
}

TEST(WorkerPool, AStoppedRequestEndsAtOnceAndIsNotTriedAgain)
{
    WorkerPoolOptions options = testPoolOptions();
    WorkerStop stop;
    StartCounter counter;
    // The options hold a single observer and this one has to call the request off as well, so it
    // counts the starts itself instead of using attachTo.
    options.observer = [&](WorkerStage stage, pid_t, int) {
        if (stage == WorkerStage::Started)
            ++counter.starts;
        // Called off while the worker hangs on it, from the requesting
        // thread itself, as another thread would.
        if (stage == WorkerStage::RequestSent)
            stop.stop();
    };
    WorkerPool pool(options);
    const auto started = std::chrono::steady_clock::now();
    const WorkerResult result = pool.request(testRequest(Hang), {}, &stop);
    // The worker would hang until the time limit, so coming back sooner can only be the work of
    // the stop.
    EXPECT_LT(std::chrono::steady_clock::now() - started, options.timeLimit);
    EXPECT_FALSE(result.answer);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(counter.starts, 1) << "a stopped request is not tried again";
    // Asked once stopped, nothing is sent.
    const WorkerResult later = pool.request(testRequest(TrySocket), {}, &stop);
    EXPECT_TRUE(later.stopped);
    // A stop stays set once called, so a request that is given it afterwards does not even start a
    // worker.
    EXPECT_EQ(counter.starts, 1);
    // Other requests go on, in a fresh worker.
    const WorkerResult other = pool.request(testRequest(TrySocket));
    // The observer calls stop for this request too, but the request was not given it and is
    // answered all the same.
    ASSERT_TRUE(other.answer) << other.failure.detail;
    // A second start, as the worker that hung was not kept for further use.
    EXPECT_EQ(counter.starts, 2);
}

TEST(WorkerPool, TiffPagesAndBookKindsAreReadByTheWorker)
{
    TempFolder folder;
    const std::string tiff = PAGRIN_IMAGE_FIXTURES "/tiff_multipage.tif";
    // The PDF has no extension, so its kind can be told from its content alone.
    const std::string pdf = folder.file("book");
    writeBytes(pdf, pdfOfScans({PdfScan{jpegBytes(60, 80, scanLike(60, 80, 1)), 60, 80, 30, 40}}));
    const std::string zip = folder.file("book.cbz");
    writeArchive(zip, ArchiveKind::Zip, {BookEntry::file("1.jpg", jpegBytes(40, 60, scanLike(40, 60, 2)))});
    WorkerPool pool(testPoolOptions());

    const WorkerTiffPages listed = pool.listTiffPages(tiff, 100);
    ASSERT_TRUE(listed.ok) << listed.reason.detail;
    const TiffPages own = listTiffPages(tiff, 100);
    EXPECT_EQ(listed.pages.opened, own.opened);
    EXPECT_EQ(listed.pages.directories, own.directories);
    EXPECT_GT(listed.pages.directories.size(), 1u);
    // The file has more than one directory, as just checked, so a single one here shows that the
    // limit reached the worker.
    EXPECT_EQ(pool.listTiffPages(tiff, 1).pages.directories.size(), 1u);
    const WorkerTiffPages notTiff = pool.listTiffPages(zip, 100);
    // Being no TIFF is a proper answer and not a failure of the worker: ok holds, and opened tells
    // the difference.
    ASSERT_TRUE(notTiff.ok);
    EXPECT_FALSE(notTiff.pages.opened);
    EXPECT_TRUE(notTiff.pages.directories.empty());

    for (const std::string& path : {pdf, zip, tiff, folder.path().string(), folder.file("missing")}) {
        const WorkerBookKind sniffed = pool.sniffBookKind(path);
        // The folder and the missing path have to be answered as well, with whatever
        // bookKindOfFile says of them in process.
        ASSERT_TRUE(sniffed.ok) << path << ": " << sniffed.reason.detail;
        EXPECT_EQ(sniffed.kind, bookKindOfFile(path)) << path;
    }
    // The kinds are named outright for two files, so that the worker and the program agreeing on a
    // wrong one would not pass.
    EXPECT_EQ(pool.sniffBookKind(pdf).kind, BookKind::Pdf);
    EXPECT_EQ(pool.sniffBookKind(zip).kind, BookKind::Archive);
}

TEST(WorkerPool, IdleWorkersBeyondThoseKeptAreEnded)
{
    WorkerPool pool(testPoolOptions(3));
    // Three requests at once need three workers.
    std::vector<std::thread> threads;
    std::atomic<int> answered = 0;
    std::mutex mutex;
    std::condition_variable allThere;
    int there = 0;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&] {
            {
                // The threads wait for one another here, so that the requests go out together;
                // otherwise one worker could serve them in turn. The lock ends with this block,
                // since holding it through the request would put them back in a row.
                std::unique_lock lock(mutex);
                ++there;
                allThere.notify_all();
                allThere.wait(lock, [&] { return there == 3; });
            }
            if (pool.request(testRequest(TrySocket)).answer)
                ++answered;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_EQ(answered, 3);
    // At least one and not exactly three: the threads set out together, but a quick answer can
    // free a worker before another thread has asked for one.
    ASSERT_GE(pool.workerProcessIds().size(), 1u);
    pool.endIdleWorkers(1);
    EXPECT_EQ(pool.workerProcessIds().size(), 1u);
    pool.endIdleWorkers(0);
    // Keeping none is allowed too, and leaves a pool without processes that still serves the
    // request below.
    EXPECT_TRUE(pool.workerProcessIds().empty());
    EXPECT_TRUE(pool.request(testRequest(TrySocket)).answer) << "a worker starts again when needed";
}

TEST(WorkerPool, AMissingWorkerProgramIsToldAsSuch)
{
    WorkerPoolOptions options;
    options.program = "/nonexistent/pagrin-worker";
    WorkerPool pool(options);
    const ScanFile scan;
    const WorkerPages pages = pool.preparePicture(scan.path, ImageFormat::Jpeg, ExportOptions{});
    ASSERT_FALSE(pages.usable);
    // CannotRead and not NotAPicture: without a worker nobody has looked at the picture, so the
    // fault must not be put on it.
    EXPECT_EQ(pages.reason.kind, SkipKind::CannotRead);
    EXPECT_EQ(pages.reason.detail, "the decoding worker cannot be started");
    // The system's own error for the failed start has to reach the caller, here that the program
    // does not exist.
    EXPECT_EQ(pages.reason.error, std::error_code(ENOENT, std::system_category()));
}

} // namespace
} // namespace pagrin::test
