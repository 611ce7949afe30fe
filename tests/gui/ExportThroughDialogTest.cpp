// Exports through the progress dialog with the real engine, on small
// pictures drawn here: the files written, the progress texts, a cancel in the
// middle, the failure messages with their causes and the skipped pictures.

#include "GuiTestSupport.h"

#include "app/ExportProgressDialog.h"
#include "core/ClipList.h"
#include "export/ExportJob.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>

namespace pagrin::test {
namespace {

// Lets the export go on once the test opens it.
class Release {
public:
    // The flag is set under the mutex and never cleared, so a wait() that starts after open()
    // returns at once, and every later wait passes straight through.
    void open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(mutex_);
        // The predicate covers both a spurious wake-up and an open() that came before the wait;
        // without it a notification sent early would be lost and the export would hang.
        opened_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// Hands every call on to the dialog, and after the first converted clip holds
// the export until the test lets it go: a cancel in the middle, every time.
class HoldAfterFirstClip : public ExportListener {
public:
    HoldAfterFirstClip(ExportListener& dialog, Release& release)
        : dialog_(dialog)
        , release_(release)
    {
    }

    // Passes the news on first and blocks afterwards, so the dialog has been told of the clip
    // while the export stands still. The wait holds the thread that runs the export, so whoever
    // opens the release has to run on another one.
    void clipConverted(int32_t index, int32_t partNumber, const std::string& name) override
    {
        dialog_.clipConverted(index, partNumber, name);
        if (++converted_ == 1)
            release_.wait();
    }
    void clipSkipped(int32_t index, const std::string& name, const SkipReason& reason) override
    {
        dialog_.clipSkipped(index, name, reason);
    }

private:
    ExportListener& dialog_;
    Release& release_;
    int converted_ = 0;
};

class ExportThroughDialogTest : public ::testing::Test {
protected:
    // Draws a plain picture with one black diagonal and saves it in the test's folder. The suffix
    // of `name` picks the file format, so "b.jpg" becomes a JPEG and "c.bmp" a BMP. A failed save
    // is reported but the path is still returned.
    QString picture(const QString& name, QSize size, QColor colour)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        QPainter painter(&image);
        painter.setPen(Qt::black);
        painter.drawLine(0, 0, size.width() - 1, size.height() - 1);
        painter.end();
        const QString path = out.filePath(name);
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        return path;
    }

    // The list takes ownership of the clip, and clips are exported in the order of these calls.
    void addClip(const QString& path) { clips.append(std::make_unique<Clip>(path.toStdString())); }

    QString target(const QString& name) const { return out.filePath(name); }

    // Installed for every test of the fixture; a test that needs another worker puts its own
    // ScopedExportWorker over it for its scope.
    ScopedExportWorker engine{exportMovies};  // the real export
    QTemporaryDir out;
    ClipList clips;
    ExportOptions options;
    CapturedWarnings warnings;
};

// Builds the job by hand instead of calling runExport(), because the dialog's texts and result
// have to be read after it has closed.
TEST_F(ExportThroughDialogTest, WritesTheIndexAndPartMoviesAndShowsTheLastClip)
{
    addClip(picture(QStringLiteral("a.png"), QSize(300, 400), Qt::yellow));
    addClip(picture(QStringLiteral("b.jpg"), QSize(800, 400), Qt::cyan));  // a double page
    addClip(picture(QStringLiteral("c.bmp"), QSize(200, 200), Qt::magenta));

    ExportJob job;
    job.clips = &clips;
    job.clipCount = clips.count();
    // The folder ends in a slash and the base name has no suffix; together they give book.swf and
    // the parts folder book_files beside it.
    job.folder = out.path().toStdString() + "/";
    job.baseName = "book";
    job.options = options;
    ExportProgressDialog dialog;
    job.listener = &dialog;
    dialog.setJob(&job);
    dialog.show();
    // Showing the dialog is enough to run the job, and it hides itself at the end. The wait keeps
    // the event loop turning for up to a minute, and the test stops here on a timeout since
    // nothing below holds for an unfinished export.
    ASSERT_TRUE(waitUntil([&] { return !dialog.isVisible(); }, 60000));

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.statusText(), QStringLiteral("c 변환 중"));
    // The text stays as it was when the last clip was shown: two of three clips are 66 percent,
    // rounded down, while the progress value has already reached 3.
    EXPECT_EQ(dialog.percentText(), QStringLiteral("66% 완료"));
    EXPECT_EQ(dialog.progressValue(), 3);
    for (const char* movie : {"book.swf", "book_files/1.swf"}) {
        QFile file(target(QString::fromLatin1(movie)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << movie;
        // An uncompressed SWF file starts with the bytes "FWS".
        EXPECT_EQ(file.read(3), QByteArray("FWS")) << movie;
    }
    // The index movie is not counted as a part: two movies were written, but only 1.swf is one.
    EXPECT_EQ(dialog.exportResult().partCount, 1);
    EXPECT_TRUE(warnings.texts().isEmpty());
}

TEST_F(ExportThroughDialogTest, RunExportSucceedsSilently)
{
    addClip(picture(QStringLiteral("only.png"), QSize(320, 240), Qt::green));
    // The name has two dots and only the last suffix is dropped, so the parts folder is
    // vol.1_files and not vol_files.
    EXPECT_TRUE(ExportProgressDialog::runExport(clips, options, target(QStringLiteral("vol.1.swf")), nullptr));
    EXPECT_TRUE(QFile::exists(target(QStringLiteral("vol.1.swf"))));
    EXPECT_TRUE(QFile::exists(target(QStringLiteral("vol.1_files/1.swf"))));
    EXPECT_TRUE(warnings.texts().isEmpty());
}

TEST_F(ExportThroughDialogTest, TheSummaryTellsWhereTheBookWentAndItsPagesAndParts)
{
    addClip(picture(QStringLiteral("single.png"), QSize(300, 400), Qt::yellow));
    addClip(picture(QStringLiteral("double.png"), QSize(800, 400), Qt::cyan));  // cut in two
    options.maxPartSize = 1;  // every clip but the last closes its part
    ExportSummary summary;
    ASSERT_TRUE(ExportProgressDialog::runExport(clips, options, target(QStringLiteral("vol.swf")), nullptr, &summary));
    EXPECT_EQ(summary.indexPath, target(QStringLiteral("vol.swf")));
    EXPECT_EQ(summary.folder, out.path() + QLatin1Char('/'));
    // The upright picture gives one page and the 800 x 400 one gives two, so 3 pages; with each
    // clip in a part of its own there are 2 parts, and 2.swf must exist.
    EXPECT_EQ(summary.pages, 3);
    EXPECT_EQ(summary.parts, 2);
    EXPECT_TRUE(QFile::exists(target(QStringLiteral("vol_files/2.swf"))));
}

TEST_F(ExportThroughDialogTest, TheSummaryTellsWhichPicturesWereReadAndWhichLeftOut)
{
    addClip(picture(QStringLiteral("a.png"), QSize(300, 400), Qt::yellow));
    const QString broken = out.filePath(QStringLiteral("b.jpg"));
    // Three hundred bytes of 'x' under a .jpg name: the suffix promises a picture but the content
    // is none.
    makeFile(QDir(out.path()), QStringLiteral("b.jpg"), QByteArray(300, 'x'));
    addClip(broken);
    addClip(picture(QStringLiteral("c.png"), QSize(300, 400), Qt::cyan));
    // The list takes the broken file like the others; that it can't be read only comes out in the
    // export.
    ASSERT_EQ(clips.count(), 3);
    ExportSummary summary;
    ASSERT_TRUE(ExportProgressDialog::runExport(clips, options, target(QStringLiteral("vol.swf")), nullptr, &summary));
    ASSERT_EQ(summary.verdicts.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // Verdicts come in list order, one for each clip whether read or not, and carry the clip's
        // id, so a caller can match them without relying on rows. Only row 1 is unusable here.
        EXPECT_EQ(summary.verdicts[size_t(i)].clipId, clips.idAt(i)) << i;
        EXPECT_EQ(summary.verdicts[size_t(i)].usable, i != 1) << i;
    }
    EXPECT_EQ(summary.verdicts[1].reason.kind, SkipKind::NotAPicture);
}

TEST_F(ExportThroughDialogTest, ACancelInTheMiddleStopsWithoutAMessageOrAnIndex)
{
    for (int i = 0; i < 4; ++i)
        addClip(picture(QStringLiteral("p%1.png").arg(i), QSize(200, 300), Qt::white));
    Release release;
    // Wraps the real engine for this test: the listener in the job is swapped for one that
    // forwards to the dialog and then holds the export.
    const ScopedExportWorker worker([&release](ExportJob& job) {
        ExportListener* dialog = job.listener;
        HoldAfterFirstClip hold(*dialog, release);
        job.listener = &hold;
        ExportResult result = exportMovies(job);
        // `hold` dies when this function returns, so the job must get its own listener back before
        // that.
        job.listener = dialog;
        return result;
    });
    // Has to be set up before runExport(), which does not return until the dialog is done; the
    // timer then fires inside the dialog's event loop.
    whenModalShows([&release](QWidget* widget) {
        auto* dialog = qobject_cast<ExportProgressDialog*>(widget);
        ASSERT_NE(dialog, nullptr);
        // Cancel as soon as the first clip shows, then let the export go on.
        auto* poll = new QTimer(dialog);
        QObject::connect(poll, &QTimer::timeout, dialog, [dialog, poll, &release] {
            // The status text is empty until the first clip has been reported, which happens just
            // before the export is held.
            if (dialog->statusText().isEmpty())
                return;
            poll->stop();
            // The cancel comes before the release. The other way round the export could run
            // through the remaining clips before it is told to stop.
            dialog->reject();
            release.open();
        });
        poll->start(2);
    });
    EXPECT_FALSE(ExportProgressDialog::runExport(clips, options, target(QStringLiteral("stop.swf")), nullptr));
    EXPECT_TRUE(warnings.texts().isEmpty());
    EXPECT_FALSE(QFile::exists(target(QStringLiteral("stop.swf"))));
    EXPECT_FALSE(QFile::exists(target(QStringLiteral("stop_files"))));
    // Hidden entries count too, so a temporary file left behind under any name would make this
    // more than the four pictures.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 4)
        << "the pictures alone";
}

TEST_F(ExportThroughDialogTest, NoReadablePictureEndsInTheFailureMessage)
{
    // The only clip is unreadable, so nothing is left to export and skipping turns into a failure.
    addClip(makeFile(QDir(out.path()), QStringLiteral("broken.png"), QByteArray("not a picture")));
    EXPECT_FALSE(ExportProgressDialog::runExport(clips, options, target(QStringLiteral("none.swf")), nullptr));
    EXPECT_EQ(warnings.texts(), QStringList{QStringLiteral("Flash Movie 로 내보내기에 실패 했습니다.")});
    EXPECT_EQ(warnings.warnings()[0].informative, QStringLiteral("내보낼 수 있는 그림이 없습니다."));
    // The detail line is the path, a colon and the reason; what follows in the bracket is left out
    // of the comparison.
    EXPECT_TRUE(warnings.warnings()[0].details.startsWith(QDir(out.path()).filePath(QStringLiteral("broken.png"))
                                                         + QStringLiteral(": 그림 파일이 아니거나 손상되었습니다. (")))
        << warnings.warnings()[0].details.toStdString();
    EXPECT_FALSE(QFile::exists(target(QStringLiteral("none.swf"))));
}

// Builds the expected reason at run time, because the wording of system errors differs between
// platforms and libraries.
QString systemText(std::errc error)
{
    return QString::fromStdString(std::make_error_code(error).message());
}

TEST_F(ExportThroughDialogTest, APartsFolderThatCannotBeMadeNamesTheFolderAndTheReason)
{
    addClip(picture(QStringLiteral("a.png"), QSize(200, 200), Qt::red));
    // A plain file already has the name of the parts folder, so making the folder fails with
    // file_exists.
    makeFile(QDir(out.path()), QStringLiteral("book_files"), QByteArray("a file in the way"));
    EXPECT_FALSE(ExportProgressDialog::runExport(clips, options, target(QStringLiteral("book.swf")), nullptr));
    EXPECT_EQ(warnings.texts(), QStringList{QStringLiteral("파일을 넣을 폴더를 만들 수 없습니다.")});
    EXPECT_EQ(warnings.warnings()[0].informative,
              target(QStringLiteral("book_files/: ")) + systemText(std::errc::file_exists));
}

TEST_F(ExportThroughDialogTest, AMovieThatCannotBeWrittenNamesTheFileAndTheReason)
{
    addClip(picture(QStringLiteral("a.png"), QSize(200, 200), Qt::red));
    // A folder sits where the index movie should go, so the file can't be opened for writing and
    // the reason is is_a_directory.
    QDir(out.path()).mkpath(QStringLiteral("book.swf"));
    EXPECT_FALSE(ExportProgressDialog::runExport(clips, options, target(QStringLiteral("book.swf")), nullptr));
    EXPECT_EQ(warnings.texts(), QStringList{QStringLiteral("Flash Movie 로 내보내기에 실패 했습니다.")});
    EXPECT_EQ(warnings.warnings()[0].informative,
              target(QStringLiteral("book.swf: ")) + systemText(std::errc::is_a_directory));
    EXPECT_TRUE(warnings.warnings()[0].details.isEmpty());
}

TEST_F(ExportThroughDialogTest, SkippedPicturesAreListedAfterTheExport)
{
    addClip(picture(QStringLiteral("a.png"), QSize(200, 300), Qt::red));
    addClip(makeFile(QDir(out.path()), QStringLiteral("broken.png"), QByteArray("not a picture")));
    addClip(picture(QStringLiteral("c.png"), QSize(200, 300), Qt::blue));
    // One broken picture among readable ones does not fail the export; it still succeeds and the
    // skipped picture is reported in a message.
    EXPECT_TRUE(ExportProgressDialog::runExport(clips, options, target(QStringLiteral("book.swf")), nullptr));
    EXPECT_TRUE(QFile::exists(target(QStringLiteral("book.swf"))));
    ASSERT_EQ(warnings.texts(), QStringList{QStringLiteral("그림 1개를 건너뛰었습니다.")});
    EXPECT_TRUE(warnings.warnings()[0].details.startsWith(QDir(out.path()).filePath(QStringLiteral("broken.png"))
                                                         + QStringLiteral(": 그림 파일이 아니거나 손상되었습니다. (")))
        << warnings.warnings()[0].details.toStdString();
    // One skipped picture makes one line, without a line break at its end.
    EXPECT_EQ(warnings.warnings()[0].details.count(QLatin1Char('\n')), 0);
}

// Files of the user's in the parts folder of an earlier book stay with the
// new one, and the window says so with the folder and their names; the
// earlier part movies go.
TEST_F(ExportThroughDialogTest, OtherFilesInThePartsFolderAreKeptAndTheWindowSaysSo)
{
    addClip(picture(QStringLiteral("a.png"), QSize(200, 300), Qt::red));
    makeFile(QDir(out.path()), QStringLiteral("book_files/notes.txt"), QByteArray("the reader's"));
    makeFile(QDir(out.path()), QStringLiteral("book_files/7.swf"), QByteArray("an earlier part"));
    EXPECT_TRUE(ExportProgressDialog::runExport(clips, options, target(QStringLiteral("book.swf")), nullptr));
    // QDir sorts by name by default, so the list can be compared as it is: 7.swf is gone, the new
    // 1.swf is there and notes.txt has stayed.
    EXPECT_EQ(QDir(target(QStringLiteral("book_files"))).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("1.swf"), QStringLiteral("notes.txt")}));
    ASSERT_EQ(warnings.texts(),
              QStringList{QStringLiteral("파트 폴더에 파트 무비가 아닌 파일이 있어 지우지 않고 남겨 두었습니다.")});
    EXPECT_EQ(warnings.warnings()[0].informative, target(QStringLiteral("book_files/")));
    EXPECT_EQ(warnings.warnings()[0].details, QStringLiteral("notes.txt"));
}

} // namespace
} // namespace pagrin::test
