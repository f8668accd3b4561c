// TextField: its text, its TextChange event and its design-time effects.

#include "support/ControlTestSupport.h"
#include "support/OffThreadProperties.h"

#include "framework/Label.h"
#include "framework/PopupMenu.h"
#include "framework/PropertyList.h"
#include "framework/TextField.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include <thread>

using controls_test::Count;

namespace {

using FwTextControlsTest = controls_test::ControlTest;
using controls_test::Constructed;

} // namespace

// TextChange must fire once for each real change to the text, and not at all when the same text is
// set again.
TEST_F(FwTextControlsTest, TextFieldTextChangeOncePerRealChange)
{
    auto tf = Constructed<fw::TextField>();
    controls_test::Record(*tf, "TextChange");
    std::vector<std::string> seen;
    // The handler reads Text() while it runs, so the list seen records the new text each event
    // carries.
    controls_test::On(*tf, "TextChange",
                      [&](fw::Object& s) { seen.push_back(static_cast<fw::TextField&>(s).Text()); });

    tf->setText("192.0.2.7");
    EXPECT_EQ(tf->Text(), "192.0.2.7");
    EXPECT_EQ(Count("TextChange"), 1);
    tf->setText("192.0.2.7"); // the same text
    EXPECT_EQ(Count("TextChange"), 1);

    // end(false) moves the cursor to the end without selecting anything, so the keys typed next
    // are appended rather than inserted at the start.
    tf->lineEdit()->end(false); // a text set by code shows from its start
    // Two typed characters are two separate changes, so the count goes from 1 to 3.
    QTest::keyClicks(tf->lineEdit(), "12"); // typed: one per change
    EXPECT_EQ(tf->Text(), "192.0.2.712");
    EXPECT_EQ(Count("TextChange"), 3);
    QTest::keyClick(tf->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(tf->Text(), "192.0.2.71");
    EXPECT_EQ(Count("TextChange"), 4);

    tf->setText("");
    EXPECT_EQ(Count("TextChange"), 5);
    EXPECT_EQ(seen, (std::vector<std::string>{"192.0.2.7", "192.0.2.71", "192.0.2.712", "192.0.2.71", ""}));
}

TEST_F(FwTextControlsTest, TextFieldHandlerSeesNewTextAndMaySetItAgain)
{
    auto tf = Constructed<fw::TextField>();
    std::vector<std::string> seen;
    controls_test::On(*tf, "TextChange", [&](fw::Object& s) {
        auto& f = static_cast<fw::TextField&>(s);
        seen.push_back(f.Text());
        // Setting "good" from inside the handler raises a second TextChange; since "good" is not
        // "bad", the handler stops after two calls.
        if (f.Text() == "bad")
            f.setText("good");
    });
    tf->setText("bad");
    EXPECT_EQ(tf->Text(), "good");
    EXPECT_EQ(tf->lineEdit()->text(), QStringLiteral("good"));
    EXPECT_EQ(seen, (std::vector<std::string>{"bad", "good"}));
    // Escaped must stay empty, meaning the nested setText let no exception escape from the
    // handler.
    EXPECT_TRUE(controls_test::Escaped().empty());
}

TEST_F(FwTextControlsTest, TextFieldTakesLongTextsAndKeepsBytes)
{
    auto tf = Constructed<fw::TextField>();
    // LimitText 0 must lift the length cap, because 65508 characters exceed QLineEdit's default
    // maxLength of 32767.
    fw::SetProperties_(*tf, fw::PropertyListWriter().integer("LimitText", 0).bytes());
    const std::string big(65508, 'x');
    tf->setText(big);
    EXPECT_EQ(tf->Text().size(), 65508u);
    // The QString length equals the byte count here only because 'x' is a single byte in UTF-8.
    EXPECT_EQ(tf->lineEdit()->text().size(), 65508);
    QTest::keyClick(tf->lineEdit(), Qt::Key_End);
    QTest::keyClicks(tf->lineEdit(), "yz");
    // Typing after End appends the two keys, so the length becomes 65508 + 2 = 65510.
    EXPECT_EQ(tf->Text().size(), 65510u);

    const std::string utf8 = "Grüße → 👋";
    tf->setText(utf8);
    // The text must come back byte for byte, including multi-byte characters and an emoji that
    // QString stores as two code units.
    EXPECT_EQ(tf->Text(), utf8);

    // Edits made through the widget's own commands (the Edit menu's).
    tf->lineEdit()->selectAll();
    tf->lineEdit()->del();
    EXPECT_EQ(tf->Text(), "");
    // Undo in the widget restores the deleted text, and Text reports the restored bytes.
    tf->lineEdit()->undo();
    EXPECT_EQ(tf->Text(), utf8);

    tf->setLimitText(3);
    // setLimitText passes its value straight through to the line edit's maxLength.
    EXPECT_EQ(tf->lineEdit()->maxLength(), 3);
}

TEST_F(FwTextControlsTest, TextFieldDesignProperties)
{
    auto tf = Constructed<fw::TextField>();
    fw::PropertyListWriter list;
    list.boolean("Border", false)
        .boolean("Password", true)
        .color("TextColor", 0x00112233)
        .color("BackColor", 0x00FFFFFF)
        .string("TextFont", "System")
        .single("TextSize", 12)
        .boolean("Bold", true)
        .string("CueText", "address")
        .string("Text", "Is there anybody out there?")
        .boolean("ReadOnly", true)
        .integer("Alignment", 3)
        .boolean("AutomaticallyCheckSpelling", false);
    // All of these properties are applied in one call; the checks that follow read them back from
    // the QLineEdit itself.
    fw::SetProperties_(*tf, list.bytes());
    QLineEdit* e = tf->lineEdit();
    EXPECT_FALSE(e->hasFrame());
    EXPECT_EQ(e->echoMode(), QLineEdit::Password);
    // The colour value 0x00112233 is expected to become red 0x11, green 0x22, blue 0x33 in the
    // text palette.
    EXPECT_EQ(e->palette().color(QPalette::Text), QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(e->palette().color(QPalette::Base), QColor(Qt::white));
    // TextSize 12 is expected as a pixel size, whereas size 0 below falls back to the application
    // font's point size.
    EXPECT_EQ(e->font().pixelSize(), 12);
    EXPECT_TRUE(e->font().bold());
    EXPECT_EQ(e->placeholderText(), QStringLiteral("address"));
    EXPECT_EQ(e->text(), QStringLiteral("Is there anybody out there?"));
    EXPECT_TRUE(e->isReadOnly());
    // Alignment 3 is expected to align right, and setAlignment(2) to centre the text.
    EXPECT_TRUE(e->alignment() & Qt::AlignRight);
    tf->setAlignment(2);
    EXPECT_TRUE(e->alignment() & Qt::AlignHCenter);
    tf->setPassword(false);
    EXPECT_EQ(e->echoMode(), QLineEdit::Normal);

    // Size 0 and "System": the platform's font.
    tf->setTextSize(0);
    tf->setBold(false);
    EXPECT_EQ(e->font().pointSizeF(), QApplication::font().pointSizeF());
    EXPECT_EQ(e->font().family(), QApplication::font().family());

    // Read-only takes no typing.
    controls_test::Record(*tf, "TextChange");
    QTest::keyClicks(e, "abc");
    // ReadOnly came from the property list, so typing changes nothing and TextChange never fires.
    EXPECT_EQ(Count("TextChange"), 0);
}

TEST_F(FwTextControlsTest, UnconstructedAndOffThreadUseRaise)
{
    auto tf = fw::New<fw::TextField>();
    // Controls that never ran Constructor throw NilObjectException on reads and writes alike,
    // across text fields, labels and combo boxes.
    EXPECT_THROW(tf->Text(), fw::NilObjectException);
    EXPECT_THROW(tf->setText("x"), fw::NilObjectException);
    auto label = fw::New<fw::Label>();
    EXPECT_THROW(label->setText("x"), fw::NilObjectException);
    auto combo = fw::New<fw::ComboBox>();
    EXPECT_THROW(combo->Text(), fw::NilObjectException);
    EXPECT_THROW(combo->setListIndex(0), fw::NilObjectException);

    auto built = Constructed<fw::TextField>();
    int raised = 0;
    // From another thread, both the setter and the getter must throw ThreadAccessingUIException;
    // join waits for the thread before raised is checked.
    std::thread t([&] {
        try {
            built->setText("x");
        } catch (const fw::ThreadAccessingUIException&) {
            ++raised;
        }
        try {
            built->Text();
        } catch (const fw::ThreadAccessingUIException&) {
            ++raised;
        }
    });
    t.join();
    EXPECT_EQ(raised, 2);
}

TEST_F(FwTextControlsTest, TextFieldPropertiesRaiseOffThreadAndTouchNothing)
{
    auto tf = Constructed<fw::TextField>();
    auto window = off_thread::ShownBetweenTwoFields("TextField1", tf);
    // Setting a known, non-empty Text first gives the off-thread check a value that the refused
    // calls must leave unchanged.
    fw::SetProperties_(*tf, fw::PropertyListWriter().string("Text", "255.255.255.255").bytes());
    off_thread::ExpectPropertiesRefusedOffThread(*tf, *window->widget());
}
