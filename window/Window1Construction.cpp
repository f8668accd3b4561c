/*
 * Builds Window1's contents. Layout attaches the main menu bar and applies the window's stored
 * design properties. CreateControls runs CreateControls0_, which walks the eighteen rows of
 * controlRows in order. For each row it creates the control from its class table, runs the
 * matching Constructor and adds it to the window under the row's name. It then looks the control
 * up again, applies its stored properties and connects each of its handlers as a delegate bound to
 * this window, so row order is creation order.
 */
#include "Window1.h"

#include "DesignProperties.h"
#include "WrapperUDPSock1.h"
#include "app/MainMenuBar.h"

#include "framework/Label.h"
#include "framework/Listbox.h"
#include "framework/PopupMenu.h"
#include "framework/PropertyList.h"
#include "framework/PushButton.h"
#include "framework/Separator.h"
#include "framework/TextField.h"

#include <array>

namespace orvandel {

namespace {

// One event connection: the event's name, the entry point into Window1's handler, and the
// signature text the delegate is created with.
struct HandlerRow {
    const char* event;
    fw::EntryPoint entry;
    const char* signature;
};

// One control as construction makes it: the class it is created from, the
// class it is cast to, and its handlers in the order they are connected.
struct ControlRow {
    const char* name;
    // UDPSock1 is the only row whose two classes differ: it is created as wrapper_UDPSock1_ and
    // checked as UDPSocket.
    const fw::ClassTable& (*createAs)();
    const fw::ClassTable& (*castTo)();
    std::array<HandlerRow, 2> handlers;
    // Number of filled entries in handlers, from 0 to 2. ComboBox1 is the only row that fills
    // both.
    size_t handlerCount;
};

// Pairs an event name with the framework's entry point for a Window1 method that takes its sender.
template <class Sender, void (Window1::*Method)(Sender&)>
HandlerRow handler(const char* event, const char* signature)
{
    return {event, fw::HandlerEntry<Window1, Sender, Method>(), signature};
}

const std::array<ControlRow, 18>& controlRows()
{
    // The array's size, 18, must equal the number of rows listed.
    static const std::array<ControlRow, 18> rows = {{
        {"Listbox1",
         fw::Listbox::ClassTable_,
         fw::Listbox::ClassTable_,
         {handler<fw::Listbox, &Window1::Listbox1_Change>("Change", "( Listbox )")},
         1},
        {"PushButton1",
         fw::PushButton::ClassTable_,
         fw::PushButton::ClassTable_,
         {handler<fw::PushButton, &Window1::PushButton1_Action>("Action", "( PushButton )")},
         1},
        {"UDPSock1",
         wrapper_UDPSock1_::ClassTable_,
         fw::UDPSocket::ClassTable_,
         {handler<fw::UDPSocket, &Window1::UDPSock1_DataAvailable>("DataAvailable", "( UDPSocket )")},
         1},
        {"PushButton2",
         fw::PushButton::ClassTable_,
         fw::PushButton::ClassTable_,
         {handler<fw::PushButton, &Window1::PushButton2_Action>("Action", "( PushButton )")},
         1},
        {"Label1", fw::Label::ClassTable_, fw::Label::ClassTable_, {}, 0},
        {"Label2", fw::Label::ClassTable_, fw::Label::ClassTable_, {}, 0},
        {"Label3", fw::Label::ClassTable_, fw::Label::ClassTable_, {}, 0},
        {"TextField3", fw::TextField::ClassTable_, fw::TextField::ClassTable_, {}, 0},
        {"Label4", fw::Label::ClassTable_, fw::Label::ClassTable_, {}, 0},
        {"Separator1", fw::Separator::ClassTable_, fw::Separator::ClassTable_, {}, 0},
        {"Label5", fw::Label::ClassTable_, fw::Label::ClassTable_, {}, 0},
        {"TextField4", fw::TextField::ClassTable_, fw::TextField::ClassTable_, {}, 0},
        {"Label6", fw::Label::ClassTable_, fw::Label::ClassTable_, {}, 0},
        {"Separator2", fw::Separator::ClassTable_, fw::Separator::ClassTable_, {}, 0},
        {"ComboBox1",
         fw::ComboBox::ClassTable_,
         fw::ComboBox::ClassTable_,
         {handler<fw::ComboBox, &Window1::ComboBox1_TextChanged>("TextChanged", "( ComboBox )"),
          handler<fw::ComboBox, &Window1::ComboBox1_Change>("Change", "( ComboBox )")},
         2},
        {"TextField1", fw::TextField::ClassTable_, fw::TextField::ClassTable_, {}, 0},
        {"SelectedIP",
         fw::TextField::ClassTable_,
         fw::TextField::ClassTable_,
         {handler<fw::TextField, &Window1::SelectedIP_TextChange>("TextChange", "( TextField )")},
         1},
        {"PopupMenu1", fw::PopupMenu::ClassTable_, fw::PopupMenu::ClassTable_, {}, 0},
    }};
    return rows;
}

// Fetches the control by name and checks it against the row's castTo class, then rewraps the
// result in a Ref.
fw::Ref<fw::Object> lookUpAndCast(Window1& window, const ControlRow& row)
{
    fw::Ref<fw::Object> control = window.ControlByName_(row.name);
    return fw::Ref<fw::Object>(fw::RuntimeCheckCast(control.get(), row.castTo()));
}

} // namespace

void Window1::Layout()
{
    // The menu bar is attached before the properties are applied, and menuItem relies on it.
    setMenuBar(accessors::MainMenuBar());
    fw::SetProperties_(*this, WindowDesignProperties());
}

void Window1::CreateControls()
{
    CreateControls0_();
}

void Window1::CreateControls0_()
{
    for (const ControlRow& row : controlRows()) {
        {
            fw::Ref<fw::Object> control = fw::Window::New_(row.createAs());
            // Compares class tables by identity. Only the wrapper row runs the wrapper's
            // Constructor, and every other control runs RectControl's.
            if (&row.createAs() == &wrapper_UDPSock1_::ClassTable_())
                fw::NotNil(fw::Cast<wrapper_UDPSock1_>(control), row.name).Constructor();
            else
                fw::NotNil(fw::Cast<fw::RectControl>(control), row.name).Constructor();
            AddControl_(row.name, control);
        }

        // Properties first: nothing that applying them raises reaches a handler.
        fw::Ref<fw::Object> control = lookUpAndCast(*this, row);
        fw::SetProperties_(fw::NotNil(control, row.name), ControlDesignProperties(row.name));

        for (size_t i = 0; i < row.handlerCount; ++i) {
            const HandlerRow& h = row.handlers[i];
            // Each connection looks the control up and checks it again instead of reusing the one
            // the properties went to.
            fw::Ref<fw::Object> target = lookUpAndCast(*this, row);
            // The delegate is bound to this window, and the final true is passed through as it
            // stands.
            fw::Ref<fw::Delegate> delegate = fw::RuntimeCreateDelegate(this, h.entry, h.signature, true);
            fw::RuntimeAddEventHandler(fw::NotNil(target, row.name), h.event, delegate);
        }
    }
}

} // namespace orvandel
