// The whole export through the engine: part grouping, ids, placements, the
// index movie, the failure table and cancellation.

#include "ExportTestSupport.h"
#include "worker/WorkerPool.h"
#include "export/IndexMovieBuilder.h"
#include "export/PartRule.h"
#include "image/PageJpeg.h"
#include "templates/TemplateLoader.h"
#include "templates/TemplateResources.h"
#include "tests/image/NewFormatPictures.h"
#include "tests/support/ScopedSeam.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <fstream>
#include <functional>
#include <optional>
#include <span>

namespace pagrin::test {
namespace {

namespace fs = std::filesystem;

constexpr uint16_t tagDefineBits = 6;
constexpr uint16_t tagDefineShape = 2;
constexpr uint16_t tagPlaceObject2 = 26;
constexpr uint16_t tagShowFrame = 1;
constexpr uint16_t tagJpegTables = 8;
constexpr uint16_t tagDoAction = 12;
constexpr size_t partTemplateTags = 8;

uint16_t u16At(const std::vector<uint8_t>& body, size_t offset)
{
    return static_cast<uint16_t>(body[offset] | body[offset + 1] << 8);
}

// The names in a folder; none for a folder that is not there.
std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.insert(entry.path().filename().string());
    return names;
}

Rgb solid(uint8_t r, uint8_t g, uint8_t b) { return {r, g, b}; }

// Mean colour of a decoded page.
Rgb meanColour(const std::vector<uint8_t>& rgb)
{
    uint64_t sum[3] = {0, 0, 0};
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        for (int c = 0; c < 3; ++c)
            sum[c] += rgb[i + c];
    const uint64_t n = std::max<uint64_t>(rgb.size() / 3, 1);
    return {uint8_t(sum[0] / n), uint8_t(sum[1] / n), uint8_t(sum[2] / n)};
}

class ExportTest : public ::testing::Test {
public:
    std::string picture(const std::string& name, int w, int h, PixelFunction f = nullptr)
    {
        const std::string path = dir.file(name);
        if (!f)
            f = scanLike(w, h, int(name.size()));
        if (name.ends_with(".jpg"))
            writeJpeg(path, w, h, f);
        else
            writeBmp(path, w, h, f);
        return path;
    }
    std::string target(const std::string& base = "book") { return dir.file(base + ".swf"); }
    std::string partPath(int n, const std::string& base = "book")
    {
        return dir.file(base + "_files/" + std::to_string(n) + ".swf");
    }

    TempFolder dir;
};

TEST_F(ExportTest, OneClipGivesOnePartWithOnePageFrameAndAnIndex)
{
    ClipList clips;
    addClips(clips, {picture("p1.bmp", 300, 400)});
    ExportRun run;
    runExport(run, clips, target());

    EXPECT_TRUE(run.result.ok()) << ::testing::PrintToString(run.result);
    ASSERT_EQ(run.listener.progress.size(), 1u);
    EXPECT_EQ(run.listener.progress[0].name, "p1");
    EXPECT_EQ(run.listener.progress[0].currentClip, 0);
    EXPECT_EQ(run.listener.progress[0].partCount, 1);
    EXPECT_EQ(run.result.partCount, 1);
    EXPECT_NE(run.result.status, ExportStatus::Cancelled);

    SwfFile part = readMovie(partPath(1));
    EXPECT_EQ(part.version, 4);
    EXPECT_EQ(part.frameRect.xMax, 6400);
    EXPECT_EQ(part.frameRect.yMax, 4800);
    EXPECT_EQ(part.frameRate, 0x0C00);
    EXPECT_EQ(part.frameCount, 2);  // the warning frame and the page
    ASSERT_EQ(part.tags.size(), partTemplateTags + 4 + 1);
    const SwfFileTag& bits = part.tags[partTemplateTags];
    const SwfFileTag& shape = part.tags[partTemplateTags + 1];
    const SwfFileTag& place = part.tags[partTemplateTags + 2];
    EXPECT_EQ(bits.code, tagDefineBits);
    EXPECT_EQ(u16At(bits.body, 0), 3);
    EXPECT_EQ(shape.code, tagDefineShape);
    EXPECT_EQ(u16At(shape.body, 0), 4);
    EXPECT_EQ(place.code, tagPlaceObject2);
    EXPECT_EQ(place.body, (std::vector<uint8_t>{0x06, 0x01, 0x00, 0x04, 0x00, 0x00}));
    EXPECT_EQ(part.tags[partTemplateTags + 3].code, tagShowFrame);
    EXPECT_TRUE(fs::exists(target()));

    // The page decodes with the part's own JPEGTables at its display size.
    const SwfFileTag* tables = part.findTag(tagJpegTables);
    ASSERT_NE(tables, nullptr);
    EXPECT_EQ(tables->body, jpegTablesStream());
    int w = 0, h = 0;
    EXPECT_FALSE(decodePage(tables->body, pageStreams(part)[0], w, h).empty());
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 400);
}

TEST_F(ExportTest, CutPictureGivesTwoPagesInTheChosenOrder)
{
    // A double page: red left half, blue right half.
    const std::string spread = picture("spread.bmp", 1600, 1200, [](int x, int) {
        return x < 800 ? solid(220, 30, 30) : solid(30, 30, 220);
    });
    for (int leftFirst : {1, 0}) {
        SCOPED_TRACE(leftFirst);
        ClipList clips;
        addClips(clips, {spread});
        ExportOptions options;
        options.imageLeftPageFirst = leftFirst;
        ExportRun run;
        runExport(run, clips, target(leftFirst ? "left" : "right"), options);
        ASSERT_TRUE(run.result.ok()) << ::testing::PrintToString(run.result);

        SwfFile part = readMovie(dir.file(std::string(leftFirst ? "left" : "right") + "_files/1.swf"));
        EXPECT_EQ(part.frameCount, 3);
        const auto pages = pageStreams(part);
        ASSERT_EQ(pages.size(), 2u);
        const std::vector<uint8_t>& tables = part.findTag(tagJpegTables)->body;
        int w = 0, h = 0;
        const Rgb first = meanColour(decodePage(tables, pages[0], w, h));
        EXPECT_EQ(w, 355);
        EXPECT_EQ(h, 532);
        EXPECT_EQ(first.r > first.b, leftFirst == 1);
        // The second page replaces the first at depth 1.
        const SwfFileTag* second = part.findTag(tagPlaceObject2, 2);  // after the template's own
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->body, (std::vector<uint8_t>{0x03, 0x01, 0x00, 0x06, 0x00}));
    }
}

// A picture with a cut of its own is cut, or kept whole, whatever the book's
// options say; the pictures beside it follow the book.
TEST_F(ExportTest, APictureWithItsOwnCutIsCutOrKeptWholeWhateverTheBook)
{
    const std::string spread = picture("spread.bmp", 1200, 800);
    const std::string other = picture("other.bmp", 1200, 800);
    const std::string tall = picture("tall.bmp", 300, 400);
    struct Case {
        bool bookCuts;
        PageCut cut;
        int spreadPages;
    };
    const Case cases[] = {
        {true, PageCut::AsBook, 2},  {true, PageCut::CutDoublePages, 2},  {true, PageCut::KeepWhole, 1},
        {false, PageCut::AsBook, 1}, {false, PageCut::CutDoublePages, 2}, {false, PageCut::KeepWhole, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "book cuts " << c.bookCuts << ", own cut " << int(c.cut));
        ClipList clips;
        addClips(clips, {spread, other, tall});
        ASSERT_EQ(clips.count(), 3);
        clips.clipAt(0)->cut = c.cut;
        ExportOptions options;
        options.imageAutoPaging = c.bookCuts;
        const std::string base = "cut" + std::to_string(n++);
        ExportRun run;
        runExport(run, clips, target(base), options, 2);
        ASSERT_TRUE(run.result.ok()) << ::testing::PrintToString(run.result);

        const int otherPages = c.bookCuts ? 2 : 1;
        EXPECT_EQ(run.result.pageCount, c.spreadPages + otherPages + 1);
        const SwfFile part = readMovie(partPath(1, base));
        const auto pages = pageStreams(part);
        ASSERT_EQ(int(pages.size()), c.spreadPages + otherPages + 1);
        // A page kept whole is as wide as the page width and lower than a
        // half of the picture would be.
        int w = 0, h = 0;
        ASSERT_FALSE(decodePage(part.findTag(tagJpegTables)->body, pages[0], w, h).empty());
        EXPECT_EQ(w, 355);
        EXPECT_EQ(h, c.spreadPages == 2 ? 473 : 236);
    }
}

TEST_F(ExportTest, PartSizeOfOneGivesOnePartPerClipAndCutPicturesStayWhole)
{
    ClipList clips;
    addClips(clips, {picture("a.bmp", 1200, 800), picture("b.jpg", 300, 400), picture("c.bmp", 320, 240)});
    ExportOptions options;
    options.maxPartSize = 1;
    ExportRun run;
    runExport(run, clips, target(), options);
    ASSERT_TRUE(run.result.ok()) << ::testing::PrintToString(run.result);
    EXPECT_EQ(run.result.partCount, 3);
    ASSERT_EQ(run.listener.progress.size(), 3u);
    EXPECT_EQ(run.listener.progress[0].partCount, 2);  // clip 0 closed part 1
    EXPECT_EQ(run.listener.progress[2].partCount, 3);  // the last clip never closes early

    const size_t pagesPerPart[] = {2, 1, 1};
    for (int n = 1; n <= 3; ++n) {
        SwfFile part = readMovie(partPath(n));
        EXPECT_EQ(pageStreams(part).size(), pagesPerPart[n - 1]) << "part " << n;
        // Ids start again from 3 in every part: odd bitmaps, even shapes.
        EXPECT_EQ(u16At(part.findTag(tagDefineBits)->body, 0), 3);
        EXPECT_EQ(u16At(part.findTag(tagDefineShape, 1)->body, 0), 4);
        EXPECT_EQ(part.findTag(tagPlaceObject2, 1)->body[0], 0x06);  // first page placed anew
    }
    EXPECT_FALSE(fs::exists(partPath(4)));
}

TEST_F(ExportTest, NoReadablePictureFailsAndLeavesNothing)
{
    writeGarbage(dir.file("bad1.jpg"));
    writeGarbage(dir.file("bad2.png"), 0);
    ClipList clips;
    addClips(clips, {dir.file("bad1.jpg"), dir.file("bad2.png")});
    ASSERT_EQ(clips.count(), 2);
    ExportRun run;
    runExport(run, clips, target());

    EXPECT_EQ(run.result.status, ExportStatus::Failed);
    EXPECT_EQ(run.result.failure, ExportFailure::NoPages);
    EXPECT_EQ(run.result.path, target());
    EXPECT_TRUE(run.listener.progress.empty());
    EXPECT_EQ(run.listener.skipped.size(), 2u);
    EXPECT_EQ(run.result.partCount, 0);
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"bad1.jpg", "bad2.png"}));
}

TEST_F(ExportTest, UnreadableClipsAreSkippedAndTheRestExported)
{
    writeGarbage(dir.file("broken.bmp"));
    ClipList clips;
    addClips(clips, {picture("a.bmp", 300, 400), dir.file("broken.bmp"), picture("c.jpg", 300, 400)});
    ExportRun run;
    runExport(run, clips, target());
    ASSERT_TRUE(run.result.ok()) << ::testing::PrintToString(run.result);
    ASSERT_EQ(run.listener.progress.size(), 2u);
    EXPECT_EQ(run.listener.progress[1].currentClip, 2);
    // A picture added on its own is named by its path as it was handed in.
    EXPECT_EQ(run.listener.skipped, std::vector<std::string>{dir.file("broken.bmp")});
    EXPECT_EQ(pageStreams(readMovie(partPath(1))).size(), 2u);
}

// A lossless WebP holds the same pixels as a BMP: through the whole export
// its page is the same JPEG, at the same place of the same movie.
TEST_F(ExportTest, WebpPageLandsInTheMovieLikeTheSamePictureAsBmp)
{
    const int w = 300, h = 400;
    const PixelFunction pixel = scanLike(w, h, 7);
    testing::RgbPicture rgb{w, h, false, {}};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Rgb c = pixel(x, y);
            rgb.bytes.insert(rgb.bytes.end(), {c.r, c.g, c.b});
        }
    }
    writeBytes(dir.file("page.webp"), testing::encodePicture(testing::NewFormat::Webp, rgb, {true}));
    writeBmp(dir.file("page.bmp"), w, h, pixel);
    std::vector<std::vector<std::vector<uint8_t>>> pages;
    for (const char* name : {"page.webp", "page.bmp"}) {
        ClipList clips;
        addClips(clips, {dir.file(name)});
        ExportRun run;
        runExport(run, clips, target(name));
        ASSERT_TRUE(run.result.ok()) << ::testing::PrintToString(run.result) << name;
        EXPECT_TRUE(run.listener.skipped.empty()) << name;
        ASSERT_EQ(run.listener.progress.size(), 1u);
        EXPECT_EQ(run.listener.progress[0].name, "page");
        pages.push_back(pageStreams(readMovie(partPath(1, name))));
    }
    ASSERT_EQ(pages[0].size(), 1u);
    EXPECT_EQ(pages[0], pages[1]);
}

TEST_F(ExportTest, ExportingAgainWithFewerPartsLeavesOnlyTheNewParts)
{
    const std::vector<std::string> paths = {picture("a.bmp", 300, 400), picture("b.bmp", 300, 400),
                                            picture("c.bmp", 300, 400)};
    {
        ClipList clips;
        addClips(clips, paths);
        ExportOptions options;
        options.maxPartSize = 1;
        ExportRun run;
        runExport(run, clips, target(), options);
        ASSERT_TRUE(run.result.ok()) << ::testing::PrintToString(run.result);
        ASSERT_TRUE(fs::exists(partPath(3)));
    }
    ClipList clips;
    addClips(clips, paths);
    ExportRun run;
    runExport(run, clips, target());
    ASSERT_TRUE(run.result.ok()) << ::testing::PrintToString(run.result);
    EXPECT_EQ(run.result.partCount, 1);
    EXPECT_EQ(pageStreams(readMovie(partPath(1))).size(), 3u);
    EXPECT_EQ(namesIn(dir.file("book_files")), std::set<std::string>{"1.swf"});
    EXPECT_TRUE(run.result.keptFiles.empty());
}

// Files of the user's in the parts folder move on into the new one, and the
// export names them; only part movies are replaced.
TEST_F(ExportTest, OtherFilesInThePartsFolderAreKeptAndNamed)
{
    ClipList clips;
    addClips(clips, {picture("a.bmp", 300, 400), picture("b.bmp", 300, 400)});
    ExportOptions options;
    options.maxPartSize = 1;
    ExportRun first;
    runExport(first, clips, target(), options);
    ASSERT_TRUE(first.result.ok()) << ::testing::PrintToString(first.result);
    writeBytes(dir.file("book_files/notes.txt"), {'n', 'o'});
    fs::create_directories(dir.file("book_files/scans"));
    writeBytes(dir.file("book_files/scans/1.swf"), {'s'});

    ExportRun again;
    runExport(again, clips, target());
    ASSERT_TRUE(again.result.ok()) << ::testing::PrintToString(again.result);
    EXPECT_EQ(namesIn(dir.file("book_files")), (std::set<std::string>{"1.swf", "notes.txt", "scans"}));
    EXPECT_EQ(readBytes(dir.file("book_files/notes.txt")), (std::vector<uint8_t>{'n', 'o'}));
    EXPECT_EQ(readBytes(dir.file("book_files/scans/1.swf")), std::vector<uint8_t>{'s'});
    std::vector<std::string> kept = again.result.keptFiles;
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"notes.txt", "scans"}));
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"a.bmp", "b.bmp", "book.swf", "book_files"}));
}

TEST_F(ExportTest, CancelTakesEffectAfterTheClipInHand)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 5; ++i)
        paths.push_back(picture("p" + std::to_string(i) + ".bmp", 300, 400));
    ClipList clips;
    addClips(clips, paths);
    ExportOptions options;
    options.maxPartSize = 1;
    ExportRun run;
    // Cancel pressed while clip 2 is converted: clip 2 still closes part 3,
    // then the builder stops; the freshly started part 4 is dropped.
    run.listener.onProgress = [&run](int32_t clip) {
        if (clip == 1)
            run.job.cancelRequested.store(true);
    };
    runExport(run, clips, target(), options);

    EXPECT_EQ(run.result.status, ExportStatus::Cancelled);
    EXPECT_EQ(run.listener.progress.size(), 2u);
    EXPECT_EQ(run.listener.progress.back().currentClip, 1);
    // What was written goes with the cancel: there was no book, there is none.
    std::set<std::string> pictures;
    for (int i = 0; i < 5; ++i)
        pictures.insert("p" + std::to_string(i) + ".bmp");
    EXPECT_EQ(namesIn(dir.path()), pictures);
}

// The ways an export can fail, each through the whole engine: what failed,
// the path concerned and the system's reason, and what is left on disk.
struct FailureCase {
    const char* name;
    // Prepares the folder and answers the target path; `clips` are three
    // pictures in parts of one clip each unless the case says otherwise.
    std::function<std::string(ExportTest&, ClipList&)> prepare;
    ExportFailure failure;
    const char* path;  // relative to the test's folder; "" for none
    int32_t partNumber;
    std::errc error;   // std::errc() for none
};

void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string threeClips(ExportTest& t, ClipList& clips)
{
    addClips(clips, {t.picture("a.bmp", 300, 400), t.picture("b.bmp", 300, 400), t.picture("c.bmp", 300, 400)});
    return t.target();
}

// The part or index template replaced for the life of the object.
class TemplateReplaced {
public:
    TemplateReplaced(TemplateId id, std::vector<uint8_t> bytes)
        : bytes_(std::move(bytes))
        , source_([this, id](TemplateId asked) {
            return asked == id ? std::span<const uint8_t>(bytes_) : templateResource(asked);
        })
    {
    }

private:
    std::vector<uint8_t> bytes_;
    ScopedSeam<&setTemplateSource> source_;  // after the bytes it hands out
};

// The process may write files of at most `bytes` while the object lives;
// a write beyond fails with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old_;
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit old_{};
    void (*previousHandler_)(int) = nullptr;
};

// Every file and folder under `root` whose name says it is a temporary file.
std::vector<std::string> temporaryFilesUnder(const fs::path& root)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().filename().string().ends_with(".tmp"))
            found.push_back(entry.path().string());
    }
    return found;
}

const FailureCase failureCases[] = {
    {"PartsFolderNameTakenByAFile",
     [](ExportTest& t, ClipList& clips) {
         writeGarbage(t.dir.file("book_files"));
         return threeClips(t, clips);
     },
     ExportFailure::PartsFolder, "book_files/", 0, std::errc::file_exists},
    {"PartsFolderUnderAFile",  // a folder that cannot exist
     [](ExportTest& t, ClipList& clips) {
         threeClips(t, clips);
         writeGarbage(t.dir.file("plain"));
         return t.dir.file("plain/book.swf");
     },
     ExportFailure::PartsFolder, "plain/book_files/", 0, std::errc::not_a_directory},
    {"PartFileNameTakenByAFolder",
     [](ExportTest& t, ClipList& clips) {
         fs::create_directories(t.partPath(2));
         return threeClips(t, clips);
     },
     ExportFailure::PartMovie, "book_files/2.swf", 2, std::errc::is_a_directory},
    {"IndexFileNameTakenByAFolder",
     [](ExportTest& t, ClipList& clips) {
         fs::create_directories(t.target());
         return threeClips(t, clips);
     },
     ExportFailure::IndexMovie, "book.swf", 0, std::errc::is_a_directory},
    {"NoReadablePicture",
     [](ExportTest& t, ClipList& clips) {
         writeGarbage(t.dir.file("bad.jpg"));
         addClips(clips, {t.dir.file("bad.jpg")});
         return t.target();
     },
     ExportFailure::NoPages, "book.swf", 0, std::errc()},
    {"PartTemplateMissing",
     [](ExportTest& t, ClipList& clips) { return threeClips(t, clips); },
     ExportFailure::TemplateMissing, "", 0, std::errc()},
    {"IndexTemplateBroken",
     [](ExportTest& t, ClipList& clips) { return threeClips(t, clips); },
     ExportFailure::TemplateBroken, "", 0, std::errc()},
};

class ExportFailureTest : public ExportTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ExportFailureTest, SaysWhatFailedWhereAndWhyAndLeavesOnlyWholeFiles)
{
    const FailureCase& c = GetParam();
    ClipList clips;
    const std::string targetPath = c.prepare(*this, clips);
    ExportOptions options;
    options.maxPartSize = 1;
    std::optional<TemplateReplaced> replaced;
    if (c.failure == ExportFailure::TemplateMissing)
        replaced.emplace(TemplateId::Part, std::vector<uint8_t>{});
    if (c.failure == ExportFailure::TemplateBroken)  // cut inside its first record
        replaced.emplace(TemplateId::Index, std::vector<uint8_t>{3, 0, 0, 0, 0x3f, 0x03, 0x10});
    const std::set<std::string> before = namesIn(dir.path());
    const std::set<std::string> partsBefore = namesIn(dir.file("book_files"));
    ExportRun run;
    runExport(run, clips, targetPath, options);

    EXPECT_EQ(run.result.status, ExportStatus::Failed) << ::testing::PrintToString(run.result);
    EXPECT_EQ(run.result.failure, c.failure) << ::testing::PrintToString(run.result);
    EXPECT_EQ(run.result.path, *c.path ? dir.file(c.path) : std::string());
    EXPECT_EQ(run.result.partNumber, c.partNumber);
    if (c.error == std::errc()) {
        EXPECT_FALSE(run.result.error) << run.result.error.message();
    } else {
        EXPECT_EQ(run.result.error, c.error) << run.result.error.message();
    }
    if (c.failure == ExportFailure::TemplateMissing) {
        EXPECT_EQ(run.result.templateId, TemplateId::Part);
    }
    if (c.failure == ExportFailure::TemplateBroken) {
        EXPECT_EQ(run.result.templateId, TemplateId::Index);
    }

    // Nothing was added, nothing taken away: no parts folder, no index movie,
    // no hidden folder beside them.
    EXPECT_EQ(namesIn(dir.path()), before);
    EXPECT_EQ(namesIn(dir.file("book_files")), partsBefore);
    EXPECT_EQ(temporaryFilesUnder(dir.path()), std::vector<std::string>());
}

// A write stopped half way (the file size limit here, a full disk in the
// reliability tests) names the part and the system's reason, and leaves the
// earlier file of that name as it was.
TEST_F(ExportTest, WriteStoppedByTheFileSizeLimitNamesThePartAndLeavesTheOldFile)
{
    ClipList clips;
    addClips(clips, {picture("a.bmp", 300, 400)});
    fs::create_directories(dir.file("book_files"));
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    writeBytes(partPath(1), old);
    ExportRun run;
    // The limit is the export's writes': its worker is started before it,
    // since starting one writes a page of memory of its own.
    WorkerPool pool;
    ASSERT_TRUE(pool.preparePicture(clips.clipAt(0)->path, clips.clipAt(0)->format, ExportOptions()).usable);
    run.job.pool = &pool;
    {
        FileSizeLimit limit(2048);
        runExport(run, clips, target());
    }
    EXPECT_EQ(run.result.status, ExportStatus::Failed);
    EXPECT_EQ(run.result.failure, ExportFailure::PartMovie);
    EXPECT_EQ(run.result.path, partPath(1));
    EXPECT_EQ(run.result.partNumber, 1);
    EXPECT_EQ(run.result.error, std::errc::file_too_large) << run.result.error.message();
    EXPECT_EQ(readBytes(partPath(1)), old);
    EXPECT_EQ(temporaryFilesUnder(dir.path()), std::vector<std::string>());
    EXPECT_FALSE(fs::exists(target()));
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportFailureTest, ::testing::ValuesIn(failureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// Each skipped picture comes with the kind of trouble and the words of the
// system or the decoder.
TEST_F(ExportTest, SkippedPicturesCarryTheirReason)
{
    writeGarbage(dir.file("garbage.png"));
    const std::string good = picture("good.bmp", 300, 400);
    const std::string gone = picture("gone.bmp", 300, 400);
    const std::string folder = picture("folder.bmp", 300, 400);
    ClipList clips;
    addClips(clips, {dir.file("garbage.png"), good, gone, folder});
    ASSERT_EQ(clips.count(), 4);
    // After they joined the list: one removed, one replaced by a folder.
    fs::remove(gone);
    fs::remove(folder);
    fs::create_directories(folder);
    ExportRun run;
    runExport(run, clips, target());
    ASSERT_TRUE(run.result.ok()) << ::testing::PrintToString(run.result);
    ASSERT_EQ(run.listener.skipped, (std::vector<std::string>{dir.file("garbage.png"), gone, folder}));
    const SkipReason& garbage = run.listener.skipReasons[0];
    EXPECT_EQ(garbage.kind, SkipKind::NotAPicture);
    EXPECT_FALSE(garbage.detail.empty()) << "the decoder's own words";
    EXPECT_FALSE(garbage.error);
    const SkipReason& missing = run.listener.skipReasons[1];
    EXPECT_EQ(missing.kind, SkipKind::CannotRead);
    EXPECT_EQ(missing.error, std::errc::no_such_file_or_directory);
    const SkipReason& notAFile = run.listener.skipReasons[2];
    EXPECT_EQ(notAFile.kind, SkipKind::CannotRead);
    EXPECT_EQ(notAFile.error, std::errc::is_a_directory);
}

struct IndexCase {
    const char* baseName;
    size_t urlBytes;
};

class IndexMovieTest : public ExportTest, public ::testing::WithParamInterface<IndexCase> {};

TEST_P(IndexMovieTest, TheSixActionsGoInFrontOfTheTemplateScript)
{
    const IndexCase& c = GetParam();
    const std::string url = std::string("file://Clix Comics/") + c.baseName + "_files/";
    ASSERT_EQ(url.size(), c.urlBytes);
    const std::string path = dir.file(std::string(c.baseName) + ".swf");
    ASSERT_TRUE(buildIndexMovie(path, url, 3).ok());

    const auto stored = templateResource(TemplateId::Index);
    ASSERT_GT(stored.size(), 4u);
    const size_t streamBytes = stored.size() - 4;
    const size_t grown = 15 + 6 + 1 + 19 + (3 + 1 + c.urlBytes + 1) + 1;
    EXPECT_EQ(readBytes(path).size(), 20 + streamBytes + grown);

    SwfFile index = readMovie(path);
    EXPECT_EQ(index.frameCount, 3);
    ASSERT_GE(index.tags.size(), 2u);
    const SwfFileTag& script = index.tags[1];
    EXPECT_EQ(script.code, tagDoAction);
    EXPECT_TRUE(script.longHeader);
    EXPECT_EQ(script.body.size(), 153 + grown);
    const std::vector<uint8_t> pushTotal = {0x96, 0x0C, 0x00, 0x00, 't', 'o', 't', 'a', 'l', 'P',
                                            'a', 'r', 't', 's', 0x00, 0x96, 0x03, 0x00, 0x00, '3',
                                            0x00, 0x1D};
    EXPECT_TRUE(std::equal(pushTotal.begin(), pushTotal.end(), script.body.begin()));
    const std::string body(script.body.begin(), script.body.end());
    EXPECT_NE(body.find(url + '\0'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(BaseNames, IndexMovieTest,
                         ::testing::Values(IndexCase{"abc", 29}, IndexCase{"만화 1권", 37}));

TEST_F(ExportTest, IndexMovieRefusesNoPartsAndAnEmptyUrl)
{
    for (const ExportResult& refused : {buildIndexMovie(target(), "file://Clix Comics/book_files/", 0),
                                        buildIndexMovie(target(), "file://Clix Comics/book_files/", -2),
                                        buildIndexMovie(target(), "", 1)}) {
        EXPECT_EQ(refused.status, ExportStatus::Failed);
        EXPECT_EQ(refused.failure, ExportFailure::IndexMovie);
        EXPECT_EQ(refused.error, std::errc::invalid_argument);
    }
    EXPECT_FALSE(fs::exists(target()));
}

TEST(TargetPath, SplitsAtTheLastSlashAndTheLastDotOfTheName)
{
    struct Case {
        const char* path;
        bool ok;
        const char* folder;
        const char* base;
    };
    const Case cases[] = {
        {"/books/vol1.swf", true, "/books/", "vol1"},
        {"/books/vol.1.swf", true, "/books/", "vol.1"},
        {"/books/book.abc", true, "/books/", "book"},
        {"/books/noext", true, "/books/", "noext"},
        {"/a.b/name", true, "/a.b/", "name"},
        {"/books/.swf", false, "/books/", ""},
        {"book.swf", false, "", "book"},
        {"/만화/제 1권 & #2.swf", true, "/만화/", "제 1권 & #2"},
        {"/d/만화/제1권.swf", true, "/d/만화/", "제1권"},
        {"/vol.swf", true, "/", "vol"},
        {"/d/books/", false, "/d/books/", ""},
    };
    for (const Case& c : cases) {
        std::string folder, base;
        EXPECT_EQ(splitTargetPath(c.path, folder, base), c.ok) << c.path;
        EXPECT_EQ(folder, c.folder) << c.path;
        EXPECT_EQ(base, c.base) << c.path;
    }
}

TEST_F(ExportTest, NamesWithSpacesAndSignsWork)
{
    const std::string name = "제 1화 100% & #1";
    ClipList clips;
    addClips(clips, {picture(name + ".bmp", 300, 400)});
    ExportRun run;
    runExport(run, clips, target(name));
    ASSERT_TRUE(run.result.ok()) << ::testing::PrintToString(run.result);
    ASSERT_EQ(run.listener.progress.size(), 1u);
    EXPECT_EQ(run.listener.progress[0].name, name);
    readMovie(partPath(1, name));
    const auto index = readBytes(target(name));
    const std::string url = "file://Clix Comics/" + name + "_files/";
    EXPECT_NE(std::string(index.begin(), index.end()).find(url), std::string::npos);
}

TEST_F(ExportTest, OutputIsTheSameForEveryThreadCount)
{
    // A mixed corpus: portrait, landscape to cut, small, unreadable, JPEG and BMP.
    writeGarbage(dir.file("zz-bad.jpg"));
    const std::vector<std::string> paths = {
        picture("a.jpg", 900, 1300),  picture("b.bmp", 1400, 900), picture("c.bmp", 200, 300),
        dir.file("zz-bad.jpg"),       picture("d.jpg", 1000, 700), picture("e.bmp", 356, 500),
        picture("f.jpg", 640, 1000),  picture("g.bmp", 1601, 1000)};
    ExportOptions options;
    options.maxPartSize = 60000;
    std::vector<std::vector<std::vector<uint8_t>>> outputs;
    for (int threads : {1, 2, 4}) {
        ClipList clips;
        addClips(clips, paths);
        const std::string folder = dir.file("threads-" + std::to_string(threads));
        fs::create_directories(folder);
        ExportRun run;
        runExport(run, clips, folder + "/book.swf", options, threads);
        ASSERT_TRUE(run.result.ok()) << ::testing::PrintToString(run.result) << threads;
        ASSERT_EQ(run.listener.progress.size(), 7u);
        std::vector<std::vector<uint8_t>> files = {readBytes(folder + "/book.swf")};
        for (int n = 1; n <= run.result.partCount; ++n)
            files.push_back(readBytes(folder + "/book_files/" + std::to_string(n) + ".swf"));
        outputs.push_back(files);
    }
    ASSERT_GT(outputs[0].size(), 2u);  // more than one part
    for (size_t i = 1; i < outputs.size(); ++i)
        EXPECT_TRUE(outputs[i] == outputs[0]) << "thread count #" << i;
}

} // namespace
} // namespace pagrin::test

namespace pagrin::test {
namespace {

// The rule that closes part movies, on parts with 12 character ids for
// pages (six pages, two ids each) and a limit of 100 JPEG bytes.
TEST(PartRule, ClosesAtTheByteLimitButNotAfterTheLastClipAndBeforePagesWithoutIds)
{
    ExportOptions options;
    options.maxPartSize = 100;
    struct Step {
        int32_t pages;
        uint64_t bytes;
        bool closesBefore;
        bool closesAfter;
        int32_t partAfter;
    };
    const std::vector<Step> steps = {
        {2, 40, false, false, 1},  // 40 bytes, 4 ids
        {1, 70, false, true, 2},   // 110 bytes: closed after it
        {2, 10, false, false, 2},  // a new part: 4 ids
        {2, 10, false, false, 2},  // 8 ids of 12
        {3, 10, true, false, 3},   // 6 more ids would pass 12: closed before it
        {1, 500, false, false, 3}, // over the limit, but the last clip
    };
    PartRule rule(options, int32_t(steps.size()), 12);
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rule.closesBefore(steps[i].pages), steps[i].closesBefore);
        if (steps[i].closesBefore)
            rule.startNextPart();
        const bool after = rule.add(int32_t(i), steps[i].pages, steps[i].bytes);
        EXPECT_EQ(after, steps[i].closesAfter);
        if (after)
            rule.startNextPart();
        EXPECT_EQ(rule.partNumber(), steps[i].partAfter);
    }
}

} // namespace
} // namespace pagrin::test
