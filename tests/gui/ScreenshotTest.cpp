// Pictures of the window for the README. Runs only when asked, e.g.
//   PAGRIN_SCREENSHOT_DIR=docs/screenshots QT_QPA_PLATFORM=xcb
//   xvfb-run -a build/default/tests/gui/gui_tests --gtest_filter='Screenshots.*'

#include "GuiTestSupport.h"

#include "app/ExportProgressDialog.h"
#include "app/MainWindow.h"
#include "app/OptionsDialog.h"
#include "app/ClipListView.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>

#include <future>

namespace pagrin::test {
namespace {

QString screenshotFolder()
{
    return qEnvironmentVariable("PAGRIN_SCREENSHOT_DIR");
}

void save(QWidget& widget, const QString& name)
{
    QCoreApplication::processEvents();
    const QString path = QDir(screenshotFolder()).filePath(name);
    ASSERT_TRUE(widget.grab().save(path, "PNG")) << path.toStdString();
}

class Screenshots : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (screenshotFolder().isEmpty())
            GTEST_SKIP() << "set PAGRIN_SCREENSHOT_DIR to take the screenshots";
        QDir().mkpath(screenshotFolder());
    }

    QStringList pages(int count)
    {
        QStringList paths;
        for (int i = 1; i <= count; ++i)
            paths << makeFile(QDir(folder.path()),
                              QStringLiteral("scans/제1권 %1쪽.jpg").arg(i, 3, 10, QLatin1Char(u'0')));
        return paths;
    }

    TemporarySettings settings;
    QTemporaryDir folder;
    AppState state;
    ExportOptions options;
};

TEST_F(Screenshots, MainWindow)
{
    MainWindow frame(state, options);
    frame.clipList()->addFiles(pages(9));
    frame.show();
    frame.clipList()->setFocus();
    QItemSelectionModel* selection = frame.clipList()->selectionModel();
    const QAbstractItemModel* model = frame.clipList()->model();
    selection->select(model->index(2, 0), QItemSelectionModel::Select);
    selection->select(model->index(3, 0), QItemSelectionModel::Select);
    selection->setCurrentIndex(model->index(3, 0), QItemSelectionModel::NoUpdate);
    save(frame, QStringLiteral("main-window.png"));
}

TEST_F(Screenshots, OptionsDialog)
{
    OptionsDialog dialog(options);
    dialog.show();
    save(dialog, QStringLiteral("options-dialog.png"));
}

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
    ExportProgressDialog::setWorkerFunction([release](ExportJob& j) {
        for (int i = 0; i < 5; ++i) {
            j.currentClip = i;
            j.listener->clipConverted(j.clips->clipAt(i)->name);
        }
        release.wait();
        return ExportResult::cancelled();
    });
    ExportProgressDialog dialog;
    job.listener = &dialog;
    dialog.setJob(&job);
    dialog.show();
    ASSERT_TRUE(waitUntil([&] { return dialog.progressValue() == 5; }));
    waitUntil([] { return false; }, 350);  // a few frames into the animation
    save(dialog, QStringLiteral("export-dialog.png"));
    dialog.reject();
    released.set_value();
    waitUntil([&] { return !dialog.isVisible(); });
    ExportProgressDialog::setWorkerFunction(nullptr);
}

} // namespace
} // namespace pagrin::test
