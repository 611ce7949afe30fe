// Pagrin.ini: defaults, round trips, the exact file form, and what a failed
// write leaves behind.

#include "app/Settings.h"
#include "tests/support/ScopedSeam.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace pagrin {

// Gives the tests a whole-state comparison. It stands in the types' namespace, outside the
// anonymous one, so that argument lookup finds it from inside GoogleTest's templates. A new field
// of AppState has to be added here, or a difference in it goes unnoticed.
bool operator==(const AppState& a, const AppState& b)
{
    const WindowGeometry& g = a.geometry;
    const WindowGeometry& h = b.geometry;
    return g.x == h.x && g.y == h.y && g.width == h.width && g.height == h.height && a.autoSort == b.autoSort
           && a.maximized == b.maximized && a.lastImportFolder == b.lastImportFolder
           && a.lastExportFolder == b.lastExportFolder && a.recentLists == b.recentLists
           && a.previewVisible == b.previewVisible && a.previewWidth == b.previewWidth;
}

// Covers the four picture keys and the two limits. naturalSort is left out and is checked by a
// test of its own, so two options that differ only there count as equal.
bool operator==(const ExportOptions& a, const ExportOptions& b)
{
    return a.imageAutoPaging == b.imageAutoPaging && a.imageLeftPageFirst == b.imageLeftPageFirst
           && a.imageAutoSizing == b.imageAutoSizing && a.imageMaxWidth == b.imageMaxWidth
           && a.maxPartSize == b.maxPartSize && a.maxClipCount == b.maxClipCount;
}

// Prints the state in failure messages, where GoogleTest would otherwise show raw bytes. Like the
// comparisons, it has to be in the namespace of its type to be found.
void PrintTo(const AppState& s, std::ostream* os)
{
    const WindowGeometry& g = s.geometry;
    *os << "{x " << g.x << ", y " << g.y << ", width " << g.width << ", height " << g.height << ", autoSort "
        << s.autoSort << ", maximized " << s.maximized << ", lastImportFolder \"" << s.lastImportFolder << "\""
        << ", previewVisible " << s.previewVisible << ", previewWidth " << s.previewWidth << "}";
}

void PrintTo(const ExportOptions& o, std::ostream* os)
{
    *os << "{paging " << o.imageAutoPaging << ", leftFirst " << o.imageLeftPageFirst << ", sizing "
        << o.imageAutoSizing << ", maxWidth " << o.imageMaxWidth << ", partSize " << o.maxPartSize
        << ", clipCount " << o.maxClipCount << "}";
}

namespace {

using Sections = std::map<std::string, std::map<std::string, std::string>>;

// Splits an INI text into sections of key=value lines, to look at the file
// as text. Lines of any other form are kept under the key "?".
Sections sectionsOf(const QByteArray& text)
{
    Sections sections;
    std::string section;
    for (const QByteArray& rawLine : text.split('\n')) {
        const std::string line = rawLine.toStdString();
        // Blank lines between sections, and the empty piece after the last line break, carry
        // nothing to compare.
        if (line.empty())
            continue;
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            // Indexing alone creates the entry, so a section header without any keys still counts
            // as a difference from the expected map.
            sections[section];
            continue;
        }
        // Splits at the first equals sign only, so a value that has one itself stays whole:
        // "k=a=b" gives the key "k" and the value "a=b". A repeated key keeps its last value.
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            sections[section]["?"] += line;
        else
            sections[section][line.substr(0, equals)] = line.substr(equals + 1);
    }
    return sections;
}

// Gives each test a folder of its own and points the settings at a Pagrin.ini in it, which does
// not exist until a test writes it. Tests can thus look at the raw file as well as at the loaded
// values.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // Replaces the whole file, so nothing of an earlier case in the same test is left behind.
    void writeFile(const QByteArray& text) const
    {
        QFile file(path_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    // Gives no bytes when the file can't be opened, so a missing file and an empty one look the
    // same here.
    QByteArray readFile() const
    {
        QFile file(path_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Hidden entries are listed too, so that a lock or temporary file with a leading dot can't
    // escape the checks for leftovers.
    QStringList entries() const { return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }

    static void load(AppState& state, ExportOptions& options)
    {
        // Start from values that are no default, to see every key set.
        state = AppState{{1, 2, 3, 4}, false, true, "/nowhere", false, 5};
        // The last three numbers are imageMaxWidth, maxPartSize and maxClipCount. The initializer
        // stops there, so naturalSort begins at its default and can't be tested through this
        // helper.
        options = ExportOptions{false, false, false, 7, 7, 7};
        loadSettings(state, options);
    }

    // The order matters: the path is made from the folder and the override from the path.
    // Destruction runs the other way, ending the override before the folder is deleted.
    QTemporaryDir dir_;
    QString path_ = dir_.filePath(QStringLiteral("Pagrin.ini"));
    const test::ScopedSeam<&setSettingsFilePath> settingsPath_{path_};
};

// The comparisons with default objects show that loading resets every compared field. The literal
// numbers below them also pin the defaults themselves, which would otherwise be compared only with
// themselves.
TEST_F(SettingsTest, MissingFileGivesEveryDefaultAndCreatesNothing)
{
    AppState state;
    ExportOptions options;
    load(state, options);

    EXPECT_EQ(state, AppState());
    EXPECT_EQ(options, ExportOptions());
    EXPECT_EQ(state.geometry.x, -65535);
    // Room for the list and the preview of a page.
    EXPECT_EQ(state.geometry.width, 800);
    EXPECT_EQ(state.geometry.height, 560);
    EXPECT_EQ(options.imageMaxWidth, 355);
    EXPECT_EQ(options.maxPartSize, 1000000);
    EXPECT_EQ(options.maxClipCount, 5000);
    // Not even an empty file or a lock file may come from merely loading.
    EXPECT_TRUE(entries().isEmpty());
}

// With default values the keys maximized, lastImportFolder, lastExportFolder and those of the
// recent lists are absent: they are written only when they have something to say. Of the options,
// saving the state writes the part size alone.
TEST_F(SettingsTest, FirstRunFileHoldsTheSevenStateKeysAndOnlyMaxPartSize)
{
    ASSERT_TRUE(saveState(AppState(), ExportOptions()));

    const Sections expected{
        {"Options", {{"maxPartSize", "1000000"}}},
        {"State",
         {{"x", "-65535"},
          {"y", "-65535"},
          {"cx", "800"},
          {"cy", "560"},
          {"autoSort", "1"},
          {"previewVisible", "1"},
          {"previewWidth", "0"}}},
    };
    EXPECT_EQ(sectionsOf(readFile()), expected);
}

// The part size and clip count are given unusual values, 5 and 6, so that either would be seen in
// the file if saveOptions wrote it.
TEST_F(SettingsTest, SaveOptionsWritesOnlyTheFourPictureKeys)
{
    ExportOptions options;
    options.imageAutoPaging = false;
    options.imageLeftPageFirst = false;
    options.imageAutoSizing = true;
    options.imageMaxWidth = 1024;
    options.maxPartSize = 5;
    options.maxClipCount = 6;

    ASSERT_TRUE(saveOptions(options));

    const Sections expected{
        {"Options",
         {{"imageAutoPaging", "0"}, {"imageLeftPageFirst", "0"}, {"imageAutoSizing", "1"}, {"imageMaxWidth", "1024"}}},
    };
    EXPECT_EQ(sectionsOf(readFile()), expected);
}

// Guards the plain form of the file: no quotes, no digit grouping and no typed values, just whole
// numbers, with a minus sign where needed. Negative positions and the largest 32-bit number are
// the cases most likely to break it.
TEST_F(SettingsTest, EveryLineIsASectionOrAPlainDecimalKeyValue)
{
    AppState state{{-1280, -20, 1000, 700}, false};
    ExportOptions options;
    options.maxPartSize = 2147483647;
    ASSERT_TRUE(saveOptions(options));
    ASSERT_TRUE(saveState(state, options));

    const QByteArray text = readFile();
    for (const QByteArray& line : text.split('\n')) {
        if (line.isEmpty())
            continue;
        SCOPED_TRACE(line.toStdString());
        const bool section = line == "[Options]" || line == "[State]";
        bool decimal = false;
        const qsizetype equals = line.indexOf('=');
        // Greater than 0, not just found: a line that begins with the equals sign has no key and
        // must fail.
        if (equals > 0) {
            const QByteArray value = line.mid(equals + 1);
            // The sign is taken off before the digits are looked at, so "-1280" is checked as
            // "1280".
            const QByteArray digits = value.startsWith('-') ? value.mid(1) : value;
            // A leading zero is allowed only for the number 0 itself: "0" passes and "007" does
            // not. Without the test for emptiness, "x=" would pass, since all_of is true for an
            // empty range.
            decimal = !digits.isEmpty() && (digits == "0" || !digits.startsWith('0'))
                      && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
        }
        EXPECT_TRUE(section || decimal);
    }
    EXPECT_TRUE(text.contains("\nx=-1280\n"));
    EXPECT_TRUE(text.contains("\nmaxPartSize=2147483647\n"));
}

// The two saves go to one file, so the second also has to keep the keys written by the first.
// maxClipCount is set to 10 but comes back as its default of 5000, because neither save writes it.
TEST_F(SettingsTest, RoundTripKeepsEveryValueAndNeverWritesMaxClipCount)
{
    const AppState state{{-1280, -20, 1000, 700}, false, false, {}, false, 412};
    ExportOptions options;
    options.imageAutoPaging = false;
    options.imageLeftPageFirst = true;
    options.imageAutoSizing = false;
    options.imageMaxWidth = 800;
    options.maxPartSize = 123456;
    options.maxClipCount = 10;

    ASSERT_TRUE(saveOptions(options));
    ASSERT_TRUE(saveState(state, options));

    AppState loadedState;
    ExportOptions loadedOptions;
    load(loadedState, loadedOptions);
    EXPECT_EQ(loadedState, state);
    ExportOptions expected = options;
    // The only field in which the loaded options may differ from those saved.
    expected.maxClipCount = ExportOptions().maxClipCount;
    EXPECT_EQ(loadedOptions, expected);
    EXPECT_FALSE(readFile().contains("maxClipCount"));
}

// Of the two limits in Options only the part size is written, so a clip count set by hand lasts
// through both saves. imageMaxWidth does belong to saveOptions and goes from 500 to the default
// 355, while the foreign section stays as it was.
TEST_F(SettingsTest, SavingKeepsWhatItDoesNotWrite)
{
    writeFile("[Options]\nmaxClipCount=7\nimageMaxWidth=500\n\n[Other]\nnote=kept\n");

    ASSERT_TRUE(saveState(AppState(), ExportOptions()));
    ASSERT_TRUE(saveOptions(ExportOptions()));

    const Sections sections = sectionsOf(readFile());
    EXPECT_EQ(sections.at("Options").at("maxClipCount"), "7");
    EXPECT_EQ(sections.at("Options").at("imageMaxWidth"), "355");
    EXPECT_EQ(sections.at("Other").at("note"), "kept");
    AppState state;
    ExportOptions options;
    load(state, options);
    // The kept key must still be readable, and not just be present as text.
    EXPECT_EQ(options.maxClipCount, 7);
}

TEST_F(SettingsTest, TheMaximisedStateAndTheLastImportFolderComeBack)
{
    // Hangul, spaces, a comma, a semicolon, an equals sign, a backslash and
    // quotes: all of them plain text in the file, which is UTF-8.
    const std::string folder = "/home/독자/만화, 제1권; a=b \\ \"q\"";
    // The backslashes before the quotes and the doubled one belong to the C++ literal; the folder
    // name itself has one backslash and two quotes.
    AppState state{{10, 20, 800, 600}, true, true, folder};
    ASSERT_TRUE(saveState(state, ExportOptions()));
    EXPECT_TRUE(readFile().contains("\nmaximized=1\n"));
    // Looks for the UTF-8 bytes themselves: an escaped form of the letters would load correctly
    // too, but would fail here.
    EXPECT_TRUE(readFile().contains(QByteArray("만화")));

    AppState loaded;
    ExportOptions options;
    load(loaded, options);
    EXPECT_EQ(loaded, state);

    // Back to the normal state: the key goes; a folder never chosen is not
    // written, and the one in the file stays.
    state.maximized = false;
    // Clearing the folder does not clear the key. An empty folder means there is nothing to save,
    // whereas a maximized state that is off removes its key.
    state.lastImportFolder.clear();
    ASSERT_TRUE(saveState(state, ExportOptions()));
    EXPECT_FALSE(readFile().contains("maximized"));
    load(loaded, options);
    EXPECT_FALSE(loaded.maximized);
    EXPECT_EQ(loaded.lastImportFolder, folder);
}

// The export folder contains a comma and a space, which must not turn it into a list when it is
// read. The recent lists are kept in order under numbered keys, and five of them fit.
TEST_F(SettingsTest, TheExportFolderAndTheRecentListsAreKeptAsText)
{
    AppState state;
    state.lastExportFolder = "/책/내보낸 책, 제1권";
    state.recentLists = {"/lists/최근.pagrinlist", "/lists/b.pagrinlist", "/lists/c.pagrinlist",
                         "/lists/d.pagrinlist", "/lists/e.pagrinlist"};
    ASSERT_TRUE(saveState(state, ExportOptions()));
    AppState loaded;
    ExportOptions options;
    load(loaded, options);
    EXPECT_EQ(loaded.lastExportFolder, state.lastExportFolder);
    EXPECT_EQ(loaded.recentLists, state.recentLists);

    // Fewer lists: the keys of those no longer kept go.
    state.recentLists = {"/lists/b.pagrinlist"};
    ASSERT_TRUE(saveState(state, ExportOptions()));
    // With one list left, the second key must be gone; if it stayed, the next load would bring
    // back a list that was dropped.
    EXPECT_FALSE(readFile().contains("recentList2"));
    load(loaded, options);
    EXPECT_EQ(loaded.recentLists, state.recentLists);

    // A gap in a hand-edited file is passed over.
    writeFile("[State]\nrecentList2=/x.pagrinlist\nrecentList4=/y.pagrinlist\nrecentList6=/z.pagrinlist\n");
    load(loaded, options);
    // Keys 2 and 4 are read in number order and close up without empty entries. Key 6 lies beyond
    // the five that are kept and is ignored.
    EXPECT_EQ(loaded.recentLists, (std::vector<std::string>{"/x.pagrinlist", "/y.pagrinlist"}));
}

// For the maximized switch any number but 0 is on, and a word such as "yes" gives the default,
// off. An unquoted comma makes the INI reader see a list, which is refused as a folder; the same
// text in quotes is one string.
TEST_F(SettingsTest, TheNewStateKeysReadFromAHandEditedFile)
{
    const struct {
        const char* text;
        bool maximized;
        const char* folder;
    } cases[] = {
        {"[State]\nmaximized=1\nlastImportFolder=/pictures\n", true, "/pictures"},
        {"[State]\nmaximized=0\n", false, ""},
        {"[State]\nmaximized=2\n", true, ""},
        {"[State]\nmaximized=yes\n", false, ""},
        {"[State]\nlastImportFolder=\n", false, ""},
        {"[State]\nlastImportFolder=/a,/b\n", false, ""},  // a list, not a folder
        {"[State]\nlastImportFolder=\"/a,/b\"\n", false, "/a,/b"},
        {"[State]\nlastImportFolder=/\xea\xb7\xb8\xeb\xa6\xbc\n", false, "/그림"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The cases share one file, so each has to replace the text of the one before.
        writeFile(c.text);
        AppState state;
        ExportOptions options;
        load(state, options);
        EXPECT_EQ(state.maximized, c.maximized);
        EXPECT_EQ(state.lastImportFolder, c.folder);
    }
}

// A file text together with the fields it is expected to change. Everything that change does not
// touch must load as its default, so one bad key can't spoil others without being noticed.
struct ValueCase {
    const char* what;
    const char* text;
    std::function<void(AppState&, ExportOptions&)> change;  // from the defaults
};

// A value that is not a whole 32-bit number gives the default: 99999999999 is too large, and 0x10
// is not read as 16. A number that does parse is taken without a range check, so a clip count of
// -3 or a width of 0 is kept.
TEST_F(SettingsTest, MissingOrUnusableValuesGiveThatKeysDefault)
{
    const auto none = [](AppState&, ExportOptions&) {};
    const ValueCase cases[] = {
        {"empty file", "", none},
        {"missing section", "[Options]\nimageMaxWidth=600\n", [](AppState&, ExportOptions& o) { o.imageMaxWidth = 600; }},
        {"missing keys", "[State]\ncx=800\n[Options]\n", [](AppState& s, ExportOptions&) { s.geometry.width = 800; }},
        {"negative x", "[State]\nx=-1920\ny=-5\n", [](AppState& s, ExportOptions&) { s.geometry.x = -1920; s.geometry.y = -5; }},
        {"zero is a value", "[State]\nautoSort=0\ncx=0\n", [](AppState& s, ExportOptions&) { s.autoSort = false; s.geometry.width = 0; }},
        {"preview keys", "[State]\npreviewVisible=0\npreviewWidth=500\n",
         [](AppState& s, ExportOptions&) { s.previewVisible = false; s.previewWidth = 500; }},
        {"preview width not a number", "[State]\npreviewWidth=wide\n", none},
        {"preview width a list", "[State]\npreviewWidth=300,200\n", none},
        {"unchecked values", "[Options]\nimageMaxWidth=2000\nmaxClipCount=-3\n",
         [](AppState&, ExportOptions& o) { o.imageMaxWidth = 2000; o.maxClipCount = -3; }},
        {"letters", "[State]\nx=abc\n", none},
        {"trailing letters", "[State]\ncx=12abc\n", none},
        {"empty value", "[State]\ncy=\n", none},
        {"a list", "[Options]\nimageMaxWidth=1,2\n", none},
        {"too large", "[Options]\nmaxPartSize=99999999999\n", none},
        {"hexadecimal", "[Options]\nmaxPartSize=0x10\n", none},
        {"fraction", "[Options]\nimageMaxWidth=3.5\n", none},
        {"other sections' keys", "[Other]\nx=5\ncx=6\n", none},
        {"damaged bytes", "\x01\xff\xfe\n[[\n=\nx\n", none},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(c.text);
        AppState expectedState;
        ExportOptions expectedOptions;
        // Begins with default objects and applies the case's change, which gives the full expected
        // result and not just the key under test.
        c.change(expectedState, expectedOptions);

        AppState state;
        ExportOptions options;
        load(state, options);

        EXPECT_EQ(state, expectedState);
        EXPECT_EQ(options, expectedOptions);
    }
}

// Values the program never writes, from a hand-edited file: a switch reads
// only 1 as on, or any value but 0, as its rule says.
TEST_F(SettingsTest, SwitchesReadOnlyOneOrAnyNonZeroValueAsOn)
{
    // The expected result of one text for each switch. There are two rules, so one text can turn
    // some switches on and leave others off.
    struct SwitchCase {
        const char* text;
        bool autoPaging, leftPageFirst, autoSizing, autoSort;  // previewVisible reads as autoSort
    };
    const SwitchCase cases[] = {
        {"1", true, true, true, true},
        {"0", false, false, false, false},
        {"2", false, true, false, true},
        {"7", false, true, false, true},
        {"-1", false, true, false, true},
        {"abc", true, true, true, true},  // not a number: the default
    };
    // All five switches get the same text, which sets the two rules side by side: with 2,
    // imageAutoPaging and imageAutoSizing read as off, while imageLeftPageFirst, autoSort and
    // previewVisible read as on.
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.text);
        const QByteArray value(c.text);
        writeFile("[Options]\nimageAutoPaging=" + value + "\nimageLeftPageFirst=" + value + "\nimageAutoSizing="
                  + value + "\n[State]\nautoSort=" + value + "\npreviewVisible=" + value + "\n");
        AppState state;
        ExportOptions options;
        load(state, options);
        EXPECT_EQ(options.imageAutoPaging, c.autoPaging);
        EXPECT_EQ(options.imageLeftPageFirst, c.leftPageFirst);
        EXPECT_EQ(options.imageAutoSizing, c.autoSizing);
        EXPECT_EQ(state.autoSort, c.autoSort);
        EXPECT_EQ(state.previewVisible, c.autoSort);
    }
}

// Calls loadSettings directly, because the fixture's helper does not set this switch. Before each
// load the option is given the opposite of what is expected, so a load that leaves it alone fails.
TEST_F(SettingsTest, NaturalSortIsAnOptionsSwitchOnByDefaultWithASaveOfItsOwn)
{
    AppState state;
    ExportOptions options;
    options.naturalSort = false;
    // No file has been written yet, so this load covers the missing file; the next one covers a
    // file that lacks the key.
    loadSettings(state, options);
    EXPECT_TRUE(options.naturalSort);
    writeFile("[Options]\nimageMaxWidth=500\n");
    options.naturalSort = false;
    loadSettings(state, options);
    EXPECT_TRUE(options.naturalSort) << "a file without the key";

    options.naturalSort = false;
    // The expected sections show that this save adds its own key and no other option, and keeps
    // the width that was already in the file.
    ASSERT_TRUE(saveNaturalSort(options));
    const Sections expected{{"Options", {{"imageMaxWidth", "500"}, {"naturalSort", "0"}}}};
    EXPECT_EQ(sectionsOf(readFile()), expected);
    options.naturalSort = true;
    loadSettings(state, options);
    EXPECT_FALSE(options.naturalSort);

    // Any value but 0 is on, as for autoSort; what is no number is the default.
    const struct {
        const char* text;
        bool on;
    } cases[] = {{"0", false}, {"1", true}, {"2", true}, {"-1", true}, {"abc", true}, {"", true}};
    for (const auto& c : cases) {
        writeFile(QByteArray("[Options]\nnaturalSort=") + c.text + "\n");
        // Set to the wrong value first, so that the check can pass only if the load really sets
        // the switch.
        options.naturalSort = !c.on;
        loadSettings(state, options);
        EXPECT_EQ(options.naturalSort, c.on) << c.text;
    }

    // Saved after a case that left another value in the file, so the key has to be replaced, and
    // on has to be written although it is the default.
    options.naturalSort = true;
    ASSERT_TRUE(saveNaturalSort(options));
    EXPECT_EQ(sectionsOf(readFile()), (Sections{{"Options", {{"naturalSort", "1"}}}}));
}

// Both numbers have three digits, so the file size can't give the change away. Twenty rounds make
// it likely that some rewrites fall within the file system's time resolution.
TEST_F(SettingsTest, LoadingSeesTheFileAsItIsEvenJustAfterItChanged)
{
    // Same size, rewritten within the same millisecond: QSettings' own cache
    // of the file would take it for unchanged.
    for (int round = 0; round < 20; ++round) {
        for (int32_t cx : {111, 222}) {
            SCOPED_TRACE(cx);
            writeFile("[State]\ncx=" + QByteArray::number(cx) + "\n");
            AppState state;
            ExportOptions options;
            load(state, options);
            ASSERT_EQ(state.geometry.width, cx);
        }
    }
}

// The text has what a rewrite would probably alter: an unusable value, a comment and sections in
// an unusual order. Comparing the bytes shows that the load does not tidy up the file.
TEST_F(SettingsTest, LoadingWritesNothing)
{
    const QByteArray text = "[State]\nx=abc\n; a comment\n[Options]\nmaxClipCount=9\n";
    writeFile(text);

    AppState state;
    ExportOptions options;
    load(state, options);

    EXPECT_EQ(readFile(), text);
    // The settings file is also the only entry, so loading left no lock file behind.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("Pagrin.ini")});
}

// Unreadable content must not block saving for good: the save succeeds, and the values read back
// are the new ones, not the leftovers of the broken lines.
TEST_F(SettingsTest, SavingOverADamagedFileRewritesItCleanly)
{
    writeFile("\x01\xff\n[State\nx=1,2\nweird line\n");
    const AppState state{{-10, 20, 600, 400}, false};

    EXPECT_TRUE(saveState(state, ExportOptions()));

    AppState loadedState;
    ExportOptions loadedOptions;
    load(loadedState, loadedOptions);
    EXPECT_EQ(loadedState, state);
}

// A hard link gives the old file a second name. Writing in place would change what both names
// show, while a rename over the first name leaves the second with the old content.
TEST_F(SettingsTest, SavingReplacesTheFileInsteadOfRewritingItInPlace)
{
    writeFile("[State]\nx=1\n");
    const QString oldName = dir_.filePath(QStringLiteral("old.ini"));
    // The link must exist before the save; without it the old file could not be looked at
    // afterwards.
    ASSERT_EQ(::link(QFile::encodeName(path_).constData(), QFile::encodeName(oldName).constData()), 0);

    ASSERT_TRUE(saveState(AppState{{5, 6, 7, 8}, false}, ExportOptions()));

    // The old file, still reachable through its second name, was not touched:
    // the new text went to a new file that took the name.
    QFile old(oldName);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("[State]\nx=1\n"));
    EXPECT_TRUE(readFile().contains("x=5"));
}

// A folder under the file's name makes the final step of a save impossible, whatever the user's
// rights. Both saves must report this, leave the folder empty and remove their helper files.
TEST_F(SettingsTest, WriteOntoAFolderFailsAndChangesNothing)
{
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("Pagrin.ini")));

    const AppState state{{1, 2, 3, 4}, false};
    const AppState stateCopy = state;
    const ExportOptions options;
    EXPECT_FALSE(saveOptions(options));
    EXPECT_FALSE(saveState(state, options));

    EXPECT_EQ(state, stateCopy);
    EXPECT_TRUE(QFileInfo(path_).isDir());
    EXPECT_TRUE(QDir(path_).isEmpty());
    EXPECT_EQ(entries(), QStringList{QStringLiteral("Pagrin.ini")}) << "no temporary or lock file left";

    // A folder can't be read as settings either, so loading falls back to the defaults as it does
    // for a missing file.
    AppState loaded;
    ExportOptions loadedOptions;
    load(loaded, loadedOptions);
    EXPECT_EQ(loaded, AppState());
}

// Lets no file of this process grow past `limit` bytes while it lives: a way
// to make a write fail part way that works for root too.
class FileSizeLimit {
public:
    // The limit belongs to the whole process, so the object should live just as long as the one
    // call it is meant to disturb.
    explicit FileSizeLimit(rlim_t limit)
    {
        // Going over the limit raises SIGXFSZ, which by default ends the process. Once it is
        // ignored, the write returns an error instead, so this has to come before the limit is
        // lowered.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit lowered = previous_;
        // Only the soft limit is lowered. The hard one stays, so the old value can be restored
        // without special rights.
        lowered.rlim_cur = limit;
        active_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    // Undoes the steps in reverse: the limit goes up while the signal is still ignored, so there
    // is no moment with the low limit and the deadly default together. A limit that was never
    // lowered is not touched.
    ~FileSizeLimit()
    {
        if (active_)
            ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    // False if the limit could not be set; the test has to check it, or a save that succeeds would
    // be blamed on the program.
    bool active() const { return active_; }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
    bool active_ = false;
};

// Shows that a failed save is all or nothing: the old bytes stay, helper files are removed, and
// the failed value is not remembered for later.
TEST_F(SettingsTest, WriteThatFailsPartWayLeavesTheOldFileWholeAndLeavesNoTrace)
{
    // Long enough that writing its new text runs into the limit, while the
    // small lock file still fits. QSettings, left to replace the file itself,
    // renames the cut-off text over the old file and reports success.
    QByteArray text = "[Options]\nimageMaxWidth=500\n\n[Padding]\n";
    // The twenty lines add 730 bytes to the 39 above, 769 in all, well over the limit of 400 set
    // below.
    for (int i = 0; i < 20; ++i)
        text += "key" + QByteArray::number(i) + "=" + QByteArray(30, 'x') + "\n";
    writeFile(text);
    const QByteArray original = readFile();

    ExportOptions options;
    options.imageMaxWidth = 999;
    // Starts as true, so that the expected false can only come from the call.
    bool saved = true;
    {
        // The inner block ends the limit before the checks, which read files and may write output
        // of their own.
        FileSizeLimit limit(400);
        ASSERT_TRUE(limit.active());
        saved = saveOptions(options);
    }

    EXPECT_FALSE(saved);
    EXPECT_EQ(readFile(), original) << "the file must never be left half written";
    EXPECT_EQ(entries(), QStringList{QStringLiteral("Pagrin.ini")}) << "no temporary or lock file left";

    // The value that failed to be written is not picked up by the next save
    // or load of this process.
    ASSERT_TRUE(saveState(AppState(), ExportOptions()));
    // A process that still held the failed 999 in memory would write it now, together with the
    // state.
    EXPECT_TRUE(readFile().contains("\nimageMaxWidth=500\n"));
    AppState state;
    ExportOptions loaded;
    load(state, loaded);
    EXPECT_EQ(loaded.imageMaxWidth, 500);
}

// Sets one environment variable for the life of the object.
class ScopedEnv {
public:
    // No value means that the variable is unset for the time being, which is different from
    // setting it to empty text.
    ScopedEnv(const char* name, const std::optional<QByteArray>& value)
        : name_(name)
    {
        // The old text is copied at once, because the pointer from getenv may no longer be valid
        // after the variable is changed. If it was not set, old_ stays without a value and the
        // destructor unsets it again.
        if (const char* old = std::getenv(name))
            old_ = QByteArray(old);
        apply(value);
    }
    ~ScopedEnv() { apply(old_); }

private:
    void apply(const std::optional<QByteArray>& value)
    {
        if (value)
            ::setenv(name_, value->constData(), 1);
        else
            ::unsetenv(name_);
    }
    // Only the pointer is kept, so the name must outlive the object; the string literals used
    // below do.
    const char* name_;
    std::optional<QByteArray> old_;
};

// A null path stands for no override, so the first check sees the real default. The path is worked
// out on each call and not remembered, which is why changes to the environment and to the override
// show at once.
TEST(SettingsFile, LivesInTheUsersConfigurationFolderUnlessATestMovesIt)
{
    test::ScopedSeam<&setSettingsFilePath> settingsPath{QString()};
    const QString expected = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                                 .filePath(QStringLiteral("Pagrin.ini"));
    EXPECT_EQ(settingsFilePath(), expected);

    {
        // With XDG_CONFIG_HOME set, HOME would play no part, so it is removed first; the folder
        // then falls back to .config under HOME. Both are restored at the end of the block.
        ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
        ScopedEnv home("HOME", QByteArray("/home/reader"));
        EXPECT_EQ(settingsFilePath(), QStringLiteral("/home/reader/.config/Pagrin.ini"));
    }

    settingsPath.set(QStringLiteral("/elsewhere/test.ini"));
    EXPECT_EQ(settingsFilePath(), QStringLiteral("/elsewhere/test.ini"));
    // Taking the override back has to give the same path as at the start, so one test can't leave
    // its file to the next.
    settingsPath.set(QString());
    EXPECT_EQ(settingsFilePath(), expected);
}

} // namespace
} // namespace pagrin
