// PopupMenu and ComboBox: items, texts and their Change and TextChanged
// events by code and by the user.

#include "support/ControlTestSupport.h"
#include "support/OffThreadProperties.h"

#include "framework/PopupMenu.h"
#include "framework/PropertyList.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

using controls_test::Count;
using controls_test::Events;

namespace {

using FwTextControlsTest = controls_test::ControlTest;
using controls_test::Constructed;

} // namespace

TEST_F(FwTextControlsTest, PopupMenuItemsAndInitialIndex)
{
    auto popup = Constructed<fw::PopupMenu>();
    // Change is recorded from here on, so the count below includes the Change caused by the list's
    // own ListIndex entry.
    controls_test::Record(*popup, "Change");
    // InitialValue separates items with carriage returns; the items are added before ListIndex 0
    // is applied, which moves the choice from -1 to 0.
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
    // Valid indexes run from -1, meaning none, to ListCount minus one, so 2 is one past the end
    // for two items.
    EXPECT_THROW(popup->setListIndex(2), fw::OutOfBoundsException);
    EXPECT_THROW(popup->List(2), fw::OutOfBoundsException);
}

TEST_F(FwTextControlsTest, PopupMenuChangeOncePerRealChange)
{
    auto popup = Constructed<fw::PopupMenu>();
    popup->setInitialValue("a\rb\rc");
    EXPECT_EQ(popup->ListIndex(), -1); // items alone choose nothing
    controls_test::Record(*popup, "Change");

    // Change fires only when the index really moves: 1 to 1 adds nothing, and 1 to -1 is the
    // second.
    popup->setListIndex(1);
    EXPECT_EQ(Count("Change"), 1);
    popup->setListIndex(1);
    EXPECT_EQ(Count("Change"), 1);
    popup->setListIndex(-1);
    EXPECT_EQ(popup->ListIndex(), -1);
    EXPECT_EQ(Count("Change"), 2);

    // By the user: the keyboard on the closed popup.
    popup->setListIndex(0);
    // setListIndex(0) from -1 was Change 3; Down on the closed popup moves from 0 to 1, Change 4.
    QTest::keyClick(popup->comboBox(), Qt::Key_Down);
    EXPECT_EQ(popup->ListIndex(), 1);
    EXPECT_EQ(Count("Change"), 4);

    // Removing an item above the chosen one: the same item stays, silently.
    popup->setListIndex(2);
    // setListIndex(2) was Change 5; removing row 0 shifts "c" from 2 to 1, and that shift fires no
    // Change, so the count stays 5.
    popup->RemoveRow(0);
    EXPECT_EQ(popup->ListIndex(), 1);
    EXPECT_EQ(popup->Text(), "c");
    EXPECT_EQ(Count("Change"), 5);
    // Removing the chosen one: none is chosen.
    popup->RemoveRow(1);
    // Removing the chosen row drops the index to -1, which counts as a change: 6.
    EXPECT_EQ(popup->ListIndex(), -1);
    EXPECT_EQ(Count("Change"), 6);
    popup->AddRow("d");
    EXPECT_EQ(popup->ListIndex(), -1);
    // AddRow chooses nothing; this setListIndex(0) is Change 7 and DeleteAllRows, going back to
    // -1, is Change 8.
    popup->setListIndex(0);
    popup->DeleteAllRows();
    EXPECT_EQ(popup->ListIndex(), -1);
    EXPECT_EQ(Count("Change"), 8);
}

// ----------------------------------------------------------------- ComboBox

namespace {

fw::Ref<fw::ComboBox> portBox()
{
    // An editable ComboBox of three port numbers with the middle one, 6060, chosen and
    // AutoComplete off.
    auto combo = Constructed<fw::ComboBox>();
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
    // AutoComplete false leaves the combo with no completer, and NoInsert keeps typed text from
    // becoming a new item.
    EXPECT_EQ(combo->comboBox()->completer(), nullptr);
    EXPECT_EQ(combo->comboBox()->insertPolicy(), QComboBox::NoInsert);
    combo->setAutoComplete(true);
    EXPECT_NE(combo->comboBox()->completer(), nullptr);
}

TEST_F(FwTextControlsTest, ComboBoxEventsByCodeAndByUser)
{
    auto combo = portBox();
    controls_test::Record(*combo, "TextChanged");
    controls_test::Record(*combo, "Change");

    // Setting the text it already shows fires nothing at all.
    combo->setText("6060"); // the text it has
    EXPECT_TRUE(Events().empty());
    combo->setText("7000");
    EXPECT_EQ(Events(), std::vector<std::string>{"TextChanged"});
    // Setting text fires only TextChanged, and the index stays 1 although "7000" matches no item.
    EXPECT_EQ(combo->ListIndex(), 1); // typing or setting text chooses no item

    Events().clear();
    // From index 1 to 2 the text changes first, so the order is TextChanged then Change.
    combo->setListIndex(2); // choosing an item sets its text: TextChanged, then Change
    EXPECT_EQ(combo->Text(), "65535");
    EXPECT_EQ(Events(), (std::vector<std::string>{"TextChanged", "Change"}));
    Events().clear();
    // Choosing the index already chosen fires neither event.
    combo->setListIndex(2);
    EXPECT_TRUE(Events().empty());

    // The user types: one TextChanged per keystroke, no Change.
    QLineEdit* edit = combo->comboBox()->lineEdit();
    // The selection makes the first key replace "65535", so two keys give two texts, "8" and "80".
    edit->selectAll();
    QTest::keyClicks(edit, "80");
    EXPECT_EQ(combo->Text(), "80");
    EXPECT_EQ(Events(), (std::vector<std::string>{"TextChanged", "TextChanged"}));

    // The user picks another item with the keyboard.
    Events().clear();
    // The index is still 2 after typing, so Up moves to 1 and sets the text "6060", firing
    // TextChanged before Change.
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
        // An empty text counts as 0 and is raised to 1024 instead of being passed to strtol.
        const long value = text.empty() ? 0 : std::strtol(text.c_str(), nullptr, 10);
        if (value < 1024) {
            box.setText("1024");
            ++messages;
        } else if (value > 65535) {
            box.setText("65535");
            ++messages;
        }
    });

    // 99999 is above 65535, so the handler sets 65535; the framework text and the Qt combo must
    // both show the corrected value.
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
    // One key over the full selection leaves "5", below 1024, so the line edit itself is rewritten
    // to "1024".
    QTest::keyClick(edit, Qt::Key_5);
    EXPECT_EQ(combo->Text(), "1024");
    EXPECT_EQ(edit->text(), QStringLiteral("1024"));
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"5", "1024"}));
    // Typing goes on from the corrected text.
    QTest::keyClick(edit, Qt::Key_End);
    // With the cursor after the corrected text, typing 0 gives 10240, which lies in range and is
    // left alone.
    QTest::keyClick(edit, Qt::Key_0);
    EXPECT_EQ(combo->Text(), "10240");
    EXPECT_TRUE(controls_test::Escaped().empty());
}

TEST_F(FwTextControlsTest, ComboBoxInitialValueKeepsTypedText)
{
    auto combo = Constructed<fw::ComboBox>();
    // The text is typed before any items exist; adding items afterwards must neither replace it,
    // choose an item nor fire an event.
    combo->setText("typed");
    controls_test::Record(*combo, "TextChanged");
    controls_test::Record(*combo, "Change");
    combo->setInitialValue("a\rb");
    EXPECT_EQ(combo->Text(), "typed");
    EXPECT_EQ(combo->ListIndex(), -1);
    combo->AddRow("c");
    EXPECT_EQ(combo->Text(), "typed");
    EXPECT_EQ(combo->ListCount(), 3);
    EXPECT_TRUE(Events().empty());
}

// With three items and the first chosen, a ListIndex one higher is valid too.
TEST_F(FwTextControlsTest, PopupMenuAndComboBoxPropertiesRaiseOffThreadAndTouchNothing)
{
    // Both controls go through the same PopupMenu reference: a bare PopupMenu and the editable
    // port box.
    for (fw::Ref<fw::PopupMenu> popup :
         {fw::Ref<fw::PopupMenu>(Constructed<fw::PopupMenu>()), fw::Ref<fw::PopupMenu>(portBox())}) {
        SCOPED_TRACE(popup->classTable().name);
        auto window = off_thread::ShownBetweenTwoFields("PopupMenu1", popup);
        // Whatever each control started with, both get the same three items with the first chosen
        // before the off-thread checks.
        fw::SetProperties_(*popup, fw::PropertyListWriter()
                                       .string("InitialValue", "1024\r6060\r65535")
                                       .integer("ListIndex", 0)
                                       .bytes());
        off_thread::ExpectPropertiesRefusedOffThread(*popup, *window->widget());
    }
}
