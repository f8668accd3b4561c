#pragma once

#include "ClassTable.h"
#include "Control.h"
#include "MenuItem.h"

#include <QPointer>
#include <QSize>

#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

class QMainWindow;
class QWidget;

namespace fw {

class MenuBar;

// A top-level window. Its controls are registered under their names; the
// window's content area (below the menu bar) is what their places refer to.
// Its operations belong to the UI thread, but for the lookup of controls: on
// any other thread they raise ThreadAccessingUIException and touch nothing.
class Window : public Object {
public:
    static const ClassTable& ClassTable_();
    Window();
    ~Window() override;

    // Builds the window: raises the class's Layout and CreateControls
    // handlers, then Open, then shows it if it is visible.
    void Constructor();

    // An object of `controlClass`, not yet constructed.
    static Ref<Object> New_(const ClassTable& controlClass);

    // Registers a control under its name; the window keeps it from now on.
    void AddControl_(const String& name, const Ref<Object>& control);
    // The control registered under the name (the first one, if several are),
    // or nil. Handlers call it at every use of a control, several times per
    // row of the log: one probe of a hash table, no allocation, and with a
    // literal name the packing and hashing of the name fold away.
    Ref<Object> ControlByName_(std::string_view name) const
    {
        const NameKey key = NameKey::of(name);
        return controlByKey(key, key.hash(), name);
    }
    int ControlCount() const { return int(controls_.size()); }
    const String& controlName(int index) const { return controls_.at(size_t(index)).first; }
    Ref<Object> controlAt(int index) const { return controls_.at(size_t(index)).second; }

    void setTitle(const String& title);
    String title() const;
    void setMenuBar(const Ref<MenuBar>& bar);
    Ref<MenuBar> menuBar() const { return OnUIThread("Window.MenuBar", menuBar_); }

    // Size of the content area, and its limits.
    int32_t width() const;
    int32_t height() const;
    void setWidth(int32_t w);
    void setHeight(int32_t h);
    void setMinWidth(int32_t w);
    void setMinHeight(int32_t h);
    void setMaxWidth(int32_t w);
    void setMaxHeight(int32_t h);
    int32_t minWidth() const { return OnUIThread("Window.MinWidth", minSize_.width()); }
    int32_t minHeight() const { return OnUIThread("Window.MinHeight", minSize_.height()); }
    int32_t maxWidth() const { return OnUIThread("Window.MaxWidth", maxSize_.width()); }
    int32_t maxHeight() const { return OnUIThread("Window.MaxHeight", maxSize_.height()); }
    int32_t left() const;
    int32_t top() const;
    void setLeft(int32_t x);
    void setTop(int32_t y);

    void setCloseButton(bool on);
    void setMinimizeButton(bool on);
    void setMaximizeButton(bool on);
    void setResizeable(bool on);
    void setFullScreen(bool on);
    void setVisible(bool on);
    void setMenuBarVisible(bool on);
    void setHasBackColor(bool on);
    void setBackColor(uint32_t color);
    bool closeButton() const { return OnUIThread("Window.CloseButton", closeButton_); }
    bool minimizeButton() const { return OnUIThread("Window.MinimizeButton", minimizeButton_); }
    bool maximizeButton() const { return OnUIThread("Window.MaximizeButton", maximizeButton_); }
    bool resizeable() const { return OnUIThread("Window.Resizeable", resizeable_); }
    bool fullScreen() const { return OnUIThread("Window.FullScreen", fullScreen_); }
    bool visible() const { return OnUIThread("Window.Visible", visible_); }
    bool menuBarVisible() const { return OnUIThread("Window.MenuBarVisible", menuBarVisible_); }
    bool hasBackColor() const { return OnUIThread("Window.HasBackColor", hasBackColor_); }
    uint32_t backColor() const { return OnUIThread("Window.BackColor", backColor_); }

    void Show();
    void Hide();
    void Close();
    bool isOpen() const { return open_; }

    QMainWindow* widget() const;
    QWidget* content() const;

    // Qt side: the content area was resized, a key reached the window
    // unhandled, the user closed the window.
    void contentResized(QSize size);
    bool keyPressed(int key);
    void closed();
    // Orders the focus chain by the controls' TabIndex.
    void updateTabOrder();

private:
    // The window's operations go through ensureWidget where they need the
    // widget, through OnUIThread for a value the window keeps.
    void ensureWidget(const char* operation);
    void applyWindowFlags();
    void applySizeLimits();
    void resizeToContent(QSize content);
    void contentSizeRequested();

    // A control's name packed for ControlByName_: its length and its first
    // and last eight bytes, which are the whole name up to 16 bytes.
    struct NameKey {
        size_t size = 0;
        uint64_t head = 0;
        uint64_t tail = 0;

        static NameKey of(std::string_view name)
        {
            NameKey key;
            key.size = name.size();
            if (name.size() >= 8) {
                std::memcpy(&key.head, name.data(), 8);
                std::memcpy(&key.tail, name.data() + name.size() - 8, 8);
            } else {
                for (size_t i = 0; i < name.size(); ++i)
                    key.head |= uint64_t(uint8_t(name[i])) << (8 * i);
            }
            return key;
        }
        size_t hash() const
        {
            const uint64_t mixed = (head ^ (tail << 29 | tail >> 35) ^ size) * 0x9E3779B97F4A7C15u;
            return size_t(mixed >> 32);
        }
        bool operator==(const NameKey&) const = default;
    };
    // A slot of the name table: the key and the index of its control plus one
    // (0: an empty slot).
    struct NameSlot {
        NameKey key;
        uint32_t control = 0;
    };
    void indexControlName(uint32_t control);
    Ref<Object> controlByKey(const NameKey& key, size_t hash, std::string_view name) const;
    bool middleEquals(uint32_t control, std::string_view name) const;

    QPointer<QMainWindow> widget_;
    QPointer<QWidget> content_;
    std::vector<std::pair<String, Ref<Object>>> controls_;
    // The names of controls_ hashed, with open addressing; at most half full.
    std::vector<NameSlot> nameTable_ = std::vector<NameSlot>(1);
    size_t nameMask_ = 0;
    Ref<MenuBar> menuBar_;
    QSize layoutSize_;
    QSize requestedSize_{0, 0};
    QSize minSize_{0, 0};
    QSize maxSize_{32000, 32000};
    bool closeButton_ = true, minimizeButton_ = true, maximizeButton_ = true;
    bool resizeable_ = true, fullScreen_ = false, visible_ = true, menuBarVisible_ = true;
    bool hasBackColor_ = false;
    uint32_t backColor_ = 0x00FFFFFF;
    bool constructed_ = false;
    bool open_ = false;
};

// The open window registered under the class name, or nil.
Ref<Window> GetImplicitWindow_(std::string_view className);

// Closes and releases every window the framework holds (at shutdown).
void CloseAllWindows_();

} // namespace fw
