#include "app/ClipListModel.h"

#include <QCoreApplication>

namespace pagrin {

ClipListModel::ClipListModel(ClipList& clips, QObject* parent)
    : QAbstractListModel(parent)
    , clips_(clips)
{
}

int ClipListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : clips_.count();
}

QVariant ClipListModel::data(const QModelIndex& index, int role) const
{
    const Clip* clip = index.isValid() ? clips_.clipAt(index.row()) : nullptr;
    if (!clip)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return lineText(index.row(), QString::fromStdString(clip->name));
    case IdRole:
        return clip->id;
    case NameRole:
        return QString::fromStdString(clip->name);
    case Qt::ToolTipRole:
        return QString::fromStdString(clip->path);
    default:
        return {};
    }
}

Qt::ItemFlags ClipListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QString ClipListModel::lineText(int row, const QString& name)
{
    return QCoreApplication::translate("ClipListView", "%1. %2").arg(row + 1).arg(name);
}

} // namespace pagrin
