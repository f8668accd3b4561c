// UniformListView: a list of rows of one height whose layout, painting and
// scrolling cost what is shown, not what the list holds.

#include "framework/UniformListView.h"

#include <gtest/gtest.h>

#include <QAbstractListModel>
#include <QScrollBar>
#include <QTest>

#include <memory>

namespace {

// Rows "row <n>", counting how often the view asks for an index or a row's
// text.
class CountingModel : public QAbstractListModel {
public:
    explicit CountingModel(int rows) : rows_(rows) { }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : rows_;
    }
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override
    {
        ++indexCalls;
        return QAbstractListModel::index(row, column, parent);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        ++textCalls;
        return QStringLiteral("row %1").arg(index.row());
    }

    void insertAtTop()
    {
        beginInsertRows(QModelIndex(), 0, 0);
        ++rows_;
        endInsertRows();
    }
    void removeLast()
    {
        beginRemoveRows(QModelIndex(), rows_ - 1, rows_ - 1);
        --rows_;
        endRemoveRows();
    }

    mutable long indexCalls = 0;
    mutable long textCalls = 0;

private:
    int rows_;
};

class UniformListViewTest : public ::testing::Test {
protected:
    void show(int rows)
    {
        model = std::make_unique<CountingModel>(rows);
        view = std::make_unique<fw::UniformListView>();
        view->setModel(model.get());
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->resize(300, 200);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->doItemsLayout();
        QCoreApplication::processEvents();
        height = view->visualRect(model->index(0, 0)).height();
        ASSERT_GT(height, 0);
    }

    // Rows wholly in the viewport.
    int wholeRows() const { return view->viewport()->height() / height; }

    std::unique_ptr<CountingModel> model;
    std::unique_ptr<fw::UniformListView> view;
    int height = 0;
};

TEST_F(UniformListViewTest, RowsSitOneBelowTheOtherFromTheScrolledToRow)
{
    show(1000);
    const int width = view->viewport()->width();
    EXPECT_EQ(view->visualRect(model->index(0, 0)), QRect(0, 0, width, height));
    EXPECT_EQ(view->visualRect(model->index(3, 0)), QRect(0, 3 * height, width, height));
    EXPECT_EQ(view->indexAt(QPoint(5, 3 * height + 1)).row(), 3);
    EXPECT_FALSE(view->indexAt(QPoint(5, -1)).isValid());

    view->verticalScrollBar()->setValue(10);
    EXPECT_EQ(view->visualRect(model->index(12, 0)).top(), 2 * height);
    EXPECT_EQ(view->visualRect(model->index(9, 0)).top(), -height);
    EXPECT_EQ(view->indexAt(QPoint(5, 0)).row(), 10);
    // The scroll bar ends where the last row shows whole.
    EXPECT_EQ(view->verticalScrollBar()->maximum(), 1000 - wholeRows());
}

TEST_F(UniformListViewTest, FewerRowsThanFitLeaveTheRestEmpty)
{
    show(3);
    EXPECT_EQ(view->verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(view->indexAt(QPoint(5, 3 * height + 1)).isValid());
}

TEST_F(UniformListViewTest, ScrollingBringsARowIntoViewAsAsked)
{
    show(1000);
    const int whole = wholeRows();
    view->scrollTo(model->index(500, 0));
    EXPECT_EQ(view->verticalScrollBar()->value(), 500 - whole + 1);
    view->scrollTo(model->index(499, 0)); // in view already
    EXPECT_EQ(view->verticalScrollBar()->value(), 500 - whole + 1);
    view->scrollTo(model->index(20, 0));
    EXPECT_EQ(view->verticalScrollBar()->value(), 20);
    view->scrollTo(model->index(300, 0), QAbstractItemView::PositionAtTop);
    EXPECT_EQ(view->verticalScrollBar()->value(), 300);
    view->scrollTo(model->index(300, 0), QAbstractItemView::PositionAtCenter);
    EXPECT_EQ(view->verticalScrollBar()->value(), 300 - whole / 2);
    view->scrollTo(model->index(999, 0), QAbstractItemView::PositionAtTop);
    EXPECT_EQ(view->verticalScrollBar()->value(), 1000 - whole);
}

TEST_F(UniformListViewTest, KeysMoveTheCurrentRowAndKeepItInView)
{
    show(1000);
    view->setFocus();
    view->setCurrentIndex(model->index(0, 0));
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(view->currentIndex().row(), 1);
    QTest::keyClick(view.get(), Qt::Key_Up);
    QTest::keyClick(view.get(), Qt::Key_Up);
    EXPECT_EQ(view->currentIndex().row(), 0);
    QTest::keyClick(view.get(), Qt::Key_PageDown);
    EXPECT_EQ(view->currentIndex().row(), wholeRows());
    QTest::keyClick(view.get(), Qt::Key_End);
    EXPECT_EQ(view->currentIndex().row(), 999);
    EXPECT_EQ(view->verticalScrollBar()->value(), 1000 - wholeRows());
    EXPECT_TRUE(view->selectionModel()->isSelected(model->index(999, 0)));
    QTest::keyClick(view.get(), Qt::Key_Home);
    EXPECT_EQ(view->currentIndex().row(), 0);
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);
}

TEST_F(UniformListViewTest, AClickSelectsTheRowUnderIt)
{
    show(1000);
    view->verticalScrollBar()->setValue(40);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(10, 2 * height + height / 2));
    EXPECT_EQ(view->currentIndex().row(), 42);
    EXPECT_EQ(view->selectionModel()->selectedIndexes(), QModelIndexList{model->index(42, 0)});

    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 5 * height + 1));
    EXPECT_EQ(view->selectionModel()->selectedIndexes().size(), 4); // rows 42 to 45
    EXPECT_TRUE(view->selectionModel()->isSelected(model->index(45, 0)));
}

// What QListView does for every row whenever rows come or go is done here
// once per pass of the event loop, for the first row only; painting asks
// for the rows in view.
TEST_F(UniformListViewTest, RowsComingAndGoingCostTheSameWhateverTheListHolds)
{
    show(200000);
    model->indexCalls = model->textCalls = 0;
    for (int i = 0; i < 100; ++i) {
        model->insertAtTop();
        model->removeLast();
        QCoreApplication::processEvents();
    }
    view->viewport()->repaint();
    // Walking the rows once would be 200,000 calls.
    EXPECT_LT(model->indexCalls, 100 * 1000);
    EXPECT_LT(model->textCalls, 100 * 1000);
}

} // namespace
