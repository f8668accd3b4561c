// Building the main window: the design-time lists, the 18 controls, the
// handlers, and the layout as the window is resized.
#include "ProgramFixture.h"

#include "window/DesignProperties.h"

#include "framework/Label.h"
#include "framework/Listbox.h"
#include "framework/PopupMenu.h"
#include "framework/PropertyList.h"
#include "framework/PushButton.h"
#include "framework/Separator.h"
#include "framework/TextField.h"
#include "framework/UDPSocket.h"

#include <QMainWindow>
#include <QTest>
#include <QWidget>

namespace {

// cls gives the class table the found control must point to; entries is how many entries its
// design list reads to. The place is at design size, and the locks say which edges follow the
// window.
struct ControlShape {
    const char* name;
    const fw::ClassTable& (*cls)();
    size_t entries;
    int left, top, width, height;
    bool lockTop, lockRight, lockBottom;
};

// 17 visible controls; with UDPSock1 the window counts 18.
const ControlShape kControls[] = {
    {"Listbox1", fw::Listbox::ClassTable_, 48, 211, 31, 489, 389, true, true, true},
    {"PushButton1", fw::PushButton::ClassTable_, 28, 20, 176, 162, 34, true, false, false},
    {"PushButton2", fw::PushButton::ClassTable_, 28, 20, 386, 162, 34, false, false, true},
    {"Label1", fw::Label::ClassTable_, 31, 20, 11, 162, 18, true, false, false},
    {"Label2", fw::Label::ClassTable_, 31, 20, 67, 162, 18, true, false, false},
    {"Label3", fw::Label::ClassTable_, 31, 217, 10, 481, 20, true, true, false},
    {"TextField3", fw::TextField::ClassTable_, 39, 20, 350, 162, 24, false, false, true},
    {"Label4", fw::Label::ClassTable_, 31, 20, 327, 162, 24, false, false, true},
    {"Separator1", fw::Separator::ClassTable_, 18, 187, 8, 12, 413, true, false, true},
    {"Label5", fw::Label::ClassTable_, 31, 20, 418, 680, 20, false, true, true},
    {"TextField4", fw::TextField::ClassTable_, 39, 20, 140, 162, 24, true, false, false},
    {"Label6", fw::Label::ClassTable_, 31, 20, 120, 162, 18, true, false, false},
    {"Separator2", fw::Separator::ClassTable_, 18, 20, 222, 162, 4, true, false, false},
    {"ComboBox1", fw::ComboBox::ClassTable_, 29, 20, 84, 162, 24, true, false, false},
    {"TextField1", fw::TextField::ClassTable_, 39, 20, 31, 162, 24, true, false, false},
    {"SelectedIP", fw::TextField::ClassTable_, 39, 20, 284, 162, 24, false, false, true},
    {"PopupMenu1", fw::PopupMenu::ClassTable_, 28, 20, 238, 162, 34, false, false, true},
};

// The left edge never moves. A right lock stretches the width by dw; top and bottom locks together
// stretch the height by dh; a bottom lock alone moves the control down by dh. For example,
// Listbox1 grows to 769×649, and PushButton2's top moves from 386 to 646.
QRect expectedAfterGrowing(const ControlShape& c, int dw, int dh)
{
    QRect r(c.left, c.top, c.width, c.height);
    if (c.lockRight)
        r.setWidth(r.width() + dw);
    if (c.lockTop && c.lockBottom)
        r.setHeight(r.height() + dh);
    else if (c.lockBottom)
        r.moveTop(r.top() + dh);
    return r;
}

// A property read back equals what the list set, for every entry that has a getter.
void expectListApplied(const fw::Object& object, const std::string& list)
{
    // Each entry the list declares is read back through its own getter and compared as text, so a
    // setter that drops or changes a value shows up.
    for (const fw::PropertyEntry& e : fw::ReadProperties(object.classTable(), list)) {
        // Open names the port in the heading; everything else is as built.
        if (!e.property->get || (object.classTable().name == "Label" && e.name == "Text" &&
                                 e.value.toString() == "Received UDP datagrams"))
            continue;
        const fw::Variant actual = e.property->get(object, *e.property);
        EXPECT_EQ(actual.toString(), e.value.toString()) << object.classTable().name << "." << e.name;
    }
}

} // namespace

// The socket's list must match these 36 bytes exactly; it holds three named entries.
TEST(DesignProperties, socketListIsTheThirtySixBytesOfTheDesign)
{
    const std::string expected = std::string("RouterHops ") + std::string("\x20\x00\x00\x00", 4) +
                                 "SendToSelf " + std::string("\x00", 1) + "Port " +
                                 std::string("\x00\x00\x00\x00", 4);
    EXPECT_EQ(orvandel::ControlDesignProperties("UDPSock1"), expected);
    EXPECT_EQ(orvandel::ControlDesignProperties("UDPSock1").size(), 36u);
}

TEST(DesignProperties, everyListIsReadToItsExactEnd)
{
    // Each count must equal the number of entries in the list, so every list is parsed up to its
    // last byte.
    EXPECT_EQ(fw::ReadProperties(fw::Window::ClassTable_(), orvandel::WindowDesignProperties()).size(), 22u);
    EXPECT_EQ(fw::ReadProperties(fw::UDPSocket::ClassTable_(), orvandel::ControlDesignProperties("UDPSock1"))
                  .size(),
              3u);
    for (const ControlShape& c : kControls) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fw::ReadProperties(c.cls(), orvandel::ControlDesignProperties(c.name)).size(), c.entries);
    }
}

TEST(DesignProperties, copyrightNoticeIsCountedInBytes)
{
    const std::string& list = orvandel::ControlDesignProperties("Label5");
    const std::string notice = orvandel::kCopyrightNotice;
    const std::string::size_type at = list.find(notice);
    ASSERT_NE(at, std::string::npos);
    // Reads the first of the four bytes in front of the notice, the low byte of its length.
    const auto* count = reinterpret_cast<const unsigned char*>(list.data() + at - 4);
    EXPECT_EQ(size_t(count[0]), notice.size()); // © takes two bytes
    // The byte count must exceed the QString length, which shows the length stored in the list
    // counts bytes, not characters.
    EXPECT_GT(notice.size(), QString::fromUtf8(notice.c_str()).size());
}

using Construction = ProgramTest;

// Each control must be found by name, share its class's table, sit at its design place and hold
// every value its list set.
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
    fw::Ref<fw::Object> socket = window->ControlByName_("UDPSock1");
    ASSERT_TRUE(socket);
    // The socket is reached through a wrapper class named after the control, but still casts to
    // UDPSocket.
    EXPECT_EQ(socket->classTable().name, "_wrapper_UDPSock1");
    EXPECT_TRUE(fw::Cast<fw::UDPSocket>(socket));
    EXPECT_EQ(window->UDPSock1()->RouterHops(), 32);
    EXPECT_FALSE(window->UDPSock1()->SendToSelf());
    // 17 controls from the table plus the socket.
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
    // The window shares the application's menu bar instead of having its own.
    EXPECT_EQ(window->menuBar().get(), orvandel::accessors::App()->menuBar().get());
}

TEST_F(Construction, startsOnPort6060AndHighlightMode)
{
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

// TextChanged must come before Change in the port box's connection list, and each other control
// must have exactly the one handler listed here.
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
    // These controls must have no handlers at all.
    for (const char* none : {"TextField1", "TextField3", "TextField4", "PopupMenu1", "Label3"}) {
        auto* source = dynamic_cast<fw::EventSource*>(window->ControlByName_(none).get());
        ASSERT_TRUE(source) << none;
        EXPECT_TRUE(source->connections().empty()) << none;
    }
}

// Only Layout and CreateControls run here, so any binding or message would have to come from
// building itself.
TEST_F(Construction, runsNoHandlerWhileBuilding)
{
    // A second window built by hand, without Open: the port box's first row
    // is set while no handler is connected, so nothing binds the socket.
    fw::Ref<orvandel::Window1> bare = fw::New<orvandel::Window1>();
    bare->Layout();
    bare->CreateControls();
    EXPECT_FALSE(bare->UDPSock1()->IsConnected());
    EXPECT_EQ(bare->UDPSock1()->Port(), 0);
    EXPECT_EQ(bare->Label3()->Text(), "Received UDP datagrams");
    EXPECT_EQ(bare->ComboBox1()->Text(), "6060");
    EXPECT_TRUE(messages.empty());
}

// Grows the window by 280×260 from 720×440; qWait(0) lets the queued resize events run before the
// places are read.
TEST_F(Construction, growingTheWindowMovesAndStretchesExactlyWhatTheLocksSay)
{
    window->setWidth(1000);
    window->setHeight(700);
    QTest::qWait(0);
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

// 100×100 is below the minimum of 600×440, so the content must stay at least that size.
TEST_F(Construction, refusesToShrinkBelowItsLimits)
{
    window->widget()->resize(100, 100);
    QTest::qWait(0);
    EXPECT_GE(window->content()->width(), 600);
    EXPECT_GE(window->content()->height(), 440);
}
