// Control and RectControl: their operations belong to the UI thread.

#include "support/ControlTestSupport.h"
#include "support/OffThreadProperties.h"

#include "framework/Listbox.h"
#include "framework/PopupMenu.h"
#include "framework/PropertyList.h"
#include "framework/PushButton.h"
#include "framework/TextField.h"
#include "framework/Window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRect>
#include <QTest>

#include <functional>
#include <string>

namespace {

// What the button shows and holds, to tell whether an operation touched it.
struct Snapshot {
    // Tests that Control and RectControl operations refuse to run off the UI thread. For each
    // operation, a button's widget and property state is captured in a Snapshot, the operation is
    // run on another thread, and the test checks that it raised ThreadAccessingUIException and
    // that the snapshot is unchanged. The same operation then runs on the UI thread, where its
    // case's `changes` flag says whether the snapshot must differ. A Listbox test does the same
    // walk through a helper over all its properties. A last suite checks, for five kinds of
    // control, that TabStop false drops a control from the Tab round while a click still focuses
    // it.
    QRect geometry;
    bool widgetVisible = false;
    bool widgetEnabled = false;
    Qt::FocusPolicy focus = Qt::NoFocus;
    QString toolTip;
    QFont font;
    // The widget that follows in the focus chain, so a TabIndex or TabStop change shows even when
    // nothing visible moves.
    const QWidget* nextInTabChain = nullptr;
    int32_t left = 0, top = 0, width = 0, height = 0;
    bool lockLeft = false, lockTop = false, lockRight = false, lockBottom = false;
    int32_t tabIndex = 0;
    bool tabStop = false, visible = false, enabled = false;
    std::string helpTag, textFont, name;
    float textSize = 0;
    bool bold = false, italic = false, underline = false;
    int32_t index = 0;
    const fw::Window* window = nullptr;
    // Read back with storedProperty, so the SetProperties case is checked for an off-thread write
    // of this value too.
    std::string tabPanelIndex; // kept as set, without an effect

    // The defaulted comparison covers every field, the Qt values (geometry, font, tool tip) as
    // well as the control's own properties.
    bool operator==(const Snapshot&) const = default;
};

// The field order of the braced list must follow Snapshot's declaration order exactly, since
// aggregate initialisation is by position.
Snapshot snapshot(const fw::PushButton& b)
{
    const QWidget& w = *b.widget();
    return {w.geometry(),
            w.isVisible(),
            w.isEnabled(),
            w.focusPolicy(),
            w.toolTip(),
            w.font(),
            w.nextInFocusChain(),
            b.left(),
            b.top(),
            b.width(),
            b.height(),
            b.lockLeft(),
            b.lockTop(),
            b.lockRight(),
            b.lockBottom(),
            b.tabIndex(),
            b.tabStop(),
            b.visible(),
            b.enabled(),
            b.helpTag(),
            b.textFont(),
            b.name(),
            b.textSize(),
            b.bold(),
            b.italic(),
            b.underline(),
            b.Index_(),
            b.Window().get(),
            b.storedProperty("TabPanelIndex").toString()};
}

struct OffThreadCase {
    const char* name;
    std::function<void(fw::PushButton&)> operation;
    // Every setter case changes the button on the UI thread only because its value differs from
    // what SetUp left; a value equal to the current one would leave the snapshot equal and fail
    // the last check.
    bool changes = true; // on the UI thread it changes the button
};

void PrintTo(const OffThreadCase& c, std::ostream* os)
{
    *os << c.name;
}

// A button placed on a shown window between two others in the tab chain, so
// that a change of its TabIndex or TabStop would move it in the chain.
class ControlOffThread : public controls_test::ControlTest,
                         public ::testing::WithParamInterface<OffThreadCase> {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        window = fw::New<fw::Window>();
        window->setWidth(400);
        window->setHeight(300);
        int32_t tabIndex = 0;
        // The loop gives TabIndex 1, 2, 3 and Top 40, 80, 120, so PushButton2 sits at Top 80
        // between the other two in both place and tab order.
        for (const char* name : {"PushButton1", "PushButton2", "PushButton3"}) {
            ++tabIndex;
            auto b = controls_test::Constructed<fw::PushButton>();
            fw::SetProperties_(*b, fw::PropertyListWriter()
                                       .integer("Left", 20)
                                       .integer("Top", 40 * tabIndex)
                                       .integer("Width", 162)
                                       .integer("Height", 34)
                                       .integer("TabIndex", tabIndex)
                                       .boolean("TabStop", true)
                                       .string("Caption", name)
                                       .bytes());
            window->AddControl_(name, b);
        }
        // Builds the focus chain from the TabIndex values just set; without it the chain would not
        // yet reflect them.
        window->updateTabOrder();
        // Shown before the button is looked up, so visibility and focus-chain state in the
        // snapshot are those of a live window.
        window->Show();
        button = fw::Cast<fw::PushButton>(window->ControlByName_("PushButton2"));
        ASSERT_TRUE(button);
    }

    fw::Ref<fw::Window> window;
    fw::Ref<fw::PushButton> button;
};

TEST_P(ControlOffThread, raisesThreadAccessingUIExceptionAndTouchesNothing)
{
    const Snapshot before = snapshot(*button);
    // The lambda captures the button by reference, so the other thread works on this very button.
    const std::string raised = controls_test::RaisedOnAnotherThread([&] { GetParam().operation(*button); });
    EXPECT_EQ(raised, "ThreadAccessingUIException");
    // An off-thread call must leave everything the snapshot holds unchanged, the stored
    // TabPanelIndex included.
    EXPECT_TRUE(snapshot(*button) == before);

    // On the UI thread the same operation is allowed, and a change shows.
    GetParam().operation(*button);
    // For a getter or Constructor, `changes` is false, so the snapshot must stay equal; for a
    // setter it must differ.
    EXPECT_EQ(snapshot(*button) == before, !GetParam().changes);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, ControlOffThread,
    ::testing::
        Values(OffThreadCase{"Left", [](fw::PushButton& b) { b.setLeft(77); }},
               OffThreadCase{"Top", [](fw::PushButton& b) { b.setTop(66); }},
               OffThreadCase{"Width", [](fw::PushButton& b) { b.setWidth(55); }},
               OffThreadCase{"Height", [](fw::PushButton& b) { b.setHeight(44); }},
               OffThreadCase{"LockLeft", [](fw::PushButton& b) { b.setLockLeft(false); }},
               OffThreadCase{"LockTop", [](fw::PushButton& b) { b.setLockTop(false); }},
               OffThreadCase{"LockRight", [](fw::PushButton& b) { b.setLockRight(true); }},
               OffThreadCase{"LockBottom", [](fw::PushButton& b) { b.setLockBottom(true); }},
               OffThreadCase{"TabIndex", [](fw::PushButton& b) { b.setTabIndex(9); }},
               OffThreadCase{"TabStop", [](fw::PushButton& b) { b.setTabStop(false); }},
               OffThreadCase{"Visible", [](fw::PushButton& b) { b.setVisible(false); }},
               OffThreadCase{"Enabled", [](fw::PushButton& b) { b.setEnabled(false); }},
               OffThreadCase{"HelpTag", [](fw::PushButton& b) { b.setHelpTag("a tip"); }},
               OffThreadCase{"TextFont", [](fw::PushButton& b) { b.setTextFont("Courier"); }},
               OffThreadCase{"TextSize", [](fw::PushButton& b) { b.setTextSize(30); }},
               OffThreadCase{"Bold", [](fw::PushButton& b) { b.setBold(true); }},
               OffThreadCase{"Italic", [](fw::PushButton& b) { b.setItalic(true); }},
               OffThreadCase{"Underline", [](fw::PushButton& b) { b.setUnderline(true); }},
               OffThreadCase{"Name", [](fw::PushButton& b) { b.setName("Other"); }},
               OffThreadCase{"Index", [](fw::PushButton& b) { b.SetIndex_(3); }},
               OffThreadCase{"SetWindow", [](fw::PushButton& b) { b.SetWindow_(nullptr); }},
               OffThreadCase{"Constructor", [](fw::PushButton& b) { b.Constructor(); }, false},
               // A list whose first entry has no effect on the widget.
               OffThreadCase{
                   "SetProperties",
                   [](fw::PushButton& b) {
                       // TabPanelIndex comes first so that a refusal raised only at Left would
                       // still have stored 5, which the snapshot would catch; on the UI thread
                       // Left 99 is what changes the button.
                       fw::SetProperties_(
                           b,
                           fw::PropertyListWriter().integer("TabPanelIndex", 5).integer("Left", 99).bytes());
                   }},
               OffThreadCase{"LeftGet", [](fw::PushButton& b) { b.left(); }, false},
               OffThreadCase{"TabIndexGet", [](fw::PushButton& b) { b.tabIndex(); }, false},
               OffThreadCase{"VisibleGet", [](fw::PushButton& b) { b.visible(); }, false},
               OffThreadCase{"TextSizeGet", [](fw::PushButton& b) { b.textSize(); }, false},
               OffThreadCase{"NameGet", [](fw::PushButton& b) { b.name(); }, false},
               OffThreadCase{"WindowGet", [](fw::PushButton& b) { b.Window(); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

// Listbox's own tests are about its rows; its properties are walked here with
// those it inherits from RectControl and Control.
using ListboxOffThread = controls_test::ControlTest;

// The list gets a heading and an initial value first, so there is content that a wrongly allowed
// off-thread call could alter.
TEST_F(ListboxOffThread, everyPropertyRaisesAndTouchesNothing)
{
    auto list = controls_test::Constructed<fw::Listbox>();
    auto window = off_thread::ShownBetweenTwoFields("Listbox1", list);
    fw::SetProperties_(*list, fw::PropertyListWriter()
                                  .boolean("HasHeading", true)
                                  .string("InitialValue", "@Time-hh:mm.ss --> SourceIP:Port --> Message")
                                  .bytes());
    // The window's widget is passed along with the list, presumably so the helper can check the
    // surrounding window as well as the list.
    off_thread::ExpectPropertiesRefusedOffThread(*list, *window->widget());
}

namespace {

// A kind of control that takes the focus, and where a user clicks it.
struct FocusCase {
    const char* name;
    // Builds a fresh control of the case's kind, typed as RectControl so all kinds share one case
    // type.
    fw::Ref<fw::RectControl> (*make)();
    // Returns the widget a user's click lands on, which is not always the control's own widget.
    QWidget* (*clickTarget)(fw::RectControl&);
};

void PrintTo(const FocusCase& c, std::ostream* os)
{
    *os << c.name;
}

template <class T>
fw::Ref<fw::RectControl> make()
{
    return controls_test::Constructed<T>();
}

QWidget* itsWidget(fw::RectControl& c)
{
    return c.widget();
}

QWidget* listRows(fw::RectControl& c)
{
    // Only used for the Listbox case, so the static_cast holds; the click goes to the viewport,
    // where the rows are, rather than to the frame around them.
    return static_cast<fw::Listbox&>(c).view()->viewport();
}

class TabStopFalse : public controls_test::ControlTest, public ::testing::WithParamInterface<FocusCase> { };

} // namespace

// TabStop false takes a control out of the Tab key's round, and only that:
// a click still gives it the focus.
TEST_P(TabStopFalse, aClickStillFocusesItAndTabPassesItBy)
{
    fw::Ref<fw::RectControl> control = GetParam().make();
    auto window = off_thread::ShownBetweenTwoFields("Control", control);
    // Set after the control is placed between the two fields, so the test covers removal from a
    // tab order that already exists.
    fw::SetProperties_(*control, fw::PropertyListWriter().boolean("TabStop", false).bytes());
    auto before = fw::Cast<fw::TextField>(window->ControlByName_("Before"));
    auto after = fw::Cast<fw::TextField>(window->ControlByName_("After"));
    window->widget()->activateWindow();
    // Key and focus events only go to an active window, so the test stops here if activation does
    // not happen.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window->widget()));

    // The round is the two fields alone.
    before->lineEdit()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(before->lineEdit()->hasFocus());
    // Tab goes to whichever widget has the focus at that moment, hence the lookup before each
    // click.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(after->lineEdit()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Two Tab presses bring the focus back to Before, so the round holds the two fields alone and
    // the control is passed by in both directions of the loop.
    EXPECT_TRUE(before->lineEdit()->hasFocus());
    EXPECT_FALSE(control->focusWidget()->hasFocus());

    // The click goes to the case's target, the viewport for a Listbox.
    QTest::mouseClick(GetParam().clickTarget(*control), Qt::LeftButton);
    // A popup menu opens its list on the click; the focus stays with it.
    if (auto* combo = qobject_cast<QComboBox*>(control->widget()))
        combo->hidePopup();
    // Checked on focusWidget, the part that takes the focus, which for some kinds differs from the
    // control's outer widget.
    EXPECT_TRUE(control->focusWidget()->hasFocus());
}

// The test name comes from each case's name, as in the suite above.
INSTANTIATE_TEST_SUITE_P(Kinds, TabStopFalse,
                         ::testing::Values(FocusCase{"TextField", make<fw::TextField>, itsWidget},
                                           FocusCase{"PushButton", make<fw::PushButton>, itsWidget},
                                           FocusCase{"ComboBox", make<fw::ComboBox>, itsWidget},
                                           FocusCase{"PopupMenu", make<fw::PopupMenu>, itsWidget},
                                           FocusCase{"Listbox", make<fw::Listbox>, listRows}),
                         [](const auto& info) { return std::string(info.param.name); });
