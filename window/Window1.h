#pragma once

#include "framework/Window.h"

namespace fw {
class ComboBox;
class Label;
class Listbox;
class MenuItem;
class Picture;
class PopupMenu;
class PushButton;
class QuitMenuItem;
class Separator;
class TextField;
class UDPSocket;
} // namespace fw

namespace orvandel {

// The one main window. It keeps no state of its own: everything lives in its
// controls, which its methods find by name at every use.
class Window1 : public fw::Window {
public:
    static const fw::ClassTable& ClassTable_();

    // Construction.
    void Layout();
    void CreateControls();
    void CreateControls0_();

    // Control accessors.
    fw::Ref<fw::Listbox> Listbox1();
    fw::Ref<fw::PushButton> PushButton1();
    fw::Ref<fw::UDPSocket> UDPSock1();
    fw::Ref<fw::PushButton> PushButton2();
    fw::Ref<fw::Label> Label1();
    fw::Ref<fw::Label> Label2();
    fw::Ref<fw::Label> Label3();
    fw::Ref<fw::TextField> TextField3();
    fw::Ref<fw::Label> Label4();
    fw::Ref<fw::Separator> Separator1();
    fw::Ref<fw::Label> Label5();
    fw::Ref<fw::TextField> TextField4();
    fw::Ref<fw::Label> Label6();
    fw::Ref<fw::Separator> Separator2();
    fw::Ref<fw::ComboBox> ComboBox1();
    fw::Ref<fw::TextField> TextField1();
    fw::Ref<fw::TextField> SelectedIP();
    fw::Ref<fw::PopupMenu> PopupMenu1();

    // Control event handlers.
    void Listbox1_Change(fw::Listbox& sender);
    void PushButton1_Action(fw::PushButton& sender);
    void UDPSock1_DataAvailable(fw::UDPSocket& sender);
    void PushButton2_Action(fw::PushButton& sender);
    void ComboBox1_TextChanged(fw::ComboBox& sender);
    void ComboBox1_Change(fw::ComboBox& sender);
    void SelectedIP_TextChange(fw::TextField& sender);

    // Menu-item accessors: the item of that name on the window's menu bar.
    fw::Ref<fw::MenuItem> EditMenu();
    fw::Ref<fw::MenuItem> EditSelectAll();
    fw::Ref<fw::MenuItem> EditSeparator2();
    fw::Ref<fw::MenuItem> EditClear();
    fw::Ref<fw::MenuItem> EditPaste();
    fw::Ref<fw::MenuItem> EditCopy();
    fw::Ref<fw::MenuItem> EditCut();
    fw::Ref<fw::MenuItem> EditSeparator1();
    fw::Ref<fw::MenuItem> EditUndo();
    fw::Ref<fw::MenuItem> FileMenu();
    fw::Ref<fw::QuitMenuItem> FileQuit();

    // The window's Open event.
    void Event_Open();

    // Passes shared by the log and the sender selection.
    void TrimPass();
    void HighlightPass();

private:
    void PortRebind(fw::ComboBox& box);
    fw::Ref<fw::MenuItem> menuItem(const char* name);
};

// The two row pictures, each loaded once on first use and shared.
fw::Ref<fw::Picture> forwd_16x16();
fw::Ref<fw::Picture> blank_16x16();

namespace accessors {

// The default window: the open Window1, or a new one, built and opened.
fw::Ref<orvandel::Window1> Window1();

} // namespace accessors

} // namespace orvandel
