// Hostile pictures through the whole export, the engine's and the command
// line's: damaged and hostile files are skipped (or decoded, where they are
// whole pictures of another format), the good ones are exported, nothing
// crashes or hangs, and memory stays bounded.

#include "InProcessBookReader.h"
#include "HostileSet.h"
#include "ReliabilitySupport.h"
#include "image/PagePreparer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <fstream>

namespace pagrin::test {
namespace {

namespace fs = std::filesystem;

using Pages = std::vector<std::vector<uint8_t>>;

// The hostile set on disk, with the page each file must give.
class HostileFolder {
public:
    explicit HostileFolder(const HostileSetOptions& options = {}) : set_(hostileSet(options))
    {
        fs::create_directories(dir_.path() / "in");
        fs::create_directories(dir_.path() / "ref");
        fs::create_directories(dir_.path() / "out");
        std::sort(set_.begin(), set_.end(), [](const HostileFile& a, const HostileFile& b) { return a.name < b.name; });
        // The reference pages are made in the test's own process.
        PagePreparer preparer;
        std::map<Bytes, Pages> known;
        for (size_t i = 0; i < set_.size(); ++i) {
            const HostileFile& f = set_[i];
            const std::string path = dir_.file("in/" + f.name);
            writeBytes(path, f.bytes);
            paths_.push_back(path);
            if (f.reference.empty())
                continue;
            auto found = known.find(f.reference);
            if (found == known.end()) {
                const std::string ref = dir_.file("ref/" + std::to_string(i) + f.referenceExtension);
                writeBytes(ref, f.reference);
                const Clip clip(ref);
                EXPECT_TRUE(preparer.preparePages(ref, clip.format, ExportOptions()))
                    << "reference of " << f.name << ": " << preparer.lastError();
                Pages pages;
                for (int p = 0; p < preparer.pageCount(); ++p)
                    pages.push_back(preparer.pageJpeg(p));
                found = known.emplace(f.reference, std::move(pages)).first;
            }
            references_[clipName(f.name)] = found->second;
        }
    }

    static std::string clipName(const std::string& fileName) { return fileName.substr(0, fileName.rfind('.')); }

    const std::vector<HostileFile>& set() const { return set_; }
    const std::vector<std::string>& paths() const { return paths_; }
    // The clips the set gives: a clip a page.
    size_t clipTotal() const
    {
        size_t total = 0;
        for (const HostileFile& f : set_)
            total += size_t(f.copies);
        return total;
    }
    std::string input() const { return dir_.file("in"); }
    std::string target() const { return dir_.file("out/book.swf"); }
    std::string partsFolder() const { return dir_.file("out/book_files") + "/"; }

    // Checks an export of the whole set in name order, given the names of
    // the clips it reports as skipped: each file that must be skipped was,
    // every other gave the page it must give, and every part is whole.
    void verify(const std::set<std::string>& skipped) const
    {
        int parts = 0;
        const Pages pages = allPageStreams(partsFolder(), &parts);
        EXPECT_GE(parts, 2) << "the part size makes several parts";
        size_t next = 0;
        int converted = 0;
        for (const HostileFile& f : set_) {
            const std::string name = clipName(f.name);
            if (skipped.count(name)) {
                EXPECT_TRUE(f.reference.empty() || f.maySkip) << f.name << " was skipped but is a whole picture";
                continue;
            }
            ++converted;
            if (f.reference.empty() && !f.maySkip) {
                ADD_FAILURE() << f.name << " must be skipped but gave a page";
                ++next;
                continue;
            }
            const auto ref = references_.find(name);
            if (ref == references_.end()) {
                ++next;  // may give any page (the bomb's 64 x 64 rows are whole)
                continue;
            }
            for (int copy = 0; copy < f.copies; ++copy) {
                for (const std::vector<uint8_t>& want : ref->second) {
                    ASSERT_LT(next, pages.size()) << "pages missing from " << f.name << " on";
                    EXPECT_TRUE(pages[next] == want) << f.name << " gave another page than its whole picture";
                    ++next;
                }
            }
        }
        EXPECT_EQ(next, pages.size()) << "pages beyond the converted clips";
        EXPECT_GE(converted, 3 * 7) << "the good pictures and those under wrong names";
    }

private:
    TempFolder dir_;
    std::vector<HostileFile> set_;
    std::vector<std::string> paths_;
    std::map<std::string, Pages> references_;
};

// A skipped picture of the set is told by its path; the checks go by the
// clip's name.
std::string clipNameOf(const std::string& path)
{
    const std::string file = path.substr(path.rfind('/') + 1);
    return file.substr(0, file.rfind('.'));
}

class HostileEngineExport : public ::testing::TestWithParam<int> {};

TEST_P(HostileEngineExport, SkipsEveryHostilePictureAndExportsTheRest)
{
    const HostileFolder folder;
    RecordProperty("hostile_set", describe(folder.set()));
    ClipList clips;
    // Through the adder, as the front ends add them: a TIFF of two pages
    // becomes two clips.
    int32_t maxClips = 100000;
    ClipAdder adder(clips, maxClips, [] {}, inProcessBooks());
    adder.addBatch(folder.paths());
    ASSERT_EQ(size_t(clips.count()), folder.clipTotal());

    ExportOptions options;
    options.maxPartSize = 2000;
    ExportRun run;
    const int threadsBefore = threadCount();
    runExport(run, clips, folder.target(), options, GetParam());
    EXPECT_EQ(threadCountSettledAt(threadsBefore), threadsBefore) << "a thread of the export is still running";

    EXPECT_TRUE(run.result.ok()) << ::testing::PrintToString(run.result);
    EXPECT_EQ(run.result.failure, ExportFailure::None);
    EXPECT_TRUE(isWholeMovie(folder.target()));
    const std::set<std::string> skippedPaths(run.listener.skipped.begin(), run.listener.skipped.end());
    for (const std::string& path : skippedPaths)
        EXPECT_EQ(std::count(run.listener.skipped.begin(), run.listener.skipped.end(), path), 1) << path;
    std::set<std::string> skipped;
    for (const std::string& path : skippedPaths)
        skipped.insert(clipNameOf(path));
    EXPECT_EQ(run.listener.progress.size() + skipped.size(), folder.clipTotal());
    folder.verify(skipped);
}

INSTANTIATE_TEST_SUITE_P(Threads, HostileEngineExport, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "Threads";
                         });

// The names pagrin-cli reports on its "skipped: NAME: reason" lines.
std::set<std::string> skippedNamesIn(const std::string& err)
{
    std::set<std::string> names;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("skipped: ", 0) != 0)
            continue;
        line.erase(0, 9);
        names.insert(clipNameOf(line.substr(0, line.find(": "))));
    }
    return names;
}

TEST(HostileCommandLine, SkipsEveryHostilePictureWithBoundedMemory)
{
    const HostileFolder folder;
    std::vector<std::string> args = {"--jobs", "2", "--part-size", "2000", "--no-sort", "-o", folder.target(), "--"};
    args.insert(args.end(), folder.paths().begin(), folder.paths().end());
    const ProgramResult r = runCli(args);
    ASSERT_FALSE(r.timedOut) << "pagrin-cli did not finish in time";
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(isWholeMovie(folder.target()));
    const std::set<std::string> skipped = skippedNamesIn(r.err);
    EXPECT_NE(r.err.find("done: " + std::to_string(folder.clipTotal() - skipped.size()) + " pages"),
              std::string::npos)
        << r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);
    folder.verify(skipped);

    // Two threads, each with at most one picture in hand: the hostile files
    // claim up to 2^32 pixels but must not get the memory for them.
    RecordProperty("peak_rss_mib", std::to_string(int(peakMiB(r))));
    if (residentMemoryIsMeaningful) {
        EXPECT_LT(peakMiB(r), 512.0) << "peak resident memory of pagrin-cli over the hostile set";
    }
}

} // namespace
} // namespace pagrin::test
