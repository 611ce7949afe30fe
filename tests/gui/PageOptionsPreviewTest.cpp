// The preview and the book figures with the options that make pages better
// for the small screen: a change of any of them makes the pages again, and
// what is shown and counted is what the export writes.

#include "ExportTestSupport.h"
#include "GuiTestSupport.h"
#include "TestPictures.h"

#include "app/BookFigures.h"
#include "app/ClipListView.h"
#include "app/MainWindow.h"
#include "app/PagePreviewer.h"
#include "app/PreviewPane.h"

#include <QItemSelectionModel>

#include <functional>
#include <memory>

namespace pagrin::test {
namespace {

// Checks the page options at two levels: samePages() on bare option records, then a real window
// compared with real exports. The window tests change the shared options, tell the pane or the
// figures, and wait for the result, which arrives through the event loop. exportBook() then
// exports the same clips with the same options and gives the decoded pages and byte counts to
// compare with.
constexpr uint16_t tagJpegTables = 8;

TEST(PageOptionsPreview, EveryPageOptionMakesOtherPages)
{
    const struct {
        const char* what;
        std::function<void(ExportOptions&)> change;
    } cases[] = {
        {"trim", [](ExportOptions& o) { o.trimMargins = true; }},
        {"levels", [](ExportOptions& o) { o.autoLevels = true; }},
        {"gamma", [](ExportOptions& o) { o.gamma = 1.8; }},
        {"sharpen", [](ExportOptions& o) { o.sharpen = true; }},
        {"quality", [](ExportOptions& o) { o.jpegQuality = 30; }},
    };
    const ExportOptions defaults;
    for (const auto& c : cases) {
        // A fresh record for each case, so it differs from the defaults in one field alone.
        ExportOptions changed;
        c.change(changed);
        EXPECT_FALSE(samePages(defaults, changed)) << c.what;
        // Guards against a comparison that calls any two records different.
        EXPECT_TRUE(samePages(changed, changed)) << c.what;
    }
    ExportOptions partSize;
    // The part size decides where a book is divided, not how a page looks, so a change of it must
    // not count as other pages.
    partSize.maxPartSize = 5;
    EXPECT_TRUE(samePages(defaults, partSize));
}

class PageOptionsWindowTest : public ::testing::Test {
protected:
    // Without auto sorting the tests can address a picture by the row it was added in.
    PageOptionsWindowTest() { state.autoSort = false; }

    void openWindow()
    {
        frame = std::make_unique<MainWindow>(state, options);
        frame->show();
    }

    QString picture(const std::string& name, int width, int height)
    {
        const std::string path = folder.file(name);
        // The length of the name varies the content: a.bmp passes 5 and bb.bmp passes 6.
        writeBmp(path, width, height, scanLike(width, height, int(name.size())));
        return QString::fromStdString(path);
    }

    const ClipList& clips() const { return frame->clipList()->clips(); }
    PreviewPane& pane() const { return *frame->previewPane(); }

    void select(int row)
    {
        QItemSelectionModel* selection = frame->clipList()->selectionModel();
        // Sets the current row and replaces the selection in one step, so one picture is selected
        // at a time.
        selection->setCurrentIndex(frame->clipList()->model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
    }

    // The pages of part 1 of a book exported with the options, decoded with
    // the part's tables, and the bytes of all its pages.
    struct Exported {
        std::vector<std::vector<uint8_t>> pixels;
        std::vector<QSize> sizes;
        uint64_t jpegBytes = 0;
    };
    // Each call needs a name of its own, as the parts go to a folder named after the book. Only
    // part 1 is read, so jpegBytes is the whole book's sum just when the book fits in one part.
    Exported exportBook(const std::string& name)
    {
        Exported book;
        ExportRun run;
        runExport(run, clips(), folder.file(name + ".swf"), options);
        EXPECT_EQ(run.result.status, ExportStatus::Done);
        const SwfFile part = readMovie(folder.file(name + "_files/1.swf"));
        const SwfFileTag* tables = part.findTag(tagJpegTables);
        EXPECT_NE(tables, nullptr);
        // The expectation above does not stop the function, and decoding needs the tables.
        if (!tables)
            return book;
        for (const auto& stream : pageStreams(part)) {
            int w = 0, h = 0;
            book.pixels.push_back(decodePage(tables->body, stream, w, h));
            book.sizes.emplace_back(w, h);
            book.jpegBytes += stream.size();
        }
        return book;
    }

    // The window is declared last and so destroyed first, before the state and options it was
    // given.
    TemporarySettings settings;
    TempFolder folder;
    AppState state;
    ExportOptions options;
    std::unique_ptr<MainWindow> frame;
};

TEST_F(PageOptionsWindowTest, ThePreviewIsMadeAgainForEachOptionAndShowsTheExportsPages)
{
    openWindow();
    frame->clipList()->addFiles({picture("page.bmp", 800, 1100)});
    select(0);
    const int32_t id = clips().idAt(0);
    ASSERT_TRUE(waitUntil([&] { return pane().shownClipId() == id && pane().shownPreview(); }));
    PagePreviewer& previewer = pane().previewer();
    // The base for the count in the loop below: one picture selected, one preparation.
    ASSERT_EQ(previewer.preparedCount(), 1);
    const qsizetype bytesAt75 = pane().shownPreview()->jpegBytes.at(0);

    const std::function<void(ExportOptions&)> changes[] = {
        [](ExportOptions& o) { o.trimMargins = true; }, [](ExportOptions& o) { o.autoLevels = true; },
        [](ExportOptions& o) { o.gamma = 1.8; },        [](ExportOptions& o) { o.sharpen = true; },
        [](ExportOptions& o) { o.jpegQuality = 30; },
    };
    int prepared = 1;
    for (const auto& change : changes) {
        // Holding the old preview keeps its memory taken, so a new one cannot get the same address
        // and pass for it.
        const std::shared_ptr<const PagePreview> before = pane().shownPreview();
        // The changes add up, as the options are never set back: the last preview is made with all
        // five.
        change(options);
        pane().optionsChanged();
        ++prepared;
        ASSERT_TRUE(waitUntil([&] {
            // The exact number shows that one change costs one preparation, and the pointer shows
            // that its result has reached the pane.
            return previewer.preparedCount() == prepared && pane().shownPreview() && pane().shownPreview() != before;
        })) << prepared;
        EXPECT_FALSE(previewer.isCached(id) && pane().shownPreview() == before);
    }
    const std::shared_ptr<const PagePreview> shown = pane().shownPreview();
    ASSERT_TRUE(shown && shown->usable);
    // Quality 30 has to make the page smaller than it was at 75, even with the other four options
    // on.
    EXPECT_LT(shown->jpegBytes.at(0), bytesAt75);

    // What is shown is what the book holds, decoded with its part's tables.
    const Exported book = exportBook("book");
    ASSERT_EQ(book.pixels.size(), shown->pages.size());
    for (size_t i = 0; i < book.pixels.size(); ++i) {
        const QImage& page = shown->pages[i];
        ASSERT_EQ(page.size(), book.sizes[i]);
        int differs = 0;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                // Three bytes a pixel, row after row: in a page 320 wide, x 5 and y 2 start at
                // byte (2 * 320 + 5) * 3 = 1935.
                const uint8_t* p = &book.pixels[i][(size_t(y) * size_t(page.width()) + size_t(x)) * 3];
                differs += page.pixel(x, y) != qRgb(p[0], p[1], p[2]);
            }
        }
        EXPECT_EQ(differs, 0) << i;
        // Compares one page with the sum over the book, which holds because this picture makes a
        // single page.
        EXPECT_EQ(shown->jpegBytes[i], qsizetype(book.jpegBytes));
    }
}

TEST_F(PageOptionsWindowTest, TheBookFiguresCountWithTheOptions)
{
    openWindow();
    frame->clipList()->addFiles({picture("a.bmp", 800, 1100), picture("bb.bmp", 1400, 1000)});
    BookFigures& figures = *frame->bookFigures();
    // The window's own count of the new list first.
    ASSERT_TRUE(waitUntil([&] { return figures.figures().pictures == 2 && figures.figures().complete(); }));
    const auto countWith = [&](const ExportOptions& with) {
        figures.count(clips(), with);
        EXPECT_TRUE(waitUntil([&] { return !figures.counting() && figures.figures().complete(); }));
        // The lambda returns a copy, so plain keeps its numbers when the next count replaces the
        // figures.
        return figures.figures();
    };
    const BookCount plain = countWith(options);
    EXPECT_EQ(plain.jpegBytes, exportBook("plain").jpegBytes);

    options.sharpen = true;
    options.jpegQuality = 95;
    const BookCount better = countWith(options);
    // One page from the upright picture and two from the wide one, which is cut.
    EXPECT_EQ(better.pages, 3);
    EXPECT_EQ(better.jpegBytes, exportBook("better").jpegBytes);
    EXPECT_GT(better.jpegBytes, plain.jpegBytes);
}

}  // namespace
}  // namespace pagrin::test
