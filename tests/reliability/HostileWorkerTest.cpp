// Pictures that would take the program down, through pagrin-cli with a
// lowered worker cap: a HEIF whose decoder asks for far more memory than
// its picture needs and a PNG decompression bomb are skipped with their
// reasons, the export goes on with the other pictures, and pagrin-cli's own
// memory stays small: the pictures were the workers'.

#include "HostilePictures.h"
#include "ReliabilitySupport.h"
#include "worker/Sanitizers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace pagrin::test {
namespace {

namespace fs = std::filesystem;

// The peak the preloaded library wrote, in MiB; negative when none.
double ownPeakMiB(const std::string& file)
{
    std::ifstream in(file);
    double kib = -1024;
    in >> kib;
    return kib / 1024;
}

TEST(HostileWorkers, ThroughTheCommandLineUnderALoweredCapTheyAreSkippedAndTheProgramStaysSmall)
{
    if (builtWithSanitizer)
        GTEST_SKIP() << "sanitizer builds start their workers without the memory cap";
    TempFolder dir;
    const fs::path in = dir.path() / "in";
    fs::create_directories(in);
    writeJpeg((in / "01.jpg").string(), 700, 1000, scanLike(700, 1000, 1));
    fs::copy_file(PAGRIN_WORKER_FIXTURES "/heif-oom-1.heic", in / "02-heif.heic");
    writeBytes((in / "03-bomb.png").string(), pngBombHugeHeader(size_t(64) << 20));
    writeJpeg((in / "04.jpg").string(), 720, 1020, scanLike(720, 1020, 4));
    const std::string peakFile = dir.file("peak");

    ProgramOptions measured;
    measured.inChild = [&] {
        return ::setenv("LD_PRELOAD", PAGRIN_OWN_PEAK_LIBRARY, 1) == 0
               && ::setenv("PAGRIN_OWN_PEAK_FILE", peakFile.c_str(), 1) == 0;
    };
    const ProgramResult r =
        runCli({"--worker-memory", "256", "--jobs", "2", "-o", dir.file("out/book.swf"), in.string()}, measured);
    ASSERT_FALSE(r.timedOut);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("skipped: 02-heif.heic: not enough memory (stopped: it needed more than 256 MiB)\n"),
              std::string::npos)
        << r.err;
    // The bomb's header claims more pixels than the decoder takes: its own refusal.
    EXPECT_NE(r.err.find("skipped: 03-bomb.png: not a picture, or a damaged one (PNG: picture of 65535 x 65535 pixels"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("done: 2 pages"), std::string::npos) << r.err;
    EXPECT_EQ(allPageStreams(dir.file("out/book_files") + "/").size(), 2u);

    const double own = ownPeakMiB(peakFile);
    ASSERT_GT(own, 0) << "the preloaded library wrote no peak";
    EXPECT_LT(own, 128) << "pagrin-cli's own peak, in MiB";
}

// An option out of its range is a usage error that names it and its range.
TEST(HostileWorkers, AWorkerCapBelowTheLeastIsAUsageError)
{
    for (const char* value : {"63", "0", "-5", "lots", "99999999999"}) {
        const ProgramResult r = runCli({"--worker-memory", value, "-o", "/tmp/never.swf", "x.jpg"});
        EXPECT_EQ(r.exitCode, 2) << value;
        const std::string firstLine = r.err.substr(0, r.err.find('\n'));
        EXPECT_EQ(firstLine, std::string("pagrin-cli: option --worker-memory needs a whole number of at least 64, not '")
                                 + value + "'")
            << value;
    }
}

} // namespace
} // namespace pagrin::test
