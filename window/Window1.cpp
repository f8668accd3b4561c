/*
 * Registers Window1 with the framework runtime and gives it accessors for its controls and menu
 * items. buildClassTable derives Window1's class table from Window's. It copies Window's vtable
 * and members, then appends one slot and one member for each entry of kOwnOperations, so own
 * operation i sits at Window's vtable size plus i. Each slot reaches its C++ method through one of
 * three invoker templates, which cast the receiver to Window1 and adapt the argument span. The
 * table is built once, on the first call of ClassTable_. Controls are found by name on the window,
 * and menu items by name on its menu bar, at every call.
 */
#include "Window1.h"

#include "framework/Label.h"
#include "framework/Listbox.h"
#include "framework/PopupMenu.h"
#include "framework/PushButton.h"
#include "framework/Runtime.h"
#include "framework/Separator.h"
#include "framework/TextField.h"
#include "framework/UDPSocket.h"

namespace orvandel {

namespace {

// The cast has no runtime check: it assumes the object came from Window1's table, whose allocate
// builds a Window1.
Window1& self(fw::Object& o)
{
    return static_cast<Window1&>(o);
}

// Invoker for a method with no arguments and no result: it ignores the span and returns an empty
// Variant.
template <void (Window1::*Method)()>
fw::Variant invokeVoid(fw::Object& o, std::span<const fw::Variant>)
{
    (self(o).*Method)();
    return {};
}

// Invoker for a control or menu accessor: it ignores the arguments and widens the typed Ref<T> to
// Ref<Object> so that the result fits in a Variant.
template <class T, fw::Ref<T> (Window1::*Method)()>
fw::Variant invokeAccessor(fw::Object& o, std::span<const fw::Variant>)
{
    return fw::Ref<fw::Object>((self(o).*Method)());
}

// Invoker for an event handler. args[0] must hold the sending control, and any further arguments
// are ignored. An empty span throws RuntimeException, and the result of the cast to Sender goes
// through NotNil before the method runs.
template <class Sender, void (Window1::*Method)(Sender&)>
fw::Variant invokeHandler(fw::Object& o, std::span<const fw::Variant> args)
{
    if (args.empty())
        throw fw::RuntimeException("RuntimeException: a handler of Window1 takes its control");
    fw::Ref<Sender> sender = fw::Cast<Sender>(args[0].toObject());
    (self(o).*Method)(fw::NotNil(sender, "the control of the event"));
    return {};
}

// One own operation as the runtime lists it: name, declaration in the runtime's signature text,
// invoker, and whether its member is marked hidden.
struct OwnOperation {
    const char* name;
    const char* declaration;
    fw::Invoker invoke;
    // Only _CreateControls0 sets this, and it yields a member whose one attribute is "Hidden".
    bool hidden;
};

// The class's own operations, in slot order.
const OwnOperation kOwnOperations[] = {
    {"Layout", "()", invokeVoid<&Window1::Layout>, false},
    {"CreateControls", "()", invokeVoid<&Window1::CreateControls>, false},
    {"_CreateControls0", "()", invokeVoid<&Window1::CreateControls0_>, true},
    {"Listbox1", "() As Listbox", invokeAccessor<fw::Listbox, &Window1::Listbox1>, false},
    {"PushButton1", "() As PushButton", invokeAccessor<fw::PushButton, &Window1::PushButton1>, false},
    {"UDPSock1", "() As UDPSocket", invokeAccessor<fw::UDPSocket, &Window1::UDPSock1>, false},
    {"PushButton2", "() As PushButton", invokeAccessor<fw::PushButton, &Window1::PushButton2>, false},
    {"Label1", "() As Label", invokeAccessor<fw::Label, &Window1::Label1>, false},
    {"Label2", "() As Label", invokeAccessor<fw::Label, &Window1::Label2>, false},
    {"Label3", "() As Label", invokeAccessor<fw::Label, &Window1::Label3>, false},
    {"TextField3", "() As TextField", invokeAccessor<fw::TextField, &Window1::TextField3>, false},
    {"Label4", "() As Label", invokeAccessor<fw::Label, &Window1::Label4>, false},
    {"Separator1", "() As Separator", invokeAccessor<fw::Separator, &Window1::Separator1>, false},
    {"Label5", "() As Label", invokeAccessor<fw::Label, &Window1::Label5>, false},
    {"TextField4", "() As TextField", invokeAccessor<fw::TextField, &Window1::TextField4>, false},
    {"Label6", "() As Label", invokeAccessor<fw::Label, &Window1::Label6>, false},
    {"Separator2", "() As Separator", invokeAccessor<fw::Separator, &Window1::Separator2>, false},
    {"ComboBox1", "() As ComboBox", invokeAccessor<fw::ComboBox, &Window1::ComboBox1>, false},
    {"TextField1", "() As TextField", invokeAccessor<fw::TextField, &Window1::TextField1>, false},
    {"SelectedIP", "() As TextField", invokeAccessor<fw::TextField, &Window1::SelectedIP>, false},
    {"PopupMenu1", "() As PopupMenu", invokeAccessor<fw::PopupMenu, &Window1::PopupMenu1>, false},
    {"Listbox1_Change", "(sender As Listbox)", invokeHandler<fw::Listbox, &Window1::Listbox1_Change>, false},
    {"PushButton1_Action", "(sender As PushButton)",
     invokeHandler<fw::PushButton, &Window1::PushButton1_Action>, false},
    {"UDPSock1_DataAvailable", "(sender As UDPSocket)",
     invokeHandler<fw::UDPSocket, &Window1::UDPSock1_DataAvailable>, false},
    {"PushButton2_Action", "(sender As PushButton)",
     invokeHandler<fw::PushButton, &Window1::PushButton2_Action>, false},
    {"ComboBox1_TextChanged", "(sender As ComboBox)",
     invokeHandler<fw::ComboBox, &Window1::ComboBox1_TextChanged>, false},
    {"ComboBox1_Change", "(sender As ComboBox)", invokeHandler<fw::ComboBox, &Window1::ComboBox1_Change>,
     false},
    {"SelectedIP_TextChange", "(sender As TextField)",
     invokeHandler<fw::TextField, &Window1::SelectedIP_TextChange>, false},
    {"EditMenu", "() As MenuItem", invokeAccessor<fw::MenuItem, &Window1::EditMenu>, false},
    {"EditSelectAll", "() As MenuItem", invokeAccessor<fw::MenuItem, &Window1::EditSelectAll>, false},
    {"EditSeparator2", "() As MenuItem", invokeAccessor<fw::MenuItem, &Window1::EditSeparator2>, false},
    {"EditClear", "() As MenuItem", invokeAccessor<fw::MenuItem, &Window1::EditClear>, false},
    {"EditPaste", "() As MenuItem", invokeAccessor<fw::MenuItem, &Window1::EditPaste>, false},
    {"EditCopy", "() As MenuItem", invokeAccessor<fw::MenuItem, &Window1::EditCopy>, false},
    {"EditCut", "() As MenuItem", invokeAccessor<fw::MenuItem, &Window1::EditCut>, false},
    {"EditSeparator1", "() As MenuItem", invokeAccessor<fw::MenuItem, &Window1::EditSeparator1>, false},
    {"EditUndo", "() As MenuItem", invokeAccessor<fw::MenuItem, &Window1::EditUndo>, false},
    {"FileMenu", "() As MenuItem", invokeAccessor<fw::MenuItem, &Window1::FileMenu>, false},
    {"FileQuit", "() As QuitMenuItem", invokeAccessor<fw::QuitMenuItem, &Window1::FileQuit>, false},
    {"Event_Open", "()", invokeVoid<&Window1::Event_Open>, false},
};

// The new table is named "Window1.Window1". Events and properties keep Window's counts, and
// members and vtable each grow by the number of own operations.
const fw::ClassTable* buildClassTable()
{
    const fw::ClassTable& window = fw::Window::ClassTable_();
    // ownCount is 40 for the list above. Inserting or removing an entry shifts the slot of every
    // entry after it.
    const size_t ownCount = std::size(kOwnOperations);
    fw::ClassTable* t = fw::RuntimeNewClass(window, "Window1.Window1", window.members.size() + ownCount,
                                            window.events.size(), window.properties.size());
    t->kind = fw::ClassKind::Ordinary;
    // Window1 declares no data members, so an instance takes exactly Window's size.
    t->instanceSize = window.instanceSize;
    // Every instance the runtime allocates from this table is a plain Window1.
    t->allocate = []() -> fw::Object* { return new Window1; };
    t->properties = window.properties;

    // Window's slots are copied to the same indices, and own operation i takes slot W + i. For
    // example, with W = 30, Layout is slot 30 and Event_Open is slot 69.
    fw::RuntimeNewVtable(*t, window.vtable.size() + ownCount);
    std::copy(window.vtable.begin(), window.vtable.end(), t->vtable.begin());
    for (size_t i = 0; i < ownCount; ++i) {
        const OwnOperation& op = kOwnOperations[i];
        t->vtable[window.vtable.size() + i] = {op.name, op.declaration, op.invoke};
    }

    // Window's entries come without attributes or hidden marks here.
    size_t m = 0;
    for (const fw::Member& inherited : window.members) {
        fw::Member& entry = t->members[m++];
        entry = inherited;
        entry.isHidden = false;
        // Every inherited entry gets an attribute table of zero entries.
        fw::RuntimeAllocateAttributeTable(entry, 0);
    }
    for (size_t i = 0; i < ownCount; ++i) {
        const OwnOperation& op = kOwnOperations[i];
        fw::Member& entry = t->members[m++];
        // The slot index W + i matches the vtable entry written in the first loop, so a call by
        // member and a call by slot reach the same invoker.
        entry = {op.name, op.declaration, op.invoke, int(window.vtable.size() + i),
                 true,    false,          op.hidden, {}};
        // A hidden operation gets a table with exactly one attribute, ("Hidden", ""), and any
        // other gets an empty one.
        fw::RuntimeAllocateAttributeTable(entry, op.hidden ? 1 : 0);
        if (op.hidden)
            entry.attributes[0] = {"Hidden", ""};
    }

    // These three runtime events call the methods directly through lambdas, not through the slot
    // table.
    t->setHandler("CreateControls", [](fw::Object& o) { self(o).CreateControls(); });
    t->setHandler("Layout", [](fw::Object& o) { self(o).Layout(); });
    t->setHandler("Open", [](fw::Object& o) { self(o).Event_Open(); });
    return t;
}

// Static registration object whose callback only asks for the class table, so that the table gets
// built.
fw::RuntimeRegistration registration([] { Window1::ClassTable_(); });

} // namespace

const fw::ClassTable& Window1::ClassTable_()
{
    // Function-local static: buildClassTable runs once, at the first call, and C++ makes that
    // initialization thread-safe. Later calls return the same table.
    static const fw::ClassTable* table = buildClassTable();
    return *table;
}

namespace {

// The one body of the control accessors: look the control up by name on the
// window and cast it with the checked cast. No test of its own.
template <class T>
fw::Ref<T> lookUp(Window1& window, std::string_view name)
{
    return fw::Cast<T>(window.ControlByName_(name));
}

} // namespace

// Every accessor repeats the lookup at each call. A control added later under the same name is
// seen at once, and a name not found yields whatever Cast gives for it.
fw::Ref<fw::Listbox> Window1::Listbox1()
{
    return lookUp<fw::Listbox>(*this, "Listbox1");
}
fw::Ref<fw::PushButton> Window1::PushButton1()
{
    return lookUp<fw::PushButton>(*this, "PushButton1");
}
fw::Ref<fw::UDPSocket> Window1::UDPSock1()
{
    return lookUp<fw::UDPSocket>(*this, "UDPSock1");
}
fw::Ref<fw::PushButton> Window1::PushButton2()
{
    return lookUp<fw::PushButton>(*this, "PushButton2");
}
fw::Ref<fw::Label> Window1::Label1()
{
    return lookUp<fw::Label>(*this, "Label1");
}
fw::Ref<fw::Label> Window1::Label2()
{
    return lookUp<fw::Label>(*this, "Label2");
}
fw::Ref<fw::Label> Window1::Label3()
{
    return lookUp<fw::Label>(*this, "Label3");
}
fw::Ref<fw::TextField> Window1::TextField3()
{
    return lookUp<fw::TextField>(*this, "TextField3");
}
fw::Ref<fw::Label> Window1::Label4()
{
    return lookUp<fw::Label>(*this, "Label4");
}
fw::Ref<fw::Separator> Window1::Separator1()
{
    return lookUp<fw::Separator>(*this, "Separator1");
}
fw::Ref<fw::Label> Window1::Label5()
{
    return lookUp<fw::Label>(*this, "Label5");
}
fw::Ref<fw::TextField> Window1::TextField4()
{
    return lookUp<fw::TextField>(*this, "TextField4");
}
fw::Ref<fw::Label> Window1::Label6()
{
    return lookUp<fw::Label>(*this, "Label6");
}
fw::Ref<fw::Separator> Window1::Separator2()
{
    return lookUp<fw::Separator>(*this, "Separator2");
}
fw::Ref<fw::ComboBox> Window1::ComboBox1()
{
    return lookUp<fw::ComboBox>(*this, "ComboBox1");
}
fw::Ref<fw::TextField> Window1::TextField1()
{
    return lookUp<fw::TextField>(*this, "TextField1");
}
fw::Ref<fw::TextField> Window1::SelectedIP()
{
    return lookUp<fw::TextField>(*this, "SelectedIP");
}
fw::Ref<fw::PopupMenu> Window1::PopupMenu1()
{
    return lookUp<fw::PopupMenu>(*this, "PopupMenu1");
}

// Needs the menu bar that Layout sets. menuBar() goes through NotNil, but the item returned by
// Lookup_ is passed back without a nil check.
fw::Ref<fw::MenuItem> Window1::menuItem(const char* name)
{
    return fw::NotNil(menuBar(), "the menu bar of Window1").Lookup_(name);
}

fw::Ref<fw::MenuItem> Window1::EditMenu()
{
    return menuItem("EditMenu");
}
fw::Ref<fw::MenuItem> Window1::EditSelectAll()
{
    return menuItem("EditSelectAll");
}
fw::Ref<fw::MenuItem> Window1::EditSeparator2()
{
    return menuItem("EditSeparator2");
}
fw::Ref<fw::MenuItem> Window1::EditClear()
{
    return menuItem("EditClear");
}
fw::Ref<fw::MenuItem> Window1::EditPaste()
{
    return menuItem("EditPaste");
}
fw::Ref<fw::MenuItem> Window1::EditCopy()
{
    return menuItem("EditCopy");
}
fw::Ref<fw::MenuItem> Window1::EditCut()
{
    return menuItem("EditCut");
}
fw::Ref<fw::MenuItem> Window1::EditSeparator1()
{
    return menuItem("EditSeparator1");
}
fw::Ref<fw::MenuItem> Window1::EditUndo()
{
    return menuItem("EditUndo");
}
fw::Ref<fw::MenuItem> Window1::FileMenu()
{
    return menuItem("FileMenu");
}

// The one menu accessor that casts, because Lookup_ yields a MenuItem and FileQuit is declared as
// a QuitMenuItem.
fw::Ref<fw::QuitMenuItem> Window1::FileQuit()
{
    return fw::Cast<fw::QuitMenuItem>(menuItem("FileQuit"));
}

namespace accessors {

// Returns the implicit window of class "Window1.Window1" if the framework has one. Otherwise it
// allocates a Window1 and runs its "Constructor" slot before returning it.
fw::Ref<orvandel::Window1> Window1()
{
    fw::Ref<fw::Window> window = fw::GetImplicitWindow_("Window1.Window1");
    if (!window) {
        fw::Ref<orvandel::Window1> created = fw::New<orvandel::Window1>();
        const fw::ClassTable& table = created->classTable();
        // kOwnOperations has no Constructor, so the slot found by this name comes from Window's
        // copied members.
        table.callSlot(*created, table.slotOf("Constructor"));
        window = created;
    }
    return fw::Cast<orvandel::Window1>(window);
}

} // namespace accessors

} // namespace orvandel
