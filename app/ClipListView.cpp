#include "app/ClipListView.h"

#include "app/ClipEditCommand.h"
#include "app/ClipItemDelegate.h"
#include "app/ClipListModel.h"
#include "app/MessageBox.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace pagrin {

namespace {

// Every line is as high as a space of the list's font plus four pixels, and
// never lower than 18 pixels.
int itemHeightFor(const QFont& font)
{
    return std::max(QFontMetrics(font).height() + 4, 18);
}

// While the pointer rests near an edge during a drag, the list goes on
// scrolling one line per tick.
constexpr int autoScrollTickMs = 50;

// Edits far back are let go of, with the clips they keep.
constexpr int undoLimit = 100;

} // namespace

ClipListView::ClipListView(AppState& state, const ExportOptions& options, QWidget* parent)
    : QListView(parent)
    , state_(state)
    , options_(options)
    , adder_(clips_, options.maxClipCount,
             [this] { listFullPending_ = true; })
    , model_(new ClipListModel(clips_, this))
    , delegate_(new ClipItemDelegate(itemHeightFor(font()), this))
{
    adder_.setSkipSink([this](const std::string& name, const std::string& reason) {
        pendingSkips_.push_back(name + ": " + reason);
    });
    delegate_->setLineFont(ClipItemDelegate::hangulFontFor(font()));
    undoStack_.setUndoLimit(undoLimit);
    setModel(model_);
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    // The drag and drop of the list is handled here, not by the item view.
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);

    autoScrollTimer_.setInterval(autoScrollTickMs);
    connect(&autoScrollTimer_, &QTimer::timeout, this, [this] {
        if (dragData_)
            dragOver(lastDragPoint_, dragData_);
        else
            autoScrollTimer_.stop();
    });
}

ClipListView::~ClipListView()
{
    // Clearing the stack on the way out tells of a change that nobody left
    // should hear of.
    undoStack_.blockSignals(true);
}

int ClipListView::itemHeight() const
{
    return delegate_->itemHeight();
}

QFont ClipListView::lineFont() const
{
    return delegate_->lineFont();
}

QString ClipListView::emptyHint()
{
    return tr("Drop pictures, folders or comic archives here");
}

void ClipListView::changeEvent(QEvent* event)
{
    QListView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        delegate_->setLineFont(ClipItemDelegate::hangulFontFor(font()));
}

// ------------------------------------------------------------ commands

NumberOrder ClipListView::numberOrder() const
{
    return options_.naturalSort ? NumberOrder::ByValue : NumberOrder::DigitByDigit;
}

void ClipListView::addFiles(const QStringList& paths)
{
    std::vector<std::string> batch;
    batch.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths)
        batch.push_back(path.toStdString());

    recordEdit(ClipEdit::Add, [&] {
        const SelectionState snapshot = takeSnapshot();
        editClips([&] {
            adder_.setNumberOrder(numberOrder());
            adder_.addBatch(batch);
        });
        restoreSnapshot(snapshot);
        return ClipRun();
    });
    raisePendingMessage();
}

void ClipListView::addPaths(const QStringList& paths)
{
    addPathsAt(paths, -1);
}

void ClipListView::sortByNameKeepingSelection()
{
    recordEdit(ClipEdit::Sort, [&] {
        const SelectionState snapshot = takeSnapshot();
        editClips([&] { sortClips(); });
        restoreSnapshot(snapshot);
        return ClipRun();
    });
}

void ClipListView::setAutoSort(bool value)
{
    if (!autoSort() && value)
        sortByNameKeepingSelection();
    state_.autoSort = value;
}

void ClipListView::clearAll()
{
    recordEdit(ClipEdit::Clear, [&] {
        ClipRun removed;
        editClips([&] { removed = adder_.takeAll(); });
        viewport()->update();
        return removed;
    });
    emit clipsChanged();
}

void ClipListView::removeSelection()
{
    const std::vector<int32_t> selected = selectedPositions();
    if (selected.empty())
        return;
    recordEdit(ClipEdit::Remove, [&] {
        const int32_t next = firstUnselectedIdFrom(currentIndex().isValid() ? currentIndex().row() : 0);
        ClipRun removed;
        editClips([&] { removed = adder_.takePositions(selected); });

        int position = clips_.indexOfId(next);
        if (position == -1)
            position = clips_.count() - 1;
        selectOnly(position);
        viewport()->update();
        return removed;
    });
    emit clipsChanged();
}

void ClipListView::moveSelection(int step)
{
    if (!canMoveSelection() || (step != -1 && step != 1))
        return;
    const std::vector<int32_t> selected = selectedPositions();
    std::vector<bool> marked(static_cast<std::size_t>(clips_.count()), false);
    for (int32_t position : selected)
        marked[static_cast<std::size_t>(position)] = true;

    // Each selected clip trades places with the unselected one beside it,
    // walking from the end it moves towards, so that a run moves whole and a
    // run already at that end stays.
    ClipOrder order = orderOf(clips_);
    const int count = static_cast<int>(order.size());
    const auto swapWithNeighbour = [&](int position) {
        const int other = position + step;
        if (other < 0 || other >= count || !marked[std::size_t(position)] || marked[std::size_t(other)])
            return;
        std::swap(order[std::size_t(position)], order[std::size_t(other)]);
        marked[std::size_t(position)] = false;
        marked[std::size_t(other)] = true;
    };
    if (step < 0) {
        for (int position = 0; position < count; ++position)
            swapWithNeighbour(position);
    } else {
        for (int position = count - 1; position >= 0; --position)
            swapWithNeighbour(position);
    }

    recordEdit(ClipEdit::Move, [&] {
        const SelectionState snapshot = takeSnapshot();
        ClipShelf none;
        editClips([&] { arrangeInOrder(clips_, order, none); });
        restoreSnapshot(snapshot);
        if (currentIndex().isValid())
            scrollTo(currentIndex(), QAbstractItemView::EnsureVisible);
        return ClipRun();
    });
}

bool ClipListView::hasSelection() const
{
    return selectionModel()->hasSelection();
}

void ClipListView::showEditSide(const ClipOrder& order, ClipShelf& shelf, const SelectionState& selection)
{
    editClips([&] { arrangeInOrder(clips_, order, shelf); });
    adder_.rearmWhenRoom();
    restoreSnapshot(selection);
}

// ------------------------------------------------------------ model edits

template <typename Edit>
void ClipListView::editClips(Edit&& edit)
{
    model_->change([&](ClipList&) { edit(); });
}

void ClipListView::sortClips()
{
    clips_.sortByName(numberOrder());
}

template <typename Edit>
void ClipListView::recordEdit(ClipEdit kind, Edit&& edit)
{
    ClipEditCommand::Side before{orderOf(clips_), takeSnapshot()};
    ClipRun removed = edit();
    ClipEditCommand::Side after{orderOf(clips_), takeSnapshot()};
    if (after.order == before.order)
        return;
    undoStack_.push(new ClipEditCommand(*this, kind, std::move(before), std::move(after), std::move(removed)));
}

void ClipListView::raisePendingMessage()
{
    if (!pendingSkips_.empty()) {
        // One message for the whole drop, however many books it held.
        constexpr size_t shownLines = 10;
        const std::vector<std::string> skips = std::exchange(pendingSkips_, {});
        QString text = tr("Some pages cannot be taken:");
        for (size_t i = 0; i < skips.size() && i < shownLines; ++i)
            text += QLatin1Char('\n') + QString::fromStdString(skips[i]);
        if (skips.size() > shownLines)
            text += QLatin1Char('\n') + tr("...and %1 more").arg(skips.size() - shownLines);
        emit warningRaised(text);
    }
    if (!std::exchange(listFullPending_, false))
        return;
    emit warningRaised(tr("There are too many files in the list."));
}

// ------------------------------------------------------------ selection

std::vector<int32_t> ClipListView::selectedPositions() const
{
    std::vector<int32_t> positions;
    const QModelIndexList rows = selectionModel()->selectedRows();
    positions.reserve(static_cast<std::size_t>(rows.size()));
    for (const QModelIndex& row : rows)
        positions.push_back(row.row());
    std::sort(positions.begin(), positions.end());
    return positions;
}

bool ClipListView::isSelected(int position) const
{
    if (position < 0 || position >= model_->rowCount())
        return false;
    return selectionModel()->isSelected(model_->index(position, 0));
}

int32_t ClipListView::firstUnselectedIdFrom(int position) const
{
    for (int i = std::max(position, 0); i < model_->rowCount(); ++i) {
        if (!isSelected(i))
            return clips_.idAt(i);
    }
    return -1;
}

SelectionState ClipListView::takeSnapshot() const
{
    SelectionState snapshot;
    for (int32_t position : selectedPositions())
        snapshot.selectedIds.push_back(clips_.idAt(position));
    snapshot.caretId = clips_.idAt(currentIndex().isValid() ? currentIndex().row() : -1);
    snapshot.topIndex = verticalScrollBar()->value();
    return snapshot;
}

void ClipListView::restoreSnapshot(const SelectionState& snapshot)
{
    // The edit before has reset the model, which dropped the view's selection.
    doItemsLayout();
    QItemSelectionModel* selection = selectionModel();
    QItemSelection kept;
    for (int32_t id : snapshot.selectedIds) {
        const int position = clips_.indexOfId(id);
        if (position >= 0)
            kept.select(model_->index(position, 0), model_->index(position, 0));
    }
    selection->select(kept, QItemSelectionModel::ClearAndSelect);

    if (const int caret = clips_.indexOfId(snapshot.caretId); caret >= 0) {
        const QModelIndex index = model_->index(caret, 0);
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        scrollTo(index, QAbstractItemView::EnsureVisible);
    }
    verticalScrollBar()->setValue(snapshot.topIndex);
    viewport()->update();
    emit clipsChanged();
}

void ClipListView::selectOnly(int position)
{
    if (position < 0 || position >= model_->rowCount())
        return;
    const QModelIndex index = model_->index(position, 0);
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    scrollTo(index, QAbstractItemView::EnsureVisible);
}

int ClipListView::insertIndexFromPoint(const QPoint& point) const
{
    const int count = model_->rowCount();
    if (count == 0)
        return 0;  // beyond the end of the empty list

    // The nearest item: the one under the point, or the first or last one.
    const int top = verticalScrollBar()->value();
    const int height = itemHeight();
    const int offset = point.y() >= 0 ? point.y() / height : (point.y() - height + 1) / height;
    const int nearest = std::clamp(top + offset, 0, count - 1);

    const QRect item = visualRect(model_->index(nearest, 0));
    const int middle = (item.top() + item.top() + item.height()) / 2;
    return point.y() > middle ? nearest + 1 : nearest;
}

// ------------------------------------------------------------ mouse and keys

void ClipListView::mousePressEvent(QMouseEvent* event)
{
    dragArmed_ = false;
    const QPoint point = event->position().toPoint();
    const QModelIndex index = indexAt(point);
    const bool onlyLeft = event->button() == Qt::LeftButton && event->buttons() == Qt::LeftButton;
    const bool plain = !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
    if (index.isValid() && selectionModel()->isSelected(index) && onlyLeft && plain) {
        // A press on the selection may start a drag of all of it: selection,
        // caret and focus stay as they are.
        dragArmed_ = true;
        pressPoint_ = point;
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void ClipListView::mouseMoveEvent(QMouseEvent* event)
{
    if (dragArmed_ && event->buttons() == Qt::LeftButton) {
        // The item view never saw the press, so it must not see the move
        // either: it would drag a selection from a press of its own.
        const QPoint travelled = event->position().toPoint() - pressPoint_;
        if (!dragging_ && travelled.manhattanLength() >= QApplication::startDragDistance()) {
            auto* data = new QMimeData;
            data->setData(dragFormat, QByteArray(1, '\0'));
            dragging_ = true;
            execDrag(data);
            dragging_ = false;
        }
        event->accept();
        return;
    }
    QListView::mouseMoveEvent(event);
}

void ClipListView::mouseReleaseEvent(QMouseEvent* event)
{
    // The release of a press that armed a drag: the item view would act on a
    // press it never saw.
    if (dragArmed_ && event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QListView::mouseReleaseEvent(event);
}

Qt::DropAction ClipListView::execDrag(QMimeData* data)
{
    QDrag drag(this);
    drag.setMimeData(data);
    return drag.exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
}

void ClipListView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete)
        removeSelection();
    QListView::keyPressEvent(event);
}

void ClipListView::keyboardSearch(const QString&)
{
}

// ------------------------------------------------------------ drag and drop

ClipListView::DropKind ClipListView::dropKindFor(const QMimeData* data) const
{
    if (!data)
        return DropKind::None;
    if (data->hasFormat(dragFormat)) {
        // Only a drag that started in this very list, and never while the
        // list keeps itself sorted.
        return dragging_ && !autoSort() ? DropKind::Move : DropKind::None;
    }
    if (data->hasUrls())
        return DropKind::Files;
    return DropKind::None;
}

bool ClipListView::dragOver(const QPoint& point, const QMimeData* data)
{
    const bool taken = dropKindFor(data) != DropKind::None;
    if (taken) {
        const int mark = insertIndexFromPoint(point);
        if (mark >= 0 && mark != lastMark_) {
            dropMark_ = mark;
            viewport()->update();
            lastMark_ = mark;
        }
    }
    autoScrollAt(point);
    return taken;
}

void ClipListView::autoScrollAt(const QPoint& point)
{
    const int inset = itemHeight() / 2;
    QScrollBar* bar = verticalScrollBar();
    if (point.y() < inset)
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (point.y() > viewport()->height() - inset)
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    else {
        autoScrollTimer_.stop();
        return;
    }
    if (!autoScrollTimer_.isActive())
        autoScrollTimer_.start();
}

void ClipListView::dragEnterEvent(QDragEnterEvent* event)
{
    // The marker and the scrolling start with the move that Qt sends right
    // after the entry. Qt sends those moves only to a widget that took the
    // entry, and the list scrolls near its edges whatever is dragged, so
    // every entry is taken; the effect tells whether a drop would be.
    dragData_ = event->mimeData();
    lastDragPoint_ = event->position().toPoint();
    const DropKind kind = dropKindFor(event->mimeData());
    event->accept();
    event->setDropAction(kind == DropKind::None   ? Qt::IgnoreAction
                         : kind == DropKind::Move ? Qt::MoveAction
                                                  : Qt::CopyAction);
}

void ClipListView::dragMoveEvent(QDragMoveEvent* event)
{
    dragData_ = event->mimeData();
    lastDragPoint_ = event->position().toPoint();
    const DropKind kind = dropKindFor(event->mimeData());
    if (dragOver(lastDragPoint_, event->mimeData())) {
        event->setDropAction(kind == DropKind::Move ? Qt::MoveAction : Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ClipListView::dragLeaveEvent(QDragLeaveEvent* event)
{
    dragData_ = nullptr;
    autoScrollTimer_.stop();
    clearDropMark();
    event->accept();
}

void ClipListView::clearDropMark()
{
    dropMark_ = -1;
    lastMark_ = -1;
    viewport()->update();
}

void ClipListView::dropEvent(QDropEvent* event)
{
    dragData_ = nullptr;
    autoScrollTimer_.stop();
    clearDropMark();

    const QPoint point = event->position().toPoint();
    switch (dropKindFor(event->mimeData())) {
    case DropKind::Move:
        moveSelectionTo(point);
        // The list is its own source and removes nothing after the drop.
        event->setDropAction(Qt::MoveAction);
        event->accept();
        break;
    case DropKind::Files:
        addDroppedUrls(point, event->mimeData());
        event->setDropAction(Qt::CopyAction);
        event->accept();
        break;
    case DropKind::None:
        event->ignore();
        break;
    }
}

void ClipListView::moveSelectionTo(const QPoint& point)
{
    recordEdit(ClipEdit::Move, [&] {
        const SelectionState snapshot = takeSnapshot();
        const int32_t target = firstUnselectedIdFrom(insertIndexFromPoint(point));
        const std::vector<int32_t> selected = selectedPositions();

        editClips([&] {
            ClipRun run;
            for (auto position = selected.rbegin(); position != selected.rend(); ++position)
                run.push_back(clips_.removeAt(*position));
            std::reverse(run.begin(), run.end());
            const int32_t at = target == -1 ? -1 : clips_.indexOfId(target);
            if (at == -1)
                clips_.appendAll(run);
            else
                clips_.insertAllAt(at, run);
        });
        restoreSnapshot(snapshot);
        return ClipRun();
    });
}

void ClipListView::addDroppedUrls(const QPoint& point, const QMimeData* data)
{
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    addPathsAt(paths, insertIndexFromPoint(point));
}

void ClipListView::addPathsAt(const QStringList& paths, int32_t insertPos)
{
    recordEdit(ClipEdit::Add, [&] {
        const SelectionState snapshot = takeSnapshot();
        editClips([&] {
            adder_.setNumberOrder(numberOrder());
            for (const QString& path : paths)
                adder_.addDroppedPath(path.toStdString(), insertPos);
            if (autoSort())
                sortClips();
        });
        restoreSnapshot(snapshot);
        return ClipRun();
    });
    raisePendingMessage();
}

// ------------------------------------------------------------ painting

void ClipListView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    if (dropMark_ == -1 && model_->rowCount() > 0)
        return;
    QPainter painter(viewport());
    if (model_->rowCount() == 0)
        drawEmptyHint(painter);
    if (dropMark_ != -1)
        drawDropMark(painter);
}

void ClipListView::drawEmptyHint(QPainter& painter) const
{
    const int margin = itemHeight();
    const QRect area = viewport()->rect().adjusted(margin, margin, -margin, -margin);
    if (area.isEmpty())
        return;
    painter.save();
    painter.setFont(lineFont());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, emptyHint());
    painter.restore();
}

void ClipListView::drawDropMark(QPainter& painter) const
{
    const int count = model_->rowCount();
    const int width = viewport()->width();
    int y = 0;
    if (count == 0) {
        // No item to place it by: at the top, with its ticks in view.
        y = 2;
    } else if (dropMark_ >= count) {
        const QRect last = visualRect(model_->index(count - 1, 0));
        y = last.top() + last.height() + 1;
    } else {
        y = visualRect(model_->index(dropMark_, 0)).top();
    }

    // A two-pixel bar across the list at the insertion line, with two-pixel
    // ticks at both ends; each run ends before its second coordinate.
    // It takes the colour of the text, black unless the palette is dark.
    const int l = 0;
    const int r = width - 1;
    const QColor ink = palette().color(QPalette::Text);
    const auto vertical = [&](int x, int from, int to) { painter.fillRect(x, from, 1, to - from, ink); };
    const auto horizontal = [&](int row, int from, int to) { painter.fillRect(from, row, to - from, 1, ink); };
    vertical(l, y - 2, y + 4);
    vertical(l + 1, y - 1, y + 3);
    horizontal(y, l, r);
    horizontal(y + 1, l, r);
    vertical(r, y - 2, y + 4);
    vertical(r - 1, y - 1, y + 3);
}

} // namespace pagrin
