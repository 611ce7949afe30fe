#include "app/ClipListView.h"

#include "app/ClipEditCommand.h"
#include "app/ClipItemDelegate.h"
#include "app/ClipListModel.h"
#include "app/DropMarkStyle.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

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

// Edits far back are let go of, with the clips they keep.
constexpr int undoLimit = 100;

std::vector<std::string> pathsOf(const QStringList& paths)
{
    std::vector<std::string> result;
    result.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths)
        result.push_back(path.toStdString());
    return result;
}

} // namespace

ClipListView::ClipListView(AppState& state, const ExportOptions& options, QWidget* parent)
    : QListView(parent), state_(state), model_(new ClipListModel(options, this)),
      delegate_(new ClipItemDelegate(itemHeightFor(font()), this))
{
    connect(model_, &ClipListModel::listFull, this, [this] { listFullPending_ = true; });
    connect(model_, &ClipListModel::skipped, this, [this](const QString& line) { pendingSkips_.push_back(line); });
    delegate_->setLineFont(ClipItemDelegate::hangulFontFor(font()));
    undoStack_.setUndoLimit(undoLimit);
    // Every change of the list goes through the stack: an edit is pushed
    // once made, undo and redo make theirs through the model. The lines are
    // laid out at once, so that the scroll bar fits the list as soon as the
    // change is made.
    connect(&undoStack_, &QUndoStack::indexChanged, this, [this] {
        executeDelayedItemsLayout();
        emit clipsChanged();
    });

    setModel(model_);
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    // Drops are Qt's, through the model: its MIME types, its answer whether
    // a drop is taken, the dragging state with its indicator, and the
    // scrolling near the edges. A drag starts only from a press on the
    // selection (see mousePressEvent), never from Qt's own handling of a
    // press, which would drag a line it has just selected.
    setDragDropMode(QAbstractItemView::DropOnly);
    setDefaultDropAction(Qt::MoveAction);
    setDropIndicatorShown(true);
    viewport()->setAcceptDrops(true);
    setAutoScrollMargin(itemHeight() / 2);
    auto* style = new DropMarkStyle(QApplication::style()->name());
    style->setParent(this);
    setStyle(style);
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

const ClipList& ClipListView::clips() const
{
    return model_->clips();
}

bool ClipListView::accepting() const
{
    return model_->accepting();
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

void ClipListView::addFiles(const QStringList& paths)
{
    const std::vector<std::string> batch = pathsOf(paths);
    recordEdit(ClipEdit::Add, [&] {
        model_->addBatch(batch);
        if (autoSort())
            model_->sortByName();
        return ClipRun();
    });
    raisePendingMessage();
}

void ClipListView::addPaths(const QStringList& paths)
{
    const std::vector<std::string> batch = pathsOf(paths);
    addAsDrop([&] { model_->addDroppedPaths(batch, -1); });
}

void ClipListView::sortByNameKeepingSelection()
{
    recordEdit(ClipEdit::Sort, [&] {
        model_->sortByName();
        return ClipRun();
    });
}

void ClipListView::setAutoSort(bool value)
{
    recordEdit(ClipEdit::AutoSort, [&] {
        if (!autoSort() && value)
            model_->sortByName();
        state_.autoSort = value;
        return ClipRun();
    });
}

void ClipListView::openList(const std::vector<ClipListEntry>& entries, std::vector<std::string>& gone)
{
    bool ended = false;
    recordEdit(ClipEdit::OpenList, [&] {
        ClipRun removed = model_->takeAll();
        model_->addListEntries(entries, gone);
        if (autoSort() && !model_->isSortedByName()) {
            state_.autoSort = false;
            ended = true;
        }
        selectOnly(0);
        return removed;
    });
    raisePendingMessage();
    if (ended)
        emit autoSortEnded(tr("Auto Sort is off: the list keeps the order it was saved in."));
}

void ClipListView::clearAll()
{
    recordEdit(ClipEdit::Clear, [&] { return model_->takeAll(); });
}

void ClipListView::removeSelection()
{
    const std::vector<int> selected = selectedRows();
    if (selected.empty())
        return;
    recordEdit(ClipEdit::Remove, [&] {
        const int32_t next = firstUnselectedIdFrom(currentIndex().isValid() ? currentIndex().row() : 0);
        ClipRun removed = model_->takeRows(selected);
        int row = clips().indexOfId(next);
        if (row == -1)
            row = model_->rowCount() - 1;
        selectOnly(row);
        return removed;
    });
}

void ClipListView::moveSelection(int step)
{
    if (!canMoveSelection() || (step != -1 && step != 1))
        return;
    const std::vector<int> selected = selectedRows();
    recordMove([&] {
        model_->moveRowsBy(selected, step);
        if (currentIndex().isValid())
            scrollTo(currentIndex(), QAbstractItemView::EnsureVisible);
    });
}

template <typename Move>
void ClipListView::recordMove(Move&& move)
{
    bool ended = false;
    recordEdit(ClipEdit::Move, [&] {
        const ClipOrder before = orderOf(clips());
        move();
        // Who arranges the pages by hand wants that order, not the names'.
        if (autoSort() && orderOf(clips()) != before) {
            state_.autoSort = false;
            ended = true;
        }
        return ClipRun();
    });
    if (ended)
        emit autoSortEnded(tr("Auto Sort is off: the list keeps the order you give it."));
}

void ClipListView::removeLeftOut()
{
    const std::vector<int> rows = model_->leftOutRows();
    if (rows.empty())
        return;
    recordEdit(ClipEdit::RemoveLeftOut, [&] { return model_->takeRows(rows); });
}

bool ClipListView::hasLeftOut() const
{
    return !model_->leftOutRows().empty();
}

void ClipListView::setSelectionCut(PageCut cut)
{
    ClipCutCommand::Cuts before;
    for (int row : selectedRows()) {
        const Clip* clip = clips().clipAt(row);
        const PageCut was = clip->cut;
        if (model_->setCut(clip->id, cut))
            before.emplace_back(clip->id, was);
    }
    if (!before.empty())
        undoStack_.push(new ClipCutCommand(*model_, std::move(before), cut));
}

std::optional<PageCut> ClipListView::selectionCut() const
{
    std::optional<PageCut> shared;
    for (int row : selectedRows()) {
        const PageCut cut = clips().clipAt(row)->cut;
        if (shared && *shared != cut)
            return std::nullopt;
        shared = cut;
    }
    return shared;
}

bool ClipListView::hasSelection() const
{
    return selectionModel()->hasSelection();
}

template <typename Add>
void ClipListView::addAsDrop(Add&& add)
{
    recordEdit(ClipEdit::Add, [&] {
        add();
        if (autoSort())
            model_->sortByName();
        return ClipRun();
    });
    raisePendingMessage();
}

// ------------------------------------------------------------ undo

template <typename Edit>
void ClipListView::recordEdit(ClipEdit kind, Edit&& edit)
{
    ClipEditCommand::Side before = ClipEditCommand::sideOf(*model_, *selectionModel(), state_.autoSort);
    ClipRun removed = edit();
    ClipEditCommand::Side after = ClipEditCommand::sideOf(*model_, *selectionModel(), state_.autoSort);
    if (after.order == before.order && after.autoSort == before.autoSort)
        return;
    undoStack_.push(new ClipEditCommand(*model_, *selectionModel(), state_.autoSort, kind, std::move(before),
                                        std::move(after), std::move(removed)));
}

void ClipListView::raisePendingMessage()
{
    if (!pendingSkips_.empty()) {
        // One message for the whole drop, however many books it held.
        constexpr size_t shownLines = 10;
        const std::vector<QString> skips = std::exchange(pendingSkips_, {});
        QString text = tr("Some pages cannot be taken:");
        for (size_t i = 0; i < skips.size() && i < shownLines; ++i)
            text += QLatin1Char('\n') + skips[i];
        if (skips.size() > shownLines)
            text += QLatin1Char('\n') + tr("...and %1 more").arg(skips.size() - shownLines);
        emit warningRaised(text);
    }
    if (!std::exchange(listFullPending_, false))
        return;
    emit warningRaised(tr("There are too many files in the list."));
}

// ------------------------------------------------------------ selection

std::vector<int> ClipListView::selectedRows() const
{
    std::vector<int> rows;
    const QModelIndexList selected = selectionModel()->selectedRows();
    rows.reserve(static_cast<std::size_t>(selected.size()));
    for (const QModelIndex& index : selected)
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

int32_t ClipListView::firstUnselectedIdFrom(int row) const
{
    for (int i = std::max(row, 0); i < model_->rowCount(); ++i) {
        if (!selectionModel()->isSelected(model_->index(i, 0)))
            return clips().idAt(i);
    }
    return -1;
}

void ClipListView::selectOnly(int row)
{
    if (row < 0 || row >= model_->rowCount())
        return;
    const QModelIndex index = model_->index(row, 0);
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
        if (travelled.manhattanLength() >= QApplication::startDragDistance()) {
            dragArmed_ = false;
            startDrag(model_->supportedDragActions());
            // As the item view leaves a drag that it started.
            setState(NoState);
            stopAutoScroll();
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
        dragArmed_ = false;
        event->accept();
        return;
    }
    QListView::mouseReleaseEvent(event);
}

void ClipListView::startDrag(Qt::DropActions)
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (!rows.isEmpty())
        execDrag(model_->mimeData(rows));
}

Qt::DropAction ClipListView::execDrag(QMimeData* data)
{
    // The viewport is the drag's source: an item view refuses a drag from
    // itself over its own selection, where the list takes it (the selection
    // gathers before the next clip that is not selected).
    QDrag drag(viewport());
    drag.setMimeData(data);
    return drag.exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, defaultDropAction());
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

// ------------------------------------------------------------ drops

void ClipListView::dragEnterEvent(QDragEnterEvent* event)
{
    dropTaken_ = false;
    QListView::dragEnterEvent(event);
    if (!event->isAccepted()) {
        // Qt sends the moves of a drag only to a widget that took its entry,
        // and the list scrolls near its edges whatever is dragged: an entry
        // it would not take is taken with no action, and its moves are
        // refused.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
    }
}

void ClipListView::dragMoveEvent(QDragMoveEvent* event)
{
    const bool wasTaken = dropTaken_;
    QListView::dragMoveEvent(event);
    dragPoint_ = event->position().toPoint();
    dropTaken_ = event->isAccepted();
    if (dropTaken_)
        event->setDropAction(event->mimeData()->hasFormat(dragFormat) ? Qt::MoveAction : Qt::CopyAction);
    else if (wasTaken)
        viewport()->update();  // the mark goes
}

void ClipListView::dropEvent(QDropEvent* event)
{
    // The drop goes in where the mark showed it, which is where the list's
    // own rule puts it rather than Qt's.
    const QMimeData* data = event->mimeData();
    const int row = insertIndexFromPoint(event->position().toPoint());
    // The drag is over, as the item view ends it: the mark goes before the
    // edit and any message that the edit raises.
    stopAutoScroll();
    setState(NoState);
    viewport()->update();

    const bool move = data->hasFormat(dragFormat);
    const Qt::DropAction action = move ? Qt::MoveAction : Qt::CopyAction;
    if (model_->canDropMimeData(data, action, row, 0, QModelIndex())) {
        if (move) {
            recordMove([&] { model_->dropMimeData(data, action, row, 0, QModelIndex()); });
        } else {
            addAsDrop([&] { model_->dropMimeData(data, action, row, 0, QModelIndex()); });
        }
        // A move is made by the drop: the list removes nothing after it.
        event->setDropAction(action);
        event->accept();
    } else {
        event->ignore();
    }
}

int ClipListView::dropMark() const
{
    return state() == DraggingState && dropTaken_ ? insertIndexFromPoint(dragPoint_) : -1;
}

// ------------------------------------------------------------ painting

void ClipListView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    if (model_->rowCount() > 0)
        return;
    QPainter painter(viewport());
    drawEmptyHint(painter);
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

int ClipListView::dropMarkLine() const
{
    const int mark = dropMark();
    const int count = model_->rowCount();
    if (mark < 0)
        return -1;
    if (count == 0)
        return 2;  // no item to place it by: at the top, with its ticks in view
    if (mark >= count) {
        const QRect last = visualRect(model_->index(count - 1, 0));
        return last.top() + last.height() + 1;
    }
    return visualRect(model_->index(mark, 0)).top();
}

} // namespace pagrin
