#include "MainMenuBar.h"

#include "framework/Runtime.h"

#include <span>

namespace orvandel {

namespace {

enum class EntryClass { MenuItem, QuitMenuItem };

// One row of the menu table. A null parent puts the entry on the bar; a null
// shortcut leaves the shortcut unset (not the same as the empty text).
struct MenuEntry {
    const char* parent;
    const char* name;
    EntryClass cls;
    const char* text;
    const char* shortcut;
};

constexpr MenuEntry kFileMenu[] = {
    {nullptr, "FileMenu", EntryClass::MenuItem, "&File", ""},
    {"FileMenu", "FileQuit", EntryClass::QuitMenuItem, "&Quit", "Cmd+Q"},
};

constexpr MenuEntry kEditMenu[] = {
    {nullptr, "EditMenu", EntryClass::MenuItem, "&Edit", ""},
    {"EditMenu", "EditUndo", EntryClass::MenuItem, "&Undo", "Cmd+Z"},
    {"EditMenu", "EditSeparator1", EntryClass::MenuItem, "-", nullptr},
    {"EditMenu", "EditCut", EntryClass::MenuItem, "Cu&t", "Cmd+X"},
    {"EditMenu", "EditCopy", EntryClass::MenuItem, "&Copy", "Cmd+C"},
    {"EditMenu", "EditPaste", EntryClass::MenuItem, "&Paste", "Cmd+V"},
    {"EditMenu", "EditClear", EntryClass::MenuItem, "&Delete", ""},
    {"EditMenu", "EditSeparator2", EntryClass::MenuItem, "-", nullptr},
    {"EditMenu", "EditSelectAll", EntryClass::MenuItem, "Select &All", "Cmd+A"},
};

// Builds the entries one after the other: each complete before it is
// appended, its menu looked up afresh by name on the bar.
void buildEntries(MainMenuBar& bar, std::span<const MenuEntry> entries)
{
    for (const MenuEntry& e : entries) {
        const fw::ClassTable& cls =
            e.cls == EntryClass::QuitMenuItem ? fw::QuitMenuItem::ClassTable_() : fw::MenuItem::ClassTable_();
        fw::Ref<fw::MenuItem> item = fw::New<fw::MenuItem>(cls);
        fw::MenuItem& entry = fw::NotNil(item, e.name);
        entry.Constructor();
        entry.setName(e.name);
        entry.setAutoEnable(true);
        entry.setText(e.text);
        entry.setVisible(true);
        if (e.shortcut)
            entry.setKeyboardShortcut(e.shortcut);

        if (!e.parent) {
            bar.Append(item);
        } else {
            fw::Ref<fw::MenuItem> menu = bar.Child(e.parent);
            fw::NotNil(menu, e.parent).Append(item);
        }
    }
}

void callOwnOperation(MainMenuBar& bar, const char* name)
{
    const fw::ClassTable& table = bar.classTable();
    table.callSlot(bar, table.slotOf(name));
}

const fw::ClassTable* buildClassTable()
{
    const fw::ClassTable& base = fw::MenuBar::ClassTable_();
    fw::ClassTable* t = fw::RuntimeNewClass(base, "MainMenuBar.MainMenuBar", 0, 0, 0);
    t->instanceSize = sizeof(MainMenuBar);
    t->allocate = []() -> fw::Object* { return new MainMenuBar; };
    t->vtable = base.vtable;
    t->members = base.members;

    // The bar's own constructor replaces the inherited one without arguments.
    const fw::Invoker constructor = [](fw::Object& self, std::span<const fw::Variant>) -> fw::Variant {
        static_cast<MainMenuBar&>(self).Constructor();
        return {};
    };
    const int slot = t->slotOf("Constructor", "()");
    t->vtable[size_t(slot)].invoke = constructor;
    for (fw::Member& m : t->members) {
        if (m.slot == slot)
            m.invoke = constructor;
    }

    const std::pair<const char*, fw::Invoker> own[] = {
        {"Untitled0",
         [](fw::Object& self, std::span<const fw::Variant>) -> fw::Variant {
             static_cast<MainMenuBar&>(self).Untitled0();
             return {};
         }},
        {"Untitled1",
         [](fw::Object& self, std::span<const fw::Variant>) -> fw::Variant {
             static_cast<MainMenuBar&>(self).Untitled1();
             return {};
         }},
    };
    for (const auto& [name, invoke] : own) {
        const int s = int(t->vtable.size());
        t->vtable.push_back({name, "()", invoke});
        t->members.push_back({name, "()", invoke, s, true, false, false, {}});
    }
    return t;
}

fw::RuntimeRegistration registration(
    [] {
        MainMenuBar::implicitInstanceInit_();
        MainMenuBar::ClassTable_();
    },
    &MainMenuBar::implicitInstanceExit_);

} // namespace

const fw::ClassTable& MainMenuBar::ClassTable_()
{
    static const fw::ClassTable* table = buildClassTable();
    return *table;
}

void MainMenuBar::Constructor()
{
    callOwnOperation(*this, "Untitled0");
    callOwnOperation(*this, "Untitled1");
}

void MainMenuBar::Untitled0()
{
    buildEntries(*this, kFileMenu);
}

void MainMenuBar::Untitled1()
{
    buildEntries(*this, kEditMenu);
}

fw::Ref<MainMenuBar>& MainMenuBar::implicitInstance_()
{
    // Never destroyed: the finaliser empties it on the orderly road out; a
    // process that ends through exit() must not take Qt's menus down after Qt.
    static auto* slot = new fw::Ref<MainMenuBar>;
    return *slot;
}

void MainMenuBar::implicitInstanceInit_()
{
}

void MainMenuBar::implicitInstanceExit_()
{
    // Empty the slot first, then drop the reference it held.
    fw::Ref<MainMenuBar> held = std::move(implicitInstance_());
    implicitInstance_() = nullptr;
}

namespace accessors {

fw::Ref<orvandel::MainMenuBar> MainMenuBar()
{
    fw::Ref<orvandel::MainMenuBar>& slot = orvandel::MainMenuBar::implicitInstance_();
    if (!slot) {
        fw::Ref<orvandel::MainMenuBar> bar = fw::New<orvandel::MainMenuBar>();
        const fw::ClassTable& table = bar->classTable();
        table.callSlot(*bar, table.slotOf("Constructor", "()"));
        slot = bar;
    }
    return slot;
}

} // namespace accessors

} // namespace orvandel
