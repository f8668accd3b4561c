#pragma once

#include "Delegate.h"
#include "QtBridge.h"

#include <QPointer>
#include <QWidget>

class QFont;

namespace fw {

class Window;

// The interface of what is placed on a window: it knows its owning window
// (weakly) and its index in a control array.
class PaneChild_ {
public:
    // The interface's class table, which the classes that implement it list.
    static const ClassTable& ClassTable_();

    virtual ~PaneChild_() = default;
    virtual void SetWindow_(Window* window) = 0;
    virtual Ref<fw::Window> Window() const = 0;
    virtual int32_t Index_() const = 0;
    virtual void SetIndex_(int32_t index) = 0;
};

// Base of the window's controls. Their operations belong to the UI thread:
// on any other one they raise ThreadAccessingUIException and touch nothing.
class Control : public Object, public EventSource, public PaneChild_ {
public:
    static const ClassTable& ClassTable_();

    void SetWindow_(fw::Window* window) override;
    Ref<fw::Window> Window() const override;
    int32_t Index_() const override { return OnUIThread("Control.Index", index_); }
    void SetIndex_(int32_t index) override { change("Control.Index", index_, index); }

    const String& name() const { return OnUIThread("Control.Name", name_); }
    void setName(const String& name) { change("Control.Name", name_, name); }

protected:
    Object& eventSender() override { return *this; }

    // Every property of a control is read through OnUIThread and changed
    // through these, so that the thread is checked before anything is read
    // or touched.
    template <class T>
    void change(const char* operation, T& field, const T& value)
    {
        CheckUIThread(operation);
        field = value;
    }
    // Sets the field, then lets `show` bring the widget in line.
    template <class T, class Show>
    void change(const char* operation, T& field, const T& value, Show show)
    {
        change(operation, field, value);
        show();
    }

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
    int32_t left() const { return OnUIThread("RectControl.Left", left_); }
    int32_t top() const { return OnUIThread("RectControl.Top", top_); }
    int32_t width() const { return OnUIThread("RectControl.Width", width_); }
    int32_t height() const { return OnUIThread("RectControl.Height", height_); }
    void setLeft(int32_t v);
    void setTop(int32_t v);
    void setWidth(int32_t v);
    void setHeight(int32_t v);

    bool lockLeft() const { return OnUIThread("RectControl.LockLeft", lockLeft_); }
    bool lockTop() const { return OnUIThread("RectControl.LockTop", lockTop_); }
    bool lockRight() const { return OnUIThread("RectControl.LockRight", lockRight_); }
    bool lockBottom() const { return OnUIThread("RectControl.LockBottom", lockBottom_); }
    void setLockLeft(bool on) { change("RectControl.LockLeft", lockLeft_, on); }
    void setLockTop(bool on) { change("RectControl.LockTop", lockTop_, on); }
    void setLockRight(bool on) { change("RectControl.LockRight", lockRight_, on); }
    void setLockBottom(bool on) { change("RectControl.LockBottom", lockBottom_, on); }
    // Moves and stretches the control as its locks say when its window's
    // content grows by (dw, dh).
    void windowResized(int dw, int dh);

    // TabStop false takes the control out of the Tab key's round only: a
    // control that takes the focus on a click still does.
    int32_t tabIndex() const { return OnUIThread("RectControl.TabIndex", tabIndex_); }
    bool tabStop() const { return OnUIThread("RectControl.TabStop", tabStop_); }
    void setTabIndex(int32_t v);
    void setTabStop(bool on);
    // The widget that really takes the keyboard focus for the control (the
    // one its widget hands the focus on to, if it does), nil before
    // Constructor.
    QWidget* focusWidget() const;

    bool visible() const { return OnUIThread("RectControl.Visible", visible_); }
    void setVisible(bool on);
    bool enabled() const { return OnUIThread("RectControl.Enabled", enabled_); }
    void setEnabled(bool on);
    const String& helpTag() const { return OnUIThread("RectControl.HelpTag", helpTag_); }
    void setHelpTag(const String& text);

    // Fonts, for the kinds of control that declare them.
    const String& textFont() const { return OnUIThread("RectControl.TextFont", textFont_); }
    float textSize() const { return OnUIThread("RectControl.TextSize", textSize_); }
    bool bold() const { return OnUIThread("RectControl.Bold", bold_); }
    bool italic() const { return OnUIThread("RectControl.Italic", italic_); }
    bool underline() const { return OnUIThread("RectControl.Underline", underline_); }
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
    void applyFocusPolicy();
    void tabOrderChanged();

    QPointer<QWidget> widget_;
    // The focus the widget takes by its kind, TabStop aside.
    Qt::FocusPolicy naturalFocus_ = Qt::NoFocus;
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
