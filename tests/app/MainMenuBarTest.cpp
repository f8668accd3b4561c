// The main menu bar: its table, its one shared instance, and Quit.
#include "support/ProgramFixture.h"

#include "framework/MenuItem.h"
#include "framework/TextField.h"

#include <QLineEdit>
#include <QTest>

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>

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
        EXPECT_EQ(item->isSeparator(), std::string(entries[i].text) == "-");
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
