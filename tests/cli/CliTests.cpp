// pagrin-cli as a user runs it: exit statuses, what it prints, its options.

#include "CliRunner.h"
#include "ExportTestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>

namespace pagrin::test {
namespace {

namespace fs = std::filesystem;

using Result = ProgramResult;

class CliTest : public ::testing::Test {
protected:
    std::string picture(const std::string& name, int w = 300, int h = 400)
    {
        const fs::path path = dir.path() / name;
        fs::create_directories(path.parent_path());
        writeBmp(path.string(), w, h, scanLike(w, h, int(name.size())));
        return path.string();
    }
    TempFolder dir;
};

TEST_F(CliTest, UsageErrorsExitWithTwo)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-o"},
        {"-o", dir.file("b.swf")},
        {"--frobnicate", "-o", dir.file("b.swf"), "x.png"},
        {"--max-width", "wide", "-o", dir.file("b.swf"), "x.png"},
        {"--part-size=0", "-o", dir.file("b.swf"), "x.png"},
        {"--no-sort=yes", "-o", dir.file("b.swf"), "x.png"},
    };
    for (const auto& args : cases) {
        const Result r = runCli(args);
        EXPECT_EQ(r.exitCode, 2) << ::testing::PrintToString(args);
        EXPECT_NE(r.err.find("usage:"), std::string::npos);
    }
}

TEST_F(CliTest, HelpAndVersionExitWithZero)
{
    Result help = runCli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--parts-url"), std::string::npos);
    Result version = runCli({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("pagrin-cli ", 0), 0u);
}

TEST_F(CliTest, ExportsAFolderSortedByNameWithProgressLines)
{
    picture("scans/p10.bmp");
    picture("scans/p9.bmp");
    picture("scans/sub/p1.bmp");
    // A name taken by a file: the parts folder cannot be made.
    writeGarbage(dir.file("taken_files"));
    const Result r = runCli({"-o", dir.file("taken.swf"), dir.file("scans")});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("파일을 넣을 폴더를 만들 수 없습니다."), std::string::npos) << r.err;

    // A missing output folder is made.
    const Result ok = runCli({"-o", dir.file("out/book.swf"), dir.file("scans")});
    ASSERT_EQ(ok.exitCode, 0) << ok.err;
    // Digits compare one by one: p1, p10, p9.
    const size_t first = ok.err.find("clip 1 of 3: p1 ");
    const size_t second = ok.err.find("clip 2 of 3: p10 ");
    const size_t third = ok.err.find("clip 3 of 3: p9 ");
    ASSERT_NE(first, std::string::npos) << ok.err;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_NE(ok.err.find("done: 3 pages in 1 part movies"), std::string::npos) << ok.err;
    EXPECT_TRUE(fs::exists(dir.path() / "out/book.swf"));
    readMovie(dir.file("out/book_files/1.swf"));
}

TEST_F(CliTest, NoSortKeepsTheOrderGivenAndQuietPrintsNothing)
{
    const std::string b = picture("b.bmp"), a = picture("a.bmp");
    const Result r = runCli({"--no-sort", "-o", dir.file("book.swf"), b, a});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_LT(r.err.find("clip 1 of 2: b "), r.err.find("clip 2 of 2: a "));
    const Result quiet = runCli({"-q", "-o", dir.file("q.swf"), b, a});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.out, "");
}

TEST_F(CliTest, PartsUrlReplacesThePlayersFolder)
{
    const std::string page = picture("a.bmp");
    const std::string url = "http://127.0.0.1:8080/books/book_files/";
    const Result r = runCli({"--parts-url", url, "-o", dir.file("book.swf"), page});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto index = readBytes(dir.file("book.swf"));
    const std::string text(index.begin(), index.end());
    EXPECT_NE(text.find(url + '\0'), std::string::npos);
    EXPECT_EQ(text.find("Clix Comics"), std::string::npos);
}

TEST_F(CliTest, NothingUsableFailsWithOne)
{
    writeGarbage(dir.file("bad.jpg"));
    const Result r = runCli({"-o", dir.file("book.swf"), dir.file("bad.jpg")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Flash Movie 로 내보내기에 실패 했습니다."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("skipped: bad"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.file("book.swf")));

    const Result none = runCli({"-o", dir.file("book.swf"), dir.file("missing.png")});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("no such file"), std::string::npos);
}

TEST_F(CliTest, NamesWithDashesQuotesAndKoreanWork)
{
    const std::string odd = picture("-첫 페이지 \"1\" 'a' & #%.bmp");
    const Result r = runCli({"-o", dir.file("-제목 #1.swf"), "--", odd});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("-첫 페이지 \"1\" 'a' & #%"), std::string::npos);
    readMovie(dir.file("-제목 #1_files/1.swf"));
    EXPECT_TRUE(fs::exists(dir.file("-제목 #1.swf")));
}

TEST_F(CliTest, InterruptCancelsAtTheNextClipAndExitsWith130)
{
    const std::string page = picture("page.bmp", 1200, 1700);
    std::vector<std::string> args = {"--no-sort", "--part-size", "1", "-o", dir.file("book.swf")};
    for (int i = 0; i < 400; ++i)
        args.push_back(page);
    bool sent = false;
    ProgramOptions options;
    options.onErrorOutput = [&](pid_t pid, const std::string& err) {
        if (!sent && err.find("clip 2 of 400") != std::string::npos) {
            kill(pid, SIGINT);
            sent = true;
        }
    };
    const Result r = runCli(args, options);
    ASSERT_TRUE(sent);
    EXPECT_EQ(r.exitCode, 130) << r.err;
    EXPECT_FALSE(fs::exists(dir.file("book.swf")));
    // Every part written before the cancel is a whole movie.
    int parts = 0;
    for (int n = 1; fs::exists(dir.file("book_files/" + std::to_string(n) + ".swf")); ++n, ++parts)
        readMovie(dir.file("book_files/" + std::to_string(n) + ".swf"));
    EXPECT_GE(parts, 2);
    EXPECT_LT(parts, 400);
}

} // namespace
} // namespace pagrin::test
