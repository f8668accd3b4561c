#pragma once

#include <QBasicTimer>
#include <QListView>
#include <QPersistentModelIndex>
#include <QStyle>

class QPainter;
class QStyleOptionViewItem;

namespace fw {

// A QListView for long lists whose rows all have the height of the first.
// QListView lays out every row again whenever a row comes or goes, walks
// every row to do so and draws all it shows again; here a row's place is its
// number times the row height, so inserting or removing a row costs the same
// at a million rows as at ten, and the rows in view that a new row pushes
// down are moved on the screen, not drawn again. One column, top to bottom,
// no wrapping, scrolled a whole row at a time; everything else (selection,
// keys, the delegate, tooltips, typing to search) is QAbstractItemView's.
class UniformListView : public QListView {
public:
    explicit UniformListView(QWidget* parent = nullptr);

    QRect visualRect(const QModelIndex& index) const override;
    QModelIndex indexAt(const QPoint& point) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void doItemsLayout() override;
    void reset() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void timerEvent(QTimerEvent* event) override;
    void updateGeometries() override;
    QSize viewportSizeHint() const override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

private:
    int rowCount() const;
    QModelIndex indexOfRow(int row) const;
    // The first row shown: the vertical scroll bar's value.
    int topRow() const;
    int rowHeight() const { return rowSize_.height(); }
    // Rows that fit in the viewport whole (at least one).
    int wholeRows() const;
    int itemWidth() const;
    // The top of a row in the viewport, held within what a QRect takes.
    int rowTop(int row) const;
    // The row at a height in the viewport, -1 above the first.
    int rowAt(int y) const;
    // `framed`: the row that shows the focus frame, numbered as before the
    // shift; -1 for none.
    void shiftRows(int first, int by, int framed);
    // The current row when the view has the focus (so it shows the focus
    // frame), else -1.
    int framedRow() const;
    // The largest part of `area` that no widget lies over.
    QRect uncovered(QRect area) const;
    // Takes the row size from the first row; true when it changed.
    bool measureRows();
    void updateRowGeometry();
    void updateRowGeometrySoon();
    void drawRow(QPainter& painter, QStyleOptionViewItem& option, int row, QStyle::State state,
                 const QModelIndex& current, bool focus) const;

    QSize rowSize_{1, 1};
    QBasicTimer rowGeometry_;
    // Since the view was last drawn: rows were moved on the screen; all of
    // the view waits to be drawn.
    bool shifted_ = false;
    bool drawingAll_ = false;
    QPersistentModelIndex hover_;
};

} // namespace fw
