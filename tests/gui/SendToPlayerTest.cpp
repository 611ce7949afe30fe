// File -> Send to Player: enabled only with a book exported and a player
// (a volume with a "Clix Comics" folder) connected; the copy lands in that
// folder, replaces an earlier book of that name whole and tells when the
// player takes no writes or has no room. The volumes are folders of the
// test's own, named through the volume lookup's seam.

#include "GuiTestSupport.h"

#include "app/MainWindow.h"
#include "app/PlayerVolumes.h"

#include <QAction>
#include <QDirIterator>
#include <QFile>
#include <QMenu>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

namespace pagrin::test {
namespace {

using ScopedVolumeRoots = ScopedSeam<&setVolumeRoots>;

// Every file under `folder`, by relative path, with its bytes; folders as
// empty entries ending with '/'.
std::map<QString, QByteArray> snapshot(const QString& folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(folder).relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            files[relative + QLatin1Char('/')] = {};
        } else {
            QFile file(path);
            files[relative] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
        }
    }
    return files;
}

// A tmpfs of its own at `path` (root only): small, or read-only with an
// empty "Clix Comics" folder.
class OwnVolume {
public:
    OwnVolume(const QString& path, size_t bytes, bool readOnly) : path_(path.toStdString())
    {
        const std::string data = "size=" + std::to_string(bytes) + ",mode=0777";
        if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, data.c_str()) != 0) {
            reason_ = std::string("mount -t tmpfs: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
        ::mkdir((path_ + "/Clix Comics").c_str(), 0777);
        if (readOnly && ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            reason_ = std::string("remount read-only: ") + std::strerror(errno);
    }
    ~OwnVolume()
    {
        if (mounted_)
            ::umount2(path_.c_str(), MNT_DETACH);
    }
    bool usable() const { return mounted_ && reason_.empty(); }
    const std::string& reason() const { return reason_; }

private:
    std::string path_;
    std::string reason_;
    bool mounted_ = false;
};

class SendToPlayerTest : public ::testing::Test {
protected:
    SendToPlayerTest()
    {
        state.autoSort = false;
        frame = std::make_unique<MainWindow>(state, options);
        frame->show();
        books = QDir(folder.path()).filePath(QStringLiteral("books"));
        volume = QDir(folder.path()).filePath(QStringLiteral("volume"));
        player = QDir(volume).filePath(QStringLiteral("Clix Comics"));
        QDir().mkpath(books);
        QDir().mkpath(volume);
    }

    // An export (by a worker of the test's own) of a book "vol1" with two
    // parts, whose movies are the given bytes.
    void exportBook(const QByteArray& marker)
    {
        const ScopedExportWorker worker([marker](ExportJob& job) {
            const QDir folder(QString::fromStdString(job.folder));
            makeFile(folder, QStringLiteral("vol1.swf"), "index " + marker);
            makeFile(folder, QStringLiteral("vol1_files/1.swf"), "part 1 " + marker);
            makeFile(folder, QStringLiteral("vol1_files/2.swf"), "part 2 " + marker);
            ExportResult result = ExportResult::done();
            result.pageCount = 2;
            result.partCount = 2;
            return result;
        });
        frame->setImportChooser([this](QWidget*) { return QStringList{makeFile(QDir(folder.path()), "a.png")}; });
        frame->action(Command::Import)->trigger();
        frame->setExportChooser([this](QWidget*) { return QDir(books).filePath(QStringLiteral("vol1.swf")); });
        frame->action(Command::Export)->trigger();
        ASSERT_TRUE(QFile::exists(QDir(books).filePath(QStringLiteral("vol1.swf"))));
    }

    bool sendEnabled()
    {
        frame->updateCommands();
        return frame->action(Command::SendToPlayer)->isEnabled();
    }

    TemporarySettings settings;
    QTemporaryDir folder;
    CapturedWarnings warnings;
    AppState state;
    ExportOptions options;
    std::unique_ptr<MainWindow> frame;
    QString books;
    QString volume;
    QString player;
};

TEST_F(SendToPlayerTest, TheCommandWaitsForAnExportedBookAndAPlayer)
{
    const ScopedVolumeRoots roots(QStringList{volume});
    EXPECT_TRUE(frame->fileMenu()->actions().contains(frame->action(Command::SendToPlayer)));
    QDir().mkpath(player);
    EXPECT_FALSE(sendEnabled()) << "no book exported yet";

    ASSERT_NO_FATAL_FAILURE(exportBook("a"));
    EXPECT_TRUE(sendEnabled());
    QDir(player).removeRecursively();
    EXPECT_FALSE(sendEnabled()) << "a volume without a \"Clix Comics\" folder is no player";
    QDir().mkpath(player);
    EXPECT_TRUE(sendEnabled());
    const ScopedVolumeRoots none(QStringList{});
    EXPECT_FALSE(sendEnabled()) << "no volume";
}

TEST_F(SendToPlayerTest, TheBookLandsInClixComicsAndReplacesTheEarlierOneWhole)
{
    const ScopedVolumeRoots roots(QStringList{volume});
    QDir().mkpath(player);
    // An earlier, longer book of that name on the player, and another book.
    makeFile(QDir(player), QStringLiteral("vol1.swf"), "index old");
    for (const char* part : {"1", "2", "3"})
        makeFile(QDir(player), QStringLiteral("vol1_files/%1.swf").arg(QLatin1String(part)), "old part");
    makeFile(QDir(player), QStringLiteral("other.swf"), "another book");

    ASSERT_NO_FATAL_FAILURE(exportBook("new"));
    ASSERT_TRUE(sendEnabled());
    frame->action(Command::SendToPlayer)->trigger();

    EXPECT_TRUE(warnings.texts().isEmpty()) << warnings.texts().join(QLatin1Char('\n')).toStdString();
    const std::map<QString, QByteArray> expected{
        {QStringLiteral("other.swf"), "another book"},
        {QStringLiteral("vol1.swf"), "index new"},
        {QStringLiteral("vol1_files/"), {}},
        {QStringLiteral("vol1_files/1.swf"), "part 1 new"},
        {QStringLiteral("vol1_files/2.swf"), "part 2 new"},
    };
    EXPECT_TRUE(snapshot(player) == expected);
    EXPECT_EQ(frame->statusText(), QStringLiteral("vol1을(를) 플레이어로 보냈습니다"));
}

TEST_F(SendToPlayerTest, APlayerThatTakesNoWritesOrHasNoRoomSaysSo)
{
    const ScopedVolumeRoots roots(QStringList{volume});
    ASSERT_NO_FATAL_FAILURE(exportBook("new"));
    const struct {
        const char* name;
        bool readOnly;
        size_t bytes;
        const char* message;
    } cases[] = {
        {"read-only", true, 1 << 20, "플레이어가 읽기 전용이라 책을 쓸 수 없습니다."},
        {"full", false, 4096, "플레이어에 남은 공간이 없어 책을 넣을 수 없습니다."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<OwnVolume> own;
        if (::geteuid() == 0) {
            own = std::make_unique<OwnVolume>(volume, c.bytes, c.readOnly);
            if (!own->usable())
                GTEST_SKIP() << own->reason();
            if (!c.readOnly) {
                // Room for the index and a part, not for the second part.
                makeFile(QDir(player), QStringLiteral("filler"), QByteArray(4096 - 1024, 'x'));
            }
        } else if (c.readOnly) {
            QDir().mkpath(player);
            ::chmod(player.toLocal8Bit().constData(), 0555);  // for a user, as good as read-only
        } else {
            continue;  // a small volume needs root
        }
        const auto before = snapshot(player);
        const qsizetype shown = warnings.texts().size();
        ASSERT_TRUE(sendEnabled());
        frame->action(Command::SendToPlayer)->trigger();
        ASSERT_EQ(warnings.texts().size(), shown + 1);
        EXPECT_EQ(warnings.texts().last(), QString::fromUtf8(c.message));
        EXPECT_TRUE(snapshot(player) == before) << "the player is as it was";
        ::chmod(player.toLocal8Bit().constData(), 0755);
    }
}

} // namespace
} // namespace pagrin::test
