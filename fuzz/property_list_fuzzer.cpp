// Design-time property lists from any bytes. The first byte picks a class;
// the rest is read as a list against every class that takes one, then
// applied to a new object of the picked class, on a window that the user
// then makes as small and as large as it goes. A list the reader refuses
// raises RuntimeException; anything else that escapes is a fault.
#include "FuzzApplication.h"

#include "framework/Label.h"
#include "framework/Listbox.h"
#include "framework/PopupMenu.h"
#include "framework/PropertyList.h"
#include "framework/PushButton.h"
#include "framework/Separator.h"
#include "framework/TextField.h"
#include "framework/UDPSocket.h"
#include "framework/Window.h"

#include <QWidget>

#include <cstdint>
#include <string_view>

namespace {

// In this order the seed corpus names them by its first byte.
const fw::ClassTable& (*const kClasses[])() = {
    &fw::Window::ClassTable_,    &fw::Listbox::ClassTable_,   &fw::PushButton::ClassTable_,
    &fw::Label::ClassTable_,     &fw::TextField::ClassTable_, &fw::ComboBox::ClassTable_,
    &fw::PopupMenu::ClassTable_, &fw::Separator::ClassTable_, &fw::UDPSocket::ClassTable_,
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const fw::ClassTable& picked = kClasses[data[0] % std::size(kClasses)]();
    const std::string_view list(reinterpret_cast<const char*>(data) + 1, size - 1);

    for (const auto& table : kClasses) {
        try {
            (void)fw::ReadProperties(table(), list);
        } catch (const fw::RuntimeException&) {
        }
    }

    fw::Ref<fw::Window> window = fw::New<fw::Window>();
    fw::Ref<fw::Object> object;
    if (&picked == &fw::Window::ClassTable_()) {
        object = window;
    } else {
        object = fw::Window::New_(picked);
        if (auto* control = dynamic_cast<fw::RectControl*>(object.get())) {
            control->Constructor();
            window->AddControl_("Control1", object);
        }
    }
    try {
        fw::SetProperties_(*object, list);
    } catch (const fw::RuntimeException&) {
    }

    window->contentResized(QSize(0, 0));
    window->contentResized(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    window->contentResized(QSize(0, 0));
    return 0;
}
