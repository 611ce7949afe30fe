// Comic archives and PDFs in the list: taken wherever a folder is, their
// clips named after the book, kept together by the sort; number order.

#include "InProcessBookReader.h"
#include "BookFixtures.h"
#include "core/ClipCollator.h"
#include "core/ClipList.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace pagrin {
namespace {

using test::ArchiveKind;
using test::BookEntry;
using test::TempFolder;

// Books are written into a temporary folder as archives and PDFs, taken into a ClipList through a
// ClipAdder, and checked there as clips, one for each page taken. The fixture ties the adder to
// the list, a limit the tests may change, and two logs, one for the list-full message and one for
// skipped items. Most checks compare clip names, which hold the book and the page but not the
// chapter folder, so ids, ordinals and paths are used where names coincide. The later tests sort
// such lists with different collators and look at book grouping and number order.
std::vector<uint8_t> bytesOf(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The stream is closed when the function returns, so the bytes are in the file before a test hands
// its path to the adder.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// poppler counts pages without looking into their pictures.
std::string writePdf(const TempFolder& tree, const std::string& name, int pages)
{
    std::vector<test::PdfScan> scans(size_t(pages), test::PdfScan{bytesOf("jpeg"), 10, 10, 100, 140});
    const std::string path = tree.file(name);
    writeFile(path, test::pdfOfScans(scans));
    return path;
}

// Fixture for the book tests. A limit of 100 leaves room for the books of most tests, so a test
// about a full list lowers it first.
class BookClipTest : public ::testing::Test {
protected:
    // Each skip is kept as "name: reason" in the order it was reported, and the tests compare
    // against that joined form.
    BookClipTest() { adder_.setSkipSink([this](const std::string& name, const std::string& reason) {
        skipped_.push_back(name + ": " + reason);
    }); }

    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (int32_t i = 0; i < list_.count(); ++i)
            result.push_back(list_.clipAt(i)->name);
        return result;
    }

    // The position is a copy, so the place the adder moves it to is lost. A test that checks the
    // moved position calls addDroppedPath itself. The default of -1 appends.
    void drop(const std::string& path, int32_t position = -1) { adder_.addDroppedPath(path, position); }

    TempFolder tree_;
    ClipList list_;
    int32_t maxClipCount_ = 100;
    std::vector<std::string> messages_;
    std::vector<std::string> skipped_;
    // Declared after the list, the limit and the messages because it is built from them. Tests
    // assign maxClipCount_ later and the adder follows the new value.
    ClipAdder adder_{list_, maxClipCount_, [this] { messages_.push_back("list full"); }, test::inProcessBooks()};
};

TEST_F(BookClipTest, AnArchiveIsTakenAsTheFolderItHoldsInTheOrderOfNames)
{
    // Stored with ch2 first and the chapters' pages of the same names, as
    // archivers often store them: the book still reads ch1 whole, then ch2.
    const std::string path = tree_.file("Vol 1.cbz");
    test::writeArchive(path, ArchiveKind::Zip,
                       {BookEntry::file("ch2/001.jpg", "a"), BookEntry::file("ch1/002.png", "b"),
                        BookEntry::file("ComicInfo.xml", "c"), BookEntry::file("ch2/002.jpg", "d"),
                        BookEntry::file("__MACOSX/._003.png", "e"), BookEntry::file("notes.txt", "f"),
                        BookEntry::file("ch1/001.png", "g")});
    drop(path);
    // Both chapters give the same two names, as the chapter folder is not part of a clip's name.
    // Formats, entry paths and ordinals below tell them apart.
    EXPECT_EQ(names(), (std::vector<std::string>{"Vol 1.cbz / 001", "Vol 1.cbz / 002", "Vol 1.cbz / 001",
                                                 "Vol 1.cbz / 002"}));
    // The XML file, the text file and the __MACOSX entry are passed over without a report, unlike
    // an archive inside an archive.
    EXPECT_TRUE(skipped_.empty());
    const Clip* first = list_.clipAt(0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isValid());
    EXPECT_EQ(first->source, ClipSource::ArchiveEntry);
    EXPECT_EQ(first->path, path);
    EXPECT_EQ(first->bookName, "Vol 1.cbz");
    EXPECT_EQ(first->entryPath, "ch1/001.png");
    // The ordinal counts the stored entries from 0, those passed over included: ch1/001.png is the
    // seventh entry written, so it has 6, while ch2/001.jpg, written first, has 0 although it
    // reads third.
    EXPECT_EQ(first->entryOrdinal, 6);
    EXPECT_EQ(first->format, ImageFormat::Png);
    EXPECT_EQ(clipPlace(*first), "Vol 1.cbz / ch1/001.png");
    EXPECT_EQ(list_.clipAt(2)->format, ImageFormat::Jpeg);
    EXPECT_EQ(list_.clipAt(2)->entryOrdinal, 0);

    // Sorting by name keeps that order.
    std::vector<int32_t> before;
    // Ids are compared because the names repeat: a sort that swapped the chapters would leave the
    // list of names unchanged.
    for (int32_t i = 0; i < list_.count(); ++i)
        before.push_back(list_.clipAt(i)->id);
    list_.sortByName();
    for (int32_t i = 0; i < list_.count(); ++i)
        EXPECT_EQ(list_.clipAt(i)->id, before[size_t(i)]) << i;
}

TEST_F(BookClipTest, BooksJoinWhereverAFolderDoes)
{
    tree_.folder("shelf");
    test::writeArchive(tree_.file("shelf/a.cbt"), ArchiveKind::Tar, {BookEntry::file("1.jpg", "x")});
    writePdf(tree_, "shelf/b.pdf", 2);
    tree_.write("shelf/c.jpg");
    tree_.write("loose.png");

    // A folder walk opens the books it meets.
    drop(tree_.file("shelf"));
    // Sorted here so that the check is about which pages the walk found, not about their order.
    std::vector<std::string> walked = names();
    std::sort(walked.begin(), walked.end());
    EXPECT_EQ(walked, (std::vector<std::string>{"a.cbt / 1", "b.pdf / 1", "b.pdf / 2", "c"}));

    // A drop inside the list keeps the book's order at the drop point.
    list_.clear();
    // The same file dropped twice gives two clips, which stand on both sides of the drop point.
    drop(tree_.file("loose.png"));
    drop(tree_.file("loose.png"));
    int32_t position = 1;
    adder_.addDroppedPath(tree_.file("shelf/b.pdf"), position);
    // The position moves on by one for each page inserted: 1 plus two pages is 3, the place just
    // after the book.
    EXPECT_EQ(position, 3);
    EXPECT_EQ(names(), (std::vector<std::string>{"loose", "b.pdf / 1", "b.pdf / 2", "loose"}));
    EXPECT_EQ(list_.clipAt(1)->source, ClipSource::PdfPage);
    // Page numbers count from 1, so the second page of the PDF, at list position 2, has number 2.
    EXPECT_EQ(list_.clipAt(2)->pageNumber, 2);

    // The import command takes them too.
    list_.clear();
    adder_.addBatch({tree_.file("shelf/a.cbt"), tree_.file("loose.png"), tree_.file("shelf/b.pdf")});
    EXPECT_EQ(names(), (std::vector<std::string>{"a.cbt / 1", "loose", "b.pdf / 1", "b.pdf / 2"}));
}

// With a limit of 4, the loose picture and pages 0, 1 and 2 fill the list. The next page meets the
// full list, which shows the message and closes the latch, and the remaining pages add no further
// message.
TEST_F(BookClipTest, ABookFillingTheListStopsWithOneMessage)
{
    maxClipCount_ = 4;
    std::vector<BookEntry> entries;
    for (int i = 0; i < 10; ++i)
        entries.push_back(BookEntry::file(std::to_string(i) + ".jpg", "x"));
    test::writeArchive(tree_.file("long.cb7"), ArchiveKind::SevenZip, entries);
    drop(tree_.write("loose.png"));
    drop(tree_.file("long.cb7"));
    EXPECT_EQ(list_.count(), 4);
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_FALSE(adder_.accepting());
    // The latch is already closed, so this drop adds nothing and shows no second message.
    drop(writePdf(tree_, "more.pdf", 3));
    EXPECT_EQ(list_.count(), 4);
    EXPECT_EQ(messages_.size(), 1u);

    // The import command stops at the first page met on a full list.
    list_.clear();
    messages_.clear();
    // A batch does not look at the latch left closed by the drops. The archive alone has more than
    // four pages, so the PDF behind it adds neither a clip nor a second message.
    adder_.addBatch({tree_.file("long.cb7"), tree_.file("more.pdf")});
    EXPECT_EQ(list_.count(), 4);
    EXPECT_EQ(messages_.size(), 1u);
}

TEST_F(BookClipTest, WhatCannotBeTakenIsSkippedWithItsReason)
{
    const std::string notArchive = tree_.write("fake.cbz", "no archive at all");
    const std::string notPdf = tree_.write("fake.pdf", "no PDF either");
    const std::string nested = tree_.file("nested.cbr");
    // The inner archive stands between two pictures, to show that skipping it does not end the
    // reading of the book: both pages are still taken.
    writeFile(nested, test::rar4StoredBytes({BookEntry::file("1.jpg", "one"), BookEntry::file("inner.cbz", "PK"),
                                             BookEntry::file("2.jpg", "two")}));
    // A TAR cut in its second header: the first picture can be read.
    std::vector<BookEntry> entries = {BookEntry::file("1.jpg", std::string(600, 'a')),
                                      BookEntry::file("2.jpg", std::string(600, 'b'))};
    const std::string whole = tree_.file("whole.cbt");
    test::writeArchive(whole, ArchiveKind::Tar, entries);
    std::ifstream in(whole, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A TAR header takes 512 bytes, and 600 bytes of data are padded to 1024. The first picture
    // therefore ends at 1536, and the 100 bytes after it are the start of the second header.
    bytes.resize(512 + 1024 + 100);
    const std::string cut = tree_.file("cut.cbt");
    writeFile(cut, bytes);

    // The drop order fixes the indexes into skipped_ below, as each of the four files causes one
    // report.
    for (const std::string& path : {notArchive, notPdf, nested, cut})
        drop(path);
    EXPECT_EQ(names(), (std::vector<std::string>{"nested.cbr / 1", "nested.cbr / 2", "cut.cbt / 1"}));
    ASSERT_EQ(skipped_.size(), 4u);
    // A search with rfind from position 0 can match only at the start, so this tests the prefix
    // and leaves the wording of the reason open.
    EXPECT_EQ(skipped_[0].rfind("fake.cbz: ", 0), 0u) << skipped_[0];
    EXPECT_EQ(skipped_[1], "fake.pdf: not a PDF that can be read");
    EXPECT_EQ(skipped_[2], "nested.cbr / inner.cbz: an archive inside the archive is not opened");
    EXPECT_EQ(skipped_[3].rfind("cut.cbt: ", 0), 0u) << skipped_[3];
    EXPECT_NE(skipped_[3].find("(after 1.jpg); the rest cannot be read"), std::string::npos) << skipped_[3];
}

// A clip with an empty path, for sort tests that need a name and no file on disk.
std::unique_ptr<Clip> namedClip(const std::string& name)
{
    auto clip = std::make_unique<Clip>(std::string());
    clip->name = name;
    clip->id = 1;
    return clip;
}

TEST_F(BookClipTest, SortingKeepsEachBookTogetherInItsOwnOrder)
{
    // Punctuation counts for little in the collation: without care, the
    // pages of "x.cbz" and "x.cbz2.cbz" would mix.
    test::writeArchive(tree_.file("x.cbz"), ArchiveKind::Zip,
                       {BookEntry::file("3.jpg", "a"), BookEntry::file("1.jpg", "b")});
    test::writeArchive(tree_.file("x.cbz2.cbz"), ArchiveKind::Zip,
                       {BookEntry::file("2.jpg", "a"), BookEntry::file("0.jpg", "b")});
    // Two books of one name in two folders stay apart.
    tree_.folder("other");
    test::writeArchive(tree_.file("other/x.cbz"), ArchiveKind::Zip,
                       {BookEntry::file("2.jpg", "a"), BookEntry::file("1.jpg", "b")});
    writePdf(tree_, "x.pdf", 11);
    drop(tree_.file("x.pdf"));
    drop(tree_.file("x.cbz2.cbz"));
    drop(tree_.file("other/x.cbz"));
    drop(tree_.file("x.cbz"));
    // A loose clip whose name differs from "x.cbz2" only by the dot, so that it sorts close to the
    // books and could land among their pages.
    list_.append(namedClip("xcbz2"));

    list_.sortByName(ClipCollator("root"));
    std::vector<std::string> books;
    for (int32_t i = 0; i < list_.count(); ++i) {
        const Clip* clip = list_.clipAt(i);
        // A book is known by its path, since two of them are named x.cbz. A name is noted only
        // when it differs from the one before, so a split book would appear twice and push the
        // count above five: four books and one loose clip.
        const std::string book = clip->isInBook() ? clip->path : clip->name;
        if (books.empty() || books.back() != book)
            books.push_back(book);
    }
    EXPECT_EQ(books.size(), 5u) << "a book was split";

    std::vector<std::string> pdfPages, xPages;
    for (int32_t i = 0; i < list_.count(); ++i) {
        const Clip* clip = list_.clipAt(i);
        if (clip->source == ClipSource::PdfPage)
            pdfPages.push_back(clip->entryName);
        // The full path keeps out the pages of other/x.cbz, which has the same book name.
        if (clip->path == tree_.file("x.cbz"))
            xPages.push_back(clip->entryName);
    }
    // Pages in page order, whatever the digits say.
    EXPECT_EQ(pdfPages, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}));
    EXPECT_EQ(xPages, (std::vector<std::string>{"1", "3"}));
}

struct NumberCase {
    NumberOrder order;
    std::vector<std::string> expected;
};

// By digits, "page010b" comes before "page1" because 0 is less than 1, and "page10" before
// "page2". By value, 10 and 010 are equal, so the rest of the name decides and "page10" precedes
// "page010b". The capital and the space in "Page 3" do not move it away from the other pages.
TEST(NumberOrder, RunsOfDigitsCompareByValueOnlyWhenAskedFor)
{
    const std::vector<std::string> names = {"page10", "page2", "page1", "page010b", "Page 3", "page100", "v2p10", "v2p9"};
    const NumberCase cases[] = {
        {NumberOrder::DigitByDigit,
         {"page010b", "page1", "page10", "page100", "page2", "Page 3", "v2p10", "v2p9"}},
        {NumberOrder::ByValue, {"page1", "page2", "Page 3", "page10", "page010b", "page100", "v2p9", "v2p10"}},
    };
    for (const NumberCase& c : cases) {
        for (const char* locale : {"root", "ko", "en_US"}) {
            // A fresh list for each locale and order, so that every sort starts from the same
            // unsorted names.
            ClipList list;
            for (const std::string& name : names)
                list.append(namedClip(name));
            list.sortByName(ClipCollator(locale, c.order));
            std::vector<std::string> sorted;
            for (int32_t i = 0; i < list.count(); ++i)
                sorted.push_back(list.clipAt(i)->name);
            EXPECT_EQ(sorted, c.expected) << locale << " " << int(c.order);
        }
    }
}

TEST_F(BookClipTest, NumberOrderSortsTheEntriesOfABookToo)
{
    test::writeArchive(tree_.file("b.cbz"), ArchiveKind::Zip,
                       {BookEntry::file("p10.jpg", "a"), BookEntry::file("p9.jpg", "b"), BookEntry::file("p1.jpg", "c")});
    drop(tree_.file("b.cbz"));
    list_.sortByName(ClipCollator("root", NumberOrder::ByValue));
    EXPECT_EQ(names(), (std::vector<std::string>{"b.cbz / p1", "b.cbz / p9", "b.cbz / p10"}));
    // Without an order given, the collator compares digit by digit, so the list just sorted by
    // value changes: p10 goes before p9.
    list_.sortByName(ClipCollator("root"));
    EXPECT_EQ(names(), (std::vector<std::string>{"b.cbz / p1", "b.cbz / p10", "b.cbz / p9"}));
}

} // namespace
} // namespace pagrin
