// The page options of Pagrin.ini: trimMargins, autoLevels, gamma, sharpen and
// jpegQuality, their defaults, the values that read as the default, and
// their round trip, with gamma's point whatever the locale.

#include "app/Settings.h"
#include "tests/support/ScopedSeam.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <clocale>
#include <string>

namespace pagrin {
namespace {

// Holds just the five page options, so that a comparison in these tests does not depend on the
// other fields of ExportOptions, such as imageMaxWidth.
struct PageOptions {
    bool trimMargins;
    bool autoLevels;
    double gamma;
    bool sharpen;
    int32_t jpegQuality;

    // Compares gamma exactly, without a tolerance. A value that loses digits on its way through
    // the file therefore fails the test, and a NaN would equal nothing, not even itself.
    bool operator==(const PageOptions&) const = default;
};

// The values are matched to the members by position, so this order must follow the struct; two
// switches swapped here would still compile.
PageOptions pageOptionsOf(const ExportOptions& o)
{
    return {o.trimMargins, o.autoLevels, o.gamma, o.sharpen, o.jpegQuality};
}

// GoogleTest finds this by argument lookup and prints readable values when a comparison fails.
void PrintTo(const PageOptions& o, std::ostream* os)
{
    *os << "{trim " << o.trimMargins << ", levels " << o.autoLevels << ", gamma " << o.gamma << ", sharpen "
        << o.sharpen << ", quality " << o.jpegQuality << "}";
}

// Written out as numbers rather than taken from ExportOptions, so that a changed default in the
// program makes the tests fail.
constexpr PageOptions defaults{false, false, 1.0, false, 75};

class PageOptionsSettings : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    void writeFile(const QByteArray& text) const
    {
        QFile file(path_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    // A file that can't be opened reads as empty, which then fails the comparison in the test.
    QByteArray readFile() const
    {
        QFile file(path_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Loaded over values that are no default, to see every key set.
    static PageOptions load()
    {
        AppState state;
        ExportOptions options;
        // These values would stay in place if loadSettings skipped a key that is missing or
        // unusable, and the comparison with the defaults would then fail.
        options.trimMargins = options.autoLevels = options.sharpen = true;
        options.gamma = 2.5;
        options.jpegQuality = 12;
        loadSettings(state, options);
        return pageOptionsOf(options);
    }

    // Members are built in this order, each from the one before, and destroyed in reverse, so the
    // settings path is let go before the folder is removed.
    QTemporaryDir dir_;
    QString path_ = dir_.filePath(QStringLiteral("Pagrin.ini"));
    const test::ScopedSeam<&setSettingsFilePath> settingsPath_{path_};
};

// The accepted ranges include their ends: gamma 0.5 and 3 are kept while 0.49 and 3.01 give 1.0,
// and quality 1 and 100 are kept while 0 and 101 give 75. The value 4294967326 is 2^32 + 30, so
// cutting it to 32 bits would wrongly yield a valid 30.
TEST_F(PageOptionsSettings, FileValuesAreTakenAndUnusableOnesGiveTheDefault)
{
    const struct {
        const char* text;
        PageOptions expected;
    } cases[] = {
        {"", defaults},
        {"[Options]\nimageMaxWidth=500\n", defaults},
        {"[Options]\ntrimMargins=1\nautoLevels=1\ngamma=1.8\nsharpen=1\njpegQuality=30\n", {true, true, 1.8, true, 30}},
        {"[Options]\ntrimMargins=0\nautoLevels=0\ngamma=1\nsharpen=0\njpegQuality=75\n", defaults},
        {"[Options]\ntrimMargins=2\nsharpen=-1\n", {true, false, 1.0, true, 75}},
        {"[Options]\ngamma=0.5\njpegQuality=1\n", {false, false, 0.5, false, 1}},
        {"[Options]\ngamma=3\njpegQuality=100\n", {false, false, 3.0, false, 100}},
        {"[Options]\ngamma=0.49\njpegQuality=0\n", defaults},
        {"[Options]\ngamma=3.01\njpegQuality=101\n", defaults},
        {"[Options]\ngamma=-2\njpegQuality=-75\n", defaults},
        {"[Options]\ngamma=dark\njpegQuality=best\n", defaults},
        {"[Options]\ngamma=1,8\n", defaults},  // a list to the INI reader, and no number with a point
        {"[Options]\ngamma=\"1,8\"\n", defaults},
        {"[Options]\ngamma=nan\n", defaults},
        {"[Options]\ngamma=inf\n", defaults},
        {"[Options]\ngamma=\njpegQuality=\n", defaults},
        {"[Options]\njpegQuality=50.5\n", defaults},
        {"[Options]\njpegQuality=4294967326\n", defaults},
        {"[Other]\ngamma=2\njpegQuality=20\n", defaults},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        writeFile(c.text);
        EXPECT_EQ(load(), c.expected);
    }
}

// Each round saves over the file of the round before, so a switch has to be written when it goes
// off too. The defaults come last, which fixes the text compared at the end.
TEST_F(PageOptionsSettings, SavedValuesComeBackAndOnlyTheirKeysAreWritten)
{
    writeFile("[Options]\nimageMaxWidth=500\n");
    const PageOptions cases[] = {
        {true, true, 1.8, true, 30},
        {false, true, 0.5, false, 1},
        {true, false, 3.0, true, 100},
        {false, false, 2.25, false, 95},
        defaults,
    };
    for (const PageOptions& c : cases) {
        ExportOptions options;
        options.trimMargins = c.trimMargins;
        options.autoLevels = c.autoLevels;
        options.gamma = c.gamma;
        options.sharpen = c.sharpen;
        options.jpegQuality = c.jpegQuality;
        // The file keeps its 500; a save that wrote this field would show 999 in the final text.
        options.imageMaxWidth = 999;  // not one of the keys written
        ASSERT_TRUE(savePageOptions(options));
        EXPECT_EQ(load(), c);
    }
    // The INI writer puts the keys in their alphabetical order.
    EXPECT_EQ(readFile(), QByteArray("[Options]\nautoLevels=0\ngamma=1\nimageMaxWidth=500\njpegQuality=75\nsharpen=0\n"
                                     "trimMargins=0\n"));
}

// The user's locale writes 1,8; the file holds 1.8 all the same, and reads
// it back.
TEST_F(PageOptionsSettings, GammaIsWrittenAndReadWithAPointWhateverTheLocale)
{
    // Keeps a copy of the default locale, to be put back before the results are checked.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
    ExportOptions options;
    options.gamma = 1.8;
    const bool saved = savePageOptions(options);
    const QByteArray text = readFile();
    const PageOptions loaded = load();
    // A second file, not written by the program, shows that reading by itself uses the point while
    // the German locale is active.
    writeFile("[Options]\ngamma=2.2\n");
    const PageOptions handWritten = load();
    QLocale::setDefault(before);

    // Checked only now, with the old locale restored, because a failing ASSERT leaves the test at
    // once and would otherwise pass the German locale on to later tests.
    ASSERT_TRUE(saved);
    EXPECT_TRUE(text.contains("\ngamma=1.8\n")) << text.toStdString();
    EXPECT_EQ(loaded.gamma, 1.8);
    EXPECT_EQ(handWritten.gamma, 2.2);
}

}  // namespace
}  // namespace pagrin
