// What the fuzz targets found, kept: each case failed before its fix (under
// UBSan where the fault was undefined behaviour).
#include "framework/Label.h"
#include "framework/Listbox.h"
#include "framework/PropertyList.h"
#include "framework/Window.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QWidget>

#include <climits>
#include <string>

namespace {

struct PlaceCase {
    const char* name;
    int32_t left, top, width, height;
};

void PrintTo(const PlaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class ControlPlaceTest : public ::testing::TestWithParam<PlaceCase> { };

// Place and size from a property list reach Qt, which adds them as int; the
// window's resizing then adds to them again. Both stay defined at the ends
// of the Integer range: Qt gets them within its widget limits, and the
// control's own values saturate.
TEST_P(ControlPlaceTest, extremePlaceAndSizeStayWithinQtsLimits)
{
    const PlaceCase& c = GetParam();
    fw::Ref<fw::Window> window = fw::New<fw::Window>();
    fw::Ref<fw::Label> label = fw::New<fw::Label>();
    label->Constructor();
    window->AddControl_("Label1", label);
    fw::SetProperties_(*label, fw::PropertyListWriter()
                                   .integer("Left", c.left)
                                   .integer("Top", c.top)
                                   .integer("Width", c.width)
                                   .integer("Height", c.height)
                                   .boolean("LockLeft", true)
                                   .boolean("LockRight", true)
                                   .boolean("LockBottom", true)
                                   .bytes());

    for (const QSize content : {QSize(0, 0), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), QSize(0, 0),
                                QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)}) {
        window->contentResized(content);
        const QRect shown = label->widget()->geometry();
        EXPECT_GE(shown.left(), -QWIDGETSIZE_MAX);
        EXPECT_LE(shown.left(), QWIDGETSIZE_MAX);
        EXPECT_GE(shown.top(), -QWIDGETSIZE_MAX);
        EXPECT_LE(shown.top(), QWIDGETSIZE_MAX);
        EXPECT_GE(shown.width(), 0);
        EXPECT_GE(shown.height(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Extremes, ControlPlaceTest,
                         ::testing::Values(
                             // Found by the fuzzer: a Left and Width whose sum passes INT_MAX.
                             PlaceCase{"SumPastTheTop", 1668238337, 11, 1801678754, 0},
                             PlaceCase{"AllAtTheTop", INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
                             PlaceCase{"AllAtTheBottom", INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
                             PlaceCase{"FarLeftEmpty", INT32_MIN, INT32_MIN, 0, 0},
                             PlaceCase{"JustBelowTheTop", INT32_MAX - 1, 0, INT32_MAX - 1, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

// The fuzzer's input itself: Width and then Left set to values whose sum
// passes INT_MAX, then a name that Label doesn't declare.
TEST(ControlPlace, fuzzedLabelListSetsItsPlaceThenStopsAtTheUnknownName)
{
    const std::string list("Name \x06\x00\x00\x00Label1Index \x00\x00\x00\x80Left \x14\x00\x00\x00T"
                           "op \x0B\x00\x00\x04Width \xA2ockLeft \x01LockTop \x01LockRight \x00Lock"
                           "Bottom\x8C\x00Tabion IP addrtt-glyfessTextAlign \x00\x00\x00\x00TextCol"
                           "or \x00\x00\x00\x00Multiline \x00"
                           "Enald \x00\x00\x00\x00InitialParent \x00\x00\x00\x00",
                           181);
    fw::Ref<fw::Window> window = fw::New<fw::Window>();
    fw::Ref<fw::Label> label = fw::New<fw::Label>();
    label->Constructor();
    window->AddControl_("Label1", label);
    try {
        fw::SetProperties_(*label, list);
        ADD_FAILURE() << "the list was taken whole";
    } catch (const fw::RuntimeException& e) {
        EXPECT_NE(std::string(e.what()).find("Label has no property 'kTop'"), std::string::npos) << e.what();
    }
    EXPECT_EQ(label->left(), 1668238337);
    EXPECT_EQ(label->width(), 1801678754);
    EXPECT_EQ(label->widget()->geometry().left(), QWIDGETSIZE_MAX);
}

// A window's minimum above its maximum: the minimum wins, and a size limit
// past what Qt allows is held at Qt's largest.
TEST(WindowSizeLimits, minimumAboveMaximumWinsAndLimitsStayWithinQts)
{
    fw::Ref<fw::Window> window = fw::New<fw::Window>();
    fw::SetProperties_(*window, fw::PropertyListWriter()
                                    .integer("MaxWidth", 32000)
                                    .integer("MinWidth", 40000)
                                    .integer("Width", 720)
                                    .integer("MinHeight", INT32_MAX)
                                    .integer("Height", 440)
                                    .bytes());
    EXPECT_EQ(window->width(), 40000);
    EXPECT_EQ(window->minHeight(), QWIDGETSIZE_MAX);
    EXPECT_EQ(window->height(), QWIDGETSIZE_MAX);
}

// Qt's fromUtf8 drops a byte order mark at the start of a text; a row keeps
// it, shows it, and gives its bytes back.
TEST(RowText, leadingByteOrderMarkStaysInTheRow)
{
    fw::Ref<fw::Listbox> list = fw::New<fw::Listbox>();
    list->Constructor();
    for (const std::string& bytes : {std::string("\xEF\xBB\xBFx"), std::string("\xEF\xBB\xBF\xEF\xBB\xBF"),
                                     std::string("\xEF\xBB\xBF\xFF")}) {
        list->InsertRow(0, bytes, 0);
        EXPECT_EQ(list->List(0), bytes);
        const QString shown = list->model()->data(list->model()->index(0, 0), Qt::DisplayRole).toString();
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.at(0), QChar(0xFEFF));
    }
}

} // namespace
