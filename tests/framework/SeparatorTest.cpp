// Separator: a rule, vertical or horizontal by its size.

#include "support/ControlTestSupport.h"
#include "support/OffThreadProperties.h"

#include "framework/PropertyList.h"
#include "framework/Separator.h"
#include "framework/TextField.h"
#include "framework/Window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>

namespace {

using FwButtonsTest = controls_test::ControlTest;

} // namespace

// Orientation comes from the size: 12 wide by 413 tall makes the first rule vertical, and 162 wide
// by 4 tall makes the second horizontal.
TEST_F(FwButtonsTest, SeparatorIsVerticalWhenTallerThanWide)
{
    auto vertical = fw::New<fw::Separator>();
    vertical->Constructor();
    // The vertical rule gets a fuller property list than the horizontal one, yet the checks below
    // use only its size for the orientation.
    fw::SetProperties_(*vertical, fw::PropertyListWriter()
                                      .string("Name", "Separator1")
                                      .integer("Index", INT32_MIN)
                                      .integer("Left", 187)
                                      .integer("Top", 8)
                                      .integer("Width", 12)
                                      .integer("Height", 413)
                                      .boolean("TabStop", true)
                                      .string("InitialParent", "")
                                      .bytes());
    auto horizontal = fw::New<fw::Separator>();
    horizontal->Constructor();
    fw::SetProperties_(*horizontal, fw::PropertyListWriter()
                                        .integer("Left", 20)
                                        .integer("Top", 222)
                                        .integer("Width", 162)
                                        .integer("Height", 4)
                                        .bytes());
    // isVertical is read before either rule is placed in a window, so the orientation is already
    // known from the properties alone.
    EXPECT_TRUE(vertical->isVertical());
    EXPECT_FALSE(horizontal->isVertical());

    auto w = controls_test::NewWindow(400, 440);
    w->AddControl_("Separator1", vertical);
    w->AddControl_("Separator2", horizontal);
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w->widget()));
    // The lambda casts the rule's widget to QFrame, so the frame shape it reads, VLine or HLine,
    // is what is actually drawn.
    auto shape = [](const fw::Ref<fw::Separator>& s) {
        return static_cast<QFrame*>(s->widget())->frameShape();
    };
    EXPECT_EQ(shape(vertical), QFrame::VLine);
    EXPECT_EQ(shape(horizontal), QFrame::HLine);

    // The direction follows the size.
    horizontal->setWidth(4);
    horizontal->setHeight(100);
    EXPECT_TRUE(horizontal->isVertical());
    EXPECT_EQ(shape(horizontal), QFrame::VLine);
    // A window that grows lengthens the locked rule, which stays vertical.
    vertical->setLockBottom(true);
    w->setHeight(600);
    // Pending events are processed so the window's resize reaches the locked rule before its
    // height is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(vertical->height(), 413 + 160);
    EXPECT_EQ(shape(vertical), QFrame::VLine);
}

TEST_F(FwButtonsTest, SeparatorTakesTheFocusByTabButNeverByAClick)
{
    auto field = fw::New<fw::TextField>();
    field->Constructor();
    // TabIndex 1 and 2 with TabStop set put the field before the rule; updateTabOrder below
    // applies that order to the window.
    fw::SetProperties_(*field, fw::PropertyListWriter()
                                   .integer("Left", 20)
                                   .integer("Top", 20)
                                   .integer("Width", 162)
                                   .integer("Height", 24)
                                   .integer("TabIndex", 1)
                                   .boolean("TabStop", true)
                                   .bytes());
    auto rule = fw::New<fw::Separator>();
    rule->Constructor();
    fw::SetProperties_(*rule, fw::PropertyListWriter()
                                  .integer("Left", 20)
                                  .integer("Top", 60)
                                  .integer("Width", 162)
                                  .integer("Height", 4)
                                  .integer("TabIndex", 2)
                                  .boolean("TabStop", true)
                                  .bytes());
    auto w = controls_test::NewWindow(400, 440);
    w->AddControl_("TextField1", field);
    w->AddControl_("Separator1", rule);
    w->updateTabOrder();
    w->Show();
    w->widget()->activateWindow();
    // Focus checks need an active window, so the test activates it and stops if it never becomes
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w->widget()));
    field->lineEdit()->setFocus();
    ASSERT_TRUE(field->lineEdit()->hasFocus());

    // A click on the rule leaves the focus in the field, where typing goes on.
    QTest::mouseClick(rule->widget(), Qt::LeftButton, {}, QPoint(80, 2));
    EXPECT_TRUE(field->lineEdit()->hasFocus());
    // The keys are sent to whatever widget has focus, so "ab" landing in Text proves the focus
    // really stayed in the field.
    QTest::keyClicks(QApplication::focusWidget(), "ab");
    EXPECT_EQ(field->Text(), "ab");

    // Tab, as its TabStop says, moves the focus on to the rule.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(rule->widget()->hasFocus());
}

TEST_F(FwButtonsTest, SeparatorPropertiesRaiseOffThreadAndTouchNothing)
{
    // The rule keeps its default properties here; the off-thread check relies on the window helper
    // alone.
    auto rule = fw::New<fw::Separator>();
    rule->Constructor();
    auto window = off_thread::ShownBetweenTwoFields("Separator1", rule);
    off_thread::ExpectPropertiesRefusedOffThread(*rule, *window->widget());
}
