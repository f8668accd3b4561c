#include "UniformListView.h"

#include <QHoverEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace fw {

namespace {

// Far enough off the viewport for any row, near enough that a rectangle
// around it can't overflow.
constexpr int64_t kFarAway = INT_MAX / 4;

int64_t floorDivide(int64_t a, int64_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

UniformListView::UniformListView(QWidget* parent) : QListView(parent)
{
    setUniformItemSizes(true);
    setVerticalScrollMode(ScrollPerItem);
}

int UniformListView::rowCount() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

QModelIndex UniformListView::indexOfRow(int row) const
{
    return model()->index(row, modelColumn(), rootIndex());
}

int UniformListView::topRow() const
{
    return verticalScrollBar()->value();
}

int UniformListView::wholeRows() const
{
    return std::max(1, viewport()->height() / rowHeight());
}

int UniformListView::itemWidth() const
{
    if (horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
        return viewport()->width();
    return std::max(viewport()->width(), rowSize_.width());
}

int UniformListView::rowTop(int row) const
{
    const int64_t top = (int64_t(row) - topRow()) * rowHeight();
    return int(std::clamp(top, -kFarAway, kFarAway));
}

int UniformListView::rowAt(int y) const
{
    const int64_t row = topRow() + floorDivide(y, rowHeight());
    return row < 0 ? -1 : int(std::min<int64_t>(row, INT_MAX));
}

QRect UniformListView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.parent() != rootIndex() || index.column() != modelColumn())
        return {};
    return QRect(-horizontalOffset(), rowTop(index.row()), itemWidth(), rowHeight());
}

QModelIndex UniformListView::indexAt(const QPoint& point) const
{
    const int row = rowAt(point.y());
    if (row < 0 || row >= rowCount() || point.x() < 0 || point.x() + horizontalOffset() >= itemWidth())
        return {};
    return indexOfRow(row);
}

void UniformListView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid() || index.parent() != rootIndex())
        return;
    executeDelayedItemsLayout();
    const int row = index.row();
    const int top = topRow();
    const int whole = wholeRows();
    int wanted = top;
    switch (hint) {
    case PositionAtTop:
        wanted = row;
        break;
    case PositionAtBottom:
        wanted = row - whole + 1;
        break;
    case PositionAtCenter:
        wanted = row - whole / 2;
        break;
    case EnsureVisible:
        if (row < top)
            wanted = row;
        else if (row >= top + whole)
            wanted = row - whole + 1;
        break;
    }
    verticalScrollBar()->setValue(wanted);
}

// Once per pass of the event loop at most, whatever came or went: the row
// size from the first row, then the scroll bars.
void UniformListView::doItemsLayout()
{
    if (rowCount() > 0) {
        const QSize hint = sizeHintForIndex(indexOfRow(0));
        rowSize_ = QSize(std::max(1, hint.width()), std::max(1, hint.height()));
    }
    QAbstractItemView::doItemsLayout();
}

void UniformListView::reset()
{
    hover_ = QPersistentModelIndex();
    QAbstractItemView::reset();
}

void UniformListView::updateGeometries()
{
    const int whole = wholeRows();
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setPageStep(whole);
    verticalScrollBar()->setRange(0, std::max(0, rowCount() - whole));
    horizontalScrollBar()->setSingleStep(std::max(1, rowHeight()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(0, std::max(0, itemWidth() - viewport()->width()));
    QAbstractItemView::updateGeometries();
}

QSize UniformListView::viewportSizeHint() const
{
    return QAbstractItemView::viewportSizeHint();
}

void UniformListView::resizeEvent(QResizeEvent* event)
{
    QAbstractItemView::resizeEvent(event);
}

void UniformListView::scrollContentsBy(int, int)
{
    viewport()->update();
}

int UniformListView::horizontalOffset() const
{
    return horizontalScrollBar()->value();
}

int UniformListView::verticalOffset() const
{
    return int(std::min<int64_t>(int64_t(topRow()) * rowHeight(), kFarAway));
}

QModelIndex UniformListView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const int count = rowCount();
    if (count == 0)
        return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return indexOfRow(0);
    int64_t row = current.row();
    switch (action) {
    case MoveUp:
    case MovePrevious:
        --row;
        break;
    case MoveDown:
    case MoveNext:
        ++row;
        break;
    case MovePageUp:
        row -= wholeRows();
        break;
    case MovePageDown:
        row += wholeRows();
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = count - 1;
        break;
    case MoveLeft:
    case MoveRight:
        break;
    }
    return indexOfRow(int(std::clamp<int64_t>(row, 0, count - 1)));
}

void UniformListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel())
        return;
    const QRect area = rect.normalized();
    QItemSelection selection;
    const int first = std::max(0, rowAt(area.top()));
    const int last = std::min(rowCount() - 1, rowAt(area.bottom()));
    if (first <= last && area.right() >= -horizontalOffset() &&
        area.left() < itemWidth() - horizontalOffset())
        selection.select(indexOfRow(first), indexOfRow(last));
    selectionModel()->select(selection, command);
}

QRegion UniformListView::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    const int top = topRow();
    const int bottom = top + wholeRows();
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.parent() != rootIndex() || range.left() > modelColumn() ||
            range.right() < modelColumn())
            continue;
        const int first = std::max(range.top(), top);
        const int last = std::min(range.bottom(), bottom);
        if (first <= last)
            region +=
                QRect(-horizontalOffset(), rowTop(first), itemWidth(), (last - first + 1) * rowHeight());
    }
    return region;
}

void UniformListView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    scheduleDelayedItemsLayout();
}

void UniformListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    scheduleDelayedItemsLayout();
}

void UniformListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                  const QList<int>& roles)
{
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    // The first row gives every row its size.
    if (topLeft.isValid() && topLeft.row() == 0 && topLeft.parent() == rootIndex())
        scheduleDelayedItemsLayout();
}

bool UniformListView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        hover_ = indexAt(static_cast<QHoverEvent*>(event)->position().toPoint());
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        hover_ = QPersistentModelIndex();
        break;
    default:
        break;
    }
    return QAbstractItemView::viewportEvent(event);
}

void UniformListView::paintEvent(QPaintEvent* event)
{
    const int count = rowCount();
    if (count == 0)
        return;
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QStyle::State state = option.state;
    const bool enabled = state & QStyle::State_Enabled;
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QItemSelectionModel* selections = selectionModel();

    const QRect area = event->rect();
    const int first = std::max(0, rowAt(area.top()));
    const int last = std::min(count - 1, rowAt(area.bottom()));
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = indexOfRow(row);
        option.rect = visualRect(index);
        option.state = state;
        if (selections && selections->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (enabled) {
            const bool on = model()->flags(index) & Qt::ItemIsEnabled;
            option.state.setFlag(QStyle::State_Enabled, on);
            option.palette.setCurrentColorGroup(on ? QPalette::Normal : QPalette::Disabled);
        }
        if (focus && index == current)
            option.state |= QStyle::State_HasFocus;
        option.state.setFlag(QStyle::State_MouseOver, index == hover_);
        option.features.setFlag(QStyleOptionViewItem::Alternate, alternatingRowColors() && row % 2 == 1);
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

} // namespace fw
