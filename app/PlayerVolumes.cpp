/*
 * Joins the book folder's name to each volume root and keeps the results that exist as
 * directories. The roots are the mounted volumes unless setVolumeRoots has stored a list in the
 * function-local static that both public functions go through.
 */
#include "app/PlayerVolumes.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <utility>

namespace pagrin {

namespace {

std::optional<QStringList>& volumeRootsInPlace()
{
    static std::optional<QStringList> roots;
    return roots;
}

QStringList mountedVolumeRoots()
{
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady())
            roots.append(volume.rootPath());
    }
    return roots;
}

} // namespace

QStringList playerBookFolders()
{
    const std::optional<QStringList>& inPlace = volumeRootsInPlace();
    QStringList folders;
    // A list that is set but empty still counts, and gives no folders.
    for (const QString& root : inPlace ? *inPlace : mountedVolumeRoots()) {
        const QString folder = QDir(root).filePath(QStringLiteral("Clix Comics"));
        if (QFileInfo(folder).isDir())
            folders.append(folder);
    }
    return folders;
}

std::optional<QStringList> setVolumeRoots(std::optional<QStringList> roots)
{
    return std::exchange(volumeRootsInPlace(), std::move(roots));
}

} // namespace pagrin
