#include "UniformListView.h"

#include <QHoverEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTimerEvent>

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
    if (rowGeometry_.isActive())
        updateRowGeometry();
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

// A full layout, as the view asks for one (a new model, a reset, a new
// font): everything is drawn again.
void UniformListView::doItemsLayout()
{
    rowGeometry_.stop();
    measureRows();
    QAbstractItemView::doItemsLayout();
}

void UniformListView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == rowGeometry_.timerId())
        updateRowGeometry();
    else
        QListView::timerEvent(event);
}

// Once per pass of the event loop at most, whatever rows came or went: the
// row size from the first row, then the scroll bars. What came or went has
// been moved on the screen already (shiftRows); the whole view is drawn
// again only when the row size changed.
void UniformListView::updateRowGeometry()
{
    rowGeometry_.stop();
    if (measureRows())
        viewport()->update();
    updateGeometries();
}

void UniformListView::updateRowGeometrySoon()
{
    if (!rowGeometry_.isActive())
        rowGeometry_.start(0, this);
}

bool UniformListView::measureRows()
{
    if (rowCount() == 0)
        return false;
    const QSize hint = sizeHintForIndex(indexOfRow(0));
    const QSize size(std::max(1, hint.width()), std::max(1, hint.height()));
    // The width shows only where the rows can be scrolled sideways.
    const bool changed =
        size.height() != rowSize_.height() ||
        (horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && size.width() != rowSize_.width());
    rowSize_ = size;
    return changed;
}

// The rows from `first` on move `by` rows (down when positive): the part of
// the view they move in is moved on the screen, and only what that uncovers
// is drawn again. A row in at the top of a long list thus costs the drawing
// of one row, not of all in view.
void UniformListView::shiftRows(int first, int by, int framed)
{
    const QRect view = viewport()->rect();
    const int64_t changed = by > 0 ? int64_t(first) : int64_t(first) + by;
    const int64_t top = (changed - topRow()) * rowHeight();
    if (top >= view.height() || drawingAll_)
        return;
    // Alternating colours follow the row numbers, which all change. And Qt
    // moves no pixels that wait to be drawn: a second shift before the view
    // is drawn again (a stream of rows) draws everything, once.
    if (alternatingRowColors() || shifted_) {
        drawingAll_ = true;
        viewport()->update();
        return;
    }
    shifted_ = true;
    const QRect area(0, int(std::max<int64_t>(0, top)), view.width(),
                     view.height() - int(std::max<int64_t>(0, top)));
    const int64_t distance = int64_t(by) * rowHeight();
    // Qt moves pixels only where no other widget lies over them (else it
    // draws everything again): the part that is covered is drawn again.
    const QRect moving = uncovered(area);
    if (std::abs(distance) >= moving.height()) {
        viewport()->update(area);
        return;
    }
    viewport()->scroll(0, int(distance), moving);
    QRegion stale = QRegion(area).subtracted(moving);
    // The style draws a focus frame for where its row stands (at the top
    // edge it comes out a shade different): where the frame was moved to is
    // drawn again.
    if (framed >= 0) {
        const QRect frame(0, rowTop(framed), view.width(), rowHeight());
        stale += frame.intersected(moving).translated(0, int(distance)).intersected(moving);
    }
    viewport()->update(stale);
}

int UniformListView::framedRow() const
{
    const QModelIndex current = currentIndex();
    if (!(hasFocus() || viewport()->hasFocus()) || !current.isValid() || current.parent() != rootIndex())
        return -1;
    return current.row();
}

QRect UniformListView::uncovered(QRect area) const
{
    const QWidget* viewportWidget = viewport();
    for (const QWidget* w = viewportWidget; w && !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        // Children stack in order: those after `w` lie over it.
        bool over = false;
        for (const QObject* child : parent->children()) {
            if (child == w) {
                over = true;
                continue;
            }
            if (!over || !child->isWidgetType())
                continue;
            const auto* sibling = static_cast<const QWidget*>(child);
            if (sibling->isWindow() || !sibling->isVisible())
                continue;
            const QRect covered(viewportWidget->mapFrom(parent, sibling->pos()), sibling->size());
            if (!covered.intersects(area))
                continue;
            // Keep the largest part of the area beside what covers it.
            const QRect beside[] = {
                QRect(QPoint(area.left(), area.top()), QPoint(area.right(), covered.top() - 1)),
                QRect(QPoint(area.left(), covered.bottom() + 1), QPoint(area.right(), area.bottom())),
                QRect(QPoint(area.left(), area.top()), QPoint(covered.left() - 1, area.bottom())),
                QRect(QPoint(covered.right() + 1, area.top()), QPoint(area.right(), area.bottom())),
            };
            QRect largest;
            for (const QRect& part : beside) {
                if (part.isValid() &&
                    int64_t(part.width()) * part.height() > int64_t(largest.width()) * largest.height())
                    largest = part;
            }
            area = largest;
        }
    }
    return area;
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

// QListView's own versions of these work on its layout of every row, which
// this view doesn't keep.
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
    if (parent == rootIndex()) {
        const int count = end - start + 1;
        // The rows are numbered anew already; the frame moved only if its
        // row was there before.
        int framed = framedRow();
        if (framed > end)
            framed -= count;
        else if (framed >= start)
            framed = -1;
        shiftRows(start, count, framed);
    }
    updateRowGeometrySoon();
}

void UniformListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    if (parent == rootIndex())
        shiftRows(end + 1, -(end - start + 1), framedRow());
    updateRowGeometrySoon();
}

void UniformListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                  const QList<int>& roles)
{
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    // The first row gives every row its size.
    if (topLeft.isValid() && topLeft.row() == 0 && topLeft.parent() == rootIndex())
        updateRowGeometrySoon();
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
    shifted_ = drawingAll_ = false;
    const int count = rowCount();
    if (count == 0)
        return;
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QStyle::State state = option.state;
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();

    // The rows that the parts to draw cross, each once: after a row came in
    // at the top these are the new row and perhaps a strip at the bottom,
    // not everything between them.
    int after = 0; // rows before this one are drawn or not wanted
    for (const QRect& part : event->region()) {
        const int first = std::max(after, rowAt(part.top()));
        const int last = std::min(count - 1, rowAt(part.bottom()));
        for (int row = first; row <= last; ++row)
            drawRow(painter, option, row, state, current, focus);
        after = std::max(after, last + 1);
    }
}

void UniformListView::drawRow(QPainter& painter, QStyleOptionViewItem& option, int row, QStyle::State state,
                              const QModelIndex& current, bool focus) const
{
    const QModelIndex index = indexOfRow(row);
    option.rect = visualRect(index);
    option.state = state;
    if (selectionModel() && selectionModel()->isSelected(index))
        option.state |= QStyle::State_Selected;
    if (state & QStyle::State_Enabled) {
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

} // namespace fw
