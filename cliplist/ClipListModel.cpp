/*
 * Shows the clip list to Qt views as flat rows, reading the shared list on each call and keeping
 * no copy.
 */
#include "cliplist/ClipListModel.h"

#include <QCoreApplication>

namespace pagrin {

CClipListModel::CClipListModel(CClipList& clips, QObject* parent)
    : QAbstractListModel(parent)
    , clips_(clips)
{
}

int CClipListModel::rowCount(const QModelIndex& parent) const
{
    // Only the root, an invalid index, has rows; a valid parent is itself a row, without children.
    return parent.isValid() ? 0 : clips_.count();
}

QVariant CClipListModel::data(const QModelIndex& index, int role) const
{
    const CClip* clip = index.isValid() ? clips_.clipAt(index.row()) : nullptr;
    if (!clip)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return lineText(index.row(), QString::fromStdString(clip->name));
    case IdRole:
        return clip->id;
    case NameRole:
        return QString::fromStdString(clip->name);
    default:
        return {};
    }
}

Qt::ItemFlags CClipListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QString CClipListModel::lineText(int row, const QString& name)
{
    // Row 0 named "a" gives "1. a"; the name goes in last, so a "%1" within it is left alone.
    return QCoreApplication::translate("CClipListBox", "%1. %2").arg(row + 1).arg(name);
}

} // namespace pagrin
