/*
 * Builds the Qt side of menu items lazily: each MenuItem makes its QAction on first request, and a
 * QMenu once it has children, then keeps both in step as its properties change. Items named after
 * the standard Edit commands are enabled and run against the focused line edit or item view, and a
 * menu refreshes its children's enabled state just before it shows. The class tables register
 * MenuItem, QuitMenuItem and MenuBar with the runtime; MenuBar lists its operations in slot order.
 * A MenuBar remembers each QMenuBar made from it, so later appends reach those bars too.
 */
#include "MenuItem.h"

#include "QtBridge.h"
#include "Runtime.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

namespace fw {

namespace {

// The framework's "Cmd+" is the platform's command key: Ctrl here.
QKeySequence keySequence(const String& shortcut)
{
    QString text = ToQString(shortcut);
    // The match ignores case, so "cmd+x" becomes "Ctrl+x"; PortableText reads the English modifier
    // names whatever the locale.
    text.replace(QLatin1String("Cmd+"), QLatin1String("Ctrl+"), Qt::CaseInsensitive);
    return QKeySequence::fromString(text, QKeySequence::PortableText);
}

// The text field the standard Edit commands work on: the focused line edit,
// also inside an editable combo box.
QLineEdit* focusedLineEdit()
{
    // With no focus widget both casts yield null and the result is nullptr.
    QWidget* w = QApplication::focusWidget();
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit;
    // A combo box that is not editable has no line edit, so this gives nullptr.
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->lineEdit();
    return nullptr;
}

// The focused item view, such as a list. Of the Edit keys it takes only
// Copy, which copies its current row's text.
QAbstractItemView* focusedItemView()
{
    return qobject_cast<QAbstractItemView*>(QApplication::focusWidget());
}

// None stands for any item name that is not one of the Edit commands.
enum class EditCommand { None, Undo, Cut, Copy, Paste, Delete, SelectAll };

// Exact, case-sensitive match on the item's name: "EditClear" gives Delete, "editclear" gives
// None.
EditCommand editCommandFor(const String& name)
{
    if (name == "EditUndo")
        return EditCommand::Undo;
    if (name == "EditCut")
        return EditCommand::Cut;
    if (name == "EditCopy")
        return EditCommand::Copy;
    if (name == "EditPaste")
        return EditCommand::Paste;
    if (name == "EditClear")
        return EditCommand::Delete;
    if (name == "EditSelectAll")
        return EditCommand::SelectAll;
    return EditCommand::None;
}

bool editCommandApplies(EditCommand command)
{
    QLineEdit* edit = focusedLineEdit();
    // With no line edit focused, only Copy can apply, and only in an item view that has a current
    // row.
    if (!edit) {
        const QAbstractItemView* view = focusedItemView();
        return view && command == EditCommand::Copy && view->currentIndex().isValid();
    }
    const bool writable = !edit->isReadOnly();
    switch (command) {
    case EditCommand::Undo:
        return writable && edit->isUndoAvailable();
    case EditCommand::Cut:
    case EditCommand::Delete:
        // Text shown in any echo mode but Normal (a password field, say) is never cut, deleted or
        // copied.
        return writable && edit->hasSelectedText() && edit->echoMode() == QLineEdit::Normal;
    case EditCommand::Copy:
        return edit->hasSelectedText() && edit->echoMode() == QLineEdit::Normal;
    case EditCommand::Paste:
        return writable;
    case EditCommand::SelectAll:
        // Select All needs at least one character to select.
        return !edit->text().isEmpty();
    case EditCommand::None:
        break;
    }
    return false;
}

// What the Copy key puts on the clipboard in an item view: the current
// row's whole text, as the model gives it outside drawing.
void copyCurrentRow(const QAbstractItemView& view)
{
    const QVariant text = view.currentIndex().data(Qt::DisplayRole);
    // A row whose display data is not text leaves the clipboard as it was.
    if (text.canConvert<QString>())
        QGuiApplication::clipboard()->setText(text.toString());
}

void runEditCommand(EditCommand command)
{
    // The enabled state is refreshed only when a menu shows, so a shortcut can fire after the
    // command stopped applying; this check turns that into nothing.
    if (!editCommandApplies(command))
        return;
    QLineEdit* edit = focusedLineEdit();
    // Same focus test as in editCommandApplies, so this branch is reached only for Copy in an item
    // view.
    if (!edit) {
        if (const QAbstractItemView* view = focusedItemView(); view && command == EditCommand::Copy)
            copyCurrentRow(*view);
        return;
    }
    switch (command) {
    case EditCommand::Undo:
        edit->undo();
        break;
    case EditCommand::Cut:
        edit->cut();
        break;
    case EditCommand::Copy:
        edit->copy();
        break;
    case EditCommand::Paste:
        edit->paste();
        break;
    case EditCommand::Delete:
        edit->del();
        break;
    case EditCommand::SelectAll:
        edit->selectAll();
        break;
    case EditCommand::None:
        break;
    }
}

// A rule carries no text: some styles draw a separator's text as a label.
QString actionText(const String& text, bool separator)
{
    // isSeparator is true for the text "-", which would otherwise show as a dash label.
    return separator ? QString() : ToQString(text);
}

ClassTable* menuItemTable(const ClassTable& super, const char* name, size_t size, Object* (*allocate)())
{
    auto* t = RuntimeNewClass(super, name, 0, 0, 0);
    t->instanceSize = size;
    t->allocate = allocate;
    // Every menu class table is made with uiThread set.
    t->uiThread = true;
    return t;
}

} // namespace

const ClassTable& MenuItem::ClassTable_()
{
    // Built once, on first call; the events Action and EnableMenu are registered with MenuItem's
    // table.
    static const ClassTable* table = [] {
        auto* t = menuItemTable(Object::ClassTable_(), "MenuItem", sizeof(MenuItem),
                                []() -> Object* { return new MenuItem; });
        t->events.push_back({"Action", "", nullptr});
        t->events.push_back({"EnableMenu", "", nullptr});
        return t;
    }();
    return *table;
}

const ClassTable& QuitMenuItem::ClassTable_()
{
    // Derives from MenuItem's table and adds no events of its own.
    static const ClassTable* table =
        menuItemTable(MenuItem::ClassTable_(), "QuitMenuItem", sizeof(QuitMenuItem),
                      []() -> Object* { return new QuitMenuItem; });
    return *table;
}

namespace {

MenuItem& item(Object& o)
{
    // Unchecked cast: these invokers are only registered in MenuBar's table, whose objects are
    // MenuItems.
    return static_cast<MenuItem&>(o);
}

Ref<MenuItem> itemArgument(std::span<const Variant> args, size_t i)
{
    if (args.size() <= i)
        throw RuntimeException("RuntimeException: a menu item argument is missing");
    // Cast raises IllegalCastException for an object of another class; nil stays nil and is caught
    // later by Append's NotNil.
    return Cast<MenuItem>(args[i].toObject());
}

struct MenuBarOperation {
    const char* name;
    const char* declaration;
    Invoker invoke;
};

// MenuBar's virtual operations, in slot order.
const MenuBarOperation kMenuBarOperations[] = {
    {"Append", "(item As MenuItem)",
     [](Object& self, std::span<const Variant> args) -> Variant {
         item(self).Append(itemArgument(args, 0));
         return {};
     }},
    {"Child", "(name As String) As MenuItem",
     [](Object& self, std::span<const Variant> args) -> Variant {
         // A missing argument looks up the empty name.
         return Ref<Object>(item(self).Child(args.empty() ? String() : args[0].toString()));
     }},
    {"Clone", "() As MenuItem", UnsupportedOperation},
    {"Close", "()", UnsupportedOperation},
    {"Constructor", "()",
     [](Object& self, std::span<const Variant>) -> Variant {
         item(self).Constructor();
         return {};
     }},
    {"Constructor", "(item As MenuItem)", UnsupportedOperation},
    {"Constructor", "(text As String, tag As Variant)", UnsupportedOperation},
    {"Count", "() As Integer",
     [](Object& self, std::span<const Variant>) -> Variant { return item(self).Count(); }},
    {"Enable", "()", UnsupportedOperation},
    {"Handle", "(type As MenuItem.HandleType) As Ptr", UnsupportedOperation},
    {"Insert", "(index As Integer, item As MenuItem)", UnsupportedOperation},
    {"Item", "(index As Integer) As MenuItem",
     [](Object& self, std::span<const Variant> args) -> Variant {
         // A missing index reads as 0, so on a bar with no menus Item raises OutOfBoundsException.
         return Ref<Object>(item(self).Item(args.empty() ? 0 : args[0].toInteger()));
     }},
    {"MenuItem", "()", UnsupportedOperation},
    {"MenuItem", "(text As String, tag As Variant)", UnsupportedOperation},
    {"PopUp", "() As MenuItem", UnsupportedOperation},
    {"PopUp", "(x As Integer, y As Integer) As MenuItem", UnsupportedOperation},
    {"Remove", "(index As Integer)", UnsupportedOperation},
    {"Remove", "(item As MenuItem)", UnsupportedOperation},
    {"Remove", "(name As String)", UnsupportedOperation},
    {"_DependencyList", "() As Object()", UnsupportedOperation},
    {"_DisableEntirely", "()", UnsupportedOperation},
    {"_Lookup", "(name As String) As MenuItem",
     [](Object& self, std::span<const Variant> args) -> Variant {
         return Ref<Object>(item(self).Lookup_(args.empty() ? String() : args[0].toString()));
     }},
    {"_Lookup", "(name As String, index As Integer) As MenuItem", UnsupportedOperation},
    {"_SelfEnable", "()", UnsupportedOperation},
    {"_Swap", "(name As String, item As MenuItem)", UnsupportedOperation},
    {"_InstallClone", "(item As MenuItem)", UnsupportedOperation},
};

// The body of the listed initialisers and finaliser: they do nothing.
Variant noOperation(Object&, std::span<const Variant>)
{
    return {};
}

} // namespace

const ClassTable& MenuBar::ClassTable_()
{
    static const ClassTable* table = [] {
        auto* t = menuItemTable(MenuItem::ClassTable_(), "MenuBar", sizeof(MenuBar),
                                []() -> Object* { return new MenuBar; });
        for (const MenuBarOperation& op : kMenuBarOperations) {
            // The slot is the operation's position in the vtable: Append gets 0, Child 1, Clone 2,
            // and so on.
            const int slot = int(t->vtable.size());
            t->vtable.push_back({op.name, op.declaration, op.invoke});
            t->members.push_back({op.name, op.declaration, op.invoke, slot, true, false, false, {}});
            // The initialisers and the finaliser are listed without a slot.
            if (std::string_view(op.name) == "_Swap") {
                t->members.push_back({"MenuItem.__Exit", "()", noOperation, -1, false, false, false, {}});
                t->members.push_back({"MenuItem.__Init", "()", noOperation, -1, false, false, false, {}});
            } else if (std::string_view(op.name) == "_InstallClone") {
                t->members.push_back({"MenuBar.__Init", "()", noOperation, -1, false, false, false, {}});
            }
        }
        return t;
    }();
    return *table;
}

MenuItem::MenuItem() = default;

MenuItem::~MenuItem()
{
    // A QPointer turns null when Qt already deleted its object, and deleting null does nothing;
    // neither object is given a Qt parent here.
    delete menu_.data();
    delete action_.data();
}

QAction* MenuItem::action()
{
    if (!action_) {
        // Built from the current state, so properties set before the first request still take
        // effect.
        action_ = new QAction(actionText(text_, isSeparator()));
        action_->setSeparator(isSeparator());
        action_->setVisible(visible_);
        if (shortcut_)
            action_->setShortcut(keySequence(*shortcut_));
        action_->setEnabled(enabled());
        // The action is the connection's context, so the connection ends with the action; self
        // keeps the item alive while choose runs, even if the handler drops the last other
        // reference.
        QObject::connect(action_, &QAction::triggered, action_, [this] {
            Ref<MenuItem> self(this);
            CallProgramCode([&] { self->choose(); });
        });
        // An item that already had children when its action is first made shows them as a submenu.
        if (!children_.empty())
            action_->setMenu(menu());
    }
    return action_;
}

QMenu* MenuItem::menu()
{
    if (!menu_) {
        menu_ = new QMenu(ToQString(text_));
        // Enabled states of the children are refreshed just before the menu opens.
        QObject::connect(menu_, &QMenu::aboutToShow, menu_, [this] { updateEnabledChildren(); });
        for (const Ref<MenuItem>& child : children_)
            menu_->addAction(child->action());
        // When the action exists already, it gets this menu as its submenu.
        if (action_)
            action_->setMenu(menu_);
    }
    return menu_;
}

void MenuItem::setName(const String& name)
{
    CheckUIThread("MenuItem.Name");
    name_ = name;
}

void MenuItem::setText(const String& text)
{
    CheckUIThread("MenuItem.Text");
    // Setting the text to "-" or away from it also switches the action between separator and
    // entry.
    text_ = text;
    if (action_) {
        action_->setText(actionText(text, isSeparator()));
        action_->setSeparator(isSeparator());
    }
    if (menu_)
        menu_->setTitle(ToQString(text));
}

void MenuItem::setAutoEnable(bool on)
{
    CheckUIThread("MenuItem.AutoEnable");
    autoEnable_ = on;
    if (action_)
        action_->setEnabled(enabled());
}

void MenuItem::setVisible(bool on)
{
    CheckUIThread("MenuItem.Visible");
    visible_ = on;
    if (action_)
        action_->setVisible(on);
    if (menu_)
        menu_->menuAction()->setVisible(on);
}

void MenuItem::setKeyboardShortcut(const String& shortcut)
{
    CheckUIThread("MenuItem.KeyboardShortcut");
    // Kept even before the action exists; action() applies it on creation.
    shortcut_ = shortcut;
    if (action_)
        action_->setShortcut(keySequence(shortcut));
}

bool MenuItem::enabled() const
{
    // With AutoEnable off the item is always disabled.
    if (!autoEnable_)
        return false;
    const EditCommand command = editCommandFor(name_);
    // Items that are not Edit commands are enabled; without an application object, Edit commands
    // are enabled too.
    return command == EditCommand::None || !QApplication::instance() || editCommandApplies(command);
}

void MenuItem::updateEnabledChildren()
{
    // Only children whose action exists; deeper items are refreshed when their own menu shows.
    for (const Ref<MenuItem>& child : children_) {
        if (child->action_)
            child->action_->setEnabled(child->enabled());
    }
}

void MenuItem::Append(const Ref<MenuItem>& item)
{
    CheckUIThread("MenuItem.Append");
    NotNil(item, "the menu item to append");
    // Pushed first: when menu() is created below, it adds every child, this one included, so the
    // action is added once.
    children_.push_back(item);
    if (menu_)
        menu_->addAction(item->action());
    else if (action_)
        action_->setMenu(menu());
    // A MenuBar also passes the new menu to every Qt menu bar made from it.
    if (auto* bar = dynamic_cast<MenuBar*>(this))
        bar->menuAppended(*item);
}

Ref<MenuItem> MenuItem::Child(const String& name) const
{
    CheckUIThread("MenuItem.Child");
    // With duplicate names the first direct child wins.
    for (const Ref<MenuItem>& child : children_) {
        if (child->name_ == name)
            return child;
    }
    return nullptr;
}

Ref<MenuItem> MenuItem::Lookup_(const String& name) const
{
    CheckUIThread("MenuItem._Lookup");
    return findBelow(name);
}

Ref<MenuItem> MenuItem::findBelow(const String& name) const
{
    // Depth first, in order: a match deep inside an earlier child wins over a later direct child
    // of the same name.
    for (const Ref<MenuItem>& child : children_) {
        if (child->name_ == name)
            return child;
        if (Ref<MenuItem> found = child->findBelow(name))
            return found;
    }
    return nullptr;
}

Ref<MenuItem> MenuItem::Item(int index) const
{
    CheckUIThread("MenuItem.Item");
    // For example index 3 with three children raises "menu item 3 of 3".
    if (index < 0 || size_t(index) >= children_.size())
        throw OutOfBoundsException("OutOfBoundsException: menu item " + std::to_string(index) + " of " +
                                   std::to_string(children_.size()));
    return children_[size_t(index)];
}

void MenuItem::choose()
{
    // The base item acts only when its name is an Edit command; other items do nothing here.
    const EditCommand command = editCommandFor(name_);
    if (command != EditCommand::None)
        runEditCommand(command);
}

void QuitMenuItem::choose()
{
    RuntimeQuit();
}

MenuBar::~MenuBar()
{
    // Bars Qt has already deleted are skipped; the others lose their actions, which the items
    // delete themselves.
    for (const QPointer<QMenuBar>& bar : shownIn_) {
        if (bar)
            bar->clear();
    }
}

QMenuBar* MenuBar::createQMenuBar(QWidget* parent)
{
    auto* bar = new QMenuBar(parent);
    // Item(i) checks the thread and bounds, and the top-level actions are added in order.
    for (int i = 0; i < Count(); ++i) {
        Ref<MenuItem> menu = Item(i);
        bar->addAction(menu->action());
    }
    // Held by QPointer, so a bar deleted later is skipped by menuAppended and the destructor.
    shownIn_.emplace_back(bar);
    return bar;
}

void MenuBar::menuAppended(MenuItem& menu)
{
    // Each live bar gets the appended menu's action at its end, matching the order in children_.
    for (const QPointer<QMenuBar>& bar : shownIn_) {
        if (bar)
            bar->addAction(menu.action());
    }
}

} // namespace fw
