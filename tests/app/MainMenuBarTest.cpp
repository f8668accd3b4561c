// The main menu bar: its table, its one shared instance, Quit, and the Edit
// items on the focused text field and on the log.
#include "support/FailingOperation.h"
#include "support/ProgramFixture.h"

#include "framework/Listbox.h"
#include "framework/MenuItem.h"
#include "framework/TextField.h"

#include <QLineEdit>
#include <QTest>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct ExpectedEntry {
    const char* name;
    const char* text;
    const char* shortcut; // nullptr: never set
    bool quits;
};

const ExpectedEntry kFile[] = {
    {"FileQuit", "&Quit", "Cmd+Q", true},
};

const ExpectedEntry kEdit[] = {
    {"EditUndo", "&Undo", "Cmd+Z", false},   {"EditSeparator1", "-", nullptr, false},
    {"EditCut", "Cu&t", "Cmd+X", false},     {"EditCopy", "&Copy", "Cmd+C", false},
    {"EditPaste", "&Paste", "Cmd+V", false}, {"EditClear", "&Delete", "", false},
    {"EditSeparator2", "-", nullptr, false}, {"EditSelectAll", "Select &All", "Cmd+A", false},
};

void expectMenu(const fw::Ref<fw::MenuItem>& menu, const char* name, const char* text,
                std::span<const ExpectedEntry> entries)
{
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->name(), name);
    EXPECT_EQ(menu->text(), text);
    ASSERT_TRUE(menu->keyboardShortcut().has_value());
    EXPECT_EQ(*menu->keyboardShortcut(), "");
    EXPECT_TRUE(menu->autoEnable());
    EXPECT_TRUE(menu->visible());
    ASSERT_EQ(menu->Count(), int(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].name);
        fw::Ref<fw::MenuItem> item = menu->Item(int(i));
        EXPECT_EQ(item->name(), entries[i].name);
        EXPECT_EQ(item->text(), entries[i].text);
        if (entries[i].shortcut) {
            ASSERT_TRUE(item->keyboardShortcut().has_value());
            EXPECT_EQ(*item->keyboardShortcut(), entries[i].shortcut);
        } else {
            EXPECT_FALSE(item->keyboardShortcut().has_value());
        }
        EXPECT_EQ(item->isA(fw::QuitMenuItem::ClassTable_()), entries[i].quits);
        EXPECT_TRUE(item->autoEnable());
        EXPECT_TRUE(item->visible());
        // A "-" is a bare rule on the Qt side: no text that a style could
        // draw beside the line.
        const bool rule = std::string(entries[i].text) == "-";
        EXPECT_EQ(item->isSeparator(), rule);
        EXPECT_EQ(item->action()->isSeparator(), rule);
        EXPECT_EQ(item->action()->text().isEmpty(), rule);
    }
}

} // namespace

using MenuBarTest = ProgramTest;

TEST_F(MenuBarTest, holdsFileThenEditExactlyAsTheTableSays)
{
    fw::Ref<orvandel::MainMenuBar> bar = orvandel::accessors::MainMenuBar();
    ASSERT_EQ(bar->Count(), 2);
    expectMenu(bar->Item(0), "FileMenu", "&File", kFile);
    expectMenu(bar->Item(1), "EditMenu", "&Edit", kEdit);
    EXPECT_EQ(bar->Child("FileMenu"), bar->Item(0));
    EXPECT_FALSE(bar->Child("FileQuit")); // a child of File, not of the bar
    EXPECT_EQ(bar->classTable().name, "MainMenuBar.MainMenuBar");
}

TEST_F(MenuBarTest, isOneSharedBarShownByApplicationAndWindow)
{
    fw::Ref<orvandel::MainMenuBar> first = orvandel::accessors::MainMenuBar();
    EXPECT_EQ(first, orvandel::accessors::MainMenuBar());
    EXPECT_EQ(first.get(), orvandel::accessors::App()->menuBar().get());
    EXPECT_EQ(first.get(), window->menuBar().get());

    // Built once: the window's Qt menu bar shows one File and one Edit menu.
    QMenuBar* shown = window->widget()->menuBar();
    ASSERT_TRUE(shown);
    QStringList titles;
    for (QAction* a : shown->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit"}));
}

TEST_F(MenuBarTest, shortcutsUseTheCommandKey)
{
    EXPECT_EQ(window->FileQuit()->action()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(window->EditSelectAll()->action()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
    EXPECT_TRUE(window->EditClear()->action()->shortcut().isEmpty());
}

TEST_F(MenuBarTest, sharedSlotIsEmptiedByTheFinaliserAndRebuiltOnNextUse)
{
    fw::Ref<orvandel::MainMenuBar> before = orvandel::accessors::MainMenuBar();
    orvandel::MainMenuBar::implicitInstanceExit_();
    EXPECT_FALSE(orvandel::MainMenuBar::implicitInstance_());
    orvandel::MainMenuBar::implicitInstanceExit_(); // empty slot: nothing to do
    fw::Ref<orvandel::MainMenuBar> after = orvandel::accessors::MainMenuBar();
    EXPECT_NE(before, after);
    EXPECT_EQ(after->Count(), 2);
}

TEST_F(MenuBarTest, editItemsWorkOnTheFocusedTextField)
{
    fw::Ref<fw::TextField> field = window->TextField4();
    window->widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window->widget()));
    field->lineEdit()->setFocus();
    field->lineEdit()->selectAll();
    window->EditClear()->choose();
    EXPECT_EQ(field->Text(), "");
    window->EditUndo()->choose();
    EXPECT_EQ(field->Text(), "Is there anybody out there?");
}

namespace {

// Two log rows: a short one, and one far longer than a row can show, so
// that a copy of what is drawn would lose its end.
const std::string kShortRow = "12:00:00 127.0.0.1:5000 hello";
const std::string kLongRow = "12:00:01 127.0.0.1:5000 " + std::string(65507, 'x') + " the end";

struct LogCopyCase {
    const char* name;
    std::optional<int> listIndex; // set once the log has the focus; none: not set
    std::vector<const char*> enabled; // the Edit items enabled on the log
    std::optional<std::string> copied; // what Copy puts on the clipboard; none: nothing
};

void PrintTo(const LogCopyCase& c, std::ostream* os)
{
    *os << c.name;
}

// The log focused, in the main window, with the two rows in it.
class EditMenuOnTheLog : public ProgramTest, public ::testing::WithParamInterface<LogCopyCase> {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        log = window->Listbox1();
        log->InsertRow(0, kLongRow);
        log->InsertRow(0, kShortRow);
        window->widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window->widget()));
        // Coming into focus, the view makes its first row current (not
        // selected); ListIndex -1 then leaves it with no current row.
        log->view()->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), log->view());
        if (GetParam().listIndex)
            log->setListIndex(*GetParam().listIndex);
    }

    // The clipboard after `copy`, which starts from a text of its own.
    std::string clipboardAfter(const std::function<void()>& copy)
    {
        QGuiApplication::clipboard()->setText("on the clipboard before");
        copy();
        return QGuiApplication::clipboard()->text().toStdString();
    }

    void pressCopyKey() { QTest::keyClick(log->view(), Qt::Key_C, Qt::ControlModifier); }

    std::string expectedClipboard() const { return GetParam().copied.value_or("on the clipboard before"); }

    fw::Ref<fw::Listbox> log;
};

} // namespace

// The Edit menu follows the keys on the log: Copy, and only Copy, works on
// its current row, and copies the whole row as the Copy key does.
TEST_P(EditMenuOnTheLog, copyIsEnabledAndCopiesTheWholeRowAsTheKeyDoes)
{
    const LogCopyCase& c = GetParam();
    EXPECT_EQ(clipboardAfter([&] { pressCopyKey(); }), expectedClipboard()) << "the Copy key";

    QMenu* edit = window->EditMenu()->menu();
    edit->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(edit));
    for (const ExpectedEntry& entry : kEdit) {
        if (std::string(entry.text) == "-")
            continue;
        SCOPED_TRACE(entry.name);
        const bool wanted =
            std::ranges::any_of(c.enabled, [&](std::string_view name) { return name == entry.name; });
        EXPECT_EQ(window->EditMenu()->Child(entry.name)->action()->isEnabled(), wanted);
    }

    // Chosen with the mouse, as a user does.
    QAction* copy = window->EditCopy()->action();
    EXPECT_EQ(clipboardAfter([&] {
                  QTest::mouseClick(edit, Qt::LeftButton, {}, edit->actionGeometry(copy).center());
                  edit->close();
              }),
              expectedClipboard())
        << "Edit > Copy";
    EXPECT_EQ(QApplication::focusWidget(), log->view());

    // And the key again, now that the menu has shown. The view took the
    // focus back from the menu, which made a row current if none was.
    if (c.listIndex)
        log->setListIndex(*c.listIndex);
    EXPECT_EQ(clipboardAfter([&] { pressCopyKey(); }), expectedClipboard()) << "the Copy key after the menu";
    EXPECT_EQ(log->ListCount(), 2);
    EXPECT_EQ(log->ListIndex(), c.listIndex.value_or(-1));
}

INSTANTIATE_TEST_SUITE_P(CurrentRow, EditMenuOnTheLog,
                         ::testing::Values(LogCopyCase{"noCurrentRow", -1, {}, std::nullopt},
                                           LogCopyCase{"firstRowCurrentByFocusNoneSelected",
                                                       std::nullopt,
                                                       {"EditCopy"},
                                                       kShortRow},
                                           LogCopyCase{"shortRow", 0, {"EditCopy"}, kShortRow},
                                           LogCopyCase{"rowLongerThanItShows", 1, {"EditCopy"}, kLongRow}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuBarTest, failureInsideTheConstructorLeavesTheSlotEmptyAndTheNextCallBuildsAFullBar)
{
    orvandel::MainMenuBar::implicitInstanceExit_();
    {
        // The Edit menu fails after the File menu is built.
        FailingOperation fault(orvandel::MainMenuBar::ClassTable_(), "Untitled1");
        EXPECT_THROW(orvandel::accessors::MainMenuBar(), fw::RuntimeException);
        EXPECT_FALSE(orvandel::MainMenuBar::implicitInstance_());
        // The half-built bar was let go on the way out.
        EXPECT_TRUE(FailingOperation::raisedOn().expired());
    }
    fw::Ref<orvandel::MainMenuBar> bar = orvandel::accessors::MainMenuBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(orvandel::MainMenuBar::implicitInstance_(), bar);
    ASSERT_EQ(bar->Count(), 2);
    expectMenu(bar->Item(0), "FileMenu", "&File", kFile);
    expectMenu(bar->Item(1), "EditMenu", "&Edit", kEdit);
}

namespace {

// The bar's virtual operations: MenuBar's, in its order, then its own two.
const char* const kBarOperations[] = {
    "Append",  "Child",   "Clone",       "Close",  "Constructor",   "Constructor",     "Constructor",
    "Count",   "Enable",  "Handle",      "Insert", "Item",          "MenuItem",        "MenuItem",
    "PopUp",   "PopUp",   "Remove",      "Remove", "Remove",        "_DependencyList", "_DisableEntirely",
    "_Lookup", "_Lookup", "_SelfEnable", "_Swap",  "_InstallClone", "Untitled0",       "Untitled1",
};
constexpr int kOwnConstructorSlot = 4; // the one without arguments

} // namespace

TEST(MainMenuBarClass, registersItsNameSuperclassAndOperationsInSlotOrder)
{
    const fw::ClassTable& t = orvandel::MainMenuBar::ClassTable_();
    EXPECT_EQ(&t, &orvandel::MainMenuBar::ClassTable_()); // built once
    EXPECT_EQ(t.name, "MainMenuBar.MainMenuBar");
    EXPECT_EQ(t.super, &fw::MenuBar::ClassTable_());
    EXPECT_EQ(t.kind, fw::ClassKind::Ordinary);

    ASSERT_EQ(t.vtable.size(), std::size(kBarOperations));
    for (size_t i = 0; i < t.vtable.size(); ++i)
        EXPECT_EQ(t.vtable[i].name, kBarOperations[i]) << i;
    EXPECT_EQ(t.vtable[kOwnConstructorSlot].declaration, "()");
    EXPECT_EQ(t.vtable[26].declaration, "()");
    EXPECT_EQ(t.vtable[27].declaration, "()");

    // Only the constructor without arguments is the bar's own; every other
    // inherited slot runs MenuBar's operation.
    const fw::ClassTable& base = fw::MenuBar::ClassTable_();
    ASSERT_EQ(base.vtable.size(), 26u);
    for (size_t i = 0; i < base.vtable.size(); ++i) {
        EXPECT_EQ(t.vtable[i].declaration, base.vtable[i].declaration) << i;
        EXPECT_EQ(t.vtable[i].invoke == base.vtable[i].invoke, int(i) != kOwnConstructorSlot) << i;
    }
}

TEST(MainMenuBarClass, listsItsOperationsInOrderWithThreeSlotlessEntriesAndNothingHidden)
{
    const fw::ClassTable& t = orvandel::MainMenuBar::ClassTable_();
    struct Slotless {
        size_t at;
        const char* name;
    };
    // MenuItem's finaliser and initialiser after _Swap, MenuBar's initialiser
    // after _InstallClone.
    const Slotless slotless[] = {{25, "MenuItem.__Exit"}, {26, "MenuItem.__Init"}, {28, "MenuBar.__Init"}};
    ASSERT_EQ(t.members.size(), std::size(kBarOperations) + 3);
    size_t slot = 0;
    size_t extra = 0;
    for (size_t i = 0; i < t.members.size(); ++i) {
        const fw::Member& m = t.members[i];
        SCOPED_TRACE(std::to_string(i) + " " + m.name);
        if (extra < std::size(slotless) && slotless[extra].at == i) {
            EXPECT_EQ(m.name, slotless[extra].name);
            EXPECT_EQ(m.slot, -1);
            EXPECT_FALSE(m.isVirtual);
            ++extra;
        } else {
            EXPECT_EQ(m.name, kBarOperations[slot]);
            EXPECT_EQ(m.declaration, t.vtable[slot].declaration);
            EXPECT_EQ(m.slot, int(slot));
            EXPECT_TRUE(m.isVirtual);
            ++slot;
        }
        EXPECT_FALSE(m.isShared);
        EXPECT_FALSE(m.isHidden);
        EXPECT_TRUE(m.attributes.empty());
    }
    EXPECT_EQ(slot, std::size(kBarOperations));
}

TEST(MainMenuBarClass, handlesNoEventOfItsBases)
{
    const fw::ClassTable& t = orvandel::MainMenuBar::ClassTable_();
    EXPECT_FALSE(t.events.empty());
    for (const fw::EventDecl& e : t.events)
        EXPECT_EQ(e.handler, nullptr) << e.name;
    EXPECT_TRUE(t.attributes.empty());
}
