// The preview pane and the book's figures in the status bar, with the real
// engine: the pane's pixels are those the player decodes from an exported
// part, results for a picture no longer selected are not shown, the cache
// and the options, the export's reason for a picture it leaves out, the
// splitter remembered, and figures that match an export.

#include "ExportTestSupport.h"
#include "GuiTestSupport.h"
#include "TestPictures.h"

#include "app/ExportMessages.h"
#include "app/BookFigures.h"
#include "app/ClipListView.h"
#include "app/MainWindow.h"
#include "app/PagePreviewer.h"
#include "app/PreviewPane.h"
#include "app/ScreenPageView.h"
#include "export/ClipPipeline.h"
#include "worker/Sanitizers.h"
#include "worker/WorkerPool.h"
#include "HostilePictures.h"

#include <QAction>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QPixmap>
#include <QSplitter>
#include <QThread>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>

namespace pagrin::test {
namespace {

// Runs the real window on pictures written to a temporary folder and holds what it shows against
// what an export writes. A test adds files, selects a row and waits until the pane reports that
// clip's id, since pages are prepared in the background and arrive through the event loop.
// Preparation counts tell a cached result from one made again. The state and options outlive each
// window, so a test can close one and open the next on what was remembered.
constexpr uint16_t tagJpegTables = 8;

class PreviewTest : public ::testing::Test {
protected:
    // Rows stay in the order of adding, which the tests rely on when they select by number.
    PreviewTest() { state.autoSort = false; }

    void openWindow()
    {
        // May be called again in a test: the new window is built from the state as it is then, and
        // the old one is destroyed.
        frame = std::make_unique<MainWindow>(state, options);
        frame->show();
    }

    // A picture of the test's own, as a BMP in the folder.
    QString picture(const std::string& name, int width, int height, const PixelFunction& pixel)
    {
        const std::string path = folder.file(name);
        writeBmp(path, width, height, pixel);
        return QString::fromStdString(path);
    }

    const ClipList& clips() const { return frame->clipList()->clips(); }
    PreviewPane& pane() const { return *frame->previewPane(); }
    int32_t idAt(int row) const { return clips().idAt(row); }

    void select(int row)
    {
        QItemSelectionModel* selection = frame->clipList()->selectionModel();
        const QModelIndex index = frame->clipList()->model()->index(row, 0);
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }

    bool waitForShown(int row) const
    {
        // The id is taken before the wait and compared with the pane's. A picture the export
        // leaves out counts as shown too, so callers check usable where it matters.
        const int32_t id = idAt(row);
        return waitUntil([&] { return pane().shownClipId() == id; });
    }

    // Destroyed from the bottom up: the window first, then the options and state it was given, and
    // the folder with its pictures after them.
    TemporarySettings settings;
    TempFolder folder;
    AppState state;
    ExportOptions options;
    std::unique_ptr<MainWindow> frame;
};

// Left half reddish, right half bluish, over a scan: the halves cannot be
// taken for each other.
PixelFunction doublePage(int width, int height)
{
    const PixelFunction scan = scanLike(width, height, 3);
    // Captures by value, because the returned function is called after doublePage() has ended.
    // With a width of 900, columns 0 to 449 lose half their blue and columns 450 to 899 half their
    // red.
    return [=](int x, int y) {
        Rgb rgb = scan(x, y);
        if (x < width / 2)
            rgb.b = uint8_t(rgb.b / 2);
        else
            rgb.r = uint8_t(rgb.r / 2);
        return rgb;
    };
}

TEST_F(PreviewTest, PanePixelsAreThoseOfTheExportedPages)
{
    struct Case {
        const char* what;
        int width, height;
        bool leftPageFirst;
        size_t pages;
    };
    const Case cases[] = {
        {"a cut double page, left first", 900, 620, true, 2},
        {"a cut double page, right first", 900, 620, false, 2},
        {"a tall page", 420, 1300, true, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the defaults, and the window is opened only after the options are
        // set.
        options = ExportOptions();
        options.imageLeftPageFirst = c.leftPageFirst;
        openWindow();
        // The number goes up here, so the first case reads page0.bmp but exports book1.swf, with
        // its part in book1_files.
        const std::string name = "page" + std::to_string(n++) + ".bmp";
        frame->clipList()->addFiles({picture(name, c.width, c.height, doublePage(c.width, c.height))});
        select(0);
        ASSERT_TRUE(waitForShown(0));

        const std::string target = folder.file("book" + std::to_string(n) + ".swf");
        ExportRun run;
        runExport(run, clips(), target, options);
        ASSERT_EQ(run.result.status, ExportStatus::Done);
        const SwfFile part = readMovie(folder.file("book" + std::to_string(n) + "_files/1.swf"));
        // The page streams are decoded together with the tables that their part holds once for all
        // of them.
        const SwfFileTag* tables = part.findTag(tagJpegTables);
        ASSERT_NE(tables, nullptr);
        const std::vector<std::vector<uint8_t>> streams = pageStreams(part);
        ASSERT_EQ(streams.size(), c.pages);

        // Holding the shared pointer keeps this preview alive through the comparisons, whatever
        // the pane shows meanwhile.
        const std::shared_ptr<const PagePreview> preview = pane().shownPreview();
        ASSERT_TRUE(preview && preview->usable);
        ASSERT_EQ(preview->pages.size(), c.pages);
        const std::vector<ScreenPageView*> views = pane().pageViews();
        ASSERT_EQ(views.size(), c.pages);
        const QStringList captions = pane().captions();
        for (size_t i = 0; i < c.pages; ++i) {
            SCOPED_TRACE(i);
            int w = 0, h = 0;
            const std::vector<uint8_t> exported = decodePage(tables->body, streams[i], w, h);
            ASSERT_FALSE(exported.empty());
            const QImage& shown = preview->pages[i];
            ASSERT_EQ(shown.size(), QSize(w, h));
            // Equal sizes show that the count given for a page is that of the stream really
            // written.
            EXPECT_EQ(preview->jpegBytes[i], qsizetype(streams[i].size()));
            EXPECT_TRUE(captions[qsizetype(i)].contains(QStringLiteral("%1 × %2").arg(w).arg(h)))
                << captions[qsizetype(i)].toStdString();

            // What the pane draws: the first screen pixel for pixel, at the
            // screen's top left corner inside the outline.
            ASSERT_EQ(views[i]->devicePixelRatioF(), 1.0);
            // The layout gives a view its full size only after some events; grabbed earlier, it
            // could be cut off.
            ASSERT_TRUE(waitUntil([&] { return views[i]->size() == views[i]->sizeHint(); }));
            // One known format with opaque pixels, so that they compare directly with qRgb().
            const QImage drawn = views[i]->grab().toImage().convertToFormat(QImage::Format_RGB32);
            int imageDiffers = 0, drawnDiffers = 0;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    // The decoded page is packed RGB without padding, so pixel (x, y) starts at (y
                    // * w + x) * 3.
                    const uint8_t* p = &exported[(size_t(y) * w + x) * 3];
                    const QRgb want = qRgb(p[0], p[1], p[2]);
                    // Differences are counted and checked once after the loops, since an
                    // expectation for each pixel would flood the output.
                    imageDiffers += shown.pixel(x, y) != want;
                    // The page may be larger than the screen, so only its top left part is
                    // compared with the drawing. The drawing is shifted by the outline: page pixel
                    // (0, 0) is at (outline, outline).
                    if (x < ScreenPageView::screenWidth && y < ScreenPageView::screenHeight)
                        drawnDiffers += drawn.pixel(x + ScreenPageView::outline, y + ScreenPageView::outline) != want;
                }
            }
            EXPECT_EQ(imageDiffers, 0);
            EXPECT_EQ(drawnDiffers, 0);
        }
        if (c.pages == 2) {
            // The halves in reading order: the reddish left one first unless
            // the right one comes first.
            const QRgb first = preview->pages[0].pixel(preview->pages[0].width() / 2, 100);
            EXPECT_EQ(qRed(first) > qBlue(first), c.leftPageFirst);
        }
        // The window goes before the next round replaces the options it was given.
        frame.reset();
    }
}

TEST_F(PreviewTest, AResultForAPictureNoLongerSelectedIsNotShown)
{
    openWindow();
    frame->clipList()->addFiles({picture("a.bmp", 400, 500, scanLike(400, 500, 1)),
                                 picture("b.bmp", 400, 500, scanLike(400, 500, 2))});
    const int32_t first = idAt(0);
    // Atomic because the hook waits in another thread than the test's. In the test's own thread it
    // would wait for ever, as release is set there.
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    pane().previewer().setOnPrepared([&](int32_t id) {
        // Only the first picture is held back; the second must get through while the first waits
        // or follows it.
        if (id != first)
            return;
        held.store(true);
        while (!release.load())
            QThread::msleep(1);
    });
    QList<int32_t> shown;
    // Two lists, because a result may arrive at the previewer without being shown. The test needs
    // to see exactly that.
    QList<int32_t> arrived;
    QObject::connect(&pane(), &PreviewPane::previewShown, [&](int32_t id) { shown << id; });
    QObject::connect(&pane().previewer(), &PagePreviewer::arrived, [&](int32_t id) { arrived << id; });

    select(0);
    // Makes sure that the first picture is in preparation before the selection moves on; else it
    // might never be begun.
    ASSERT_TRUE(waitUntil([&] { return held.load(); }));
    select(1);  // while the first picture's pages are on their way
    release.store(true);
    ASSERT_TRUE(waitForShown(1));
    // Without this wait the check below could pass merely because the late result had not come
    // yet.
    ASSERT_TRUE(waitUntil([&] { return arrived.contains(first); }));
    // Lets whatever the arrival has queued run, so a wrong showing would be in the list by now.
    QCoreApplication::processEvents();

    EXPECT_EQ(shown, QList<int32_t>{idAt(1)});
    EXPECT_EQ(pane().shownClipId(), idAt(1));
    // Made all the same, it serves the next time it is selected.
    EXPECT_TRUE(pane().previewer().isCached(first));
    const int prepared = pane().previewer().preparedCount();
    select(0);
    // No wait here: a cached preview has to be shown within the call that selects it. The
    // unchanged count proves that nothing was made again.
    EXPECT_EQ(pane().shownClipId(), first);
    EXPECT_EQ(pane().previewer().preparedCount(), prepared);
}

TEST_F(PreviewTest, TheCacheKeepsTheLastPicturesUntilTheOptionsChange)
{
    openWindow();
    QStringList paths;
    // Two more than the cache holds, so selecting them all pushes out exactly the first two.
    const int count = PagePreviewer::cachedPictures + 2;
    for (int i = 0; i < count; ++i)
        paths << picture("p" + std::to_string(i) + ".bmp", 360, 300, scanLike(360, 300, i));
    frame->clipList()->addFiles(paths);
    PagePreviewer& previewer = pane().previewer();

    for (int row = 0; row < count; ++row) {
        // One at a time, each waited for, so the order in which they enter the cache is certain.
        select(row);
        ASSERT_TRUE(waitForShown(row)) << row;
    }
    EXPECT_EQ(previewer.preparedCount(), count);
    for (int row = 0; row < count; ++row)
        EXPECT_EQ(previewer.isCached(idAt(row)), row >= count - PagePreviewer::cachedPictures) << row;

    // Shown again from the cache, at once and without the engine.
    select(count - 3);
    // This row is still cached, and it is not the one shown last, so selecting it is a real
    // change.
    EXPECT_EQ(pane().shownClipId(), idAt(count - 3));
    EXPECT_EQ(previewer.preparedCount(), count);
    // The width before the change. The limit of 320 set below is smaller, so the page made again
    // can be told from this one.
    ASSERT_EQ(pane().shownPreview()->pages[0].width(), 355);

    // New options: nothing cached is used, and the picture shown is made
    // again with them.
    options.imageMaxWidth = 320;
    // The pane is told after the option is changed, so that it prepares with the new value.
    pane().optionsChanged();
    // Checked before any waiting, as the picture shown is soon made again and would be cached once
    // more.
    for (int row = 0; row < count; ++row)
        EXPECT_FALSE(previewer.isCached(idAt(row))) << row;
    // The pane has no preview while the new one is being made, though it still names the same
    // clip.
    ASSERT_TRUE(waitUntil([&] { return pane().shownPreview() != nullptr; }));
    EXPECT_EQ(pane().shownClipId(), idAt(count - 3));
    EXPECT_EQ(pane().shownPreview()->pages[0].width(), 320);
    // One more and not a whole cache more: the others are made again only when selected, as the
    // next step shows with count + 2.
    EXPECT_EQ(previewer.preparedCount(), count + 1);
    select(count - 2);
    ASSERT_TRUE(waitForShown(count - 2));
    EXPECT_EQ(previewer.preparedCount(), count + 2);
}

TEST_F(PreviewTest, APictureTheExportLeavesOutShowsTheExportsReason)
{
    openWindow();
    const std::string path = folder.file("broken.png");
    writeGarbage(path);
    frame->clipList()->addFiles({QString::fromStdString(path)});
    select(0);
    ASSERT_TRUE(waitForShown(0));

    // The reason comes from the export's own preparer, run here apart from the window. The test
    // thus compares the two and fixes no wording.
    WorkerPool pool;
    const ClipPreparer preparer(pool);
    const PreparedClip exported = preparer.prepareClip(*clips().clipAt(0), options);
    ASSERT_FALSE(exported.usable);
    // A preview exists for such a picture as well; it carries no pages but says that it is not
    // usable.
    EXPECT_FALSE(pane().shownPreview()->usable);
    EXPECT_TRUE(pane().messageText().contains(ExportMessages::skipReason(exported.reason)))
        << pane().messageText().toStdString();
    EXPECT_TRUE(pane().pageViews().empty());
}

TEST_F(PreviewTest, AKoreanComicArchiveDroppedShowsItsPagesWhateverTheLocale)
{
    // Info-ZIP's zip, as a Linux user makes a CBZ of a folder of Korean names.
    const std::filesystem::path book = folder.path() / "단편집";
    std::filesystem::create_directories(book);
    for (int i = 1; i <= 3; ++i)
        writeBmp((book / ("페이지" + std::to_string(i) + ".bmp")).string(), 120, 160, scanLike(120, 160, i));
    const std::string cbz = folder.file("단편집.cbz");
    const std::string command =
        "cd '" + folder.path().string() + "' && zip -q -r '" + cbz + "' 단편집 >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "zip is installed with the project";

    // The window's locale is the user's, which may be one without UTF-8:
    // the names come out whole all the same.
    const std::string before = setlocale(LC_CTYPE, nullptr);
    setlocale(LC_CTYPE, "C");
    // Opened after the switch, so that the window and the reading of the archive both run under
    // the C locale.
    openWindow();
    std::unique_ptr<QMimeData> data(fileDrop({QString::fromStdString(cbz)}));
    // An expectation and not an assertion, which would leave the test before the locale is set
    // back.
    EXPECT_TRUE(dragAndDrop(frame->clipList()->viewport(), QPoint(10, 10), data.get()));
    // The locale belongs to the whole process, so it is restored before the first assertion that
    // could end the test.
    setlocale(LC_CTYPE, before.c_str());
    ASSERT_EQ(clips().count(), 3);
    // The list shows the archive and the page without its extension, while the path inside the
    // archive stays complete, with folder and extension.
    EXPECT_EQ(clips().clipAt(0)->name, "단편집.cbz / 페이지1");
    EXPECT_EQ(clips().clipAt(2)->entryPath, "단편집/페이지3.bmp");

    select(1);
    ASSERT_TRUE(waitForShown(1));
    ASSERT_TRUE(pane().shownPreview()->usable) << pane().messageText().toStdString();
    EXPECT_EQ(pane().pageViews().size(), 1u);
}

TEST_F(PreviewTest, ThePaneMakesRoomForAWidthTheOptionsDialogAllows)
{
    // The settings file may hold any width; the pane is as wide as for the
    // nearest width the dialog takes, and a screen wide without auto sizing.
    const auto widthFor = [](int32_t maxWidth, bool autoSizing = true) {
        // A pane alone is enough, without a window: its size hint follows from the options it is
        // built with.
        ExportOptions paneOptions;
        paneOptions.imageMaxWidth = maxWidth;
        paneOptions.imageAutoSizing = autoSizing;
        const PreviewPane paneFor(paneOptions);
        return paneFor.sizeHint().width();
    };
    const int screen = widthFor(320);
    const int widest = widthFor(1024);
    EXPECT_LT(screen, widthFor(600));
    EXPECT_LT(widthFor(600), widest);
    // Below 320 the pane stays at the width for 320, and above 1024 at that for 1024: 319 and -5
    // act like 320, 1025 like 1024.
    EXPECT_EQ(widthFor(319), screen);
    EXPECT_EQ(widthFor(-5), screen);
    // The extremes of the type would show arithmetic that overflows before the value is limited.
    EXPECT_EQ(widthFor(std::numeric_limits<int32_t>::min()), screen);
    EXPECT_EQ(widthFor(1025), widest);
    EXPECT_EQ(widthFor(std::numeric_limits<int32_t>::max()), widest);
    // Without auto sizing the largest allowed width has no effect.
    EXPECT_EQ(widthFor(1024, false), screen);
}

TEST_F(PreviewTest, NothingSelectedShowsNoPages)
{
    openWindow();
    frame->clipList()->addFiles({picture("a.bmp", 300, 300, scanLike(300, 300, 1))});
    select(0);
    ASSERT_TRUE(waitForShown(0));
    frame->clipList()->selectionModel()->clearSelection();
    // The id -1 stands for no clip. It is checked without waiting, since clearing the selection
    // takes effect within the call.
    EXPECT_EQ(pane().shownClipId(), -1);
    EXPECT_TRUE(pane().pageViews().empty());
    // The pane is not left blank: a message takes the place of the pages.
    EXPECT_FALSE(pane().messageText().isEmpty());
}

TEST_F(PreviewTest, TheSplitterAndThePanesVisibilityAreRememberedInTheState)
{
    // Both are set before opening, since the window reads its size and the pane's width from the
    // state.
    state.geometry.width = 800;
    state.previewWidth = 300;
    openWindow();
    QSplitter* splitter = frame->splitter();
    ASSERT_TRUE(waitUntil([&] { return splitter->sizes().value(1) == 300; }));
    EXPECT_TRUE(frame->previewAction()->isChecked());

    splitter->setSizes({splitter->width() - 340, 340});
    // Read back and not taken as 340: the two sizes asked for leave no room for the handle, so the
    // splitter may settle on others.
    const int stored = splitter->sizes().value(1);
    // Closing puts the pane's width and visibility into the state, from which the next window
    // starts.
    frame->close();
    EXPECT_TRUE(state.previewVisible);
    EXPECT_EQ(state.previewWidth, stored);

    openWindow();
    ASSERT_TRUE(waitUntil([&] { return frame->splitter()->sizes().value(1) == stored; }));
    frame->previewAction()->trigger();
    EXPECT_TRUE(pane().isHidden());
    frame->close();
    EXPECT_FALSE(state.previewVisible);
    // A hidden pane takes no room in the splitter, so storing its width at closing would lose the
    // remembered one.
    EXPECT_EQ(state.previewWidth, stored);  // the width it had when shown

    openWindow();
    EXPECT_TRUE(pane().isHidden());
    EXPECT_FALSE(frame->previewAction()->isChecked());
    // The width has to come back even in a window that began with the pane hidden and never laid
    // it out.
    frame->previewAction()->trigger();
    EXPECT_FALSE(pane().isHidden());
    ASSERT_TRUE(waitUntil([&] { return frame->splitter()->sizes().value(1) == stored; }));
}

// What an export really wrote, counted from its files, except for the skipped pictures, which
// leave no trace there.
struct ExportedBook {
    int parts = 0;
    int pages = 0;
    uint64_t jpegBytes = 0;
    int skipped = 0;
};

TEST_F(PreviewTest, TheStatusBarFiguresMatchAnExport)
{
    // Small enough that these few pictures fill more than two parts, so that their order decides
    // where the parts end.
    options.maxPartSize = 40000;
    openWindow();
    QStringList paths;
    // Counts down, so the files are added as d3 to d0 and before a and b. Sorting by name then
    // really changes the order. The heights differ too, from 820 for d3 to 700 for d0.
    for (int i = 3; i >= 0; --i)
        paths << picture("d" + std::to_string(i) + ".bmp", 500, 700 + 40 * i, scanLike(500, 700 + 40 * i, i));
    paths << picture("a.bmp", 900, 620, doublePage(900, 620));
    paths << picture("b.bmp", 420, 1300, scanLike(420, 1300, 4));
    const std::string broken = folder.file("c.png");
    writeGarbage(broken);
    paths << QString::fromStdString(broken);
    frame->clipList()->addFiles(paths);
    BookFigures& figures = *frame->bookFigures();

    int exports = 0;
    const auto exportBook = [&] {
        ExportedBook book;
        // A new name for each export, so that parts left by an earlier one are never counted.
        const std::string name = "book" + std::to_string(++exports);
        ExportRun run;
        runExport(run, clips(), folder.file(name + ".swf"), options);
        EXPECT_EQ(run.result.status, ExportStatus::Done);
        const auto partPath = [&](int n) { return folder.file(name + "_files/" + std::to_string(n) + ".swf"); };
        // Parts are numbered from 1, so the first number without a file ends the book.
        while (std::filesystem::exists(partPath(book.parts + 1))) {
            ++book.parts;
            for (const auto& stream : pageStreams(readMovie(partPath(book.parts)))) {
                ++book.pages;
                book.jpegBytes += stream.size();
            }
        }
        book.skipped = int(run.listener.skipped.size());
        return book;
    };
    const auto expectFiguresOf = [&](const ExportedBook& book) {
        const BookCount& count = figures.figures();
        EXPECT_EQ(count.parts, book.parts);
        EXPECT_EQ(count.pages, book.pages);
        EXPECT_EQ(count.jpegBytes, book.jpegBytes);
        EXPECT_EQ(count.skipped, book.skipped);
        const QString text = frame->bookText();
        // All seven pictures count here, the broken one too, although it gives no page.
        EXPECT_TRUE(text.contains(QStringLiteral("그림: 7"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("쪽: %1").arg(book.pages))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("파트 무비: %1").arg(book.parts))) << text.toStdString();
    };

    ASSERT_TRUE(waitUntil([&] { return figures.figures().pictures == 7 && figures.figures().complete(); }));
    const ExportedBook first = exportBook();
    ASSERT_GT(first.parts, 2);
    ASSERT_EQ(first.skipped, 1);
    expectFiguresOf(first);
    // One preparation for each of the seven pictures. The number is kept to show below that
    // sorting adds none.
    const int prepared = figures.preparedCount();
    EXPECT_EQ(prepared, 7);

    // Another order closes the parts elsewhere; no picture is prepared again
    // for it.
    const uint64_t before = figures.epoch();
    frame->clipList()->sortByNameKeepingSelection();
    ASSERT_TRUE(waitUntil([&] { return figures.epoch() != before && figures.figures().complete(); }));
    const ExportedBook sorted = exportBook();
    EXPECT_NE(sorted.parts, first.parts);  // the order matters to the parts
    expectFiguresOf(sorted);
    EXPECT_EQ(figures.preparedCount(), prepared);

    // A change of the list counts again from the start, the pictures at once.
    frame->clipList()->clearAll();
    ASSERT_TRUE(waitUntil([&] { return figures.figures().pictures == 0; }));
    EXPECT_EQ(frame->bookText(), QStringLiteral("그림: 0"));
    // Index 4 is a.bmp, after the four d files: the double page, which gives two pages in one
    // part.
    frame->clipList()->addFiles({paths[4]});
    ASSERT_TRUE(waitUntil([&] { return figures.figures().complete() && figures.figures().pictures == 1; }));
    EXPECT_EQ(figures.figures().pages, 2);
    EXPECT_EQ(figures.figures().parts, 1);
    // Clearing the list dropped what was prepared, so the picture is made once more though its
    // file is the same.
    EXPECT_EQ(figures.preparedCount(), prepared + 1);
}

// This process's peak resident memory (VmHWM) in MiB, and making it start
// again from what is resident now.
double residentPeakMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // Only a line that begins with the label counts. The number after its six characters is in
        // KiB and stod() stops at the unit, so 204800 kB gives 200. Without such a line the result
        // is -1.
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024;
    }
    return -1;
}
bool resetResidentPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    // Writes now, so that a refusal by the system shows in the stream's state that is returned.
    clear.flush();
    return bool(clear);
}

TEST_F(PreviewTest, HostilePicturesLeaveTheListWholeAndThePreviewSaysWhy)
{
    // The reason expected for the HEIF is the memory cap itself, so the test means nothing where
    // there is none.
    if (builtWithSanitizer)
        GTEST_SKIP() << "sanitizer builds start their workers without the memory cap";
    // Set before the window opens. The same number appears in the message expected below.
    options.workerMemoryMiB = 256;
    openWindow();
    const QString good = picture("01.bmp", 400, 560, scanLike(400, 560, 1));
    const std::string heif = folder.file("02.heic");
    std::filesystem::copy_file(PAGRIN_WORKER_FIXTURES "/heif-oom-1.heic", heif);
    const std::string bomb = folder.file("03.png");
    writeBytes(bomb, pngBombHugeHeader(size_t(64) << 20));
    // Reset after the pictures are written, since making them takes memory in this process, which
    // would hide what the window itself needs.
    ASSERT_TRUE(resetResidentPeak());
    const double before = residentPeakMiB();
    frame->clipList()->addFiles({good, QString::fromStdString(heif), QString::fromStdString(bomb)});
    ASSERT_EQ(clips().count(), 3);

    // The HEIF's decoder asks for more than the cap: the reason is the cap.
    select(1);
    ASSERT_TRUE(waitForShown(1));
    EXPECT_FALSE(pane().shownPreview()->usable);
    EXPECT_TRUE(pane().messageText().contains(QStringLiteral("stopped: it needed more than 256 MiB")))
        << pane().messageText().toStdString();
    // The bomb's header claims more than the decoder takes.
    select(2);
    ASSERT_TRUE(waitForShown(2));
    EXPECT_FALSE(pane().shownPreview()->usable);
    EXPECT_TRUE(pane().messageText().contains(QStringLiteral("65535 x 65535"))) << pane().messageText().toStdString();
    // And a good picture after them is shown as ever.
    select(0);
    ASSERT_TRUE(waitForShown(0));
    EXPECT_TRUE(pane().shownPreview()->usable);

    BookFigures& figures = *frame->bookFigures();
    ASSERT_TRUE(waitUntil([&] { return figures.figures().pictures == 3 && figures.figures().complete(); }));
    // Left out of the book, but not of the list, which still has three entries.
    EXPECT_EQ(figures.figures().skipped, 2);
    EXPECT_EQ(figures.figures().pages, 1);
    EXPECT_EQ(clips().count(), 3);
    // The pictures' memory was the workers'.
    EXPECT_LT(residentPeakMiB() - before, 64) << "before: " << before << " MiB";
}

TEST_F(PreviewTest, ClosingTheWindowStopsTheCount)
{
    openWindow();
    QStringList paths;
    // Large, and listed 40 times, so that the count is still running when the window closes.
    const QString one = picture("big.bmp", 1600, 2200, scanLike(1600, 2200, 1));
    for (int i = 0; i < 40; ++i)
        paths << one;
    frame->clipList()->addFiles(paths);
    // The count must have begun, or there would be nothing for closing to stop.
    ASSERT_TRUE(waitUntil([&] { return frame->bookFigures()->counting(); }));
    frame->close();
    // The closed window still exists, held by the fixture, so its figures can be asked.
    ASSERT_TRUE(waitUntil([&] { return !frame->bookFigures()->counting(); }, 60000));
    // Fewer than 40 shows that the count was broken off and did not simply run to its end; for the
    // same reason the figures stay incomplete.
    EXPECT_LT(frame->bookFigures()->preparedCount(), 40);
    EXPECT_FALSE(frame->bookFigures()->figures().complete());
}

} // namespace
} // namespace pagrin::test
