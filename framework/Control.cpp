/*
 * Implements the base control classes and their class tables, which describe properties and events
 * to the runtime. RectControl keeps its place, size, locks, focus, visibility, help tag and font
 * in fields and mirrors them onto a Qt widget. Every setter goes through change(), which checks
 * the UI thread, stores the field and, where a widget exists, brings the widget in line. Before
 * Constructor the fields are only stored, and Constructor then applies them to the new widget.
 * attachTo parents the widget to a window's content area and shows it as Visible says, and
 * windowResized moves or stretches it by its locks.
 */
#include "Control.h"

#include "Properties.h"
#include "Window.h"

#include <QApplication>
#include <QFont>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace fw {

const ClassTable& PaneChild_::ClassTable_()
{
    // The lambda runs once, on the first call; the table is allocated and never freed, so the
    // returned reference stays valid for the program's whole life. Its four slots name the
    // interface's methods and carry no entry point.
    static const ClassTable* table = [] {
        auto* t = new ClassTable;
        t->name = "_PaneChild";
        t->kind = ClassKind::Interface;
        t->vtable = {
            {"_SetWindow", "(w As Window)", nullptr},
            {"Window", "() As Window", nullptr},
            {"_Index", "() As Integer", nullptr},
            {"_SetIndex", "(index As Integer)", nullptr},
        };
        return t;
    }();
    return *table;
}

const ClassTable& Control::ClassTable_()
{
    static const ClassTable* table = [] {
        using T = PropertyType;
        // Derives from Object's table and lists the _PaneChild table among its interfaces.
        // TabPanelIndex is a StoredProperty: unlike Name and Index, it has no getter and setter
        // pair here.
        auto* t = RuntimeNewClass(Object::ClassTable_(), "Control", 0, 0, 0);
        t->instanceSize = sizeof(Control);
        t->uiThread = true;
        t->interfaces = {&PaneChild_::ClassTable_()};
        t->properties = {
            Property<&Control::setName, &Control::name>("Name", T::String, "Control"),
            Property<&Control::SetIndex_, &Control::Index_>("Index", T::Integer, "Control"),
            StoredProperty("TabPanelIndex", T::Integer, "Control"),
        };
        t->events.push_back({"Open", "", nullptr});
        t->events.push_back({"Close", "", nullptr});
        return t;
    }();
    return *table;
}

Ref<fw::Window> Control::Window() const
{
    // The weak reference is locked after the thread check, so a window that is already gone gives
    // a nil Ref.
    return OnUIThread("Control.Window", window_).lock();
}

void Control::SetWindow_(fw::Window* window)
{
    // The window is held weakly, so a control never keeps its window alive.
    change("Control._SetWindow", window_, WeakRef<fw::Window>(window));
}

const ClassTable& RectControl::ClassTable_()
{
    static const ClassTable* table = [] {
        using T = PropertyType;
        const std::string R = "RectControl";
        auto* t = RuntimeNewClass(Control::ClassTable_(), R, 0, 0, 0);
        t->instanceSize = sizeof(RectControl);
        t->uiObjects = true;
        // InitialParent is stored, hidden and set-only. Font properties are absent here; kinds
        // with text add them through DeclareFontProperties.
        t->properties = {
            Property<&RectControl::setLeft, &RectControl::left>("Left", T::Integer, R),
            Property<&RectControl::setTop, &RectControl::top>("Top", T::Integer, R),
            Property<&RectControl::setWidth, &RectControl::width>("Width", T::Integer, R),
            Property<&RectControl::setHeight, &RectControl::height>("Height", T::Integer, R),
            Property<&RectControl::setLockLeft, &RectControl::lockLeft>("LockLeft", T::Boolean, R),
            Property<&RectControl::setLockTop, &RectControl::lockTop>("LockTop", T::Boolean, R),
            Property<&RectControl::setLockRight, &RectControl::lockRight>("LockRight", T::Boolean, R),
            Property<&RectControl::setLockBottom, &RectControl::lockBottom>("LockBottom", T::Boolean, R),
            Property<&RectControl::setTabIndex, &RectControl::tabIndex>("TabIndex", T::Integer, R),
            Property<&RectControl::setTabStop, &RectControl::tabStop>("TabStop", T::Boolean, R),
            Property<&RectControl::setVisible, &RectControl::visible>("Visible", T::Boolean, R),
            Property<&RectControl::setHelpTag, &RectControl::helpTag>("HelpTag", T::String, R),
            StoredProperty("AutoDeactivate", T::Boolean, R),
            Property<&RectControl::setEnabled, &RectControl::enabled>("Enabled", T::Boolean, R),
            StoredProperty("InitialParent", T::String, R, /*hidden=*/true, /*setOnly=*/true),
        };
        for (const char* e : {"GotFocus", "LostFocus", "MouseEnter", "MouseExit"})
            t->events.push_back({e, "", nullptr});
        return t;
    }();
    return *table;
}

// Appends to the list, so a caller must call it after assigning its table's properties list; an
// assignment made afterwards would drop these six entries.
void RectControl::DeclareFontProperties(ClassTable& table, const std::string& c)
{
    using T = PropertyType;
    table.properties.push_back(
        Property<&RectControl::setTextFont, &RectControl::textFont>("TextFont", T::String, c));
    table.properties.push_back(
        Property<&RectControl::setTextSize, &RectControl::textSize>("TextSize", T::Single, c));
    table.properties.push_back(StoredProperty("TextUnit", T::FontUnits, c));
    table.properties.push_back(Property<&RectControl::setBold, &RectControl::bold>("Bold", T::Boolean, c));
    table.properties.push_back(
        Property<&RectControl::setItalic, &RectControl::italic>("Italic", T::Boolean, c));
    table.properties.push_back(
        Property<&RectControl::setUnderline, &RectControl::underline>("Underline", T::Boolean, c));
}

// QPointer turns null once Qt has destroyed the widget, so a widget deleted along with its parent
// is not deleted a second time; only a widget that was never parented is deleted here.
RectControl::~RectControl()
{
    // A widget on a window goes with the window's widgets.
    if (widget_ && !widget_->parent())
        delete widget_.data();
}

bool RectControl::isConstructed() const
{
    return !widget_.isNull();
}

QWidget* RectControl::widget() const
{
    return widget_;
}

void RectControl::Constructor()
{
    CheckUIThread("RectControl.Constructor");
    // A second call does nothing, so the widget and its captured focus policy are made only once.
    if (widget_)
        return;
    widget_ = createWidget();
    widget_->setAttribute(Qt::WA_DontShowOnScreen, false);
    // This must be read before applyFocusPolicy overwrites the policies. naturalFocus_ has to hold
    // the kind's own policy, or turning TabStop back on could not restore it.
    naturalFocus_ = focusWidget()->focusPolicy();
    // Properties set before Constructor were only stored; these calls push them onto the new
    // widget. Visibility waits for attachTo, because setVisible acts only on a parented widget.
    applyGeometry();
    applyFont();
    widget_->setEnabled(enabled_);
    if (!helpTag_.empty())
        widget_->setToolTip(ToQString(helpTag_));
    applyFocusPolicy();
}

QWidget* RectControl::focusWidget() const
{
    QWidget* w = widget_;
    // Follows the whole proxy chain: when a proxy has its own proxy, the last widget in the chain
    // is returned.
    while (w && w->focusProxy())
        w = w->focusProxy();
    return w;
}

void RectControl::applyFocusPolicy()
{
    // With TabStop off, a StrongFocus kind keeps ClickFocus, while a kind that takes focus by Tab
    // alone gets NoFocus.
    const Qt::FocusPolicy policy =
        tabStop_ ? naturalFocus_ : (naturalFocus_ & Qt::ClickFocus ? Qt::ClickFocus : Qt::NoFocus);
    // A widget that hands the focus on takes it as the one it hands it to:
    // Qt's Tab chain moves and visits it as one with its inner widget.
    for (QWidget* w = widget_; w; w = w->focusProxy())
        w->setFocusPolicy(policy);
}

void RectControl::notConstructed(const char* operation) const
{
    // The message names the operation, the class table's name and the control's Name.
    throw NilObjectException(std::string("NilObjectException: ") + operation + " on " + classTable().name +
                             " '" + name() + "' before its Constructor");
}

void RectControl::attachTo(QWidget* content)
{
    QWidget& w = constructedWidget("Window._AddControl");
    // Qt hides a widget when its parent changes, so visibility is set again from visible_
    // afterwards; geometry is reapplied in the new parent's coordinates.
    w.setParent(content);
    applyGeometry();
    w.setVisible(visible_);
}

// Does nothing before Constructor; Constructor and attachTo call it again later.
void RectControl::applyGeometry()
{
    // Qt adds place and size as int: within its widget limits the sum can't
    // overflow, whatever a property list or a resize gave.
    if (widget_)
        widget_->setGeometry(std::clamp(left_, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX),
                             std::clamp(top_, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX),
                             std::clamp(width_, 0, QWIDGETSIZE_MAX), std::clamp(height_, 0, QWIDGETSIZE_MAX));
}

void RectControl::setLeft(int32_t v)
{
    // Each of the four place and size setters stores its field and then reapplies the whole
    // rectangle.
    change("RectControl.Left", left_, v, [this] { applyGeometry(); });
}

void RectControl::setTop(int32_t v)
{
    change("RectControl.Top", top_, v, [this] { applyGeometry(); });
}

void RectControl::setWidth(int32_t v)
{
    change("RectControl.Width", width_, v, [this] { applyGeometry(); });
}

void RectControl::setHeight(int32_t v)
{
    change("RectControl.Height", height_, v, [this] { applyGeometry(); });
}

namespace {

// Place and size saturate rather than wrap.
int32_t added(int32_t value, int delta)
{
    // The sum is widened to 64 bits before adding: for example, INT32_MAX plus 10 gives INT32_MAX
    // instead of a negative wrap.
    return int32_t(std::clamp<int64_t>(int64_t(value) + delta, INT32_MIN, INT32_MAX));
}

} // namespace

// Writes the fields directly rather than through change(). With the default locks (left and top
// only), nothing moves. For example, locked left and right with width 100 and dw 20 gives width
// 120; locked right only, left 50 becomes 70.
void RectControl::windowResized(int dw, int dh)
{
    // Locked to both opposite edges it stretches; to the far edge alone it moves.
    if (lockLeft_ && lockRight_)
        width_ = added(width_, dw);
    else if (lockRight_)
        left_ = added(left_, dw);
    if (lockTop_ && lockBottom_)
        height_ = added(height_, dh);
    else if (lockBottom_)
        top_ = added(top_, dh);
    applyGeometry();
}

void RectControl::setTabIndex(int32_t v)
{
    // The tab index matters only to the window's tab order, so the window is asked to update that
    // order.
    change("RectControl.TabIndex", tabIndex_, v, [this] { tabOrderChanged(); });
}

void RectControl::setTabStop(bool on)
{
    change("RectControl.TabStop", tabStop_, on, [this] {
        // The policy is set first, so it is already in place when the window updates its tab
        // order.
        applyFocusPolicy();
        tabOrderChanged();
    });
}

void RectControl::tabOrderChanged()
{
    // A control that is not on a window, or whose window is gone, has no tab order to update.
    if (Ref<fw::Window> w = Window())
        w->updateTabOrder();
}

void RectControl::setVisible(bool on)
{
    change("RectControl.Visible", visible_, on, [this, on] {
        // Before attachTo the value is only stored; attachTo applies it once the widget has a
        // parent.
        if (widget_ && widget_->parent())
            widget_->setVisible(on);
    });
}

void RectControl::setEnabled(bool on)
{
    change("RectControl.Enabled", enabled_, on, [this, on] {
        // Before Constructor the value is only stored; Constructor passes enabled_ on to the
        // widget.
        if (widget_)
            widget_->setEnabled(on);
    });
}

void RectControl::setHelpTag(const String& text)
{
    change("RectControl.HelpTag", helpTag_, text, [this] {
        // Unlike Constructor, which skips an empty tag, this sets the tooltip even when the text
        // is empty, clearing any earlier tooltip.
        if (widget_)
            widget_->setToolTip(ToQString(helpTag_));
    });
}

void RectControl::setTextFont(const String& family)
{
    // Each of the five font setters rebuilds the whole font from all the font fields through
    // applyFont.
    change("RectControl.TextFont", textFont_, family, [this] { applyFont(); });
}

void RectControl::setTextSize(float points)
{
    change("RectControl.TextSize", textSize_, points, [this] { applyFont(); });
}

void RectControl::setBold(bool on)
{
    change("RectControl.Bold", bold_, on, [this] { applyFont(); });
}

void RectControl::setItalic(bool on)
{
    change("RectControl.Italic", italic_, on, [this] { applyFont(); });
}

void RectControl::setUnderline(bool on)
{
    change("RectControl.Underline", underline_, on, [this] { applyFont(); });
}

QFont RectControl::font() const
{
    // Starts from the application font, so fields left unset keep its family and size. A TextSize
    // outside (0, 1000) keeps the default size; one inside is rounded to whole pixels, at least 1,
    // so 12.5 gives 13 and 0.3 gives 1.
    QFont f = QApplication::font();
    // "System" and "SmallSystem" stand for the platform's own font.
    if (!textFont_.empty() && textFont_ != "System" && textFont_ != "SmallSystem")
        f.setFamily(ToQString(textFont_));
    // Sizes are in the same units as places and sizes, so that a text sized
    // for its control at design time still fits it.
    if (textSize_ > 0 && textSize_ < 1000)
        f.setPixelSize(std::max(1, int(std::lround(textSize_))));
    f.setBold(bold_);
    f.setItalic(italic_);
    f.setUnderline(underline_);
    return f;
}

void RectControl::applyFont()
{
    // Before Constructor only the fields are kept; Constructor calls this again once the widget
    // exists.
    if (widget_)
        widget_->setFont(font());
}

bool RectControl::windowKeyPressed(int)
{
    // The default for a control that ignores window keys: the key is left unhandled.
    return false;
}

} // namespace fw
