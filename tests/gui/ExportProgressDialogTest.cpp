// The export progress dialog with stand-in workers: the split of the target
// path, the progress texts, the close that waits for the worker, the folder
// message while the dialog is open, and runExport's failure message.

#include "GuiTestSupport.h"

#include "app/ExportAnimationWidget.h"
#include "app/ExportProgressDialog.h"
#include "core/ClipList.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace pagrin::test {
namespace {

TEST(ExportAnimation, HasTwentyFramesOf272By60ShownEvery100Ms)
{
    EXPECT_EQ(exportAnimationFrames, 20);
    EXPECT_EQ(exportAnimationFrameMs, 100);
    QImage first = exportAnimationFrame(0);
    EXPECT_EQ(first.size(), QSize(272, 60));
    EXPECT_EQ(first.pixelColor(136, 59).alpha(), 0);      // the dialog shows through
    EXPECT_GT(first.pixelColor(30, 45).alpha(), 0);       // the folders stand at both ends
    EXPECT_GT(first.pixelColor(240, 45).alpha(), 0);
    for (int i = 1; i < exportAnimationFrames; ++i)
        EXPECT_NE(exportAnimationFrame(i), exportAnimationFrame(i - 1)) << i;

    ExportAnimationWidget animation;
    EXPECT_EQ(animation.size(), QSize(272, 60));
    animation.show();
    EXPECT_TRUE(animation.isPlaying());
    EXPECT_TRUE(waitUntil([&] { return animation.currentFrame() >= 2; }));
    animation.hide();
    EXPECT_FALSE(animation.isPlaying());
}

// A worker that converts clip after clip only when the test lets it, and
// records what it saw.
class SteppedWorker {
public:
    int operator()(ExportJob& job)
    {
        for (int i = 0; i < job.clipCount; ++i) {
            waitForStep(job);
            job.currentClip = i;
            job.partCount = 1;
            job.listener->clipConverted(job.clips->clipAt(i)->name);
            converted = i + 1;
            if (job.running.load() == 0) {
                sawCancel = true;
                // Still busy for a moment: the dialog must wait and keep going.
                while (!guiTicked.load())
                    QThread::msleep(1);
                job.cancelled = 1;
                ended = true;
                return 0;
            }
        }
        job.listener->exportEnded(succeed);
        while (job.running.load() == 1)
            QThread::msleep(1);
        ended = true;
        return 0;
    }

    void waitForStep(const ExportJob& job)
    {
        while (steps.load() == 0 && job.running.load() == 1)
            QThread::msleep(1);
        if (steps.load() > 0)
            --steps;
    }

    std::atomic<int> steps{0};
    std::atomic<int> converted{0};
    std::atomic<bool> sawCancel{false};
    std::atomic<bool> guiTicked{false};
    std::atomic<bool> ended{false};
    bool succeed = true;
};

class ExportProgressDialogTest : public ::testing::Test {
protected:
    ExportProgressDialogTest()
    {
        for (const char* name : {"page1", "page2", "page3"}) {
            const QString path = makeFile(QDir(folder.path()), QString::fromLatin1(name) + QStringLiteral(".png"));
            clips.append(std::make_unique<Clip>(path.toStdString()));
        }
        job.clips = &clips;
        job.clipCount = clips.count();
        job.folder = folder.path().toStdString() + "/";
        job.baseName = "book";
    }

    ~ExportProgressDialogTest() override { ExportProgressDialog::setWorkerFunction(nullptr); }

    // A dialog shown without a modal loop of its own; its worker starts at once.
    std::unique_ptr<ExportProgressDialog> showDialog(ExportProgressDialog::WorkerFunction worker)
    {
        ExportProgressDialog::setWorkerFunction(std::move(worker));
        auto dialog = std::make_unique<ExportProgressDialog>();
        job.listener = dialog.get();
        dialog->setJob(&job);
        dialog->show();
        return dialog;
    }

    QTemporaryDir folder;
    ClipList clips;
    ExportJob job;
    CapturedWarnings warnings;
};

TEST_F(ExportProgressDialogTest, ShowsItsControlsWithTheirTexts)
{
    auto worker = std::make_shared<SteppedWorker>();
    worker->guiTicked = true;
    auto dialog = showDialog([worker](ExportJob& j) { return (*worker)(j); });
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Flash 무비 내보내기"));
    EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"))->text(), QStringLiteral("취소"));
    EXPECT_TRUE(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"))->isDefault());
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("percentLabel"))->text(), QStringLiteral("0% 완료"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("statusLabel"))->text(), QString());
    auto* animation = dialog->findChild<ExportAnimationWidget*>(QStringLiteral("animation"));
    ASSERT_NE(animation, nullptr);
    EXPECT_TRUE(animation->isPlaying());
    EXPECT_GE(dialog->width(), 350);
    EXPECT_GE(dialog->height(), 200);
    dialog->reject();
    EXPECT_TRUE(worker->ended);
}

TEST_F(ExportProgressDialogTest, ProgressNamesTheClipConvertedLastWithItsPercentage)
{
    auto worker = std::make_shared<SteppedWorker>();
    auto dialog = showDialog([worker](ExportJob& j) { return (*worker)(j); });
    EXPECT_EQ(dialog->progressMaximum(), 3);
    EXPECT_EQ(dialog->progressValue(), 0);
    EXPECT_EQ(dialog->percentText(), QStringLiteral("0% 완료"));
    EXPECT_EQ(dialog->statusText(), QString());

    const struct {
        const char* status;
        const char* percent;
    } expected[] = {
        {"page1 변환 중", "0% 완료"},
        {"page2 변환 중", "33% 완료"},
        {"page3 변환 중", "66% 완료"},  // the bar is full, the percentage is not
    };
    for (int i = 0; i < 3; ++i) {
        ++worker->steps;
        ASSERT_TRUE(waitUntil([&] { return dialog->progressValue() == i + 1; })) << i;
        EXPECT_EQ(dialog->statusText(), QString::fromUtf8(expected[i].status));
        EXPECT_EQ(dialog->percentText(), QString::fromUtf8(expected[i].percent));
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("statusLabel"))->text(), dialog->statusText());
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("percentLabel"))->text(), dialog->percentText());
    }
    // The worker's success closes the dialog with OK once the worker has ended.
    ASSERT_TRUE(waitUntil([&] { return !dialog->isVisible(); }));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(worker->ended);
    EXPECT_EQ(job.running.load(), 0);
}

TEST_F(ExportProgressDialogTest, CancelClosesOnlyAfterTheWorkerEndedAndKeepsTheWindowGoing)
{
    auto worker = std::make_shared<SteppedWorker>();
    auto dialog = showDialog([worker](ExportJob& j) { return (*worker)(j); });
    ++worker->steps;
    ASSERT_TRUE(waitUntil([&] { return dialog->progressValue() == 1; }));

    // The worker ends only after the window's own thread has run a timer while
    // the dialog waited: the dialog keeps painting meanwhile.
    QTimer::singleShot(20, [worker] { worker->guiTicked = true; });
    ++worker->steps;
    dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();

    EXPECT_TRUE(worker->sawCancel);
    EXPECT_TRUE(worker->ended);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(job.running.load(), 0);
    EXPECT_EQ(job.cancelled.load(), 1);
}

TEST_F(ExportProgressDialogTest, EscapeAndTheCloseBoxTakeTheCancelPath)
{
    for (int way = 0; way < 2; ++way) {
        ExportJob fresh;
        fresh.clips = &clips;
        fresh.clipCount = clips.count();
        std::atomic<bool> ended{false};
        ExportProgressDialog::setWorkerFunction([&](ExportJob& j) {
            while (j.running.load() == 1)
                QThread::msleep(1);
            ended = true;
            return 0;
        });
        ExportProgressDialog dialog;
        fresh.listener = &dialog;
        dialog.setJob(&fresh);
        dialog.show();
        if (way == 0)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.close();
        EXPECT_TRUE(ended) << way;
        EXPECT_FALSE(dialog.isVisible()) << way;
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << way;
    }
}

TEST_F(ExportProgressDialogTest, ACancelAfterTheWorkersSuccessStillEndsAsCancel)
{
    std::atomic<bool> signalled{false};
    auto dialog = showDialog([&](ExportJob& j) {
        j.listener->exportEnded(true);
        signalled = true;
        while (j.running.load() == 1)
            QThread::msleep(1);
        return 0;
    });
    while (!signalled)
        QThread::msleep(1);
    dialog->reject();  // before the success reached the dialog
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(ExportProgressDialogTest, TheFolderMessageShowsWhileTheDialogIsOpenThenTheFailure)
{
    bool dialogWasOpen = false;
    warnings.onShow = [&](QWidget* parent, const QString& text) {
        if (text == QStringLiteral("파일을 넣을 폴더를 만들 수 없습니다."))
            dialogWasOpen = parent && parent->isVisible();
    };
    ExportProgressDialog::setWorkerFunction([](ExportJob& j) {
        j.listener->showMessage("파일을 넣을 폴더를 만들 수 없습니다.");
        j.listener->exportEnded(false);
        while (j.running.load() == 1)
            QThread::msleep(1);
        return 0;
    });
    EXPECT_FALSE(ExportProgressDialog::runExport(clips, ExportOptions(), folder.path() + QStringLiteral("/book.swf"), nullptr));
    EXPECT_EQ(warnings.texts(), (QStringList{QStringLiteral("파일을 넣을 폴더를 만들 수 없습니다."),
                                             QStringLiteral("Flash Movie 로 내보내기에 실패 했습니다.")}));
    EXPECT_TRUE(dialogWasOpen);
}

TEST_F(ExportProgressDialogTest, RunExportReportsAFailureUnlessTheUserCancelled)
{
    const QString path = folder.path() + QStringLiteral("/vol.1.swf");
    const struct {
        const char* what;
        bool succeed;
        bool cancel;
        bool result;
        int messages;
    } cases[] = {
        {"success", true, false, true, 0},
        {"failure", false, false, false, 1},
        {"cancel", false, true, false, 0},
    };
    for (const auto& c : cases) {
        CapturedWarnings shown;
        ExportJob seen;
        ExportProgressDialog::setWorkerFunction([&](ExportJob& j) {
            seen.folder = j.folder;
            seen.baseName = j.baseName;
            seen.clipCount = j.clipCount;
            if (c.cancel) {
                QMetaObject::invokeMethod(static_cast<ExportProgressDialog*>(j.listener), "reject", Qt::QueuedConnection);
                while (j.running.load() == 1)
                    QThread::msleep(1);
                j.cancelled = 1;
                return 0;
            }
            j.listener->exportEnded(c.succeed);
            while (j.running.load() == 1)
                QThread::msleep(1);
            return 0;
        });
        EXPECT_EQ(ExportProgressDialog::runExport(clips, ExportOptions(), path, nullptr), c.result) << c.what;
        EXPECT_EQ(shown.texts().size(), c.messages) << c.what;
        if (c.messages) {
            EXPECT_EQ(shown.texts().first(), QStringLiteral("Flash Movie 로 내보내기에 실패 했습니다."));
        }
        EXPECT_EQ(seen.folder, folder.path().toStdString() + "/") << c.what;
        EXPECT_EQ(seen.baseName, "vol.1") << c.what;
        EXPECT_EQ(seen.clipCount, 3) << c.what;
    }
}

TEST_F(ExportProgressDialogTest, NothingHappensForAnEmptyListOrAnEmptyName)
{
    int runs = 0;
    ExportProgressDialog::setWorkerFunction([&](ExportJob& j) {
        ++runs;
        j.listener->exportEnded(true);
        while (j.running.load() == 1)
            QThread::msleep(1);
        return 0;
    });
    ClipList empty;
    EXPECT_FALSE(ExportProgressDialog::runExport(empty, ExportOptions(), folder.path() + QStringLiteral("/a.swf"), nullptr));
    EXPECT_FALSE(ExportProgressDialog::runExport(clips, ExportOptions(), folder.path() + QStringLiteral("/.swf"), nullptr));
    EXPECT_FALSE(ExportProgressDialog::runExport(clips, ExportOptions(), QStringLiteral("a.swf"), nullptr));
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(warnings.texts().isEmpty());
}

TEST_F(ExportProgressDialogTest, WithoutAnExportEngineEveryExportFails)
{
    ExportProgressDialog::setWorkerFunction(nullptr);
    EXPECT_FALSE(ExportProgressDialog::runExport(clips, ExportOptions(), folder.path() + QStringLiteral("/a.swf"), nullptr));
    EXPECT_EQ(warnings.texts(), QStringList{QStringLiteral("Flash Movie 로 내보내기에 실패 했습니다.")});
}

} // namespace
} // namespace pagrin::test
