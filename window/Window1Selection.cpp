// Singling out one sender, and clearing the log.
#include "Window1.h"

#include "framework/Listbox.h"
#include "framework/PushButton.h"
#include "framework/TextField.h"

namespace orvandel {

void Window1::Listbox1_Change(fw::Listbox& sender)
{
    fw::Ref<fw::Listbox> list(&sender);
    try {
        if (list->ListIndex() < 0)
            return;
        fw::Ref<fw::TextField> field = SelectedIP();
        const fw::String address = list->RowTag(list->ListIndex()).toString();
        fw::NotNil(field, "SelectedIP").setText(address);
    } catch (...) {
        // Whatever went wrong, the user just sees the selection go away.
        list->setListIndex(-1);
    }
}

void Window1::SelectedIP_TextChange(fw::TextField&)
{
    HighlightPass();
}

void Window1::PushButton2_Action(fw::PushButton&)
{
    fw::NotNil(Listbox1(), "Listbox1").DeleteAllRows();
}

} // namespace orvandel
