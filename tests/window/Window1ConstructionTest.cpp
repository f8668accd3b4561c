// Building the main window: the 18 controls, the handlers, and the layout as
// the window is resized.
#include "ControlShapes.h"

#include "support/ProgramFixture.h"

#include "window/DesignProperties.h"

#include "framework/Label.h"
#include "framework/Listbox.h"
#include "framework/PopupMenu.h"
#include "framework/PropertyList.h"
#include "framework/PushButton.h"
#include "framework/Separator.h"
#include "framework/TextField.h"
#include "framework/UDPSocket.h"

#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <QWidget>

#include <set>

namespace {

// Returns where a designed control should sit after the window grows by dw and dh, assuming its
// left edge never moves. For example, a control designed at (20, 400, 100, 20) that is locked only
// at the bottom, grown by 280 by 260, moves to (20, 660, 100, 20) at the same size.
QRect expectedAfterGrowing(const ControlShape& c, int dw, int dh)
{
    QRect r(c.left, c.top, c.width, c.height);
    // A right lock stretches the width by the whole horizontal growth. Without it the control
    // keeps its designed width.
    if (c.lockRight)
        r.setWidth(r.width() + dw);
    // Both vertical locks stretch the height, and a bottom lock alone moves the control down. A
    // top lock alone, or no vertical lock, leaves the control where it was designed.
    if (c.lockTop && c.lockBottom)
        r.setHeight(r.height() + dh);
    else if (c.lockBottom)
        r.moveTop(r.top() + dh);
    return r;
}

// A property read back equals what the list set, for every entry that has a getter.
void expectListApplied(const fw::Object& object, const std::string& list)
{
    // Each parsed entry of the control's design list is checked against its class table. Entries
    // whose property has no getter cannot be read back, so they are skipped.
    for (const fw::PropertyEntry& e : fw::ReadProperties(object.classTable(), list)) {
        // Open names the port in the heading; everything else is as built.
        if (!e.property->get || (object.classTable().name == "Label" && e.name == "Text" &&
                                 e.value.toString() == "Received UDP datagrams"))
            continue;
        // Both sides are compared as strings, so a number or flag passes when its text form
        // matches.
        const fw::Variant actual = e.property->get(object, *e.property);
        EXPECT_EQ(actual.toString(), e.value.toString()) << object.classTable().name << "." << e.name;
    }
}

// The name of the control whose widget holds the keyboard focus, "" for none.
std::string focusedControl(const fw::Window& window)
{
    // The focus widget may be a child of a control's widget, such as the edit inside a combo box,
    // so ancestors count as well. With no focus at all, the loop never runs.
    QWidget* focus = QApplication::focusWidget();
    for (int i = 0; focus && i < window.ControlCount(); ++i) {
        // Controls that are not RectControls have no widget and are passed over.
        auto* rect = dynamic_cast<fw::RectControl*>(window.controlAt(i).get());
        if (rect && (rect->widget() == focus || rect->widget()->isAncestorOf(focus)))
            return window.controlName(i);
    }
    return "";
}

} // namespace

using Construction = ProgramTest;

// The class table is compared by address, so it must be the very object the shape names, not an
// equal copy.
TEST_F(Construction, findsEachControlByNameWithItsClassPlaceAndValues)
{
    for (const ControlShape& c : kControls) {
        SCOPED_TRACE(c.name);
        fw::Ref<fw::Object> found = window->ControlByName_(c.name);
        ASSERT_TRUE(found);
        EXPECT_EQ(&found->classTable(), &c.cls());
        auto* rect = dynamic_cast<fw::RectControl*>(found.get());
        ASSERT_TRUE(rect);
        EXPECT_EQ(rect->widget()->geometry(), QRect(c.left, c.top, c.width, c.height));
        expectListApplied(*found, orvandel::ControlDesignProperties(c.name));
    }
    // The socket is checked on its own: its class table is a per-control wrapper, yet it still
    // casts to UDPSocket.
    fw::Ref<fw::Object> socket = window->ControlByName_("UDPSock1");
    ASSERT_TRUE(socket);
    EXPECT_EQ(socket->classTable().name, "_wrapper_UDPSock1");
    EXPECT_TRUE(fw::Cast<fw::UDPSocket>(socket));
    EXPECT_EQ(window->UDPSock1()->RouterHops(), 32);
    EXPECT_FALSE(window->UDPSock1()->SendToSelf());
    EXPECT_EQ(window->ControlCount(), 18);
}

TEST_F(Construction, appliesTheWindowsOwnList)
{
    EXPECT_EQ(window->width(), 720);
    EXPECT_EQ(window->height(), 440);
    EXPECT_EQ(window->minWidth(), 600);
    EXPECT_EQ(window->minHeight(), 440);
    EXPECT_EQ(window->maxWidth(), 32000);
    EXPECT_TRUE(window->widget()->isVisible());
    // Comparing raw pointers shows the window shares the application's menu bar object.
    EXPECT_EQ(window->menuBar().get(), orvandel::accessors::App()->menuBar().get());
}

TEST_F(Construction, startsOnPort6060AndHighlightMode)
{
    // The port box starts on its row 1 with the text 6060. The mode popup starts on row 0, which
    // is highlight mode.
    EXPECT_EQ(window->ComboBox1()->Text(), "6060");
    EXPECT_EQ(window->ComboBox1()->ListIndex(), 1);
    EXPECT_EQ(window->PopupMenu1()->ListIndex(), 0);
    EXPECT_EQ(window->PopupMenu1()->List(0), "Highlight IP number");
    EXPECT_EQ(window->PopupMenu1()->List(1), "Filter IP number");
    EXPECT_EQ(window->Listbox1()->ListCount(), 0);
    EXPECT_EQ(window->Listbox1()->InitialValue(), "@Time-hh:mm.ss --> SourceIP:Port --> Message");
    EXPECT_TRUE(window->PushButton1()->Default());
    EXPECT_TRUE(window->PushButton2()->Cancel());
}

// The combo box must have exactly two connections in this order, so a duplicate or a reversed
// connection fails the test.
TEST_F(Construction, connectsComboBoxHandlersTextChangedBeforeChange)
{
    const auto& c = window->ComboBox1()->connections();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].event, "TextChanged");
    EXPECT_EQ(c[0].delegate->signature(), "( ComboBox )");
    EXPECT_EQ(c[1].event, "Change");
    EXPECT_TRUE(c[1].delegate->isBound());

    struct Expected {
        const char* control;
        const char* event;
        const char* signature;
    };
    // Each of these controls has exactly one connection, with the given event and delegate
    // signature.
    for (const Expected& e :
         {Expected{"Listbox1", "Change", "( Listbox )"}, Expected{"PushButton1", "Action", "( PushButton )"},
          Expected{"UDPSock1", "DataAvailable", "( UDPSocket )"},
          Expected{"PushButton2", "Action", "( PushButton )"},
          Expected{"SelectedIP", "TextChange", "( TextField )"}}) {
        auto* source = dynamic_cast<fw::EventSource*>(window->ControlByName_(e.control).get());
        ASSERT_TRUE(source) << e.control;
        ASSERT_EQ(source->connections().size(), 1u) << e.control;
        EXPECT_EQ(source->connections()[0].event, e.event);
        EXPECT_EQ(source->connections()[0].delegate->signature(), e.signature);
    }
    // These controls must exist and be event sources, but they carry no handler at all.
    for (const char* none : {"TextField1", "TextField3", "TextField4", "PopupMenu1", "Label3"}) {
        auto* source = dynamic_cast<fw::EventSource*>(window->ControlByName_(none).get());
        ASSERT_TRUE(source) << none;
        EXPECT_TRUE(source->connections().empty()) << none;
    }
}

TEST_F(Construction, runsNoHandlerWhileBuilding)
{
    // A second window built by hand, without Open: the port box's first row
    // is set while no handler is connected, so nothing binds the socket.
    fw::Ref<orvandel::Window1> bare = fw::New<orvandel::Window1>();
    // Only layout and control creation run here, so any work Open would do afterwards never
    // happens.
    bare->Layout();
    bare->CreateControls();
    EXPECT_FALSE(bare->UDPSock1()->IsConnected());
    // Port 0 together with no connection shows the socket was never bound.
    EXPECT_EQ(bare->UDPSock1()->Port(), 0);
    // Without Open, the heading keeps its designed text, which is the one case expectListApplied
    // skips.
    EXPECT_EQ(bare->Label3()->Text(), "Received UDP datagrams");
    EXPECT_EQ(bare->ComboBox1()->Text(), "6060");
    EXPECT_TRUE(messages.empty());
}

// Growing from 720 by 440 to 1000 by 700 gives the deltas 280 and 260. qWait(0) lets the pending
// resize and layout events run before the geometries are read.
TEST_F(Construction, growingTheWindowMovesAndStretchesExactlyWhatTheLocksSay)
{
    window->setWidth(1000);
    window->setHeight(700);
    QTest::qWait(0);
    // An exact content size guarantees the deltas passed to expectedAfterGrowing are the real
    // ones.
    ASSERT_EQ(window->content()->size(), QSize(1000, 700));
    for (const ControlShape& c : kControls) {
        auto* rect = dynamic_cast<fw::RectControl*>(window->ControlByName_(c.name).get());
        EXPECT_EQ(rect->widget()->geometry(), expectedAfterGrowing(c, 280, 260)) << c.name;
    }
    // And back: every control returns to its place.
    window->setWidth(720);
    window->setHeight(440);
    QTest::qWait(0);
    for (const ControlShape& c : kControls) {
        auto* rect = dynamic_cast<fw::RectControl*>(window->ControlByName_(c.name).get());
        EXPECT_EQ(rect->widget()->geometry(), QRect(c.left, c.top, c.width, c.height)) << c.name;
    }
}

TEST_F(Construction, refusesToShrinkBelowItsLimits)
{
    // Resizing the widget directly gets around the window's own setters. The 600 by 440 minimum
    // must still hold.
    window->widget()->resize(100, 100);
    QTest::qWait(0);
    EXPECT_GE(window->content()->width(), 600);
    EXPECT_GE(window->content()->height(), 440);
}

TEST_F(Construction, tabVisitsTheControlsInTheirDesignedTabOrder)
{
    // From the Send button on, by TabIndex: the controls whose TabStop is true,
    // the labels having none. Controls of one TabIndex may come in either order.
    const std::vector<std::set<std::string>> expected = {
        {"TextField1"}, // 2
        {"ComboBox1"}, // 3
        {"TextField4", "PushButton2"}, // 4, 4
        {"TextField3"}, // 5
        {"Listbox1"}, // 8
        {"Separator1"}, // 11
        {"Separator2"}, // 15
        {"SelectedIP"}, // 16
        {"PopupMenu1"}, // 18
        {"PushButton1"}, // 1: round again
    };
    // Qt gives keyboard focus only inside the active window, so it is activated and waited for
    // before any Tab is pressed.
    window->widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window->widget()));
    window->PushButton1()->widget()->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(focusedControl(*window), "PushButton1");

    std::vector<std::string> visited;
    // The step count is the total of the group sizes, 10 groups and 11 controls, so the last Tab
    // wraps back to PushButton1.
    size_t steps = 0;
    for (const auto& group : expected)
        steps += group.size();
    for (size_t i = 0; i < steps; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(focusedControl(*window));
    }

    // The visited names are cut into consecutive chunks sized like the expected groups and
    // compared as sets. For example, the third chunk holds visited[2] and visited[3], in either
    // order.
    std::vector<std::set<std::string>> groups;
    auto next = visited.begin();
    for (const auto& group : expected) {
        std::set<std::string> got;
        for (size_t i = 0; i < group.size() && next != visited.end(); ++i)
            got.insert(*next++);
        groups.push_back(got);
    }
    // On failure, the whole visited sequence is printed.
    EXPECT_EQ(groups, expected) << "visited: " << ::testing::PrintToString(visited);
}
