// The command line of pagrin-cli as parseCliOptions reads it: every form an
// option is accepted in, every refusal and its message, the order of the
// inputs. The exit statuses around it are CliTests.cpp's.

#include "cli/CliOptions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace pagrin::test {
namespace {

using Args = std::vector<std::string>;

// Both out-parameters of parseCliOptions beside its return value, so a test can look at all three
// after one call. The error is worth reading when ok is false.
struct Parsed {
    bool ok = false;
    CliOptions cli;
    std::string error;
};

// Each call parses into a new Parsed, so nothing set by an earlier line can show up in a later
// check. The caller has to look at ok itself.
Parsed parse(const Args& args)
{
    Parsed parsed;
    parsed.ok = parseCliOptions(args, parsed.cli, parsed.error);
    return parsed;
}

// The error of a refused command line; a command line that is taken fails
// the test.
std::string refusal(const Args& args)
{
    const Parsed parsed = parse(args);
    // An EXPECT, since gtest's ASSERT macros return void and cannot stand in a function that
    // returns a string. After a failure the error is still returned, and the caller's comparison
    // goes on with it.
    EXPECT_FALSE(parsed.ok) << ::testing::PrintToString(args);
    return parsed.error;
}

TEST(CliOptions, DefaultsAreTheExportsOwn)
{
    const Parsed p = parse({"-o", "book.swf", "a.png"});
    ASSERT_TRUE(p.ok) << p.error;
    // The expected values come from a default-built ExportOptions, so a changed default there
    // needs no change here. Only naturalSort is also pinned to a fixed value.
    const ExportOptions defaults;
    EXPECT_EQ(p.cli.output, "book.swf");
    EXPECT_EQ(p.cli.inputs, Args{"a.png"});
    EXPECT_EQ(p.cli.options.imageAutoPaging, defaults.imageAutoPaging);
    EXPECT_EQ(p.cli.options.imageLeftPageFirst, defaults.imageLeftPageFirst);
    EXPECT_EQ(p.cli.options.imageAutoSizing, defaults.imageAutoSizing);
    EXPECT_EQ(p.cli.options.imageMaxWidth, defaults.imageMaxWidth);
    EXPECT_EQ(p.cli.options.maxPartSize, defaults.maxPartSize);
    EXPECT_EQ(p.cli.options.maxClipCount, defaults.maxClipCount);
    EXPECT_EQ(p.cli.options.naturalSort, defaults.naturalSort);
    EXPECT_TRUE(p.cli.options.naturalSort) << "numbers by value unless told otherwise";
    EXPECT_TRUE(p.cli.sort);
    EXPECT_FALSE(p.cli.each);
    EXPECT_FALSE(p.cli.quiet);
    // Zero means that no job count was given: the command line itself cannot set it, as --jobs 0
    // is refused.
    EXPECT_EQ(p.cli.jobs, 0);
    // Empty stands for no URL given, which is unambiguous because an empty --parts-url is refused.
    EXPECT_EQ(p.cli.partsUrl, "");
    EXPECT_FALSE(p.cli.showHelp);
    EXPECT_FALSE(p.cli.showVersion);
}

TEST(CliOptions, EverySwitchSetsItsValue)
{
    const Parsed p = parse({"--no-split", "--right-first", "--no-resize", "--no-sort", "--natural-sort", "--each",
                            "-q", "-o", "out", "a"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_FALSE(p.cli.options.imageAutoPaging);
    EXPECT_FALSE(p.cli.options.imageLeftPageFirst);
    EXPECT_FALSE(p.cli.options.imageAutoSizing);
    // Sorting and number order are separate settings: --no-sort clears this one and leaves
    // naturalSort true.
    EXPECT_FALSE(p.cli.sort);
    EXPECT_TRUE(p.cli.options.naturalSort);
    EXPECT_TRUE(p.cli.each);
    EXPECT_TRUE(p.cli.quiet);

    EXPECT_TRUE(parse({"--quiet", "-o", "b", "a"}).cli.quiet);
}

TEST(CliOptions, TheNumberOrderIsTheLastOneNamed)
{
    // Without a switch the order is by value, so the last row, where --natural-sort has to undo
    // the switch before it, is the one that shows it doing something.
    const struct {
        Args switches;
        bool byValue;
    } cases[] = {
        {{}, true},
        {{"--no-natural-sort"}, false},
        {{"--natural-sort"}, true},
        {{"--natural-sort", "--no-natural-sort"}, false},
        {{"--no-natural-sort", "--natural-sort"}, true},
    };
    for (const auto& c : cases) {
        Args args = c.switches;
        // An output and an input complete the line; without them it would be refused whatever the
        // switches say.
        args.insert(args.end(), {"-o", "b", "a"});
        const Parsed p = parse(args);
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(p.cli.options.naturalSort, c.byValue) << ::testing::PrintToString(c.switches);
        EXPECT_TRUE(p.cli.sort);
    }
}

TEST(CliOptions, ValuesComeAsTheNextArgumentOrAfterAnEqualsSign)
{
    for (const bool inlineValues : {false, true}) {
        SCOPED_TRACE(inlineValues ? "--name=value" : "--name value");
        Args args;
        // Adds one option in the form under test: "--max-width=480" as a single argument, or
        // "--max-width" and "480" as two.
        const auto add = [&](const std::string& name, const std::string& value) {
            if (inlineValues) {
                args.push_back(name + "=" + value);
            } else {
                args.push_back(name);
                args.push_back(value);
            }
        };
        add("--output", "book.swf");
        add("--max-width", "480");
        add("--part-size", "2000");
        // Zero is a legal clip count, while --part-size and --jobs start at 1.
        add("--max-clips", "0");
        add("--jobs", "3");
        // The value holds an equals sign of its own. In the joined form only the first one may
        // part name from value, and the second must come through untouched.
        add("--parts-url", "http://host/a=b/");
        args.push_back("a.png");
        const Parsed p = parse(args);
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(p.cli.output, "book.swf");
        EXPECT_EQ(p.cli.options.imageMaxWidth, 480);
        EXPECT_EQ(p.cli.options.maxPartSize, 2000);
        EXPECT_EQ(p.cli.options.maxClipCount, 0);
        EXPECT_EQ(p.cli.jobs, 3);
        EXPECT_EQ(p.cli.partsUrl, "http://host/a=b/");
        EXPECT_EQ(p.cli.inputs, Args{"a.png"});
    }
}

TEST(CliOptions, TheNextArgumentIsTheValueWhateverItLooksLike)
{
    // An option that needs a value takes the next argument unseen, so a file name that begins with
    // a dash works without a special form.
    Parsed p = parse({"-o", "-book.swf", "a"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.cli.output, "-book.swf");

    // Here "--" is used up as the output's name and does not end the options; "a" is then an
    // ordinary input.
    p = parse({"--output", "--", "a"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.cli.output, "--");
    EXPECT_EQ(p.cli.inputs, Args{"a"});

    // The switch is swallowed as the URL, so quiet has to stay off.
    p = parse({"--parts-url", "--quiet", "-o", "b", "a"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.cli.partsUrl, "--quiet");
    EXPECT_FALSE(p.cli.quiet);

    // The refusal is about the range and quotes -5, which shows that it was read as the value and
    // not as an unknown option.
    EXPECT_EQ(refusal({"--max-width", "-5", "-o", "b", "a"}),
              "option --max-width needs a whole number from 320 to 1024, not '-5'");
}

TEST(CliOptions, InputsKeepTheirOrderAmongTheOptions)
{
    // A lone dash, an empty string and a word with an equals sign but no leading dash all count as
    // inputs. Taking out "-o b.swf" and "--no-sort" leaves the other six in the order they were
    // written.
    const Parsed p = parse({"c.png", "-o", "b.swf", "a.png", "--no-sort", "-", "", "x=y.png", "b.png"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.cli.inputs, (Args{"c.png", "a.png", "-", "", "x=y.png", "b.png"}));
    EXPECT_FALSE(p.cli.sort);
}

TEST(CliOptions, InputsKeepTheirOrderUnderPosixlyCorrect)
{
    // POSIXLY_CORRECT would have a getopt stop at the first input.
    ::setenv("POSIXLY_CORRECT", "1", 1);
    // The variable is set for this one call and removed before the first ASSERT, because a failing
    // ASSERT leaves the test at once and would let the setting leak into later tests.
    const Parsed p = parse({"a", "-o", "b.swf", "c", "-q"});
    ::unsetenv("POSIXLY_CORRECT");
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.cli.output, "b.swf");
    EXPECT_EQ(p.cli.inputs, (Args{"a", "c"}));
    EXPECT_TRUE(p.cli.quiet);
}

TEST(CliOptions, DoubleDashEndsTheOptions)
{
    // The "-o" and "b" after the first "--" are inputs like the rest, so the line has no output
    // and is refused for that.
    Parsed p = parse({"a", "--", "-q", "--no-sort", "--", "-o", "b"});
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.error, "no output file given (-o BOOK.swf)");

    // Only the first "--" is a marker and dropped; the second is kept as an input, as are words
    // that would otherwise be switches or unknown options.
    p = parse({"-o", "b.swf", "a", "--", "-q", "--no-sort", "--", "--frobnicate=1", "-"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.cli.inputs, (Args{"a", "-q", "--no-sort", "--", "--frobnicate=1", "-"}));
    EXPECT_FALSE(p.cli.quiet);
    EXPECT_TRUE(p.cli.sort);

    // The marker itself does not count as an input.
    EXPECT_EQ(refusal({"-o", "b.swf", "--"}), "no pictures or folders given");
}

TEST(CliOptions, TheLastOfARepeatedOptionCounts)
{
    // Both value forms are mixed, since the last one has to win whichever way it is written: 400
    // gives way to 500. Repeating a switch is no error.
    const Parsed p = parse({"-o", "a.swf", "--max-width", "400", "--output=b.swf", "--max-width=500", "x", "-q", "-q"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.cli.output, "b.swf");
    EXPECT_EQ(p.cli.options.imageMaxWidth, 500);
    EXPECT_TRUE(p.cli.quiet);
}

TEST(CliOptions, WholeNumbersAreCheckedAgainstTheirRange)
{
    // The number must be plain digits, with a minus read only to be refused by range. A strtol
    // would skip the leading blank, take the plus sign and stop at the "p" of "12px". 2147483648
    // is one more than a 32-bit int holds, and 319 and 1025 lie just outside the bounds. The
    // message quotes the value exactly as it was given.
    const struct {
        Args args;
        std::string error;
    } cases[] = {
        {{"--max-width", "wide"}, "option --max-width needs a whole number from 320 to 1024, not 'wide'"},
        {{"--max-width", "0"}, "option --max-width needs a whole number from 320 to 1024, not '0'"},
        {{"--max-width="}, "option --max-width needs a whole number from 320 to 1024, not ''"},
        {{"--max-width", "12px"}, "option --max-width needs a whole number from 320 to 1024, not '12px'"},
        {{"--max-width", " 400"}, "option --max-width needs a whole number from 320 to 1024, not ' 400'"},
        {{"--max-width", "+400"}, "option --max-width needs a whole number from 320 to 1024, not '+400'"},
        {{"--max-width", "0x200"}, "option --max-width needs a whole number from 320 to 1024, not '0x200'"},
        {{"--max-width", "2147483648"}, "option --max-width needs a whole number from 320 to 1024, not '2147483648'"},
        {{"--max-width", "319"}, "option --max-width needs a whole number from 320 to 1024, not '319'"},
        {{"--max-width", "1025"}, "option --max-width needs a whole number from 320 to 1024, not '1025'"},
        {{"--max-width", "-320"}, "option --max-width needs a whole number from 320 to 1024, not '-320'"},
        {{"--part-size=0"}, "option --part-size needs a whole number of at least 1, not '0'"},
        {{"--max-clips", "-1"}, "option --max-clips needs a whole number of at least 0, not '-1'"},
        {{"--jobs", "0"}, "option --jobs needs a whole number of at least 1, not '0'"},
    };
    for (const auto& c : cases) {
        Args args = c.args;
        // The rest of the line is complete, so the value under test is the only thing to refuse.
        args.insert(args.end(), {"-o", "b.swf", "a"});
        EXPECT_EQ(refusal(args), c.error);
    }
}

TEST(CliOptions, APageWidthFromAScreenTo1024IsTaken)
{
    // Both bounds are included: 320 and 1024 pass here, while 319 and 1025 are refused in the
    // table of the test above.
    for (const int32_t width : {320, 321, 355, 1023, 1024}) {
        const Parsed p = parse({"--max-width", std::to_string(width), "-o", "b", "a"});
        ASSERT_TRUE(p.ok) << width << ": " << p.error;
        EXPECT_EQ(p.cli.options.imageMaxWidth, width);
    }
}

TEST(CliOptions, AMissingValueIsToldByTheNameAsWritten)
{
    // The missing value is told before the missing output or inputs, and under the spelling used,
    // "-o" or "--output".
    EXPECT_EQ(refusal({"-o"}), "option -o needs a value");
    EXPECT_EQ(refusal({"a", "--output"}), "option --output needs a value");
    // Each name comes last on a line that is otherwise complete, so nothing is left to serve as
    // its value.
    for (const char* name : {"--max-width", "--part-size", "--max-clips", "--jobs", "--parts-url"})
        EXPECT_EQ(refusal({"-o", "b", "a", name}), std::string("option ") + name + " needs a value");
}

TEST(CliOptions, TheUrlOfThePartsIsNotEmpty)
{
    // An empty value differs from a missing one: the option did get its argument, so the message
    // asks for a URL and not for a value.
    EXPECT_EQ(refusal({"--parts-url", "", "-o", "b", "a"}), "option --parts-url needs a URL");
    EXPECT_EQ(refusal({"--parts-url=", "-o", "b", "a"}), "option --parts-url needs a URL");
}

TEST(CliOptions, SwitchesTakeNoValue)
{
    // Even a bare "=" with nothing after it counts as a value. The help and version options are
    // not in this list because they accept one, as a later test shows.
    for (const char* name : {"--no-split", "--right-first", "--no-resize", "--no-sort", "--natural-sort",
                             "--no-natural-sort", "--each", "--quiet"}) {
        EXPECT_EQ(refusal({std::string(name) + "=1", "-o", "b", "a"}), std::string("option ") + name + " takes no value");
        EXPECT_EQ(refusal({std::string(name) + "=", "-o", "b", "a"}), std::string("option ") + name + " takes no value");
    }
}

TEST(CliOptions, OnlyWholeNamesAreOptions)
{
    // A long option is reported up to its equals sign, so "--frobnicate=3" gives "--frobnicate"
    // and "--=x" gives "--". A word with a single dash is reported whole, as in "-o=b.swf".
    const struct {
        std::string arg;
        std::string error;
    } cases[] = {
        {"--frobnicate", "unknown option --frobnicate"},
        {"--frobnicate=3", "unknown option --frobnicate"},
        // No abbreviations, though each of these begins only one name.
        {"--out", "unknown option --out"},
        {"--no-sp", "unknown option --no-sp"},
        {"--natural", "unknown option --natural"},
        {"--no-natural", "unknown option --no-natural"},
        {"--max-w=400", "unknown option --max-w"},
        {"--hel", "unknown option --hel"},
        {"--quiet-please", "unknown option --quiet-please"},
        // No short options run together, no value joined to a short option.
        {"-qh", "unknown option -qh"},
        {"-ob.swf", "unknown option -ob.swf"},
        {"-o=b.swf", "unknown option -o=b.swf"},
        {"-q=1", "unknown option -q=1"},
        {"-h=1", "unknown option -h=1"},
        {"-x", "unknown option -x"},
        {"-O", "unknown option -O"},
        {"---o", "unknown option ---o"},
        {"---output=b", "unknown option ---output"},
        {"--=x", "unknown option --"},
        {"-W", "unknown option -W"},
        {"-?", "unknown option -?"},
        {"-:", "unknown option -:"},
        {"--Output", "unknown option --Output"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal({"-o", "b.swf", c.arg, "a"}), c.error) << c.arg;
}

TEST(CliOptions, TheFirstBadArgumentIsTold)
{
    // Arguments are judged from left to right and the first fault ends the reading: swapping the
    // same two faults swaps the message, and in the last case the "-o" without a value is not
    // reached.
    EXPECT_EQ(refusal({"--frobnicate", "--max-width", "x"}), "unknown option --frobnicate");
    EXPECT_EQ(refusal({"--max-width", "x", "--frobnicate"}),
              "option --max-width needs a whole number from 320 to 1024, not 'x'");
    EXPECT_EQ(refusal({"--no-sort=1", "-o"}), "option --no-sort takes no value");
}

TEST(CliOptions, HelpAndVersionNeedNothingElse)
{
    // None of these lines names an output, which would be refused without the help option. A value
    // joined to --help is accepted.
    for (const Args& args : {Args{"--help"}, Args{"-h"}, Args{"--help=yes"}, Args{"a", "--help", "--each"}}) {
        const Parsed p = parse(args);
        ASSERT_TRUE(p.ok) << ::testing::PrintToString(args) << p.error;
        EXPECT_TRUE(p.cli.showHelp);
    }
    for (const Args& args : {Args{"--version"}, Args{"--version=2"}}) {
        const Parsed p = parse(args);
        ASSERT_TRUE(p.ok) << ::testing::PrintToString(args) << p.error;
        EXPECT_TRUE(p.cli.showVersion);
        EXPECT_FALSE(p.cli.showHelp);
    }
    // The rest of the line is still read, and a bad argument refused.
    EXPECT_EQ(refusal({"--help", "--frobnicate"}), "unknown option --frobnicate");
    EXPECT_EQ(refusal({"--version", "--max-width"}), "option --max-width needs a value");
    // After "--" the words are inputs.
    EXPECT_FALSE(parse({"-o", "b", "--", "--help"}).cli.showHelp);
}

TEST(CliOptions, WithoutOutputOrInputsTheLineIsRefused)
{
    // The output is checked before the inputs, so an empty line is told about the output. An
    // output given as an empty string counts as none.
    EXPECT_EQ(refusal({}), "no output file given (-o BOOK.swf)");
    EXPECT_EQ(refusal({"a.png"}), "no output file given (-o BOOK.swf)");
    EXPECT_EQ(refusal({"-o", "", "a.png"}), "no output file given (-o BOOK.swf)");
    EXPECT_EQ(refusal({"--output=", "a.png"}), "no output file given (-o BOOK.swf)");
    // With --each the output is a folder, and the message changes to say so.
    EXPECT_EQ(refusal({"--each", "a"}), "no output folder given (--each -o OUTDIR)");
    EXPECT_EQ(refusal({"-o", "b.swf"}), "no pictures or folders given");
    EXPECT_EQ(refusal({"--each", "-o", "out"}), "no pictures or folders given");
}

TEST(CliOptions, ALineCanBeReadAgain)
{
    // Each call starts afresh, whatever the one before it left.
    EXPECT_EQ(refusal({"-o", "b", "-qh", "a"}), "unknown option -qh");
    EXPECT_EQ(refusal({"-o"}), "option -o needs a value");
    // Repeated after two refusals and then after its own success, so state left by either would
    // show. A getopt keeps its place in static variables and could start in the middle of a line.
    for (int i = 0; i < 3; ++i) {
        const Parsed p = parse({"x", "-q", "-o", "b", "y"});
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(p.cli.inputs, (Args{"x", "y"}));
        EXPECT_TRUE(p.cli.quiet);
    }
}

} // namespace
} // namespace pagrin::test
