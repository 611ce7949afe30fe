// Putting a book in place whole, on its own: what killed replacements left
// is removed (only Pagrin's own files, only for that book), a replacement
// that cannot put the index movie in place gives the earlier parts back,
// and one that is dropped leaves nothing.

#include "export/BookReplacement.h"
#include "tests/support/Files.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace pagrin::test {
namespace {

namespace fs = std::filesystem;

// Maps each path below the folder to its contents. A folder gets a trailing slash and no bytes, so
// an empty folder counts as well, and a folder can never pass for an empty file of the same name.
std::map<std::string, std::vector<uint8_t>> snapshot(const fs::path& folder)
{
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string relative = fs::relative(entry.path(), folder).string();
        files[entry.is_directory() ? relative + "/" : relative] =
            entry.is_directory() ? std::vector<uint8_t>() : readBytes(entry.path().string());
    }
    return files;
}

std::vector<uint8_t> bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

// Gives each test a scratch folder that stands for the place where the user keeps the book.
class BookReplacementTest : public ::testing::Test {
protected:
    std::string folder() const { return dir.path().string() + "/"; }
    void put(const std::string& relative, const std::string& text) const
    {
        fs::create_directories((dir.path() / relative).parent_path());
        writeBytes(dir.file(relative), bytes(text));
    }
    TempFolder dir;
};

TEST(BookReplacementNames, PartMoviesAreTheNumberedMoviesOnly)
{
    // A part's name is a number from 1 up without leading zeros, followed by .swf in lower case
    // and nothing more. So 10.swf passes, while 0.swf, 01.swf and 1.swf.tmp do not.
    for (const char* name : {"1.swf", "2.swf", "10.swf", "123.swf"})
        EXPECT_TRUE(BookReplacement::isPartMovieName(name)) << name;
    for (const char* name : {"0.swf", "01.swf", "1.SWF", "a.swf", "1.swf.tmp", ".1.swf", "1", "notes.txt", ""})
        EXPECT_FALSE(BookReplacement::isPartMovieName(name)) << name;
}

TEST_F(BookReplacementTest, LeftoversOfThisBookAreRemovedKeepingWhatIsNotPagrins)
{
    put(".book.pagrin-tmp-AAAAAA/book.swf", "staged index");
    put(".book.pagrin-tmp-AAAAAA/book_files/1.swf", "staged part");
    put(".book.pagrin-tmp-AAAAAA/book_files/.2.swf.123-4-0badf00d.tmp", "half a part");
    // An earlier parts folder whose user's file was on its way out.
    put(".book.pagrin-tmp-BBBBBB/book_files/3.swf", "old part");
    put(".book.pagrin-tmp-BBBBBB/book_files/notes.txt", "the reader's");
    put(".other.pagrin-tmp-CCCCCC/other.swf", "another book's");
    // Seven characters follow the last hyphen where the staging folders above have six, so this
    // folder must stay, although it begins with the same book's name.
    put(".book.pagrin-tmp-toolong/book.swf", "not a staging folder's name");
    put("book.swf", "earlier index");
    put("book_files/1.swf", "earlier part");
    // Starts from what is there now and takes out only what may go, so a file removed or added by
    // mistake makes the comparison fail.
    auto expected = snapshot(dir.path());
    for (auto it = expected.begin(); it != expected.end();) {
        // The prefix covers the first staging folder and everything in it. From the second only
        // the old part goes: notes.txt stays, and with it the folders that hold it.
        const bool removed = it->first.rfind(".book.pagrin-tmp-AAAAAA", 0) == 0
                             || it->first == ".book.pagrin-tmp-BBBBBB/book_files/3.swf";
        // Erasing returns the next entry, so the loop moves on by itself only when nothing was
        // erased.
        it = removed ? expected.erase(it) : std::next(it);
    }

    {
        // Nothing is staged or committed here: making and opening a replacement has to be enough
        // to clear the leftovers.
        BookReplacement book(folder(), "book");
        ASSERT_TRUE(book.open().ok());
    }  // dropped: its own staging folder goes too
    EXPECT_EQ(snapshot(dir.path()), expected);
}

TEST_F(BookReplacementTest, TheStagingFolderOfAReplacementStillInUseIsLeftAlone)
{
    // Stays alive to the end of the test, since only a replacement still in use protects its
    // folder from the next one for the same book.
    BookReplacement running(folder(), "book");
    ASSERT_TRUE(running.open().ok());
    fs::create_directories(running.stagedPartsFolder());
    writeBytes(running.stagedPartsFolder() + "1.swf", bytes("being written"));
    const auto before = snapshot(dir.path());
    {
        BookReplacement another(folder(), "book");
        ASSERT_TRUE(another.open().ok());
    }
    // Holds two things at once: the first replacement's staged part survived, and the second one
    // took its own staging folder away.
    EXPECT_EQ(snapshot(dir.path()), before);
}

TEST_F(BookReplacementTest, AnIndexThatCannotBePutInPlaceGivesTheEarlierPartsBack)
{
    put("book.swf", "earlier index");
    put("book_files/1.swf", "earlier part 1");
    put("book_files/2.swf", "earlier part 2");
    const auto before = snapshot(dir.path());
    {
        BookReplacement book(folder(), "book");
        ASSERT_TRUE(book.open().ok());
        fs::create_directories(book.stagedPartsFolder());
        writeBytes(book.stagedPartsFolder() + "1.swf", bytes("new part"));
        // No staged index movie: its rename fails after the parts were swapped.
        const ExportResult placed = book.commit();
        // The failure names the index movie and gives its final path, not the staged one, with the
        // system's error for a missing file.
        EXPECT_EQ(placed.failure, ExportFailure::IndexMovie);
        EXPECT_EQ(placed.path, dir.file("book.swf"));
        EXPECT_EQ(placed.error, std::errc::no_such_file_or_directory);
    }
    // Compared after the replacement is gone, so the earlier parts must be back and no staging
    // folder may remain.
    EXPECT_EQ(snapshot(dir.path()), before);
}

TEST_F(BookReplacementTest, ACommitPutsTheNewBookInPlaceAndTheEarlierPartsGo)
{
    put("book.swf", "earlier index");
    // Three earlier parts against one new one, so parts 2 and 3 would remain beside the new book
    // if files were only overwritten.
    for (const char* part : {"1", "2", "3"})
        put(std::string("book_files/") + part + ".swf", "earlier part");
    put("book_files/notes.txt", "the reader's");
    BookReplacement book(folder(), "book");
    ASSERT_TRUE(book.open().ok());
    // A path in the staging folder is turned into the place it will have after the commit. A path
    // from elsewhere comes back unchanged.
    EXPECT_EQ(book.finalPathOf(book.stagedPartsFolder() + "1.swf"), dir.file("book_files/1.swf"));
    EXPECT_EQ(book.finalPathOf("/elsewhere/1.swf"), "/elsewhere/1.swf");
    fs::create_directories(book.stagedPartsFolder());
    writeBytes(book.stagedPartsFolder() + "1.swf", bytes("new part"));
    writeBytes(book.stagedIndexPath(), bytes("new index"));
    ASSERT_TRUE(book.commit().ok());
    // A file that is not a part movie is carried over into the new parts folder and reported by
    // its bare name.
    EXPECT_EQ(book.keptFiles(), std::vector<std::string>{"notes.txt"});
    const std::map<std::string, std::vector<uint8_t>> expected{
        {"book.swf", bytes("new index")},
        {"book_files/", {}},
        {"book_files/1.swf", bytes("new part")},
        {"book_files/notes.txt", bytes("the reader's")},
    };
    // The replacement still exists at this point, so the commit itself must have cleared the
    // staging folder and the earlier parts.
    EXPECT_EQ(snapshot(dir.path()), expected);
}

} // namespace
} // namespace pagrin::test
