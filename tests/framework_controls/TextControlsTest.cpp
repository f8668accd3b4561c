// TextField, Label, PopupMenu and ComboBox: texts, events and effects.

#include "ControlTestSupport.h"

#include "framework/Label.h"
#include "framework/PopupMenu.h"
#include "framework/PropertyList.h"
#include "framework/TextField.h"
#include "framework/Window.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <thread>

using controls_test::Count;
using controls_test::Events;

namespace {

// controls_test::Reset() runs before each test, so Count and Events start from what it leaves
// rather than from the previous test.
class FwTextControlsTest : public ::testing::Test {
protected:
    void SetUp() override { controls_test::Reset(); }
};

// A control made by New alone raises NilObjectException (see UnconstructedAndOffThreadUseRaise).
// Tests that use the widget therefore go through Constructor here first.
template <class T>
fw::Ref<T> make()
{
    auto c = fw::New<T>();
    c->Constructor();
    return c;
}

} // namespace

// ---------------------------------------------------------------- TextField

TEST_F(FwTextControlsTest, TextFieldTextChangeOncePerRealChange)
{
    // Record feeds Count, while the On handler collects the text that each TextChange sees. Both
    // are attached before the first change so neither misses it.
    auto tf = make<fw::TextField>();
    controls_test::Record(*tf, "TextChange");
    std::vector<std::string> seen;
    controls_test::On(*tf, "TextChange",
                      [&](fw::Object& s) { seen.push_back(static_cast<fw::TextField&>(s).Text()); });

    tf->setText("192.0.2.7");
    EXPECT_EQ(tf->Text(), "192.0.2.7");
    EXPECT_EQ(Count("TextChange"), 1);
    // Setting a text equal to the current one must not raise another event, so the count stays at
    // 1.
    tf->setText("192.0.2.7"); // the same text
    EXPECT_EQ(Count("TextChange"), 1);

    // Without moving the cursor to the end, "12" would be typed in front of the address instead of
    // after it.
    tf->lineEdit()->end(false); // a text set by code shows from its start
    QTest::keyClicks(tf->lineEdit(), "12"); // typed: one per change
    EXPECT_EQ(tf->Text(), "192.0.2.712");
    EXPECT_EQ(Count("TextChange"), 3);
    QTest::keyClick(tf->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(tf->Text(), "192.0.2.71");
    EXPECT_EQ(Count("TextChange"), 4);

    tf->setText("");
    EXPECT_EQ(Count("TextChange"), 5);
    // The entries are in event order: the set text, the two typed steps, the backspace back to
    // "...71", and the empty text.
    EXPECT_EQ(seen, (std::vector<std::string>{"192.0.2.7", "192.0.2.71", "192.0.2.712", "192.0.2.71", ""}));
}

TEST_F(FwTextControlsTest, TextFieldHandlerSeesNewTextAndMaySetItAgain)
{
    auto tf = make<fw::TextField>();
    std::vector<std::string> seen;
    controls_test::On(*tf, "TextChange", [&](fw::Object& s) {
        auto& f = static_cast<fw::TextField&>(s);
        seen.push_back(f.Text());
        // The handler sets the text again from inside its own event. The nested event sees "good",
        // and setting "good" again inside it is an unchanged text, so the chain stops after two
        // entries.
        if (f.Text() == "bad")
            f.setText("good");
    });
    tf->setText("bad");
    EXPECT_EQ(tf->Text(), "good");
    EXPECT_EQ(tf->lineEdit()->text(), QStringLiteral("good"));
    EXPECT_EQ(seen, (std::vector<std::string>{"bad", "good"}));
    EXPECT_TRUE(controls_test::Escaped().empty());
}

TEST_F(FwTextControlsTest, TextFieldTakesLongTextsAndKeepsBytes)
{
    auto tf = make<fw::TextField>();
    // LimitText 0 is set before the long text. The checks below then expect all 65508 bytes to be
    // kept, plus the two typed ones.
    fw::SetProperties_(*tf, fw::PropertyListWriter().integer("LimitText", 0).bytes());
    const std::string big(65508, 'x');
    tf->setText(big);
    EXPECT_EQ(tf->Text().size(), 65508u);
    // QString::size counts UTF-16 units. The text is all ASCII, so that count equals the byte
    // count.
    EXPECT_EQ(tf->lineEdit()->text().size(), 65508);
    QTest::keyClick(tf->lineEdit(), Qt::Key_End);
    QTest::keyClicks(tf->lineEdit(), "yz");
    EXPECT_EQ(tf->Text().size(), 65510u);

    // The text holds non-ASCII letters and a character outside the Basic Multilingual Plane.
    // Text() must return the same UTF-8 bytes it was given.
    const std::string utf8 = "Grüße → 👋";
    tf->setText(utf8);
    EXPECT_EQ(tf->Text(), utf8);

    // Edits made through the widget's own commands (the Edit menu's).
    tf->lineEdit()->selectAll();
    tf->lineEdit()->del();
    EXPECT_EQ(tf->Text(), "");
    // Undo restores the deleted text, and Text() follows the widget without any setText call.
    tf->lineEdit()->undo();
    EXPECT_EQ(tf->Text(), utf8);

    tf->setLimitText(3);
    EXPECT_EQ(tf->lineEdit()->maxLength(), 3);
}

TEST_F(FwTextControlsTest, TextFieldDesignProperties)
{
    auto tf = make<fw::TextField>();
    fw::PropertyListWriter list;
    // TextColor 0x00112233 shows up as QColor(0x11, 0x22, 0x33): the low three bytes are red,
    // green and blue. Alignment 3 gives right alignment and 2 gives centred, as the checks below
    // show.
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
    fw::SetProperties_(*tf, list.bytes());
    QLineEdit* e = tf->lineEdit();
    EXPECT_FALSE(e->hasFrame());
    EXPECT_EQ(e->echoMode(), QLineEdit::Password);
    EXPECT_EQ(e->palette().color(QPalette::Text), QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(e->palette().color(QPalette::Base), QColor(Qt::white));
    // TextSize 12 becomes a pixel size of 12, not a point size.
    EXPECT_EQ(e->font().pixelSize(), 12);
    EXPECT_TRUE(e->font().bold());
    EXPECT_EQ(e->placeholderText(), QStringLiteral("address"));
    EXPECT_EQ(e->text(), QStringLiteral("Is there anybody out there?"));
    EXPECT_TRUE(e->isReadOnly());
    EXPECT_TRUE(e->alignment() & Qt::AlignRight);
    tf->setAlignment(2);
    EXPECT_TRUE(e->alignment() & Qt::AlignHCenter);
    tf->setPassword(false);
    EXPECT_EQ(e->echoMode(), QLineEdit::Normal);

    // Size 0 and "System": the platform's font.
    tf->setTextSize(0);
    tf->setBold(false);
    // Once the size is 0 and the family is "System", both size and family must equal those of
    // QApplication's font.
    EXPECT_EQ(e->font().pointSizeF(), QApplication::font().pointSizeF());
    EXPECT_EQ(e->font().family(), QApplication::font().family());

    // Read-only takes no typing.
    controls_test::Record(*tf, "TextChange");
    QTest::keyClicks(e, "abc");
    // On a read-only field the typed keys change nothing, so no TextChange is raised.
    EXPECT_EQ(Count("TextChange"), 0);
}

TEST_F(FwTextControlsTest, UnconstructedAndOffThreadUseRaise)
{
    // None of these controls went through Constructor. Reading or setting text, or the list index,
    // raises NilObjectException.
    auto tf = fw::New<fw::TextField>();
    EXPECT_THROW(tf->Text(), fw::NilObjectException);
    EXPECT_THROW(tf->setText("x"), fw::NilObjectException);
    auto label = fw::New<fw::Label>();
    EXPECT_THROW(label->setText("x"), fw::NilObjectException);
    auto combo = fw::New<fw::ComboBox>();
    EXPECT_THROW(combo->Text(), fw::NilObjectException);
    EXPECT_THROW(combo->setListIndex(0), fw::NilObjectException);

    auto built = make<fw::TextField>();
    int raised = 0;
    // The control was made on this thread. From another thread, both setting and reading raise
    // ThreadAccessingUIException, so raised reaches 2. It is read only after join().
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

// -------------------------------------------------------------------- Label

TEST_F(FwTextControlsTest, LabelTextAndEffects)
{
    auto label = make<fw::Label>();
    fw::PropertyListWriter list;
    // Multiline gives word wrap. Transparent false gives a background that fills itself. TextColor
    // 0x00FF0000 gives pure red.
    list.string("Text", "Max log length (rows)")
        .integer("TextAlign", 2)
        .color("TextColor", 0x00FF0000)
        .boolean("Multiline", true)
        .boolean("Selectable", true)
        .boolean("Transparent", false)
        .string("TextFont", "System")
        .single("TextSize", 9)
        .boolean("Italic", true);
    fw::SetProperties_(*label, list.bytes());
    QLabel* q = label->label();
    EXPECT_EQ(q->text(), QStringLiteral("Max log length (rows)"));
    // The text format is plain, so markup is shown as written. The "<b>not bold</b>" check below
    // relies on this.
    EXPECT_EQ(q->textFormat(), Qt::PlainText);
    EXPECT_TRUE(q->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(q->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_TRUE(q->wordWrap());
    EXPECT_TRUE(q->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(q->autoFillBackground());
    EXPECT_TRUE(q->font().italic());
    EXPECT_EQ(q->font().pixelSize(), 9);

    // TextAlign 0, 2 and 3 map to left, centred and right.
    label->setTextAlign(3);
    EXPECT_TRUE(q->alignment() & Qt::AlignRight);
    label->setTextAlign(0);
    EXPECT_TRUE(q->alignment() & Qt::AlignLeft);
    label->setText("<b>not bold</b>");
    EXPECT_EQ(label->Text(), "<b>not bold</b>");
    EXPECT_EQ(q->text(), QStringLiteral("<b>not bold</b>"));
}

// ---------------------------------------------------------------- PopupMenu

TEST_F(FwTextControlsTest, PopupMenuItemsAndInitialIndex)
{
    auto popup = make<fw::PopupMenu>();
    controls_test::Record(*popup, "Change");
    // InitialValue is split at "\r" into two items. ListIndex 0 then chooses the first item, and
    // that choice is the one Change counted below.
    fw::SetProperties_(*popup, fw::PropertyListWriter()
                                   .string("InitialValue", "Highlight IP number\rFilter IP number")
                                   .integer("ListIndex", 0)
                                   .bytes());
    EXPECT_EQ(popup->ListCount(), 2);
    EXPECT_EQ(popup->List(0), "Highlight IP number");
    EXPECT_EQ(popup->List(1), "Filter IP number");
    EXPECT_EQ(popup->ListIndex(), 0);
    EXPECT_EQ(popup->Text(), "Highlight IP number");
    EXPECT_EQ(popup->comboBox()->currentText(), QStringLiteral("Highlight IP number"));
    EXPECT_FALSE(popup->comboBox()->isEditable());
    EXPECT_EQ(popup->InitialValue(), "Highlight IP number\rFilter IP number");
    EXPECT_EQ(Count("Change"), 1); // from -1 to 0
    // With 2 items, index 2 is out of range both for choosing and for reading.
    EXPECT_THROW(popup->setListIndex(2), fw::OutOfBoundsException);
    EXPECT_THROW(popup->List(2), fw::OutOfBoundsException);
}

TEST_F(FwTextControlsTest, PopupMenuChangeOncePerRealChange)
{
    auto popup = make<fw::PopupMenu>();
    // Items alone leave the index at -1.
    popup->setInitialValue("a\rb\rc");
    EXPECT_EQ(popup->ListIndex(), -1); // items alone choose nothing
    controls_test::Record(*popup, "Change");

    // The count goes: choose 1 gives 1, the same index again stays at 1, and -1 gives 2.
    popup->setListIndex(1);
    EXPECT_EQ(Count("Change"), 1);
    popup->setListIndex(1);
    EXPECT_EQ(Count("Change"), 1);
    popup->setListIndex(-1);
    EXPECT_EQ(popup->ListIndex(), -1);
    EXPECT_EQ(Count("Change"), 2);

    // By the user: the keyboard on the closed popup.
    popup->setListIndex(0);
    QTest::keyClick(popup->comboBox(), Qt::Key_Down);
    EXPECT_EQ(popup->ListIndex(), 1);
    EXPECT_EQ(Count("Change"), 4);

    // Removing an item above the chosen one: the same item stays, silently.
    popup->setListIndex(2);
    popup->RemoveRow(0);
    EXPECT_EQ(popup->ListIndex(), 1);
    EXPECT_EQ(popup->Text(), "c");
    EXPECT_EQ(Count("Change"), 5);
    // Removing the chosen one: none is chosen.
    popup->RemoveRow(1);
    EXPECT_EQ(popup->ListIndex(), -1);
    EXPECT_EQ(Count("Change"), 6);
    popup->AddRow("d");
    EXPECT_EQ(popup->ListIndex(), -1);
    popup->setListIndex(0);
    popup->DeleteAllRows();
    EXPECT_EQ(popup->ListIndex(), -1);
    EXPECT_EQ(Count("Change"), 8);
}

// ----------------------------------------------------------------- ComboBox

namespace {

fw::Ref<fw::ComboBox> portBox()
{
    auto combo = make<fw::ComboBox>();
    // The items are 1024, 6060 and 65535. ListIndex 1 chooses "6060", and AutoComplete false
    // leaves the combo box without a completer.
    fw::SetProperties_(*combo, fw::PropertyListWriter()
                                   .string("InitialValue", "1024\r6060\r65535")
                                   .integer("ListIndex", 1)
                                   .boolean("AutoComplete", false)
                                   .bytes());
    return combo;
}

} // namespace

TEST_F(FwTextControlsTest, ComboBoxStartsOnItsListIndexWithoutCompleter)
{
    auto combo = portBox();
    EXPECT_EQ(combo->ListIndex(), 1);
    EXPECT_EQ(combo->Text(), "6060");
    EXPECT_TRUE(combo->comboBox()->isEditable());
    EXPECT_EQ(combo->comboBox()->completer(), nullptr);
    // NoInsert keeps typed text out of the item list.
    EXPECT_EQ(combo->comboBox()->insertPolicy(), QComboBox::NoInsert);
    combo->setAutoComplete(true);
    EXPECT_NE(combo->comboBox()->completer(), nullptr);
}

TEST_F(FwTextControlsTest, ComboBoxEventsByCodeAndByUser)
{
    auto combo = portBox();
    controls_test::Record(*combo, "TextChanged");
    controls_test::Record(*combo, "Change");

    // Setting the text the box already holds raises nothing.
    combo->setText("6060"); // the text it has
    EXPECT_TRUE(Events().empty());
    combo->setText("7000");
    EXPECT_EQ(Events(), std::vector<std::string>{"TextChanged"});
    // The text "7000" matches no item, and the index stays at 1 because setting text never changes
    // the chosen item.
    EXPECT_EQ(combo->ListIndex(), 1); // typing or setting text chooses no item

    Events().clear();
    // Choosing an item sets its text first, so TextChanged comes before Change.
    combo->setListIndex(2); // choosing an item sets its text: TextChanged, then Change
    EXPECT_EQ(combo->Text(), "65535");
    EXPECT_EQ(Events(), (std::vector<std::string>{"TextChanged", "Change"}));
    Events().clear();
    combo->setListIndex(2);
    EXPECT_TRUE(Events().empty());

    // The user types: one TextChanged per keystroke, no Change.
    QLineEdit* edit = combo->comboBox()->lineEdit();
    edit->selectAll();
    // "80" is typed over a selected text, giving two keystrokes and two TextChanged events. Typing
    // never raises Change.
    QTest::keyClicks(edit, "80");
    EXPECT_EQ(combo->Text(), "80");
    EXPECT_EQ(Events(), (std::vector<std::string>{"TextChanged", "TextChanged"}));

    // The user picks another item with the keyboard.
    Events().clear();
    // Up moves from the item at index 2 to index 1. That is a choice by the user, so it raises
    // both events in the same order as when code chooses an item.
    QTest::keyClick(combo->comboBox(), Qt::Key_Up);
    EXPECT_EQ(combo->ListIndex(), 1);
    EXPECT_EQ(combo->Text(), "6060");
    EXPECT_EQ(Events(), (std::vector<std::string>{"TextChanged", "Change"}));
}

TEST_F(FwTextControlsTest, ComboBoxTextCorrectedInsideTextChanged)
{
    auto combo = portBox();
    std::vector<std::string> seen;
    int messages = 0;
    // The port rebind: a value out of range is corrected inside the event.
    controls_test::On(*combo, "TextChanged", [&](fw::Object& s) {
        auto& box = static_cast<fw::ComboBox&>(s);
        seen.push_back(box.Text());
        const std::string text = box.Text();
        const long value = text.empty() ? 0 : std::strtol(text.c_str(), nullptr, 10);
        if (value < 1024) {
            box.setText("1024");
            ++messages;
        } else if (value > 65535) {
            box.setText("65535");
            ++messages;
        }
    });

    // "99999" is above 65535, so the handler sets "65535". The nested TextChanged sees a value in
    // range and changes nothing, so there are two entries and one correction.
    combo->setText("99999");
    EXPECT_EQ(combo->Text(), "65535");
    EXPECT_EQ(combo->comboBox()->currentText(), QStringLiteral("65535"));
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"99999", "65535"}));

    // Typed over a selected text: the first digit is below 1024.
    seen.clear();
    messages = 0;
    QLineEdit* edit = combo->comboBox()->lineEdit();
    edit->selectAll();
    // The key replaces the selection, giving "5", which is below 1024 and is corrected to "1024".
    // Both Text() and the line edit must show the corrected text.
    QTest::keyClick(edit, Qt::Key_5);
    EXPECT_EQ(combo->Text(), "1024");
    EXPECT_EQ(edit->text(), QStringLiteral("1024"));
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"5", "1024"}));
    // Typing goes on from the corrected text.
    QTest::keyClick(edit, Qt::Key_End);
    // Appending "0" gives 10240, which is within 1024..65535, so no correction follows.
    QTest::keyClick(edit, Qt::Key_0);
    EXPECT_EQ(combo->Text(), "10240");
    EXPECT_TRUE(controls_test::Escaped().empty());
}

TEST_F(FwTextControlsTest, ComboBoxInitialValueKeepsTypedText)
{
    auto combo = make<fw::ComboBox>();
    combo->setText("typed");
    controls_test::Record(*combo, "TextChanged");
    controls_test::Record(*combo, "Change");
    // Loading items after text was typed keeps that text, chooses nothing, and raises no event.
    // AddRow then adds a third item in the same quiet way.
    combo->setInitialValue("a\rb");
    EXPECT_EQ(combo->Text(), "typed");
    EXPECT_EQ(combo->ListIndex(), -1);
    combo->AddRow("c");
    EXPECT_EQ(combo->Text(), "typed");
    EXPECT_EQ(combo->ListCount(), 3);
    EXPECT_TRUE(Events().empty());
}
