// Listbox: rows, tags, pictures, selection and its Change event.

#include "support/ControlTestSupport.h"

#include "support/TestSupport.h"

#include "framework/Listbox.h"
#include "framework/Picture.h"
#include "framework/PropertyList.h"
#include "framework/QtBridge.h"
#include "framework/Window.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QListView>
#include <QMainWindow>
#include <QProxyStyle>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <random>
#include <unistd.h>
#include <thread>
#include <vector>

using controls_test::Count;
using controls_test::Events;

namespace {

class FwListboxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        controls_test::Reset();
        lb = fw::New<fw::Listbox>();
        lb->Constructor();
        controls_test::Record(*lb, "Change");
    }

    void fill(int n)
    {
        for (int i = 0; i < n; ++i)
            lb->AddRow("row " + std::to_string(i));
    }

    // Shows the list on a window, laid out, for mouse input.
    fw::Ref<fw::Window> showOnWindow()
    {
        auto w = fw::New<fw::Window>();
        w->setWidth(400);
        w->setHeight(300);
        lb->setLeft(0);
        lb->setTop(0);
        lb->setWidth(400);
        lb->setHeight(300);
        w->AddControl_("Listbox1", lb);
        w->Show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w->widget()));
        QCoreApplication::processEvents();
        return w;
    }

    void clickRow(int row, Qt::KeyboardModifiers modifiers = {})
    {
        QListView* v = lb->view();
        const QRect r = v->visualRect(lb->model()->index(row, 0));
        ASSERT_TRUE(r.isValid());
        QTest::mouseClick(v->viewport(), Qt::LeftButton, modifiers, r.center());
    }

    static fw::Ref<fw::Picture> picture() { return fw::New<fw::Picture>(); }

    fw::Ref<fw::Listbox> lb;
};

} // namespace

TEST_F(FwListboxTest, InsertAtTopAddAndRemove)
{
    EXPECT_EQ(lb->ListCount(), 0);
    EXPECT_EQ(lb->ListIndex(), -1);
    lb->InsertRow(0, "b");
    lb->InsertRow(0, "a");
    lb->AddRow("c");
    lb->InsertRow(3, "d"); // at the end
    ASSERT_EQ(lb->ListCount(), 4);
    EXPECT_EQ(lb->List(0), "a");
    EXPECT_EQ(lb->List(1), "b");
    EXPECT_EQ(lb->List(2), "c");
    EXPECT_EQ(lb->List(3), "d");
    lb->RemoveRow(3);
    lb->RemoveRow(0);
    ASSERT_EQ(lb->ListCount(), 2);
    EXPECT_EQ(lb->List(0), "b");
    EXPECT_EQ(lb->model()->rowCount(), 2);
    EXPECT_EQ(lb->model()->data(lb->model()->index(1, 0)).toString(), "c");
    lb->DeleteAllRows();
    EXPECT_EQ(lb->ListCount(), 0);
    EXPECT_TRUE(Events().empty());
}

TEST_F(FwListboxTest, OutOfRangeRaisesOutOfBoundsNamingRowAndCount)
{
    fill(3);
    auto expectOOB = [](auto&& f, const std::string& row) {
        try {
            f();
            ADD_FAILURE() << "no exception";
        } catch (const fw::OutOfBoundsException& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find("row " + row), std::string::npos) << m;
            EXPECT_NE(m.find("ListCount 3"), std::string::npos) << m;
        }
    };
    expectOOB([&] { lb->RowTag(3); }, "3");
    expectOOB([&] { lb->setRowTag(-1, fw::Variant("x")); }, "-1");
    expectOOB([&] { lb->setRowPicture(7, nullptr); }, "7");
    expectOOB([&] { lb->RowPicture(3); }, "3");
    expectOOB([&] { lb->List(3); }, "3");
    expectOOB([&] { lb->RemoveRow(3); }, "3");
    expectOOB([&] { lb->InsertRow(4, "x"); }, "4");
    expectOOB([&] { lb->InsertRow(-1, "x"); }, "-1");
    expectOOB([&] { lb->setListIndex(3); }, "3");
    expectOOB([&] { lb->setListIndex(-2); }, "-2");
    EXPECT_EQ(lb->ListCount(), 3);
    EXPECT_TRUE(Events().empty());
}

TEST_F(FwListboxTest, TagsAreVariantsThatTravelWithTheirRows)
{
    lb->InsertRow(0, "one");
    lb->setRowTag(0, fw::Variant(fw::String("192.0.2.7")));
    lb->InsertRow(0, "two");
    lb->setRowTag(0, fw::Variant(int32_t(5)));
    EXPECT_EQ(lb->RowTag(1).toString(), "192.0.2.7");
    EXPECT_TRUE(lb->RowTag(1).isString());
    EXPECT_EQ(lb->RowTag(0).toInteger(), 5);
    lb->AddRow("three");
    EXPECT_TRUE(lb->RowTag(2).isNil());
    lb->RemoveRow(0);
    EXPECT_EQ(lb->RowTag(0).toString(), "192.0.2.7");
}

TEST_F(FwListboxTest, PicturesShowAsDecorationAndSameValueSignalsNothing)
{
    fill(3);
    auto a = picture();
    auto b = picture();
    QSignalSpy changed(lb->model(), &QAbstractItemModel::dataChanged);

    lb->setRowPicture(1, a);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 1);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 1);
    EXPECT_EQ(changed[0][2].value<QList<int>>(), QList<int>{Qt::DecorationRole});
    EXPECT_EQ(lb->RowPicture(1).get(), a.get());
    EXPECT_TRUE(lb->model()->data(lb->model()->index(1, 0), Qt::DecorationRole).canConvert<QIcon>());

    changed.clear();
    lb->setRowPicture(1, a); // the picture it shows
    EXPECT_EQ(changed.count(), 0);
    lb->setRowPicture(0, nullptr); // nil on a row without a picture
    EXPECT_EQ(changed.count(), 0);

    lb->setRowPicture(1, b);
    lb->setRowPicture(1, nullptr);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(lb->RowPicture(1), nullptr);
    EXPECT_FALSE(lb->model()->data(lb->model()->index(1, 0), Qt::DecorationRole).isValid());
    EXPECT_EQ(lb->view()->iconSize(), QSize(16, 16));
}

TEST_F(FwListboxTest, PictureIsSharedNotCopied)
{
    auto a = picture();
    const int before = a->referenceCount();
    fill(10);
    for (int i = 0; i < 10; ++i)
        lb->setRowPicture(i, a);
    EXPECT_EQ(a->referenceCount(), before + 10);
    lb->DeleteAllRows();
    EXPECT_EQ(a->referenceCount(), before);
}

TEST_F(FwListboxTest, RemovingARowLetsGoOfItsPictureAtOnce)
{
    auto a = picture();
    const int alone = a->referenceCount();
    fill(5);
    for (int i = 0; i < 5; ++i)
        lb->setRowPicture(i, a);
    ASSERT_EQ(a->referenceCount(), alone + 5);
    // The last row, the first, one in the middle: no event needs to run.
    lb->RemoveRow(4);
    EXPECT_EQ(a->referenceCount(), alone + 4);
    lb->RemoveRow(0);
    EXPECT_EQ(a->referenceCount(), alone + 3);
    lb->RemoveRow(1);
    EXPECT_EQ(a->referenceCount(), alone + 2);
    lb->DeleteAllRows();
    EXPECT_EQ(a->referenceCount(), alone);

    // As the log goes: a row in at the top, the oldest out at the bottom.
    for (int i = 0; i < 40; ++i) {
        lb->InsertRow(0, "new");
        lb->setRowPicture(0, a);
        if (lb->ListCount() > 5)
            lb->RemoveRow(lb->ListCount() - 1);
    }
    EXPECT_EQ(a->referenceCount(), alone + 5);
    lb->DeleteAllRows();
    EXPECT_EQ(a->referenceCount(), alone);
}

TEST_F(FwListboxTest, TextOfAnyBytesShowsAndReadsBack)
{
    const std::string valid = "Grüße → 👋";
    const std::string withControls = std::string("a\0b\rc\nd", 7);
    const std::string invalid = std::string("ok\xFF\xFE\xC3", 5) + "end";
    lb->AddRow(valid);
    lb->AddRow(withControls);
    lb->AddRow(invalid);
    lb->AddRow("");
    lb->AddRow("last");
    QAbstractItemModel* m = lb->model();
    EXPECT_EQ(m->data(m->index(0, 0)).toString(), QString::fromUtf8(valid.c_str()));
    EXPECT_EQ(m->data(m->index(1, 0)).toString().size(), 7);
    EXPECT_EQ(m->data(m->index(1, 0)).toString().at(1), QChar(0));
    const QString shown = m->data(m->index(2, 0)).toString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("ok")));
    EXPECT_TRUE(shown.contains(QChar(0xFFFD)));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("end")));
    EXPECT_EQ(lb->List(0), valid);
    EXPECT_EQ(lb->List(1), withControls);
    EXPECT_EQ(lb->List(2), invalid);
    EXPECT_EQ(lb->List(3), "");
    EXPECT_EQ(lb->List(4), "last");
}

TEST_F(FwListboxTest, ChangeOncePerRealChangeByCode)
{
    fill(5);
    lb->setListIndex(2);
    EXPECT_EQ(lb->ListIndex(), 2);
    EXPECT_EQ(Count("Change"), 1);
    lb->setListIndex(2); // no change
    EXPECT_EQ(Count("Change"), 1);
    lb->setListIndex(4);
    EXPECT_EQ(Count("Change"), 2);
    lb->setListIndex(-1);
    EXPECT_EQ(lb->ListIndex(), -1);
    EXPECT_EQ(Count("Change"), 3);
    lb->setListIndex(-1); // no change
    EXPECT_EQ(Count("Change"), 3);
}

TEST_F(FwListboxTest, SelectionShiftsSilentlyOnInsertAndRemoveOfOtherRows)
{
    fill(5);
    lb->setListIndex(2);
    Events().clear();
    lb->InsertRow(0, "new top");
    EXPECT_EQ(lb->ListIndex(), 3);
    EXPECT_EQ(lb->List(3), "row 2");
    lb->AddRow("new bottom");
    lb->RemoveRow(lb->ListCount() - 1);
    lb->RemoveRow(0);
    EXPECT_EQ(lb->ListIndex(), 2);
    lb->RemoveRow(4);
    EXPECT_EQ(lb->ListIndex(), 2);
    EXPECT_EQ(lb->List(2), "row 2");
    EXPECT_TRUE(Events().empty());
}

TEST_F(FwListboxTest, RemovingTheSelectedRowOrAllRowsRaisesChangeAndClears)
{
    fill(5);
    lb->setListIndex(4);
    Events().clear();
    std::vector<int32_t> seen;
    controls_test::On(*lb, "Change",
                      [&](fw::Object& s) { seen.push_back(static_cast<fw::Listbox&>(s).ListIndex()); });
    lb->RemoveRow(4); // the last row, selected: no neighbour takes over
    EXPECT_EQ(lb->ListIndex(), -1);
    EXPECT_EQ(Count("Change"), 1);
    EXPECT_EQ(seen, std::vector<int32_t>{-1});

    lb->setListIndex(1);
    lb->RemoveRow(1); // in the middle
    EXPECT_EQ(lb->ListIndex(), -1);
    EXPECT_EQ(Count("Change"), 3);

    lb->setListIndex(0);
    lb->DeleteAllRows();
    EXPECT_EQ(lb->ListIndex(), -1);
    EXPECT_EQ(lb->ListCount(), 0);
    EXPECT_EQ(Count("Change"), 5);
    EXPECT_EQ(seen.back(), -1);

    lb->DeleteAllRows(); // nothing selected: nothing raised
    EXPECT_EQ(Count("Change"), 5);
}

TEST_F(FwListboxTest, UserClickRaisesChangeOnceAndHandlerMayClearSelection)
{
    fill(20);
    auto w = showOnWindow();
    clickRow(3);
    EXPECT_EQ(lb->ListIndex(), 3);
    EXPECT_EQ(Count("Change"), 1);
    clickRow(3); // the same row again
    EXPECT_EQ(Count("Change"), 1);
    QTest::keyClick(lb->view(), Qt::Key_Down);
    EXPECT_EQ(lb->ListIndex(), 4);
    EXPECT_EQ(Count("Change"), 2);

    // The program's catch-all: its handler clears the selection inside
    // Change, which raises Change again (finding none).
    std::vector<int32_t> seen;
    controls_test::On(*lb, "Change", [&](fw::Object& s) {
        auto& list = static_cast<fw::Listbox&>(s);
        seen.push_back(list.ListIndex());
        if (list.ListIndex() >= 0)
            list.setListIndex(-1);
    });
    clickRow(7);
    EXPECT_EQ(lb->ListIndex(), -1);
    EXPECT_EQ(seen, (std::vector<int32_t>{7, -1}));
    EXPECT_TRUE(controls_test::Escaped().empty());
}

TEST_F(FwListboxTest, MultipleSelectionGivesTheLowestSelectedRow)
{
    fill(10);
    lb->setSelectionType(1);
    auto w = showOnWindow();
    clickRow(5);
    EXPECT_EQ(lb->ListIndex(), 5);
    clickRow(2, Qt::ControlModifier); // above the first
    EXPECT_EQ(lb->ListIndex(), 2);
    clickRow(7, Qt::ControlModifier); // below: the lowest row stays
    EXPECT_EQ(lb->ListIndex(), 2);
    clickRow(2, Qt::ControlModifier); // off again
    EXPECT_EQ(lb->ListIndex(), 5);
    clickRow(5, Qt::ControlModifier);
    clickRow(7, Qt::ControlModifier);
    EXPECT_EQ(lb->ListIndex(), -1);
}

TEST_F(FwListboxTest, HeadingAndDesignProperties)
{
    fw::PropertyListWriter list;
    list.boolean("Border", true)
        .integer("ColumnCount", 1)
        .boolean("HasHeading", true)
        .string("InitialValue", "@Time-hh:mm.ss --> SourceIP:Port --> Message")
        .boolean("ScrollbarHorizontal", false)
        .boolean("ScrollBarVertical", true)
        .string("TextFont", "System")
        .single("TextSize", 14)
        .integer("SelectionType", 0)
        .boolean("AutoHideScrollbars", true);
    fw::SetProperties_(*lb, list.bytes());
    QHeaderView* header = lb->header();
    ASSERT_NE(header, nullptr);
    EXPECT_FALSE(header->isHidden());
    EXPECT_EQ(header->count(), 1);
    EXPECT_EQ(lb->model()->headerData(0, Qt::Horizontal).toString(),
              QStringLiteral("@Time-hh:mm.ss --> SourceIP:Port --> Message"));
    EXPECT_EQ(lb->InitialValue(), "@Time-hh:mm.ss --> SourceIP:Port --> Message");
    EXPECT_EQ(lb->view()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(lb->view()->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(lb->view()->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_TRUE(lb->view()->uniformItemSizes());
    EXPECT_EQ(lb->view()->font().pixelSize(), 14);
    EXPECT_EQ(lb->model()->rowCount(), 0); // the heading is no row

    // Several columns: one heading per tab-separated text.
    lb->setColumnCount(3);
    lb->setInitialValue("A\tB\tC");
    EXPECT_EQ(header->count(), 3);
    EXPECT_EQ(lb->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("C"));

    lb->setHasHeading(false);
    EXPECT_TRUE(header->isHidden());
    lb->setScrollBarHorizontal(true);
    lb->setAutoHideScrollbars(false);
    EXPECT_EQ(lb->view()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    lb->setSelectionType(1);
    EXPECT_EQ(lb->view()->selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(FwListboxTest, UnconstructedAndOffThreadUseRaise)
{
    auto raw = fw::New<fw::Listbox>();
    EXPECT_THROW(raw->ListCount(), fw::NilObjectException);
    EXPECT_THROW(raw->InsertRow(0, "x"), fw::NilObjectException);
    EXPECT_THROW(raw->setListIndex(-1), fw::NilObjectException);

    bool raised = false;
    std::thread t([&] {
        try {
            lb->ListCount();
        } catch (const fw::ThreadAccessingUIException&) {
            raised = true;
        }
    });
    t.join();
    EXPECT_TRUE(raised);
}

// As the log goes: a row in at the top, then the trim pass, which takes the
// selection off the last row before removing it. The selected row moves down
// without a word until it is the last: one Change in all, which finds no row
// selected.
TEST_F(FwListboxTest, TheSelectedRowPushedOffTheEndRaisesOneChange)
{
    const int limit = 5;
    fill(limit);
    lb->setListIndex(2);
    Events().clear();
    std::vector<int32_t> seen;
    controls_test::On(*lb, "Change",
                      [&](fw::Object& s) { seen.push_back(static_cast<fw::Listbox&>(s).ListIndex()); });

    std::vector<int32_t> selected;
    for (int datagram = 0; datagram < 5; ++datagram) {
        lb->InsertRow(0, "datagram " + std::to_string(datagram));
        while (lb->ListCount() > limit) {
            if (lb->ListIndex() == lb->ListCount() - 1)
                lb->setListIndex(-1);
            lb->RemoveRow(lb->ListCount() - 1);
        }
        selected.push_back(lb->ListIndex());
    }
    EXPECT_EQ(selected, (std::vector<int32_t>{3, 4, -1, -1, -1}));
    EXPECT_EQ(Count("Change"), 1);
    EXPECT_EQ(seen, std::vector<int32_t>{-1});
    EXPECT_EQ(lb->ListCount(), limit);
    EXPECT_EQ(lb->List(0), "datagram 4");
}

// MarkRows goes over the rows changed since its last pass. When the top row
// goes after such a change, what is left to go over moves up with the rows:
// the pass touches only rows that are there, so no picture is held for a row
// that isn't and no change is signalled for one.
TEST_F(FwListboxTest, MarkingAfterTheTopRowWentTouchesOnlyTheRowsLeft)
{
    const fw::String key = "192.0.2.7";
    const auto a = picture();
    const auto b = picture();
    struct Case {
        const char* name;
        int rows; // marked by a first pass
        int newRows; // inserted on top after it, each with the key as its value
    };
    const Case cases[] = {
        {"one new row, which goes", 3, 1},
        {"three new rows, the first goes", 3, 3},
        {"the only row goes", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lb->DeleteAllRows();
        for (int i = 0; i < c.rows; ++i) {
            lb->AddRow("old " + std::to_string(i));
            lb->setRowTag(i, fw::Variant(fw::String("192.0.2.8")));
        }
        lb->MarkRows(key, a, b);
        // What the list holds of each picture besides its rows (the old rows
        // show `b`).
        const int aHeld = a->referenceCount();
        const int bHeld = b->referenceCount() - c.rows;
        for (int i = 0; i < c.newRows; ++i) {
            lb->InsertRow(0, "new " + std::to_string(i));
            lb->setRowTag(0, fw::Variant(key));
        }
        lb->RemoveRow(0);

        QSignalSpy changed(lb->model(), &QAbstractItemModel::dataChanged);
        lb->MarkRows(key, a, b);
        const int count = lb->ListCount();
        ASSERT_EQ(count, c.rows + c.newRows - 1);
        for (const QList<QVariant>& signal : changed) {
            const QModelIndex first = signal[0].value<QModelIndex>();
            const QModelIndex last = signal[1].value<QModelIndex>();
            EXPECT_TRUE(first.isValid() && last.isValid() && last.row() < count)
                << first.row() << " to " << last.row();
        }
        // The new rows left show `a`, the old ones `b`, and nothing more
        // holds either picture.
        for (int row = 0; row < count; ++row)
            EXPECT_EQ(lb->RowPicture(row).get(), (row < c.newRows - 1 ? a : b).get()) << "row " << row;
        EXPECT_EQ(a->referenceCount(), aHeld + c.newRows - 1);
        EXPECT_EQ(b->referenceCount(), bHeld + c.rows);
    }
}

// MarkRows against the loop it stands for, after long random runs of every
// operation on rows: each row's picture is what setting every row's picture
// from the top, by its stored value, would have given; a stored value that
// has no text fails the pass at its row, leaving the rows above it marked.
TEST_F(FwListboxTest, MarkRowsLeavesWhatMarkingEveryRowWouldGive)
{
    struct Expected {
        fw::Variant tag;
        fw::Ref<fw::Picture> picture;
    };
    const fw::Ref<fw::Picture> pictures[] = {picture(), picture(), nullptr};
    const fw::Variant tags[] = {fw::String("192.0.2.7"), fw::String("192.0.2.8"),
                                fw::String(""),          fw::Variant(int32_t(7)),
                                fw::Variant(),           fw::Variant(fw::Ref<fw::Object>(picture()))};
    const fw::String keys[] = {"192.0.2.7", "192.0.2.8", "", "7", "192.0.2."};

    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        auto pick = [&](size_t n) { return int(std::uniform_int_distribution<size_t>(0, n - 1)(random)); };
        lb->DeleteAllRows();
        std::vector<Expected> rows;

        for (int step = 0; step < 2000; ++step) {
            const int count = int(rows.size());
            const int kind = pick(10);
            if (kind <= 2 || count == 0) {
                const int at = kind == 0 && count > 0 ? pick(size_t(count) + 1) : 0;
                lb->InsertRow(at, "row " + std::to_string(step));
                rows.insert(rows.begin() + at, Expected{});
                if (pick(2)) { // the log sets its new row's value and picture at once
                    const fw::Variant tag = tags[pick(pick(4) ? 2 : 6)];
                    const fw::Ref<fw::Picture> p = pictures[pick(3)];
                    lb->setRowTag(at, tag);
                    lb->setRowPicture(at, p);
                    rows[size_t(at)] = {tag, p};
                }
            } else if (kind == 3) {
                const int at = pick(3) ? count - 1 : pick(size_t(count));
                lb->RemoveRow(at);
                rows.erase(rows.begin() + at);
            } else if (kind == 4) {
                const int at = pick(size_t(count));
                const fw::Variant tag = tags[pick(pick(4) ? 3 : 6)];
                lb->setRowTag(at, tag);
                rows[size_t(at)].tag = tag;
            } else if (kind == 5) {
                const int at = pick(size_t(count));
                const fw::Ref<fw::Picture> p = pictures[pick(3)];
                lb->setRowPicture(at, p);
                rows[size_t(at)].picture = p;
            } else if (kind == 6 && pick(8) == 0) {
                lb->DeleteAllRows();
                rows.clear();
            } else {
                // Mostly the same key and markers again, as the log asks
                // after each datagram; now and then others.
                const fw::String& key = keys[pick(4) ? 0 : pick(5)];
                const fw::Ref<fw::Picture>& match = pictures[pick(4) ? 0 : pick(3)];
                const fw::Ref<fw::Picture>& other = pictures[pick(4) ? 1 : pick(3)];
                bool failed = false;
                for (Expected& row : rows) {
                    if (row.tag.isObject()) {
                        failed = true;
                        break;
                    }
                    row.picture = row.tag.toString() == key ? match : other;
                }
                if (failed)
                    EXPECT_THROW(lb->MarkRows(key, match, other), fw::TypeMismatchException);
                else
                    lb->MarkRows(key, match, other);
            }

            ASSERT_EQ(lb->ListCount(), int(rows.size()));
            for (int row = 0; row < lb->ListCount(); ++row)
                ASSERT_EQ(lb->RowPicture(row).get(), rows[size_t(row)].picture.get())
                    << "step " << step << ", row " << row << " of " << rows.size();
        }
    }
}

namespace {

// Records the texts the view hands its style to measure and to draw.
class TextRecordingStyle : public QProxyStyle {
public:
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        if (type == CT_ItemViewItem)
            measured.push_back(qstyleoption_cast<const QStyleOptionViewItem*>(option)->text);
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_ItemViewItem)
            drawn.push_back(qstyleoption_cast<const QStyleOptionViewItem*>(option)->text);
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    mutable QStringList measured;
    mutable QStringList drawn;
};

} // namespace

// A row may hold 65,507 characters, of which a few hundred can show: the
// view measures and draws a row from no more of its text than its width in
// pixels (no character that prints is narrower), with an ellipsis where it
// was cut; List and the row's text as data stay whole.
TEST_F(FwListboxTest, RowIsMeasuredAndDrawnFromWhatCanShow)
{
    auto w = showOnWindow();
    TextRecordingStyle* style = new TextRecordingStyle;
    style->setParent(lb->view());
    lb->view()->setStyle(style);

    // The first row is measured for all of them.
    const std::string longest(65507, 'y');
    lb->InsertRow(0, longest);
    QTest::qWait(50);
    std::string faces;
    for (int i = 0; i < 16000; ++i)
        faces += "\xF0\x9F\x98\x80"; // U+1F600, two UTF-16 units
    const std::string ending = "y\xC3\xBC" + std::string(4000, '\xFF');
    lb->AddRow("short");
    lb->AddRow(faces);
    lb->InsertRow(0, ending);
    QTest::qWait(50);
    lb->view()->viewport()->repaint();

    const int width = lb->view()->viewport()->width();
    ASSERT_GT(width, 100);
    ASSERT_FALSE(style->drawn.isEmpty());
    ASSERT_FALSE(style->measured.isEmpty());
    for (const QString& text : style->drawn + style->measured)
        EXPECT_LE(text.size(), width + 2);
    EXPECT_TRUE(style->drawn.contains(QStringLiteral("short")));
    // A long row is drawn from a prefix of its text that fills the row well
    // (or holds one character a pixel), and an ellipsis; the style elides it
    // to the row as it would the whole text.
    const QFontMetrics metrics(lb->view()->font());
    for (const std::string& bytes : {longest, ending, faces}) {
        const QString whole = fw::ToQString(bytes);
        const auto drawn = std::find_if(style->drawn.begin(), style->drawn.end(), [&](const QString& text) {
            return text.size() > 1 && text.endsWith(QChar(0x2026)) && whole.startsWith(text.chopped(1));
        });
        ASSERT_NE(drawn, style->drawn.end()) << whole.left(8).toStdString();
        const QString shown = drawn->chopped(1);
        EXPECT_TRUE(shown.size() == width + 1 || metrics.horizontalAdvance(shown) >= width) << shown.size();
        EXPECT_LE(metrics.horizontalAdvance(shown), 2 * width + 4 * metrics.averageCharWidth());
        EXPECT_FALSE(shown.back().isHighSurrogate());
    }

    EXPECT_EQ(lb->List(1), longest);
    EXPECT_EQ(lb->List(0), ending);
    QAbstractItemModel* m = lb->model();
    EXPECT_EQ(m->data(m->index(1, 0), Qt::DisplayRole).toString(), QString(65507, QChar('y')));
    // A tooltip is cut at the widest screen's width.
    EXPECT_EQ(m->data(m->index(1, 0), Qt::ToolTipRole).toString(), QString(8192, QChar('y')) + QChar(0x2026));
    EXPECT_EQ(m->data(m->index(2, 0), Qt::ToolTipRole).toString(), QStringLiteral("short"));
    EXPECT_EQ(lb->List(3), faces);
}

// Typing on the list selects the next row whose text starts with what was
// typed, letter case aside, as Qt's own search would.
TEST_F(FwListboxTest, TypingSelectsTheNextRowThatStartsWithIt)
{
    auto w = showOnWindow();
    lb->AddRow("alpha " + std::string(65507, 'a'));
    lb->AddRow("beta");
    lb->AddRow("Bravo");
    lb->AddRow("\xFF"
               "b");
    lb->view()->setFocus();
    QAbstractItemModel* m = lb->model();
    const QModelIndexList found = m->match(m->index(0, 0), Qt::DisplayRole, QStringLiteral("b"), -1,
                                           Qt::MatchStartsWith | Qt::MatchWrap);
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].row(), 1);
    EXPECT_EQ(found[1].row(), 2);
    EXPECT_EQ(m->match(m->index(2, 0), Qt::DisplayRole, QStringLiteral("AL"), 1,
                       Qt::MatchStartsWith | Qt::MatchWrap)
                  .value(0)
                  .row(),
              0);
    EXPECT_TRUE(m->match(m->index(0, 0), Qt::DisplayRole, QStringLiteral("AL"), 1,
                         Qt::MatchStartsWith | Qt::MatchCaseSensitive)
                    .isEmpty());
    EXPECT_EQ(m->match(m->index(0, 0), Qt::DisplayRole, QString(QChar(0xFFFD)), 1, Qt::MatchStartsWith)
                  .value(0)
                  .row(),
              3);

    QTest::keyClicks(lb->view(), "br");
    EXPECT_EQ(lb->ListIndex(), 2);
}

namespace {

long residentKiB()
{
    long pages = 0, resident = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return -1;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
        resident = -1;
    std::fclose(statm);
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

bool underSanitizer()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#endif
#endif
    return false;
}

} // namespace

// A row keeps its bytes once, not beside a second copy in another encoding,
// and hands their memory back to the system when it goes: row by row, as a
// lowered limit trims the log, and all at once when the list is cleared.
TEST_F(FwListboxTest, RowsHoldTheirBytesOnceAndGiveThemBackWhenTheyGo)
{
    if (underSanitizer())
        GTEST_SKIP() << "the sanitizer's allocator keeps freed memory on purpose";
    const int rows = 1000;
    const size_t payload = 65507;
    const long startKiB = residentKiB();
    const struct mallinfo2 start = mallinfo2();
    for (int i = 0; i < rows; ++i)
        lb->InsertRow(0, std::string(payload, char('a' + i % 26)));
    const struct mallinfo2 full = mallinfo2();
    const double held = double(full.uordblks + full.hblkhd) - double(start.uordblks + start.hblkhd);
    EXPECT_LT(held, 1.05 * rows * payload);
    EXPECT_GT(residentKiB() - startKiB, long(rows * payload / 1024 * 9 / 10));

    auto residentWithin = [&](long kib) {
        return testing_support::WaitFor([&] { return residentKiB() - startKiB <= kib; },
                                        std::chrono::seconds(1));
    };
    const long tenth = long(rows * payload / 1024 / 10);
    while (lb->ListCount() > rows / 2)
        lb->RemoveRow(lb->ListCount() - 1);
    EXPECT_TRUE(residentWithin(5 * tenth + tenth)) << residentKiB() - startKiB << " KiB above the start";
    lb->DeleteAllRows();
    EXPECT_TRUE(residentWithin(tenth)) << residentKiB() - startKiB << " KiB above the start";
}
