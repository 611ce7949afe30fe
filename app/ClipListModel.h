#pragma once
// The clip list as a Qt item model, for the list control. The engine's
// ClipList stays free of Qt; every change to it goes through `change` so
// that the view hears of it.

#include "core/ClipList.h"

#include <QAbstractListModel>

namespace pagrin {

class ClipListModel : public QAbstractListModel {
public:
    enum Role {
        IdRole = Qt::UserRole + 1,  // the clip's id (int)
        NameRole,                   // the clip's name (QString)
    };
    // Qt::ToolTipRole gives the clip's whole path.

    explicit ClipListModel(ClipList& clips, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Runs `edit` on the clips as one reset of the model: the view drops its
    // selection and reads the list anew, as a list box whose item count is
    // set again does.
    template <typename Edit>
    void change(Edit&& edit)
    {
        beginResetModel();
        edit(clips_);
        endResetModel();
    }

    const ClipList& clips() const { return clips_; }

    // The line shown for the clip at `row`: "%d. %s" of its number and name.
    static QString lineText(int row, const QString& name);

private:
    ClipList& clips_;
};

} // namespace pagrin
