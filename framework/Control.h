#pragma once

#include "Delegate.h"
#include "QtBridge.h"

#include <QPointer>
#include <QWidget>

class QFont;

namespace fw {

class Window;

// Something placed on a window: it knows its owning window (weakly) and its
// index in a control array.
class PaneChild {
public:
    virtual ~PaneChild() = default;
    virtual void SetWindow_(Window* window) = 0;
    virtual Ref<fw::Window> Window() const = 0;
    virtual int32_t Index_() const = 0;
    virtual void SetIndex_(int32_t index) = 0;
};

// Base of the window's controls.
class Control : public Object, public EventSource, public PaneChild {
public:
    static const ClassTable& ClassTable_();

    void SetWindow_(fw::Window* window) override;
    Ref<fw::Window> Window() const override;
    int32_t Index_() const override { return index_; }
    void SetIndex_(int32_t index) override { index_ = index; }

    const String& name() const { return name_; }
    void setName(const String& name) { name_ = name; }

protected:
    Object& eventSender() override { return *this; }

private:
    WeakRef<fw::Window> window_;
    String name_;
    int32_t index_ = INT32_MIN;
};

// A control with a place and size on its window, drawn by a Qt widget.
class RectControl : public Control {
public:
    static const ClassTable& ClassTable_();
    ~RectControl() override;

    // Creates the control's widget, not yet on any window.
    void Constructor();
    bool isConstructed() const;
    QWidget* widget() const;

    // Place and size in the window's coordinates; the control keeps them as
    // the window's locks move it.
    int32_t left() const { return left_; }
    int32_t top() const { return top_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    void setLeft(int32_t v);
    void setTop(int32_t v);
    void setWidth(int32_t v);
    void setHeight(int32_t v);

    bool lockLeft() const { return lockLeft_; }
    bool lockTop() const { return lockTop_; }
    bool lockRight() const { return lockRight_; }
    bool lockBottom() const { return lockBottom_; }
    void setLockLeft(bool on) { lockLeft_ = on; }
    void setLockTop(bool on) { lockTop_ = on; }
    void setLockRight(bool on) { lockRight_ = on; }
    void setLockBottom(bool on) { lockBottom_ = on; }
    // Moves and stretches the control as its locks say when its window's
    // content grows by (dw, dh).
    void windowResized(int dw, int dh);

    int32_t tabIndex() const { return tabIndex_; }
    bool tabStop() const { return tabStop_; }
    void setTabIndex(int32_t v);
    void setTabStop(bool on);

    bool visible() const { return visible_; }
    void setVisible(bool on);
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    const String& helpTag() const { return helpTag_; }
    void setHelpTag(const String& text);

    // Fonts, for the kinds of control that declare them.
    const String& textFont() const { return textFont_; }
    float textSize() const { return textSize_; }
    bool bold() const { return bold_; }
    bool italic() const { return italic_; }
    bool underline() const { return underline_; }
    void setTextFont(const String& family);
    void setTextSize(float points);
    void setBold(bool on);
    void setItalic(bool on);
    void setUnderline(bool on);

    // Puts the widget on its window's content area at its place.
    void attachTo(QWidget* content);

    // A key that reached the window unhandled (Return, Escape); true when
    // this control acted on it.
    virtual bool windowKeyPressed(int key);

    // The properties that every RectControl declares, for class tables.
    static void DeclareFontProperties(ClassTable& table, const std::string& declaringClass);

protected:
    // The widget that draws this kind of control.
    virtual QWidget* createWidget() = 0;
    // The widget, for an operation on the UI thread once Constructor has run;
    // otherwise raises ThreadAccessingUIException or NilObjectException.
    QWidget& constructedWidget(const char* operation) const
    {
        CheckUIThread(operation);
        if (QWidget* w = widget_.data()) [[likely]]
            return *w;
        notConstructed(operation);
    }
    // The font the control's font properties describe.
    QFont font() const;
    virtual void applyFont();

private:
    [[noreturn]] void notConstructed(const char* operation) const;
    void applyGeometry();

    QPointer<QWidget> widget_;
    int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool lockLeft_ = true, lockTop_ = true, lockRight_ = false, lockBottom_ = false;
    int32_t tabIndex_ = 0;
    bool tabStop_ = true;
    bool visible_ = true;
    bool enabled_ = true;
    String helpTag_;
    String textFont_ = "System";
    float textSize_ = 0;
    bool bold_ = false, italic_ = false, underline_ = false;
};

// Marks an operation of a control's own for as long as it lives, so that the
// widget signals the operation causes are told from the user's.
class Busy {
public:
    explicit Busy(int& depth) : depth_(depth) { ++depth_; }
    ~Busy() { --depth_; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    int& depth_;
};

} // namespace fw
