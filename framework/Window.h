#pragma once

#include "ClassTable.h"
#include "Control.h"
#include "MenuItem.h"

#include <QPointer>
#include <QSize>

#include <string_view>
#include <utility>
#include <vector>

class QMainWindow;
class QWidget;

namespace fw {

class MenuBar;

// A top-level window. Its controls are registered under their names; the
// window's content area (below the menu bar) is what their places refer to.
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
    // The control registered under the name, or nil. Cheap: no allocation.
    Ref<Object> ControlByName_(std::string_view name) const;
    int ControlCount() const { return int(controls_.size()); }
    const String& controlName(int index) const { return controls_.at(size_t(index)).first; }
    Ref<Object> controlAt(int index) const { return controls_.at(size_t(index)).second; }

    void setTitle(const String& title);
    String title() const;
    void setMenuBar(const Ref<MenuBar>& bar);
    Ref<MenuBar> menuBar() const { return menuBar_; }

    // Size of the content area, and its limits.
    int32_t width() const;
    int32_t height() const;
    void setWidth(int32_t w);
    void setHeight(int32_t h);
    void setMinWidth(int32_t w);
    void setMinHeight(int32_t h);
    void setMaxWidth(int32_t w);
    void setMaxHeight(int32_t h);
    int32_t minWidth() const { return minSize_.width(); }
    int32_t minHeight() const { return minSize_.height(); }
    int32_t maxWidth() const { return maxSize_.width(); }
    int32_t maxHeight() const { return maxSize_.height(); }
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
    bool closeButton() const { return closeButton_; }
    bool minimizeButton() const { return minimizeButton_; }
    bool maximizeButton() const { return maximizeButton_; }
    bool resizeable() const { return resizeable_; }
    bool fullScreen() const { return fullScreen_; }
    bool visible() const { return visible_; }
    bool menuBarVisible() const { return menuBarVisible_; }
    bool hasBackColor() const { return hasBackColor_; }
    uint32_t backColor() const { return backColor_; }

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
    void ensureWidget(const char* operation);
    void applyWindowFlags();
    void applySizeLimits();
    void resizeToContent(QSize content);

    QPointer<QMainWindow> widget_;
    QPointer<QWidget> content_;
    std::vector<std::pair<String, Ref<Object>>> controls_;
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
