// The export progress dialog with stand-in workers: the split of the target
// path, the progress texts, the close that waits for the worker, and
// runExport's messages at the end: the failure with its cause, the skipped
// pictures.

#include "GuiTestSupport.h"

#include "app/ExportAnimationWidget.h"
#include "app/ExportProgressDialog.h"
#include "core/ClipList.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

namespace pagrin::test {
namespace {

// Nothing here depends on a dialog: the frames are checked as plain images first, then the widget
// that plays them.
TEST(ExportAnimation, HasTwentyFramesOf272By60ShownEvery100Ms)
{
    EXPECT_EQ(exportAnimationFrames, 20);
    EXPECT_EQ(exportAnimationFrameMs, 100);
    QImage first = exportAnimationFrame(0);
    EXPECT_EQ(first.size(), QSize(272, 60));
    EXPECT_EQ(first.pixelColor(136, 59).alpha(), 0);      // the dialog shows through
    EXPECT_GT(first.pixelColor(30, 45).alpha(), 0);       // the folders stand at both ends
    EXPECT_GT(first.pixelColor(240, 45).alpha(), 0);
    // Starts at 1 so that frame i - 1 exists, which gives 19 comparisons. A frame function that
    // ignored its index would fail at the first one.
    for (int i = 1; i < exportAnimationFrames; ++i)
        EXPECT_NE(exportAnimationFrame(i), exportAnimationFrame(i - 1)) << i;

    ExportAnimationWidget animation;
    EXPECT_EQ(animation.size(), QSize(272, 60));
    // Playing follows visibility: show starts the animation and hide stops it, with no separate
    // start or stop call.
    animation.show();
    EXPECT_TRUE(animation.isPlaying());
    EXPECT_TRUE(waitUntil([&] { return animation.currentFrame() >= 2; }));
    animation.hide();
    EXPECT_FALSE(animation.isPlaying());
}

// A door the worker waits at until the test opens it.
class Gate {
public:
    // Openings are counted, not held as a flag, so one made before the worker arrives is not lost,
    // and two in a row let two passes through.
    void open()
    {
        std::lock_guard lock(mutex_);
        ++openings_;
        opened_.notify_all();
    }
    // Waits for an opening and uses it up.
    void pass()
    {
        std::unique_lock lock(mutex_);
        // The condition covers both a wake-up without an opening and an opening that came before
        // the wait; in the second case pass() does not block at all.
        opened_.wait(lock, [this] { return openings_ > 0; });
        --openings_;
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    // Guarded by mutex_. It can't fall below zero, because pass() takes one off only after seeing
    // a count above zero under the same lock.
    int openings_ = 0;
};

// A worker that converts clip after clip only when the test lets it, looks
// at the cancel after each clip as the engine does, and records what it saw.
class SteppedWorker {
public:
    // Runs on the worker's thread while the test drives it through steps from the GUI thread. Each
    // clip uses up one opening, so a test that wants the worker to end must open once for each
    // clip, or cancel and open once more.
    ExportResult operator()(ExportJob& job)
    {
        for (int i = 0; i < job.clipCount; ++i) {
            steps.pass();
            job.listener->clipConverted(i, 1, job.clips->clipAt(i)->name);
            converted = i + 1;
            // The cancel is looked at only after a clip was reported, so one that arrives while
            // the worker waits in pass() still lets that clip through before the loop ends.
            if (job.cancelRequested.load()) {
                // Set before ended, so a test that sees ended can rely on sawCancel as well.
                sawCancel = true;
                ended = true;
                return ExportResult::cancelled();
            }
        }
        ended = true;
        return succeed ? ExportResult::done() : ExportResult::failed(ExportFailure::None);
    }

    Gate steps;
    // This and the two flags below are atomic because the worker's thread writes them while the
    // test's thread reads them.
    std::atomic<int> converted{0};
    std::atomic<bool> sawCancel{false};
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
        // Taken after the loop, since the job holds a number of its own that does not follow the
        // list: 3 here.
        job.clipCount = clips.count();
        // Ends in a slash and stands apart from the base name, the same split that runExport is
        // expected to make of a target path.
        job.folder = folder.path().toStdString() + "/";
        job.baseName = "book";
    }

    // A dialog shown without a modal loop of its own; its worker starts at once.
    std::unique_ptr<ExportProgressDialog> showDialog(ExportProgressDialog::WorkerFunction worker)
    {
        // The worker has to be in place before show(), which starts it. The listener and the job
        // are set before that too, as the worker uses both from its first clip on.
        worker_.set(std::move(worker));
        auto dialog = std::make_unique<ExportProgressDialog>();
        job.listener = dialog.get();
        dialog->setJob(&job);
        dialog->show();
        return dialog;
    }

    // Empty until showDialog fills it. Tests that go through runExport put a ScopedExportWorker of
    // their own in a local scope instead.
    ScopedExportWorker worker_{nullptr};
    QTemporaryDir folder;
    ClipList clips;
    // Points into clips and is declared after it, so it is destroyed first. Dialogs are locals of
    // the tests and are gone before either.
    ExportJob job;
    // Collects the messages of a whole test. Tests that run several cases create one for each
    // case, so that the counts start at zero again.
    CapturedWarnings warnings;
};

TEST_F(ExportProgressDialogTest, ShowsItsControlsWithTheirTexts)
{
    // A SteppedWorker can't be copied because of its mutex and atomics. The lambda therefore holds
    // a shared pointer, and the test and the worker's thread look at the same object.
    auto worker = std::make_shared<SteppedWorker>();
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
    // Cancelling before the gate opens makes one opening enough: the worker passes, reports the
    // first clip, sees the cancel and returns. Without the opening it would stay in pass() and the
    // dialog would never close.
    dialog->reject();
    worker->steps.open();
    ASSERT_TRUE(waitUntil([&] { return !dialog->isVisible(); }));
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

    // The percentage counts the clips before the one named, rounded down: 0 of 3 is 0%, 1 of 3 is
    // 33%, 2 of 3 is 66%. The bar counts the named clip too and stands at 1, 2 and 3.
    const struct {
        const char* status;
        const char* percent;
    } expected[] = {
        {"page1 변환 중", "0% 완료"},
        {"page2 변환 중", "33% 완료"},
        {"page3 변환 중", "66% 완료"},  // the bar is full, the percentage is not
    };
    for (int i = 0; i < 3; ++i) {
        // One opening for each report, and the next only after the texts were checked; opening all
        // three at once would let later reports overwrite the earlier ones.
        worker->steps.open();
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
    EXPECT_TRUE(dialog->exportResult().ok());
    // Closing by success must not go through the cancel path, which would have set this flag.
    EXPECT_FALSE(job.cancelRequested.load());
}

TEST_F(ExportProgressDialogTest, CancelClosesOnlyAfterTheWorkerEndedAndKeepsTheWindowGoing)
{
    auto worker = std::make_shared<SteppedWorker>();
    auto dialog = showDialog([worker](ExportJob& j) { return (*worker)(j); });
    // Brings the export to a known point before the cancel: one clip reported, two still to come.
    worker->steps.open();
    ASSERT_TRUE(waitUntil([&] { return dialog->progressValue() == 1; }));

    // The worker is busy with the next clip: the dialog stays, and goes on
    // painting (its animation runs) until the worker has ended.
    dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    EXPECT_TRUE(job.cancelRequested.load());
    auto* animation = dialog->findChild<ExportAnimationWidget*>(QStringLiteral("animation"));
    const int frame = animation->currentFrame();
    // Asks for a different frame, not a higher one, so a wrap from the last frame to the first
    // counts as movement as well.
    EXPECT_TRUE(waitUntil([&] { return animation->currentFrame() != frame; }));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(worker->ended);

    worker->steps.open();
    ASSERT_TRUE(waitUntil([&] { return !dialog->isVisible(); }));
    EXPECT_TRUE(worker->sawCancel);
    EXPECT_TRUE(worker->ended);
    // The clip under way is finished and the third is not begun, hence 2 of 3.
    EXPECT_EQ(worker->converted.load(), 2);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(dialog->exportResult().status, ExportStatus::Cancelled);
}

TEST_F(ExportProgressDialogTest, EscapeAndTheCloseBoxTakeTheCancelPath)
{
    for (int way = 0; way < 2; ++way) {
        // A new job for each round, because the cancel request of the first would still be set in
        // the second and hide a close box that does nothing.
        ExportJob fresh;
        fresh.clips = &clips;
        fresh.clipCount = clips.count();
        // The gate and the flag are used by reference on the worker's thread, so they are declared
        // before the worker and the dialog and outlive both.
        Gate gate;
        std::atomic<bool> ended{false};
        const ScopedExportWorker worker([&](ExportJob& j) {
            gate.pass();
            ended = true;
            // Answers by the flag, so a cancel that got lost would end as a success and fail the
            // checks on the result below.
            return j.cancelRequested.load() ? ExportResult::cancelled() : ExportResult::done();
        });
        ExportProgressDialog dialog;
        fresh.listener = &dialog;
        dialog.setJob(&fresh);
        dialog.show();
        if (way == 0)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.close();
        // The worker is still held at the gate here, so the request must be set by the key or the
        // close box itself, and the dialog has no reason to close yet.
        EXPECT_TRUE(fresh.cancelRequested.load()) << way;
        EXPECT_TRUE(dialog.isVisible()) << "open until the worker has ended " << way;
        gate.open();
        ASSERT_TRUE(waitUntil([&] { return !dialog.isVisible(); })) << way;
        EXPECT_TRUE(ended) << way;
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << way;
        EXPECT_EQ(dialog.exportResult().status, ExportStatus::Cancelled) << way;
    }
}

TEST_F(ExportProgressDialogTest, ACancelAfterTheWorkersSuccessStillEndsAsCancel)
{
    std::promise<void> returning;
    auto dialog = showDialog([&](ExportJob&) {
        returning.set_value();
        return ExportResult::done();
    });
    // Blocks the GUI thread without running its event loop. Even if the worker has finished by
    // now, its success can't be handled before the reject() on the next line; a waitUntil here
    // could let the dialog accept first.
    returning.get_future().wait();
    dialog->reject();  // before the success reached the dialog
    ASSERT_TRUE(waitUntil([&] { return !dialog->isVisible(); }));
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(dialog->exportResult().ok()) << "the export itself was done";
}

TEST_F(ExportProgressDialogTest, AFailureNamesItsCauseAndTheSkippedPicturesAfterTheDialogClosed)
{
    const std::string parts = folder.path().toStdString() + "/book_files/";
    // The expected system messages come from the library, since their wording differs between
    // platforms.
    const QString noRoom = QString::fromStdString(std::make_error_code(std::errc::no_space_on_device).message());
    const QString exists = QString::fromStdString(std::make_error_code(std::errc::file_exists).message());
    const QString failed = QStringLiteral("Flash Movie 로 내보내기에 실패 했습니다.");
    ExportResult partFailure = ExportResult::failed(ExportFailure::PartMovie, parts + "3.swf",
                                                    std::make_error_code(std::errc::no_space_on_device));
    partFailure.partNumber = 3;
    ExportResult templateFailure = ExportResult::failed(ExportFailure::TemplateMissing);
    templateFailure.templateId = TemplateId::Part;
    // The parts folder failure has a main text of its own, the others share one. The informative
    // text is path and system message where there is an error code, as in "/books/x.swf: " and the
    // message; without a code it is a sentence, even when a path was given.
    const struct {
        const char* what;
        ExportResult result;
        QString text;
        QString informative;
    } cases[] = {
        {"parts folder",
         ExportResult::failed(ExportFailure::PartsFolder, parts, std::make_error_code(std::errc::file_exists)),
         QStringLiteral("파일을 넣을 폴더를 만들 수 없습니다."), QString::fromStdString(parts) + QStringLiteral(": ") + exists},
        {"part", partFailure, failed, QString::fromStdString(parts) + QStringLiteral("3.swf: ") + noRoom},
        {"index",
         ExportResult::failed(ExportFailure::IndexMovie, "/books/x.swf", std::make_error_code(std::errc::no_space_on_device)),
         failed, QStringLiteral("/books/x.swf: ") + noRoom},
        {"template", templateFailure, failed, QStringLiteral("프로그램에 파트 템플릿이 없습니다.")},
        {"no pages", ExportResult::failed(ExportFailure::NoPages, "/books/x.swf"), failed,
         QStringLiteral("내보낼 수 있는 그림이 없습니다.")},
    };
    for (const auto& c : cases) {
        CapturedWarnings shown;
        // Starts as true so that the check at the end also fails if no message was shown and
        // onShow never ran.
        bool dialogWasOpen = true;
        shown.onShow = [&](QWidget*, const QString&) {
            dialogWasOpen = QApplication::activeModalWidget() != nullptr;
        };
        const ScopedExportWorker worker([&](ExportJob& j) {
            // Each case skips a picture on top of its failure. Exactly one message is expected,
            // with the failure in its texts and the skipped picture in its details.
            SkipReason damaged{SkipKind::NotAPicture, "png: bad signature", {}};
            j.listener->clipSkipped(1, "page2", damaged);
            return c.result;
        });
        EXPECT_FALSE(ExportProgressDialog::runExport(clips, ExportOptions(), folder.path() + QStringLiteral("/book.swf"),
                                                     nullptr))
            << c.what;
        ASSERT_EQ(shown.warnings().size(), 1) << c.what;
        EXPECT_EQ(shown.warnings()[0].text, c.text) << c.what;
        EXPECT_EQ(shown.warnings()[0].informative, c.informative) << c.what;
        EXPECT_EQ(shown.warnings()[0].details, QStringLiteral("page2: 그림 파일이 아니거나 손상되었습니다. (png: bad signature)"))
            << c.what;
        EXPECT_FALSE(dialogWasOpen) << c.what;
    }
}

TEST_F(ExportProgressDialogTest, RunExportReportsAFailureUnlessTheUserCancelled)
{
    // The dot inside the name shows that only the last suffix is cut: "vol.1.swf" becomes "vol.1",
    // not "vol".
    const QString path = folder.path() + QStringLiteral("/vol.1.swf");
    const struct {
        const char* what;
        ExportStatus status;
        bool cancelFirst;  // the user cancels before the worker ends
        bool result;
        int messages;
    } cases[] = {
        {"success", ExportStatus::Done, false, true, 0},
        {"failure", ExportStatus::Failed, false, false, 1},
        {"cancel", ExportStatus::Cancelled, true, false, 0},
        {"cancel after the last clip", ExportStatus::Done, true, true, 0},
    };
    for (const auto& c : cases) {
        CapturedWarnings shown;
        ExportJob seen;
        const ScopedExportWorker worker([&](ExportJob& j) {
            // Copied out for the checks after runExport has returned, when the worker no longer
            // writes to them.
            seen.folder = j.folder;
            seen.baseName = j.baseName;
            seen.clipCount = j.clipCount;
            if (c.cancelFirst) {
                // reject() must run on the GUI thread, so the worker queues it there and waits
                // until it has run, which makes the cancel certain to come before the result. This
                // works only because reject() does not itself wait for the worker; otherwise each
                // would wait for the other.
                QMetaObject::invokeMethod(static_cast<ExportProgressDialog*>(j.listener), "reject",
                                          Qt::BlockingQueuedConnection);
                EXPECT_TRUE(j.cancelRequested.load()) << c.what;
            }
            ExportResult result;
            result.status = c.status;
            return result;
        });
        EXPECT_EQ(ExportProgressDialog::runExport(clips, ExportOptions(), path, nullptr), c.result) << c.what;
        EXPECT_EQ(shown.texts().size(), c.messages) << c.what;
        // first() needs a list that is not empty, so the text is checked only where a message is
        // expected.
        if (c.messages) {
            EXPECT_EQ(shown.texts().first(), QStringLiteral("Flash Movie 로 내보내기에 실패 했습니다."));
        }
        EXPECT_EQ(seen.folder, folder.path().toStdString() + "/") << c.what;
        EXPECT_EQ(seen.baseName, "vol.1") << c.what;
        EXPECT_EQ(seen.clipCount, 3) << c.what;
    }
}

TEST_F(ExportProgressDialogTest, ASuccessThatSkippedPicturesListsEachWithItsReason)
{
    const ScopedExportWorker worker([](ExportJob& j) {
        // The two reasons differ on purpose: the one with an error code gets the system message in
        // brackets, the one with neither detail nor code gets no brackets. The list keeps the
        // order of the reports, one line for each picture.
        j.listener->clipSkipped(0, "page1", SkipReason{SkipKind::CannotRead, "", std::make_error_code(std::errc::permission_denied)});
        j.listener->clipSkipped(2, "page3", SkipReason{SkipKind::OutOfMemory, "", {}});
        return ExportResult::done();
    });
    // Skipped pictures don't turn the export into a failure: the result is true although a message
    // appears.
    EXPECT_TRUE(ExportProgressDialog::runExport(clips, ExportOptions(), folder.path() + QStringLiteral("/a.swf"), nullptr));
    ASSERT_EQ(warnings.warnings().size(), 1);
    EXPECT_EQ(warnings.warnings()[0].text, QStringLiteral("그림 2개를 건너뛰었습니다."));
    EXPECT_FALSE(warnings.warnings()[0].informative.isEmpty());
    const QString denied = QString::fromStdString(std::make_error_code(std::errc::permission_denied).message());
    EXPECT_EQ(warnings.warnings()[0].details,
              QStringLiteral("page1: 파일을 읽을 수 없습니다. (") + denied + QStringLiteral(")\npage3: 메모리가 부족합니다."));
}

TEST_F(ExportProgressDialogTest, NothingHappensForAnEmptyListOrAnEmptyName)
{
    int runs = 0;
    const ScopedExportWorker worker([&](ExportJob&) {
        ++runs;
        return ExportResult::done();
    });
    ClipList empty;
    EXPECT_FALSE(ExportProgressDialog::runExport(empty, ExportOptions(), folder.path() + QStringLiteral("/a.swf"), nullptr));
    // Without its suffix this path leaves an empty base name. The next one has a name but no
    // folder part. Both are refused before a worker runs, and silently.
    EXPECT_FALSE(ExportProgressDialog::runExport(clips, ExportOptions(), folder.path() + QStringLiteral("/.swf"), nullptr));
    EXPECT_FALSE(ExportProgressDialog::runExport(clips, ExportOptions(), QStringLiteral("a.swf"), nullptr));
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(warnings.texts().isEmpty());
}

TEST_F(ExportProgressDialogTest, WithoutAnExportEngineEveryExportFails)
{
    // With no worker set the export must end as an ordinary failure with the usual message, not
    // hang or crash. There is no cause to name, so the informative text stays empty.
    const ScopedExportWorker worker(nullptr);
    EXPECT_FALSE(ExportProgressDialog::runExport(clips, ExportOptions(), folder.path() + QStringLiteral("/a.swf"), nullptr));
    EXPECT_EQ(warnings.texts(), QStringList{QStringLiteral("Flash Movie 로 내보내기에 실패 했습니다.")});
    EXPECT_EQ(warnings.warnings()[0].informative, QString());
}

} // namespace
} // namespace pagrin::test
