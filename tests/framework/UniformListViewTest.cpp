// UniformListView: a list of rows of one height whose layout, painting and
// scrolling cost what is shown, not what the list holds.

#include "framework/UniformListView.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractListModel>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <memory>
#include <span>
#include <string>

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

// The row below the last whole one, whether part of it shows or none, is
// brought wholly into view when the keys make it the current row.
TEST_F(UniformListViewTest, KeysBringTheRowJustBelowTheViewWhollyIntoView)
{
    show(1000);
    struct Case {
        const char* name;
        int partShown; // of the row below the last whole one, in halves of a row
        Qt::Key key;
        bool onePress; // else as many as there are whole rows
    };
    const Case cases[] = {
        {"Down, none of it shown", 0, Qt::Key_Down, false},
        {"Down, half of it shown", 1, Qt::Key_Down, false},
        {"PageDown, none of it shown", 0, Qt::Key_PageDown, true},
        {"PageDown, half of it shown", 1, Qt::Key_PageDown, true},
    };
    view->setFocus();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int viewport = view->viewport()->height();
        view->resize(view->width(), view->height() - viewport % height + c.partShown * height / 2);
        ASSERT_EQ(view->viewport()->height() % height, c.partShown * height / 2);
        view->setCurrentIndex(model->index(0, 0));
        view->verticalScrollBar()->setValue(0);
        const int whole = wholeRows();
        for (int i = 0; i < (c.onePress ? 1 : whole); ++i)
            QTest::keyClick(view.get(), c.key);
        ASSERT_EQ(view->currentIndex().row(), whole);
        EXPECT_EQ(view->verticalScrollBar()->value(), 1);
        EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(view->currentIndex())));
    }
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

// Every row takes its height from the first: when what the first row shows
// grows (a larger font, a picture that arrives later), every row grows.
TEST(UniformListViewRowHeight, FollowsTheFirstRowWhenItsDataChanges)
{
    QPixmap picture(40, 40);
    picture.fill(Qt::darkGreen);
    QFont large;
    large.setPixelSize(40);
    struct Case {
        const char* name;
        int role;
        QVariant value;
    };
    const Case cases[] = {
        {"a larger font", Qt::FontRole, large},
        {"a picture", Qt::DecorationRole, picture},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStandardItemModel model;
        for (int i = 0; i < 50; ++i)
            model.appendRow(new QStandardItem(QStringLiteral("row %1").arg(i)));
        fw::UniformListView view;
        view.setIconSize(QSize(40, 40));
        view.setModel(&model);
        view.resize(300, 200);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        QCoreApplication::processEvents();
        ASSERT_LT(view.visualRect(model.index(1, 0)).top(), 40);

        model.setData(model.index(0, 0), c.value, c.role);
        EXPECT_TRUE(testing_support::WaitFor([&] { return view.visualRect(model.index(1, 0)).top() >= 40; },
                                             std::chrono::seconds(1)))
            << view.visualRect(model.index(1, 0)).top();
        const int height = view.visualRect(model.index(1, 0)).top();
        EXPECT_EQ(view.visualRect(model.index(5, 0)).top(), 5 * height);
    }
}

} // namespace

namespace {

// What the screen shows of a view's rows: the window's backing store, not a
// fresh drawing.
QImage onScreen(QAbstractItemView& view)
{
    const QRect rows(view.viewport()->mapTo(view.window(), QPoint(0, 0)), view.viewport()->size());
    const QImage window = view.screen()->grabWindow(view.window()->winId()).toImage();
    return window.copy(rows);
}

// What the screen shows of the view's rows once all of them are drawn again.
QImage drawnAgain(QAbstractItemView& view)
{
    view.viewport()->update();
    QCoreApplication::processEvents();
    return onScreen(view);
}

// Takes the steps one after the other; after each, once the view has drawn
// what it drew of itself, the screen shows what drawing all of it shows.
void expectEachStepShowsWhatDrawingAllShows(QAbstractItemView& view,
                                            std::span<const std::function<void()>> steps)
{
    int step = 0;
    for (const auto& change : steps) {
        SCOPED_TRACE("step " + std::to_string(step++));
        change();
        QCoreApplication::processEvents();
        const QImage shown = onScreen(view);
        ASSERT_EQ(shown, drawnAgain(view));
    }
}

} // namespace

// Counts the rows it draws.
class CountingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        ++drawn;
        QStyledItemDelegate::paint(painter, option, index);
    }
    mutable int drawn = 0;
};

// A view on a window, with a label over the view's last pixel rows when
// `covered` (as the main window's copyright notice lies over the log's edge):
// Qt moves no pixels that another widget lies over.
class UniformListViewScreen : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        QStringList rows;
        for (int i = 0; i < 200; ++i)
            rows << QStringLiteral("row %1").arg(i);
        model.setStringList(rows);
        window.resize(320, 240);
        view = new fw::UniformListView(&window);
        view->setGeometry(10, 10, 300, 200);
        view->setModel(&model);
        view->setItemDelegate(delegate = new CountingDelegate(view));
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // as the log has it
        if (GetParam()) {
            auto* label = new QLabel(QStringLiteral("over the edge"), &window);
            label->setGeometry(0, 207, 320, 20);
        }
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QTest::qWait(20); // the first layout and drawing
    }

    QStringListModel model;
    QWidget window;
    fw::UniformListView* view = nullptr;
    CountingDelegate* delegate = nullptr;
};

// A row in at the top, once in a while, costs the drawing of a row or two,
// not of all in view; one more when the focused current row moves with the
// rest, as its focus frame is drawn for where it stands.
TEST_P(UniformListViewScreen, ARowInAtTheTopIsTheOnlyRowDrawn)
{
    for (const bool framed : {false, true}) {
        SCOPED_TRACE(framed ? "focused current row in view" : "no current row");
        if (framed) {
            ASSERT_TRUE(view->hasFocus());
            view->setCurrentIndex(model.index(0, 0));
        } else {
            view->selectionModel()->clearCurrentIndex();
        }
        QCoreApplication::processEvents();
        for (int i = 0; i < 3; ++i) {
            delegate->drawn = 0;
            model.insertRows(0, 1);
            model.setData(model.index(0, 0), QString(i + 1, QChar('n'))); // each wider than the last
            model.removeRows(model.rowCount() - 1, 1);
            QTest::qWait(10); // drawn before the next comes
            EXPECT_LE(delegate->drawn, framed ? 3 : 2) << "row " << i;
            EXPECT_GE(delegate->drawn, 1) << "row " << i;
        }
    }
}

// Rows that come and go move what is on the screen instead of being drawn
// again; what the screen then shows is what drawing the whole view shows.
TEST_P(UniformListViewScreen, RowsMovedOnTheScreenShowWhatDrawingAllWouldShow)
{
    fw::UniformListView& view = *this->view;
    ASSERT_TRUE(view.hasFocus()); // so that the current row shows its focus frame
    view.setCurrentIndex(model.index(2, 0));

    int added = 0;
    auto insert = [&](int at) {
        model.insertRows(at, 1);
        model.setData(model.index(at, 0), QStringLiteral("new %1").arg(added++));
    };
    const std::function<void()> steps[] = {
        [&] { insert(0); }, // at the top
        [&] {
            insert(0);
            insert(0);
        }, // two before the view is drawn
        [&] { model.removeRows(model.rowCount() - 1, 1); }, // below the view
        [&] { insert(3); }, // inside the view
        [&] {
            insert(0);
            model.setData(model.index(6, 0), QStringLiteral("changed"));
        },
        [&] { model.removeRows(4, 2); }, // inside the view
        [&] { view.verticalScrollBar()->setValue(20); },
        [&] { insert(5); }, // above the view
        [&] { model.removeRows(10, 3); }, // above the view
        [&] { model.removeRows(18, 5); }, // across the top of the view
        [&] {
            insert(24);
            model.removeRows(0, 1);
        },
        [&] {
            view.verticalScrollBar()->setValue(0);
            insert(0);
            model.removeRows(1, 1);
        },
        // The focused current row at the top of the view: its focus frame
        // is drawn for where it stands.
        [&] { view.setCurrentIndex(model.index(0, 0)); },
        [&] { insert(0); }, // down from the top
        [&] { model.removeRows(0, 1); }, // back up to the top
        [&] {
            view.verticalScrollBar()->setValue(30);
            view.setCurrentIndex(model.index(30, 0));
        },
        [&] { insert(10); }, // above the view
        [&] { model.removeRows(0, 1); },
    };
    expectEachStepShowsWhatDrawingAllShows(view, steps);
}

// A row of which only a strip shows at the bottom is drawn again when it is
// selected or no longer selected, as every row in view is.
TEST_P(UniformListViewScreen, SelectionChangesRedrawThePartlyShownRow)
{
    fw::UniformListView& view = *this->view;
    const int height = view.visualRect(model.index(0, 0)).height();
    view.resize(view.width(), view.height() - view.viewport()->height() % height + height / 2);
    QCoreApplication::processEvents();
    ASSERT_EQ(view.viewport()->height() % height, height / 2);
    const int partlyShown = view.viewport()->height() / height;

    QItemSelectionModel& selection = *view.selectionModel();
    const auto rows = [&](int first, int last) {
        return QItemSelection(model.index(first, 0), model.index(last, 0));
    };
    const std::function<void()> steps[] = {
        [&] { selection.select(model.index(partlyShown, 0), QItemSelectionModel::ClearAndSelect); },
        [&] { selection.select(model.index(0, 0), QItemSelectionModel::ClearAndSelect); },
        [&] {
            selection.select(rows(partlyShown - 2, partlyShown + 3), QItemSelectionModel::ClearAndSelect);
        },
        [&] { selection.select(rows(partlyShown, partlyShown), QItemSelectionModel::Deselect); },
        [&] { selection.clearSelection(); },
    };
    expectEachStepShowsWhatDrawingAllShows(view, steps);
}

INSTANTIATE_TEST_SUITE_P(Covered, UniformListViewScreen, ::testing::Bool());
