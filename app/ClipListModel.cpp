#include "app/ClipListModel.h"

#include "app/ClipEditCommand.h"
#include "app/ExportMessages.h"
#include "app/WindowWorkers.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDataStream>
#include <QIODevice>
#include <QIcon>
#include <QMimeData>
#include <QPersistentModelIndex>
#include <QStyle>
#include <QUrl>

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace pagrin {

namespace {

// Which list a drag of rows comes from: the process and the model, so that
// rows of another list, in this program or another one, are never taken for
// rows of this one.
qint64 processId()
{
    return QCoreApplication::applicationPid();
}

} // namespace

ClipListModel::ClipListModel(const ExportOptions& options, QObject* parent)
    : QAbstractListModel(parent), options_(options), books_(windowBookReader(options.workerMemoryMiB)),
      adder_(
          clips_, options.maxClipCount, [this] { emit listFull(); }, *books_)
{
    adder_.setSkipSink([this](const std::string& name, const std::string& reason) {
        emit skipped(QString::fromStdString(name + ": " + reason));
    });
    adder_.setInsertWatch({
        [this](int32_t position) {
            if (firstAdded_ < 0 || position < firstAdded_)
                firstAdded_ = position;
            beginInsertRows(QModelIndex(), position, position);
        },
        [this] { endInsertRows(); },
    });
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
    case LeftOutRole:
        return leftOutReason(clip->id);
    case CutRole:
        return int(clip->cut);
    case Qt::DecorationRole:
        if (leftOutReason(clip->id).isEmpty())
            return {};
        return QIcon::fromTheme(QStringLiteral("dialog-warning"),
                                QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning));
    case Qt::ToolTipRole: {
        QString tip = leftOutReason(clip->id);
        if (tip.isEmpty())
            tip = QString::fromStdString(clip->path);
        if (clip->cut != PageCut::AsBook)
            tip += QLatin1Char('\n') + pageCutName(clip->cut);
        return tip;
    }
    default:
        return {};
    }
}

Qt::ItemFlags ClipListModel::flags(const QModelIndex& index) const
{
    // Drops go between lines or past the last one, never onto a line.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

QString ClipListModel::lineText(int row, const QString& name)
{
    return QCoreApplication::translate("ClipListView", "%1. %2").arg(row + 1).arg(name);
}

NumberOrder ClipListModel::numberOrder() const
{
    return options_.naturalSort ? NumberOrder::ByValue : NumberOrder::DigitByDigit;
}

void ClipListModel::renumberFrom(int first)
{
    const int last = rowCount() - 1;
    first = std::max(first, 0);
    if (first <= last)
        emit dataChanged(index(first, 0), index(last, 0), {Qt::DisplayRole});
}

// ------------------------------------------------------------ adding

void ClipListModel::addBatch(const std::vector<std::string>& paths)
{
    firstAdded_ = -1;
    adder_.setNumberOrder(numberOrder());
    adder_.addBatch(paths);
    if (firstAdded_ >= 0)
        renumberFrom(firstAdded_);
}

void ClipListModel::addDroppedPaths(const std::vector<std::string>& paths, int32_t insertPos)
{
    firstAdded_ = -1;
    adder_.setNumberOrder(numberOrder());
    for (const std::string& path : paths)
        adder_.addDroppedPath(path, insertPos);
    if (firstAdded_ >= 0)
        renumberFrom(firstAdded_);
}

namespace {

bool clipIsEntry(const Clip& clip, const ClipListEntry& entry)
{
    switch (entry.kind) {
    case ClipListEntry::Kind::File:
        return clip.source == ClipSource::File;
    case ClipListEntry::Kind::ArchiveEntry:
        return clip.source == ClipSource::ArchiveEntry && clip.entryPath == entry.entryPath;
    case ClipListEntry::Kind::Page:
        return (clip.source == ClipSource::PdfPage || clip.source == ClipSource::TiffPage)
               && clip.pageNumber == entry.pageNumber;
    }
    return false;
}

} // namespace

void ClipListModel::addListEntries(const std::vector<ClipListEntry>& entries, std::vector<std::string>& gone)
{
    // The files and books are read into a list of their own, through an
    // adder that knows no limit; the pictures the entries name are taken
    // from there in turn.
    ClipList scratch;
    const int32_t noLimit = std::numeric_limits<int32_t>::max();
    ClipAdder reader(
        scratch, noLimit, [] {}, *books_);
    reader.setNumberOrder(numberOrder());
    std::map<std::string, ClipRun> unread;  // by path: the clips read and not yet taken
    using Key = std::tuple<ClipListEntry::Kind, std::string, std::string, int32_t>;
    std::set<Key> taken;
    const auto takeFromUnread = [&](const ClipListEntry& entry) -> std::unique_ptr<Clip> {
        const auto read = unread.find(entry.path);
        if (read == unread.end())
            return nullptr;
        ClipRun& run = read->second;
        const auto found =
            std::find_if(run.begin(), run.end(), [&](const auto& clip) { return clipIsEntry(*clip, entry); });
        if (found == run.end())
            return nullptr;
        std::unique_ptr<Clip> clip = std::move(*found);
        run.erase(found);
        return clip;
    };

    for (const ClipListEntry& entry : entries) {
        const Key key{entry.kind, entry.path, entry.entryPath, entry.pageNumber};
        std::unique_ptr<Clip> clip = takeFromUnread(entry);
        // A path not read yet is read; one read already is read again only
        // for a picture that the list names twice, which then comes in as a
        // clip of its own.
        if (!clip && (!unread.count(entry.path) || taken.count(key))) {
            int32_t end = -1;
            reader.addDroppedFile(entry.path, end);
            ClipRun& run = unread[entry.path];
            while (scratch.count() > 0)
                run.push_back(scratch.removeAt(0));
            clip = takeFromUnread(entry);
        }
        if (!clip) {
            gone.push_back(clipListEntryName(entry));
            continue;
        }
        taken.insert(key);
        if (clips_.count() >= options_.maxClipCount) {
            adder_.setAccepting(false);
            emit listFull();
            break;
        }
        const int32_t row = clips_.count();
        beginInsertRows(QModelIndex(), row, row);
        clips_.append(std::move(clip));
        endInsertRows();
    }
}

// ------------------------------------------------------------ removing

ClipRun ClipListModel::takeRows(std::vector<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int row) { return row < 0 || row >= rowCount(); }),
               rows.end());
    ClipRun taken;
    if (rows.empty())
        return taken;

    // Each run of adjacent rows goes at once, the last run first, so that
    // the rows still to go keep their numbers.
    auto end = rows.end();
    while (end != rows.begin()) {
        auto first = end - 1;
        while (first != rows.begin() && *(first - 1) == *first - 1)
            --first;
        const int from = *first;
        const int to = *(end - 1);
        beginRemoveRows(QModelIndex(), from, to);
        for (int row = to; row >= from; --row)
            taken.push_back(clips_.removeAt(row));
        endRemoveRows();
        end = first;
    }
    std::reverse(taken.begin(), taken.end());
    renumberFrom(rows.front());
    adder_.rearmWhenRoom();
    return taken;
}

ClipRun ClipListModel::takeAll()
{
    ClipRun taken;
    if (rowCount() > 0) {
        beginRemoveRows(QModelIndex(), 0, rowCount() - 1);
        taken.reserve(static_cast<std::size_t>(clips_.count()));
        while (clips_.count() > 0)
            taken.push_back(clips_.removeAt(clips_.count() - 1));
        endRemoveRows();
        std::reverse(taken.begin(), taken.end());
    }
    adder_.setAccepting(true);
    return taken;
}

// ------------------------------------------------------------ moving

bool ClipListModel::moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                             const QModelIndex& destinationParent, int destinationChild)
{
    if (sourceParent.isValid() || destinationParent.isValid() || count <= 0 || sourceRow < 0
        || sourceRow + count > rowCount() || destinationChild < 0 || destinationChild > rowCount())
        return false;
    // Refuses a move onto the rows themselves or right after them.
    if (!beginMoveRows(sourceParent, sourceRow, sourceRow + count - 1, destinationParent, destinationChild))
        return false;
    ClipRun run;
    for (int i = 0; i < count; ++i)
        run.push_back(clips_.removeAt(sourceRow));
    const int at = destinationChild > sourceRow ? destinationChild - count : destinationChild;
    clips_.insertAllAt(at, run);
    endMoveRows();
    renumberFrom(std::min(sourceRow, destinationChild));
    return true;
}

void ClipListModel::moveRowsTogether(const std::vector<int>& rows, int before)
{
    // Each clip in turn goes right after the one moved before it, the first
    // to `before`; a clip already standing there stays. They end together,
    // in their order, before the first clip from `before` on that is not one
    // of them.
    std::vector<QPersistentModelIndex> moving;
    moving.reserve(rows.size());
    for (int row : rows)
        moving.emplace_back(index(row, 0));
    int to = before < 0 || before > rowCount() ? rowCount() : before;
    for (const QPersistentModelIndex& clip : moving) {
        if (!clip.isValid())
            continue;
        const int from = clip.row();
        if (from != to && from + 1 != to)
            moveRows(QModelIndex(), from, 1, QModelIndex(), to);
        to = clip.row() + 1;
    }
}

void ClipListModel::moveRowsBy(const std::vector<int>& rows, int step)
{
    if (step != -1 && step != 1)
        return;
    std::vector<bool> marked(static_cast<std::size_t>(rowCount()), false);
    for (int row : rows) {
        if (row >= 0 && row < rowCount())
            marked[std::size_t(row)] = true;
    }
    // Each run of marked rows trades places with the unmarked row beside it:
    // that row moves to the run's other end. The runs are apart by one
    // unmarked row at least, so each move leaves the others where they are.
    const int count = rowCount();
    for (int first = 0; first < count;) {
        if (!marked[std::size_t(first)]) {
            ++first;
            continue;
        }
        int last = first;
        while (last + 1 < count && marked[std::size_t(last + 1)])
            ++last;
        if (step < 0 && first > 0)
            moveRows(QModelIndex(), first - 1, 1, QModelIndex(), last + 1);
        else if (step > 0 && last + 1 < count)
            moveRows(QModelIndex(), last + 1, 1, QModelIndex(), first);
        first = last + 1;
    }
}

// ------------------------------------------------------------ order

template <typename Permute>
void ClipListModel::reorder(Permute&& permute)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const ClipOrder before = orderOf(clips_);
    permute();
    std::unordered_map<int32_t, int> rowOf;
    rowOf.reserve(static_cast<std::size_t>(clips_.count()));
    for (int row = 0; row < clips_.count(); ++row)
        rowOf[clips_.idAt(row)] = row;
    // Every index that views and selections hold follows its clip.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from) {
        const auto found = rowOf.find(before[std::size_t(index.row())]);
        to.append(found == rowOf.end() ? QModelIndex() : this->index(found->second, index.column()));
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ClipListModel::sortByName()
{
    if (clips_.count() < 2)
        return;
    const NumberOrder numbers = numberOrder();
    reorder([&] { clips_.sortByName(numbers); });
}

bool ClipListModel::isSortedByName() const
{
    ClipList sorted;
    for (int32_t row = 0; row < clips_.count(); ++row)
        sorted.append(std::make_unique<Clip>(*clips_.clipAt(row)));
    sorted.sortByName(numberOrder());
    return orderOf(sorted) == orderOf(clips_);
}

void ClipListModel::arrange(const ClipOrder& order, ClipShelf& shelf)
{
    // The clips that `order` leaves out go onto the shelf, run by run from
    // the last.
    const std::unordered_set<int32_t> named(order.begin(), order.end());
    for (int last = rowCount() - 1; last >= 0;) {
        if (named.count(clips_.idAt(last))) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && !named.count(clips_.idAt(first - 1)))
            --first;
        beginRemoveRows(QModelIndex(), first, last);
        for (int row = last; row >= first; --row) {
            std::unique_ptr<Clip> clip = clips_.removeAt(row);
            const int32_t id = clip->id;
            shelf[id] = std::move(clip);
        }
        endRemoveRows();
        renumberFrom(first);
        last = first - 1;
    }

    // Those that stay take the order among themselves that `order` gives.
    std::unordered_set<int32_t> inList;
    for (int row = 0; row < clips_.count(); ++row)
        inList.insert(clips_.idAt(row));
    ClipOrder staying;
    for (int32_t id : order) {
        if (inList.erase(id))
            staying.push_back(id);
    }
    if (staying != orderOf(clips_)) {
        reorder([&] {
            ClipShelf none;
            arrangeInOrder(clips_, staying, none);
        });
    }

    // The clips from the shelf come in where `order` has them, run by run.
    int row = 0;
    for (std::size_t i = 0; i < order.size();) {
        if (clips_.idAt(row) == order[i]) {
            ++row;
            ++i;
            continue;
        }
        ClipRun run;
        while (i < order.size()) {
            const auto found = shelf.find(order[i]);
            if (found == shelf.end())
                break;
            run.push_back(std::move(found->second));
            shelf.erase(found);
            ++i;
        }
        if (run.empty()) {
            ++i;  // in neither, or named again: passed over
            continue;
        }
        const int count = static_cast<int>(run.size());
        beginInsertRows(QModelIndex(), row, row + count - 1);
        clips_.insertAllAt(row, run);
        endInsertRows();
        renumberFrom(row + count);
        row += count;
    }
    adder_.rearmWhenRoom();
}

// ------------------------------------------------------------ left out, and own cuts

void ClipListModel::judge(const ClipVerdicts& verdicts)
{
    for (const ClipVerdict& verdict : verdicts) {
        const QString reason = verdict.usable ? QString() : ExportMessages::skipReason(verdict.reason);
        const auto found = leftOut_.find(verdict.clipId);
        const QString before = found == leftOut_.end() ? QString() : found->second;
        if (reason == before)
            continue;
        if (reason.isEmpty())
            leftOut_.erase(found);
        else
            leftOut_[verdict.clipId] = reason;
        if (const int row = clips_.indexOfId(verdict.clipId); row >= 0)
            emit dataChanged(index(row, 0), index(row, 0), {LeftOutRole, Qt::DecorationRole, Qt::ToolTipRole});
    }
}

QString ClipListModel::leftOutReason(int32_t clipId) const
{
    const auto found = leftOut_.find(clipId);
    return found == leftOut_.end() ? QString() : found->second;
}

std::vector<int> ClipListModel::leftOutRows() const
{
    std::vector<int> rows;
    if (leftOut_.empty())
        return rows;
    for (int row = 0; row < clips_.count(); ++row) {
        if (leftOut_.contains(clips_.idAt(row)))
            rows.push_back(row);
    }
    return rows;
}

bool ClipListModel::setCut(int32_t clipId, PageCut cut)
{
    const int row = clips_.indexOfId(clipId);
    Clip* clip = clips_.clipAt(row);
    if (!clip || clip->cut == cut)
        return false;
    clip->cut = cut;
    emit dataChanged(index(row, 0), index(row, 0), {CutRole, Qt::ToolTipRole});
    return true;
}

// ------------------------------------------------------------ drag and drop

QStringList ClipListModel::mimeTypes() const
{
    return {rowsFormat, QStringLiteral("text/uri-list")};
}

QMimeData* ClipListModel::mimeData(const QModelIndexList& indexes) const
{
    std::vector<int> rows;
    for (const QModelIndex& index : indexes) {
        if (index.isValid() && index.model() == this)
            rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());

    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << processId() << quint64(reinterpret_cast<quintptr>(this)) << qint32(rows.size());
    for (int row : rows)
        out << qint32(row) << qint32(clips_.idAt(row));
    auto* data = new QMimeData;
    data->setData(rowsFormat, bytes);
    return data;
}

std::optional<std::vector<int>> ClipListModel::draggedRows(const QMimeData* data) const
{
    if (!data || !data->hasFormat(rowsFormat))
        return std::nullopt;
    QDataStream in(data->data(rowsFormat));
    qint64 process = 0;
    quint64 list = 0;
    qint32 count = 0;
    in >> process >> list >> count;
    if (in.status() != QDataStream::Ok || process != processId() || list != quint64(reinterpret_cast<quintptr>(this))
        || count <= 0 || count > rowCount())
        return std::nullopt;
    std::vector<int> rows;
    rows.reserve(std::size_t(count));
    for (qint32 i = 0; i < count; ++i) {
        qint32 row = -1;
        qint32 id = -1;
        in >> row >> id;
        // The rows must still hold their clips, in ascending order.
        if (in.status() != QDataStream::Ok || clips_.idAt(row) != id || id < 0 || (!rows.empty() && row <= rows.back()))
            return std::nullopt;
        rows.push_back(row);
    }
    return rows;
}

Qt::DropActions ClipListModel::supportedDropActions() const
{
    // A file manager offers its files to copy; a drag of rows moves them
    // whatever action the drag proposes.
    return Qt::CopyAction | Qt::MoveAction;
}

bool ClipListModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                    const QModelIndex& parent) const
{
    if (!data || parent.isValid())
        return false;
    if (data->hasFormat(rowsFormat))
        return draggedRows(data).has_value();
    return data->hasUrls();
}

bool ClipListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                 const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    if (data->hasFormat(rowsFormat)) {
        moveRowsTogether(*draggedRows(data), row);
        return true;
    }
    // Only local files can be added; a drop of other addresses is taken all
    // the same and adds nothing.
    std::vector<std::string> paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile().toStdString());
    }
    addDroppedPaths(paths, row);
    return true;
}

} // namespace pagrin
