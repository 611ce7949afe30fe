#pragma once
// Where a connected player takes books: the folder "Clix Comics" at the top
// of a mounted volume (QStorageInfo), the folder the index movies look in
// for their parts.

#include <QString>
#include <QStringList>

#include <optional>

namespace pagrin {

// The "Clix Comics" folders of the mounted volumes, in the order the system
// lists the volumes; empty when no player is connected.
QStringList playerBookFolders();

// Tests name the volume roots to look at in place of the mounted volumes
// (nullopt: the mounted volumes again); returns the roots before.
std::optional<QStringList> setVolumeRoots(std::optional<QStringList> roots);

} // namespace pagrin
