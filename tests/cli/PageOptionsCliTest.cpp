// How pagrin-cli takes the options that make pages better for the small
// screen: --trim, --levels, --gamma, --sharpen and --quality, what they set,
// and the values it refuses.

#include "cli/CliOptions.h"
#include "image/PageJpeg.h"
#include "CliRunner.h"
#include "ExportTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace pagrin::test {
namespace {

using Args = std::vector<std::string>;

// Adds the least a valid command line needs, so a case has to give only the options it is about.
// Only the parsing is run and a.png is never made. As the additions come last, an option left
// without its value would take "-o" for it.
bool parse(Args args, CliOptions& cli, std::string& error)
{
    args.insert(args.end(), {"-o", "b.swf", "a.png"});
    return parseCliOptions(args, cli, error);
}

TEST(PageOptionsCli, AreOffUnlessGiven)
{
    // The parser fills in an object made new for the call, so what is read here are the defaults:
    // the other tests rely on gamma 1.0 and quality 75.
    CliOptions cli;
    std::string error;
    ASSERT_TRUE(parse({}, cli, error)) << error;
    EXPECT_FALSE(cli.options.trimMargins);
    EXPECT_FALSE(cli.options.autoLevels);
    EXPECT_EQ(cli.options.gamma, 1.0);
    EXPECT_FALSE(cli.options.sharpen);
    EXPECT_EQ(cli.options.jpegQuality, 75);
}

TEST(PageOptionsCli, EachOptionSetsItsValue)
{
    CliOptions cli;
    std::string error;
    // Uses both ways of giving a value, as the next argument and after an equals sign.
    ASSERT_TRUE(parse({"--trim", "--levels", "--gamma", "1.8", "--sharpen", "--quality=30"}, cli, error)) << error;
    EXPECT_TRUE(cli.options.trimMargins);
    EXPECT_TRUE(cli.options.autoLevels);
    // 1.8 has no exact double, so equality holds only if the parser rounds the text to the same
    // double as the compiler does.
    EXPECT_EQ(cli.options.gamma, 1.8);
    EXPECT_TRUE(cli.options.sharpen);
    EXPECT_EQ(cli.options.jpegQuality, 30);
}

TEST(PageOptionsCli, TheEndsOfTheRangesAreTaken)
{
    // Each case states both values, so the option not given is seen to keep its default:
    // "--quality 1" leaves gamma at 1.0.
    const struct {
        Args args;
        double gamma;
        int32_t quality;
    } cases[] = {
        {{"--gamma", "0.5"}, 0.5, 75},    {{"--gamma=3"}, 3.0, 75},       {{"--gamma", "3.0"}, 3.0, 75},
        {{"--gamma", "1"}, 1.0, 75},      {{"--gamma", ".75"}, 0.75, 75}, {{"--quality", "1"}, 1.0, 1},
        {{"--quality", "100"}, 1.0, 100},
    };
    for (const auto& c : cases) {
        CliOptions cli;
        std::string error;
        ASSERT_TRUE(parse(c.args, cli, error)) << ::testing::PrintToString(c.args) << ": " << error;
        EXPECT_EQ(cli.options.gamma, c.gamma);
        EXPECT_EQ(cli.options.jpegQuality, c.quality);
    }
}

TEST(PageOptionsCli, ValuesOutOfRangeOrNoNumbersAreToldWithTheRange)
{
    // Both texts end at the opening quote; a case adds the value as it was typed and the closing
    // quote, as in "not '0.49'".
    const std::string gammaRange = "option --gamma needs a number from 0.5 to 3.0, not '";
    const std::string qualityRange = "option --quality needs a whole number from 1 to 100, not '";
    // Some values are here for a reason of their own. "nan" is neither below nor above a limit, so
    // two plain comparisons would not catch it. 4294967297 is 2^32 + 1 and would turn into an
    // allowed 1 if cut to 32 bits. "-1" must be read as the value and not as another option.
    const struct {
        Args args;
        std::string error;
    } cases[] = {
        {{"--gamma", "0.49"}, gammaRange + "0.49'"},
        {{"--gamma", "3.01"}, gammaRange + "3.01'"},
        {{"--gamma", "0"}, gammaRange + "0'"},
        {{"--gamma", "-1"}, gammaRange + "-1'"},
        {{"--gamma", "dark"}, gammaRange + "dark'"},
        {{"--gamma", "1,8"}, gammaRange + "1,8'"},
        {{"--gamma", "1.8x"}, gammaRange + "1.8x'"},
        {{"--gamma", "nan"}, gammaRange + "nan'"},
        {{"--gamma", "inf"}, gammaRange + "inf'"},
        {{"--gamma="}, gammaRange + "'"},
        {{"--quality", "0"}, qualityRange + "0'"},
        {{"--quality", "101"}, qualityRange + "101'"},
        {{"--quality", "50.5"}, qualityRange + "50.5'"},
        {{"--quality", "best"}, qualityRange + "best'"},
        {{"--quality", "4294967297"}, qualityRange + "4294967297'"},
    };
    for (const auto& c : cases) {
        CliOptions cli;
        std::string error;
        EXPECT_FALSE(parse(c.args, cli, error)) << ::testing::PrintToString(c.args);
        EXPECT_EQ(error, c.error);
    }
}

TEST(PageOptionsCli, AMissingValueOrAValueToASwitchIsRefused)
{
    for (const char* name : {"--gamma", "--quality"}) {
        CliOptions cli;
        std::string error;
        // Calls the parser directly because the option has to be the very last argument; parse()
        // would put "-o" after it, and that would be taken as its value.
        EXPECT_FALSE(parseCliOptions({"-o", "b", "a", name}, cli, error));
        EXPECT_EQ(error, std::string("option ") + name + " needs a value");
    }
    for (const char* name : {"--trim", "--levels", "--sharpen"}) {
        CliOptions cli;
        std::string error;
        // A switch is refused with any value, even one that seems to mean yes.
        EXPECT_FALSE(parse({std::string(name) + "=1"}, cli, error));
        EXPECT_EQ(error, std::string("option ") + name + " takes no value");
    }
}

TEST(PageOptionsCli, TheHelpTellsEveryOption)
{
    const std::string help = cliUsage();
    for (const char* text :
         {"--trim", "--levels", "--gamma G", "0.5 to 3.0", "--sharpen", "--quality Q", "from 1 to 100 (default 75)"})
        EXPECT_NE(help.find(text), std::string::npos) << text;
}

// Unlike the tests above, which call the parser in this process, these run the built program and
// look at its output and files.
class PageOptionsRun : public ::testing::Test {
protected:
    std::string picture(const std::string& name)
    {
        const std::string path = dir.file(name);
        writeBmp(path, 800, 1100, scanLike(800, 1100, 3));
        return path;
    }
    TempFolder dir;
};

TEST_F(PageOptionsRun, BadValuesExitWithTwoAndOneLineNamingTheOption)
{
    const std::string page = picture("a.bmp");
    const struct {
        Args args;
        std::string line;
    } cases[] = {
        {{"--gamma", "4"}, "pagrin-cli: option --gamma needs a number from 0.5 to 3.0, not '4'\n"},
        {{"--gamma", "x"}, "pagrin-cli: option --gamma needs a number from 0.5 to 3.0, not 'x'\n"},
        {{"--quality", "0"}, "pagrin-cli: option --quality needs a whole number from 1 to 100, not '0'\n"},
        {{"--quality=high"}, "pagrin-cli: option --quality needs a whole number from 1 to 100, not 'high'\n"},
    };
    for (const auto& c : cases) {
        // The cases are const, so each run extends a copy of its arguments.
        Args args = c.args;
        args.insert(args.end(), {"-o", dir.file("b.swf"), page});
        const ProgramResult r = runCli(args);
        EXPECT_EQ(r.exitCode, 2) << ::testing::PrintToString(args);
        // Compares the first line with its line break, leaving the hint that follows. Without any
        // line break, find gives npos, adding 1 makes 0, and the empty text fails the comparison.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.line);
        EXPECT_FALSE(std::filesystem::exists(dir.file("b.swf")));
    }
}

TEST_F(PageOptionsRun, AllOptionsTogetherMakeABookWhosePagesDecodeWithTheirPartsTables)
{
    const std::string page = picture("a.bmp");
    const ProgramResult r = runCli({"--trim", "--levels", "--gamma", "1.8", "--sharpen", "--quality", "30", "-q", "-o",
                                    dir.file("book.swf"), page});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const SwfFile part = readMovie(dir.file("book_files/1.swf"));
    const SwfFileTag* tables = part.findTag(8);  // JPEGTables
    ASSERT_NE(tables, nullptr);
    // Compares with the tables made for quality 30, which shows that the value went from the
    // command line all the way into the movie.
    EXPECT_EQ(tables->body, jpegTablesStream(30));
    const auto pages = pageStreams(part);
    ASSERT_EQ(pages.size(), 1u);
    int width = 0, height = 0;
    // Decodes the page with the tables from the same part, as a player has to; the pixels must be
    // there, while the size is not checked, since trimming may change it.
    EXPECT_FALSE(decodePage(tables->body, pages[0], width, height).empty());
}

}  // namespace
}  // namespace pagrin::test
