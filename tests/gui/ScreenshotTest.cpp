// Pictures of the window for the README, in English, and the main window once
// more in Korean. Runs only when asked, e.g.
//   PAGRIN_SCREENSHOT_DIR=docs/screenshots QT_QPA_PLATFORM=xcb
//   xvfb-run -a build/default/tests/gui/gui_tests --gtest_filter='Screenshots.*'

#include "GuiTestSupport.h"

#include "app/ExportProgressDialog.h"
#include "app/MainWindow.h"
#include "app/OptionsDialog.h"
#include "app/ClipListView.h"
#include "app/BookFigures.h"
#include "app/PreviewPane.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>

#include <future>

namespace pagrin::test {
namespace {

// Read from the environment at each call. An unset variable and an empty one both give an empty
// string, which SetUp takes as not asked.
QString screenshotFolder()
{
    return qEnvironmentVariable("PAGRIN_SCREENSHOT_DIR");
}

// The ASSERT leaves only this function: a picture that can't be written fails the test, but the
// caller carries on with its next line.
void save(QWidget& widget, const QString& name)
{
    // Pending layout and paint events are delivered first, so that the grab shows the widget as it
    // now stands.
    QCoreApplication::processEvents();
    const QString path = QDir(screenshotFolder()).filePath(name);
    ASSERT_TRUE(widget.grab().save(path, "PNG")) << path.toStdString();
}

class Screenshots : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the code below can count on a
        // folder name.
        if (screenshotFolder().isEmpty())
            GTEST_SKIP() << "set PAGRIN_SCREENSHOT_DIR to take the screenshots";
        QDir().mkpath(screenshotFolder());
    }

    // Scans of double pages (panels and lines of text, for the preview),
    // named in the language of the window.
    QStringList pages(int count, const QString& pattern = QStringLiteral("scans/Volume 1 page %1.jpg"))
    {
        QStringList paths;
        for (int i = 1; i <= count; ++i) {
            // The number is padded to three digits: 1 gives "scans/Volume 1 page 001.jpg".
            // QImage::save makes no directories, so "scans" has to exist before the scan is saved
            // to this path.
            const QString path = makeFile(QDir(folder.path()), pattern.arg(i, 3, 10, QLatin1Char(u'0')));
            QImage scan(1200, 860, QImage::Format_RGB32);
            scan.fill(Qt::white);
            QPainter painter(&scan);
            painter.setPen(QPen(Qt::black, 4));
            for (int half = 0; half < 2; ++half) {
                // The halves start at 40 and 640; with panels 520 wide they end at 560 and 1160,
                // which leaves a margin of 40 at both edges.
                const int left = 40 + half * 600;
                painter.drawRect(left, 40, 520, 360);
                painter.drawRect(left, 430, 250, 390);
                painter.drawRect(left + 270, 430, 250, 390);
                painter.setFont(QFont(QStringLiteral("sans"), 22));
                // Scan i holds pages 2i - 1 and 2i, so the third scan reads 5 and 6.
                painter.drawText(QRect(left + 30, 70, 460, 300), Qt::TextWordWrap,
                                 QStringLiteral("%1쪽 — 그날 밤, 우리는 역 앞에서 다시 만났다.").arg(2 * i - 1 + half));
                painter.fillRect(left + 300, 460, 190, 120, QColor(120, 130, 150));
            }
            // The painter would otherwise stay active on the image until the end of the loop body,
            // after the save.
            painter.end();
            scan.save(path, "JPEG", 90);
            paths << path;
        }
        return paths;
    }

    // Needs at least four pictures, since rows 2 and 3 are selected. The size goes into the state
    // before the window is built from it.
    void saveMainWindow(const QStringList& pictures, const QString& name)
    {
        state.geometry.width = 900;
        state.geometry.height = 640;
        MainWindow frame(state, options);
        frame.clipList()->addFiles(pictures);
        frame.show();
        frame.clipList()->setFocus();
        QItemSelectionModel* selection = frame.clipList()->selectionModel();
        const QAbstractItemModel* model = frame.clipList()->model();
        selection->select(model->index(2, 0), QItemSelectionModel::Select);
        selection->select(model->index(3, 0), QItemSelectionModel::Select);
        // NoUpdate moves the current row without touching the selection, so both rows stay
        // selected.
        selection->setCurrentIndex(model->index(3, 0), QItemSelectionModel::NoUpdate);
        const int32_t shown = frame.clipList()->clips().idAt(3);
        // The preview must have reached the clip of row 3 and the figures must be complete, or the
        // picture would catch the window half filled.
        ASSERT_TRUE(waitUntil([&] { return frame.previewPane()->shownClipId() == shown; }));
        ASSERT_TRUE(waitUntil([&] { return frame.bookFigures()->figures().complete(); }));
        save(frame, name);
    }

    // Declared first, so English is in place before the other members are built and is given up
    // after they are gone.
    TemporaryLanguage english{englishLocale()};
    TemporarySettings settings;
    QTemporaryDir folder;
    AppState state;
    ExportOptions options;
};

TEST_F(Screenshots, MainWindow)
{
    saveMainWindow(pages(9), QStringLiteral("main-window.png"));
}

TEST_F(Screenshots, MainWindowInKorean)
{
    // Laid over the fixture's English for this test only; it ends before the fixture's own members
    // do.
    TemporaryLanguage korean(koreanLocale());
    saveMainWindow(pages(9, QStringLiteral("scans/제1권 %1쪽.jpg")), QStringLiteral("main-window-ko.png"));
}

TEST_F(Screenshots, OptionsDialog)
{
    OptionsDialog dialog(options);
    dialog.show();
    save(dialog, QStringLiteral("options-dialog.png"));
}

// The worker reports five of the twelve clips and then blocks, which holds the dialog at a steady
// 5 while its picture is taken.
TEST_F(Screenshots, ExportDialog)
{
    ClipList clips;
    for (const QString& path : pages(12))
        clips.append(std::make_unique<Clip>(path.toStdString()));
    ExportJob job;
    job.clips = &clips;
    job.clipCount = clips.count();
    std::promise<void> released;
    std::shared_future<void> release = released.get_future().share();
    const ScopedExportWorker worker([release](ExportJob& j) {
        for (int i = 0; i < 5; ++i) {
            j.listener->clipConverted(i, 1, j.clips->clipAt(i)->name);
        }
        // Waits for set_value at the end of the test, so the worker must run on another thread
        // than the test.
        release.wait();
        return ExportResult::cancelled();
    });
    ExportProgressDialog dialog;
    // The job keeps plain pointers to the clips and the dialog, so the listener is set once the
    // dialog exists.
    job.listener = &dialog;
    dialog.setJob(&job);
    dialog.show();
    ASSERT_TRUE(waitUntil([&] { return dialog.progressValue() == 5; }));
    // The condition is never true, so this is a plain wait of 350 ms with events running; its
    // result is ignored on purpose.
    waitUntil([] { return false; }, 350);  // a few frames into the animation
    save(dialog, QStringLiteral("export-dialog.png"));
    // The dialog is rejected while the worker still blocks; only then is the worker released to
    // return its cancelled result.
    dialog.reject();
    released.set_value();
    waitUntil([&] { return !dialog.isVisible(); });
}

} // namespace
} // namespace pagrin::test
