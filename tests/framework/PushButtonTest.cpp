// PushButton: Action, and the default and cancel keys.

#include "support/ControlTestSupport.h"
#include "support/OffThreadProperties.h"

#include "framework/PopupMenu.h"
#include "framework/PropertyList.h"
#include "framework/PushButton.h"
#include "framework/TextField.h"
#include "framework/Window.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

using controls_test::Count;
using controls_test::Events;

namespace {

using FwButtonsTest = controls_test::ControlTest;

// Builds a constructed push button through the property-list path, with Left 20, Width 162 and
// Height 34 fixed for every caller, so only the caption, the Default and Cancel flags and the top
// edge differ between the tests.
fw::Ref<fw::PushButton> button(const char* caption, bool isDefault, bool isCancel, int top)
{
    auto b = fw::New<fw::PushButton>();
    // Constructor runs before any property is set; the test near the end of this file expects Push
    // on a button that skipped it to throw NilObjectException.
    b->Constructor();
    // The writer packs every property into one byte buffer, and SetProperties_ applies them all in
    // a single call.
    fw::SetProperties_(*b, fw::PropertyListWriter()
                               .integer("Left", 20)
                               .integer("Top", top)
                               .integer("Width", 162)
                               .integer("Height", 34)
                               .string("Caption", caption)
                               .boolean("Default", isDefault)
                               .boolean("Cancel", isCancel)
                               .buttonFrameStyle("ButtonStyle", 0)
                               .string("TextFont", "System")
                               .single("TextSize", 0)
                               .byte("TextUnit", 0)
                               .bytes());
    return b;
}

} // namespace

TEST_F(FwButtonsTest, ActionOncePerPressByMouseKeyAndCode)
{
    auto b = button("Send UDP datagram", false, false, 176);
    // Record tallies each Action under the name "Action", and Count reads that tally, so the
    // checks below are cumulative within this test.
    controls_test::Record(*b, "Action");
    EXPECT_EQ(b->button()->text(), QStringLiteral("Send UDP datagram"));
    EXPECT_EQ(b->Caption(), "Send UDP datagram");
    // The properties map straight onto the widget's rectangle: Left 20, Top 176, Width 162, Height
    // 34 give QRect(20, 176, 162, 34).
    EXPECT_EQ(b->button()->geometry(), QRect(20, 176, 162, 34));

    auto w = controls_test::NewWindow(400, 440);
    w->AddControl_("PushButton1", b);
    w->Show();
    // Clicks and keys are sent only once the window is exposed; ASSERT ends the test if it never
    // shows, rather than letting every later check fail.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w->widget()));

    // Mouse click, Space on the button and Push in code are three separate ways to press it; each
    // must add exactly one Action, so the count goes 1, 2, 3.
    QTest::mouseClick(b->button(), Qt::LeftButton);
    EXPECT_EQ(Count("Action"), 1);
    QTest::keyClick(b->button(), Qt::Key_Space);
    EXPECT_EQ(Count("Action"), 2);
    b->Push();
    EXPECT_EQ(Count("Action"), 3);

    // Once the button is disabled, neither Push nor a click adds an Action, so the count stays at
    // 3.
    b->setEnabled(false);
    b->Push();
    QTest::mouseClick(b->button(), Qt::LeftButton);
    EXPECT_EQ(Count("Action"), 3);
}

TEST_F(FwButtonsTest, DefaultAnswersReturnAndCancelAnswersEscape)
{
    auto send = button("Send UDP datagram", true, false, 176);
    auto clear = button("Clear log list", false, true, 386);
    auto field = fw::New<fw::TextField>();
    field->Constructor();
    EXPECT_TRUE(send->Default());
    // The Default flag set through properties must also reach the Qt button's own isDefault.
    EXPECT_TRUE(send->button()->isDefault());
    EXPECT_TRUE(clear->Cancel());

    auto w = controls_test::NewWindow(400, 440);
    w->AddControl_("PushButton1", send);
    w->AddControl_("PushButton2", clear);
    w->AddControl_("TextField1", field);
    // The handlers append names to Events, so the checks compare the order of presses and not just
    // their number.
    controls_test::On(*send, "Action", [](fw::Object&) { Events().push_back("send"); });
    controls_test::On(*clear, "Action", [](fw::Object&) { Events().push_back("clear"); });
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w->widget()));

    // Keys typed in a text field that it doesn't use reach the window.
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(Events(), std::vector<std::string>{"send"});
    // Keypad Enter is treated like Return, and Escape presses the cancel button, giving send,
    // send, clear.
    QTest::keyClick(field->lineEdit(), Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(field->lineEdit(), Qt::Key_Escape);
    EXPECT_EQ(Events(), (std::vector<std::string>{"send", "send", "clear"}));
    // Also from the port box, whose line edit would keep them.
    auto combo = fw::New<fw::ComboBox>();
    combo->Constructor();
    // The combo box is added after the window is already shown, so controls added late must get
    // the same key handling.
    w->AddControl_("ComboBox1", combo);
    QTest::keyClick(combo->comboBox()->lineEdit(), Qt::Key_Return);
    QTest::keyClick(combo->comboBox()->lineEdit(), Qt::Key_Escape);
    EXPECT_EQ(Events(), (std::vector<std::string>{"send", "send", "clear", "send", "clear"}));
    // Cutting the list back to three entries drops the two combo presses, so every later check
    // compares the size against 3.
    Events().resize(3);
    // Other keys press nothing.
    QTest::keyClick(w->content(), Qt::Key_F5);
    EXPECT_EQ(Events().size(), 3u);

    // A disabled default button answers no key; no longer default, neither.
    send->setEnabled(false);
    QTest::keyClick(w->content(), Qt::Key_Return);
    EXPECT_EQ(Events().size(), 3u);
    send->setEnabled(true);
    send->setDefault(false);
    QTest::keyClick(w->content(), Qt::Key_Return);
    EXPECT_EQ(Events().size(), 3u);
    // With Cancel cleared, Escape presses nothing either; each case in this block must leave the
    // size at 3.
    clear->setCancel(false);
    QTest::keyClick(w->content(), Qt::Key_Escape);
    EXPECT_EQ(Events().size(), 3u);
}

TEST_F(FwButtonsTest, UnconstructedButtonRaisesNilObject)
{
    auto b = fw::New<fw::PushButton>();
    // Push on a button that never ran Constructor throws NilObjectException instead of acting.
    EXPECT_THROW(b->Push(), fw::NilObjectException);
}

TEST_F(FwButtonsTest, PropertiesRaiseOffThreadAndTouchNothing)
{
    auto b = button("Send UDP datagram", true, false, 176);
    // This button is made Default, so the off-thread check runs on a default button shown in a
    // window.
    auto window = off_thread::ShownBetweenTwoFields("PushButton1", b);
    off_thread::ExpectPropertiesRefusedOffThread(*b, *window->widget());
}
