/*
 * Backs each Window with a QMainWindow (WindowWidget) whose central ContentWidget reports resizes
 * and unhandled keys back to the Window; ensureWidget creates this pair when an operation first
 * needs it. ClassTable_ describes the class to the runtime from kOperations, kEvents and
 * windowProperties. Constructor registers the window in openWindows, runs its Layout,
 * CreateControls and Open handlers and then shows it, and closed() drops it from that list on a
 * later turn of the event loop. Controls are kept in the order they were added and indexed by name
 * in an open-addressing table; resizes move them by the change since the last layout size.
 */
#include "Window.h"

#include "MenuItem.h"
#include "Properties.h"
#include "QtBridge.h"
#include "Runtime.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QMetaObject>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <bit>
#include <cstring>

namespace fw {

namespace {

// Never destroyed: a process that ends through exit() (Qt does so when the
// display goes) would otherwise destroy the windows after Qt's own globals.
// RuntimeExit releases them while the application object still lives.
std::vector<Ref<Window>>& openWindows()
{
    static auto* list = new std::vector<Ref<Window>>;
    return *list;
}

// Removes every reference the list holds to this window, which may be the one keeping it alive.
void forget(Window* window)
{
    auto& list = openWindows();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [window](const Ref<Window>& w) { return w.get() == window; }),
               list.end());
}

class ContentWidget : public QWidget {
public:
    // The Window deletes its main widget in its destructor, and this central widget goes with it
    // as a Qt child, so owner_ never points at a destroyed Window while the widget lives.
    explicit ContentWidget(Window* owner) : owner_(owner) { }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // The base class runs first so that size() already reports the new size.
        owner_->contentResized(size());
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // A key that no control handles goes to QWidget's default handling, which passes it on to
        // the parent widget.
        if (!owner_->keyPressed(event->key()))
            QWidget::keyPressEvent(event);
    }

private:
    Window* owner_;
};

class WindowWidget : public QMainWindow {
public:
    explicit WindowWidget(Window* owner) : owner_(owner) { }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // The close is always accepted: a close cannot be refused here, and closed() takes the
        // window out of the list of open windows.
        event->accept();
        owner_->closed();
    }

    bool event(QEvent* event) override
    {
        // Returning true marks a held request as handled, so this frame skips the paint.
        if (event->type() == QEvent::UpdateRequest && holdPaintUntilNextFrame())
            return true;
        return QMainWindow::event(event);
    }

private:
    // The window paints at most once per frame of its screen. Qt repaints a
    // window whenever its event loop comes round with something changed, and
    // a log that takes in thousands of datagrams a second changes all the
    // time: painting its visible rows after every few datagrams would cost
    // far more than logging them. A paint request within a frame of the last
    // paint is held back and made again when the frame is over.
    bool holdPaintUntilNextFrame()
    {
        const qint64 frame = frameNanoseconds();
        // This is the first paint, or a full frame has passed since the last one: paint now and
        // time the frame from here.
        if (!lastPaint_.isValid() || lastPaint_.nsecsElapsed() >= frame) {
            lastPaint_.start();
            return false;
        }
        // Only one timer is pending at a time; further requests within the same frame are simply
        // dropped, because the reposted request covers them.
        if (!paintHeld_) {
            paintHeld_ = true;
            // Rounded up by one millisecond so the reposted request arrives after the frame has
            // ended: at 60 Hz (16,666,666 ns), with 5 ms elapsed, (16,666,666 - 5,000,000) /
            // 1,000,000 = 11, plus 1 gives 12 ms.
            const int wait = int((frame - lastPaint_.nsecsElapsed()) / 1000000) + 1;
            QTimer::singleShot(wait, Qt::PreciseTimer, this, [this] {
                paintHeld_ = false;
                // Low priority lets queued input be handled first; when this request arrives the
                // frame is over, so the check above lets it paint.
                QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
            });
        }
        return true;
    }

    qint64 frameNanoseconds() const
    {
        const QScreen* s = screen();
        const qreal rate = s ? s->refreshRate() : 0;
        // Without a screen, or with a rate outside 24 to 500 Hz, 60 Hz is assumed; at 144 Hz a
        // frame is 6,944,444 ns.
        return qint64(1e9 / (rate >= 24 && rate <= 500 ? rate : 60));
    }

    Window* owner_;
    QElapsedTimer lastPaint_;
    bool paintHeld_ = false;
};

// Window's events, in Window's order.
const char* const kEvents[] = {
    "Activate",
    "CancelClose",
    "Close",
    "ConstructContextualMenu",
    "ContentsChanged",
    "ContextualMenuAction",
    "CreateControls",
    "Deactivate",
    "DragEnter",
    "DragExit",
    "DragOver",
    "DropObject",
    "EnableMenuItems",
    "KeyDown",
    "KeyUp",
    "Layout",
    "Maximize",
    "MenuBarSelected",
    "Minimize",
    "MouseDown",
    "MouseDrag",
    "MouseEnter",
    "MouseExit",
    "MouseMove",
    "MouseUp",
    "MouseWheel",
    "Moved",
    "Open",
    "Paint",
    "Resized",
    "Resizing",
    "Restore",
    "ScaleFactorChanged",
    "Shown",
};

// Window's virtual operations, in Window's order.
struct WindowOperation {
    const char* name;
    const char* declaration;
};

const WindowOperation kOperations[] = {
    {"AcceptFileDrop", "(type As String)"},
    {"AcceptMacDataDrop", "(type As String)"},
    {"AcceptPictureDrop", "()"},
    {"AcceptRawDataDrop", "(type As String)"},
    {"AcceptTextDrop", "()"},
    {"BitmapForCaching", "(width As Integer, height As Integer) As Picture"},
    {"Close", "()"},
    {"Constructor", "()"},
    {"Control", "(index As Integer) As Control"},
    {"DrawInto", "(g As Graphics, x As Integer, y As Integer)"},
    {"FocusNext", "()"},
    {"FocusPrevious", "()"},
    {"Hide", "()"},
    {"Invalidate", "(eraseBackground As Boolean)"},
    {"Invalidate",
     "(x As Integer, y As Integer, width As Integer, height As Integer, eraseBackground As Boolean)"},
    {"Maximize", "()"},
    {"Minimize", "()"},
    {"Operator_Convert", "() As Object"},
    {"Refresh", "(eraseBackground As Boolean)"},
    {"RefreshRect",
     "(x As Integer, y As Integer, width As Integer, height As Integer, eraseBackground As Boolean)"},
    {"Restore", "()"},
    {"SetFocus", "()"},
    {"Show", "()"},
    {"ShowModal", "()"},
    {"ShowModalWithin", "(parent As Window)"},
    {"ShowWithin", "(parent As Window)"},
    {"TrueWindow", "() As Window"},
    {"UpdateNow", "()"},
    {"Window", "() As Window"},
    {"_AddControl", "(name As String, control As Object)"},
    {"_AddMenuHandler", "(item As MenuItem, handler As Ptr)"},
    {"_ControlByName", "(name As String) As Object"},
    {"_ControlByNameIndex", "(name As String, index As Integer) As Object"},
    {"_DependencyList", "() As Object()"},
    {"_Move", "(x As Integer, y As Integer)"},
    {"__New", "(class As Ptr) As Object"},
};

// The cast is unchecked: it holds only because these invokers are registered in Window's class
// table, whose objects are Windows.
Window& win(Object& o)
{
    return static_cast<Window&>(o);
}

Variant invokeClose(Object& self, std::span<const Variant>)
{
    win(self).Close();
    return {};
}
Variant invokeConstructor(Object& self, std::span<const Variant>)
{
    win(self).Constructor();
    return {};
}
Variant invokeHide(Object& self, std::span<const Variant>)
{
    win(self).Hide();
    return {};
}
Variant invokeShow(Object& self, std::span<const Variant>)
{
    win(self).Show();
    return {};
}
Variant invokeAddControl(Object& self, std::span<const Variant> args)
{
    if (args.size() != 2)
        throw RuntimeException("RuntimeException: _AddControl takes a name and a control");
    // toObject throws for text or numbers; nil becomes a null reference, which AddControl_ rejects
    // through NotNil.
    win(self).AddControl_(args[0].toString(), args[1].toObject());
    return {};
}
Variant invokeControlByName(Object& self, std::span<const Variant> args)
{
    if (args.size() != 1)
        throw RuntimeException("RuntimeException: _ControlByName takes a name");
    // The control comes back wrapped in a Variant; a missing name gives a nil Variant.
    return win(self).ControlByName_(args[0].toString());
}

// Only six names get a working invoker; every other name, both Invalidate overloads included, gets
// UnsupportedOperation.
Invoker invokerFor(std::string_view op)
{
    if (op == "Close")
        return invokeClose;
    if (op == "Constructor")
        return invokeConstructor;
    if (op == "Hide")
        return invokeHide;
    if (op == "Show")
        return invokeShow;
    if (op == "_AddControl")
        return invokeAddControl;
    if (op == "_ControlByName")
        return invokeControlByName;
    return UnsupportedOperation;
}

// Properties bound to a setter and getter pair of Window come first, then names that only keep
// their value.
std::vector<PropertyDecl> windowProperties()
{
    using T = PropertyType;
    const std::string W = "Window";
    std::vector<PropertyDecl> p = {
        Property<&Window::setWidth, &Window::width>("Width", T::Integer, W),
        Property<&Window::setHeight, &Window::height>("Height", T::Integer, W),
        Property<&Window::setMinWidth, &Window::minWidth>("MinWidth", T::Integer, W),
        Property<&Window::setMinHeight, &Window::minHeight>("MinHeight", T::Integer, W),
        Property<&Window::setMaxWidth, &Window::maxWidth>("MaxWidth", T::Integer, W),
        Property<&Window::setMaxHeight, &Window::maxHeight>("MaxHeight", T::Integer, W),
        StoredProperty("Frame", T::Integer, W),
        Property<&Window::setTitle, &Window::title>("Title", T::String, W),
        Property<&Window::setCloseButton, &Window::closeButton>("CloseButton", T::Boolean, W),
        Property<&Window::setResizeable, &Window::resizeable>("Resizeable", T::Boolean, W),
        Property<&Window::setMaximizeButton, &Window::maximizeButton>("MaximizeButton", T::Boolean, W),
        Property<&Window::setMinimizeButton, &Window::minimizeButton>("MinimizeButton", T::Boolean, W),
        StoredProperty("FullScreenButton", T::Boolean, W),
        StoredProperty("Composite", T::Boolean, W),
        StoredProperty("MacProcId", T::Integer, W),
        StoredProperty("Placement", T::Integer, W),
        Property<&Window::setVisible, &Window::visible>("Visible", T::Boolean, W),
        StoredProperty("LiveResize", T::Boolean, W),
        Property<&Window::setFullScreen, &Window::fullScreen>("FullScreen", T::Boolean, W),
        Property<&Window::setHasBackColor, &Window::hasBackColor>("HasBackColor", T::Boolean, W),
        Property<&Window::setBackColor, &Window::backColor>("BackColor", T::Color, W),
        Property<&Window::setMenuBarVisible, &Window::menuBarVisible>("MenuBarVisible", T::Boolean, W),
        Property<&Window::setLeft, &Window::left>("Left", T::Integer, W),
        Property<&Window::setTop, &Window::top>("Top", T::Integer, W),
    };
    // Properties without an effect on this platform, kept as set.
    const std::pair<const char*, T> stored[] = {
        {"Backdrop", T::Object},
        {"BalloonHelp", T::String},
        {"DockItem", T::Object},
        {"Focus", T::Object},
        {"Handle", T::Integer},
        {"ImplicitInstance", T::Boolean},
        {"MenuBar", T::Object},
        {"MouseCursor", T::Object},
        {"MouseX", T::Integer},
        {"MouseY", T::Integer},
        {"Modified", T::Boolean},
        {"ScaleFactor", T::Single},
        {"SheetParent", T::Object},
        {"SystemUIVisible", T::Boolean},
        {"TrueWindowHandle", T::Integer},
        {"BackgroundColor", T::Color},
        {"Transparency", T::Single},
        {"HasTitleBar", T::Boolean},
        {"ContentsChanged", T::Boolean},
        {"DefaultLocation", T::Integer},
        {"Type", T::Integer},
        {"Bounds", T::Object},
        {"Changed", T::Boolean},
        {"ControlCount", T::Integer},
    };
    // These are appended after the bound properties, in the order of the array.
    for (const auto& [name, type] : stored)
        p.push_back(StoredProperty(name, type, W));
    return p;
}

} // namespace

const ClassTable& Window::ClassTable_()
{
    // The lambda runs once, on the first call; later calls return the same table.
    static const ClassTable* table = [] {
        auto* t = RuntimeNewClass(Object::ClassTable_(), "Window", 0, 0, 0);
        t->instanceSize = sizeof(Window);
        t->uiThread = true;
        t->allocate = []() -> Object* { return new Window; };
        for (const WindowOperation& op : kOperations)
            t->vtable.push_back({op.name, op.declaration, invokerFor(op.name)});
        for (size_t i = 0; i < t->vtable.size(); ++i) {
            const Operation& op = t->vtable[i];
            // Each vtable entry is listed again as a member that carries its slot index i.
            t->members.push_back({op.name, op.declaration, op.invoke, int(i), true, false, false, {}});
        }
        for (const char* name : {"ControlCount", "Focus", "MouseX", "MouseY"})
            t->members.push_back({name, "() As Integer", UnsupportedOperation, -1, false, false, false, {}});
        for (const char* e : kEvents)
            t->events.push_back({e, "", nullptr});
        t->properties = windowProperties();
        return t;
    }();
    return *table;
}

Window::Window() = default;

Window::~Window()
{
    // The controls are released first, while the content widget they were attached to still
    // exists.
    controls_.clear();
    // QPointer gives null if Qt has already deleted the widget, and deleting null does nothing;
    // the content widget goes with its parent.
    delete widget_.data();
}

QMainWindow* Window::widget() const
{
    return widget_;
}

QWidget* Window::content() const
{
    return content_;
}

Ref<Object> Window::New_(const ClassTable& controlClass)
{
    return Ref<Object>::adopt(RuntimeNewObject(controlClass));
}

void Window::ensureWidget(const char* operation)
{
    // The thread is checked before anything else, even when the widget already exists.
    CheckUIThread(operation);
    if (widget_)
        return;
    widget_ = new WindowWidget(this);
    content_ = new ContentWidget(this);
    widget_->setCentralWidget(content_);
    // A menu bar the window already holds is rebuilt for the new widget.
    if (menuBar_)
        widget_->setMenuBar(menuBar_->createQMenuBar(widget_));
    // Flags and size limits are applied from the stored fields, so values set before the widget
    // existed take effect.
    applyWindowFlags();
    applySizeLimits();
}

void Window::Constructor()
{
    ensureWidget("Window.Constructor");
    open_ = true;
    // The window is registered before the handlers run, so GetImplicitWindow_ can already find it
    // from within them.
    openWindows().push_back(Ref<Window>(this));
    try {
        const ClassTable& table = classTable();
        if (ClassEventHandler layout = table.handlerFor("Layout"))
            layout(*this);
        if (ClassEventHandler create = table.handlerFor("CreateControls"))
            create(*this);
        // Set before Open, so that width() and height() report the real content area, and so that
        // setting Visible within Open acts at once.
        constructed_ = true;
        updateTabOrder();
        if (ClassEventHandler openHandler = table.handlerFor("Open"))
            openHandler(*this);
        // visible_ starts true, so the window shows unless a handler has set Visible to false.
        if (visible_)
            Show();
    } catch (...) {
        // A handler that throws leaves the window closed and unregistered before the exception
        // goes on.
        open_ = false;
        forget(this);
        throw;
    }
}

void Window::AddControl_(const String& name, const Ref<Object>& control)
{
    CheckUIThread("Window._AddControl");
    NotNil(control, "the control to add");
    ensureWidget("Window._AddControl");
    // A control may be a PaneChild_, a RectControl, both or neither; only a RectControl gets a
    // name and a place in the content area.
    if (auto* child = dynamic_cast<PaneChild_*>(control.get()))
        child->SetWindow_(this);
    if (auto* rect = dynamic_cast<RectControl*>(control.get())) {
        rect->setName(name);
        rect->attachTo(content_);
    }
    // Controls sharing a name are all kept; the name table finds only the first of them.
    controls_.emplace_back(name, control);
    // Keeps the table at most half full. The first control grows the default single slot to 32
    // (mask 31); at the 17th control 32 < 34, so the table becomes bit_ceil(68) = 128 slots.
    if (nameTable_.size() < 2 * controls_.size()) {
        nameTable_.assign(std::bit_ceil(std::max<size_t>(32, 4 * controls_.size())), NameSlot());
        nameMask_ = nameTable_.size() - 1;
        // Names are reinserted in the order the controls were added, so the first control of a
        // name keeps its slot.
        for (uint32_t i = 0; i < controls_.size(); ++i)
            indexControlName(i);
    } else {
        indexControlName(uint32_t(controls_.size() - 1));
    }
}

void Window::indexControlName(uint32_t control)
{
    const String& name = controls_[control].first;
    const NameKey key = NameKey::of(name);
    // Linear probing that wraps through the mask; it always ends because at least half the slots
    // are empty.
    for (size_t i = key.hash() & nameMask_;; i = (i + 1) & nameMask_) {
        NameSlot& slot = nameTable_[i];
        if (slot.control == 0) {
            // The control's index plus one is stored, so that 0 can mark an empty slot.
            slot = {key, control + 1};
            return;
        }
        // The full names are compared, not their keys.
        if (controls_[slot.control - 1].first == name)
            return; // the first control of a name is the one found by it
    }
}

Ref<Object> Window::controlByKey(const NameKey& key, size_t hash, std::string_view name) const
{
    // Follows the same probe sequence as indexControlName; reaching an empty slot means the name
    // is not registered.
    for (size_t i = hash & nameMask_;; i = (i + 1) & nameMask_) {
        const NameSlot& slot = nameTable_[i];
        if (slot.control == 0)
            return nullptr;
        // Up to 16 bytes the key holds the whole name, so equal keys mean equal names. For a
        // 20-byte name the key covers bytes 0 to 7 and 12 to 19, and middleEquals checks the
        // remaining bytes 8 to 11.
        if (slot.key == key && (key.size <= 16 || middleEquals(slot.control - 1, name)))
            return controls_[slot.control - 1].second;
    }
}

// The bytes of a name longer than 16 that its key leaves out.
bool Window::middleEquals(uint32_t control, std::string_view name) const
{
    const String& stored = controls_[control].first;
    // Reached only when the keys are equal, so both names have the same length, greater than 16.
    return std::memcmp(stored.data() + 8, name.data() + 8, name.size() - 16) == 0;
}

void Window::setTitle(const String& title)
{
    ensureWidget("Window.Title");
    widget_->setWindowTitle(ToQString(title));
}

String Window::title() const
{
    CheckUIThread("Window.Title");
    // Before the widget exists the title is empty.
    return widget_ ? FromQString(widget_->windowTitle()) : String();
}

void Window::setMenuBar(const Ref<MenuBar>& bar)
{
    ensureWidget("Window.MenuBar");
    menuBar_ = bar;
    // The visibility setting is reapplied to the new bar, and the window is resized because the
    // bar's height adds to the window's height.
    widget_->setMenuBar(bar ? bar->createQMenuBar(widget_) : nullptr);
    if (widget_->menuBar())
        widget_->menuBar()->setVisible(menuBarVisible_);
    resizeToContent(requestedSize_);
}

int32_t Window::width() const
{
    CheckUIThread("Window.Width");
    // Until construction ends, the requested size is reported, since the content area may not have
    // taken it yet.
    return content_ && constructed_ ? content_->width() : requestedSize_.width();
}

int32_t Window::height() const
{
    CheckUIThread("Window.Height");
    return content_ && constructed_ ? content_->height() : requestedSize_.height();
}

void Window::resizeToContent(QSize size)
{
    // A requested size with a zero side, such as the initial 0 x 0, changes nothing.
    if (!widget_ || size.isEmpty())
        return;
    // The window is made taller than the content area by the bar's height: with 400 x 300 content
    // and a 22-pixel bar the window becomes 400 x 322.
    const int bar = menuBar_ && menuBarVisible_ ? widget_->menuBar()->sizeHint().height() : 0;
    widget_->resize(size.width(), size.height() + bar);
    content_->resize(size);
}

namespace {

// Within the limits; a minimum above the maximum wins, as in applySizeLimits
// (std::clamp needs its bounds in order).
int32_t withinLimits(int32_t value, int32_t least, int32_t most)
{
    // For value 50, least 100 and most 80, the bounds become 100 and 100, so the result is 100.
    return std::clamp(value, least, std::max(least, most));
}

} // namespace

void Window::setWidth(int32_t w)
{
    ensureWidget("Window.Width");
    // The value is clamped against the limits in force now; changing the limits later leaves
    // requestedSize_ as it is.
    requestedSize_.setWidth(withinLimits(w, minSize_.width(), maxSize_.width()));
    contentSizeRequested();
}

void Window::setHeight(int32_t h)
{
    ensureWidget("Window.Height");
    requestedSize_.setHeight(withinLimits(h, minSize_.height(), maxSize_.height()));
    contentSizeRequested();
}

void Window::contentSizeRequested()
{
    // The controls' places refer to the first size asked for.
    if (!layoutSize_.isValid() || controls_.empty())
        layoutSize_ = requestedSize_;
    resizeToContent(requestedSize_);
}

void Window::setMinWidth(int32_t w)
{
    ensureWidget("Window.MinWidth");
    // The limit is kept between 0 and Qt's largest widget size.
    minSize_.setWidth(std::clamp(w, 0, QWIDGETSIZE_MAX));
    applySizeLimits();
}

void Window::setMinHeight(int32_t h)
{
    ensureWidget("Window.MinHeight");
    minSize_.setHeight(std::clamp(h, 0, QWIDGETSIZE_MAX));
    applySizeLimits();
}

void Window::setMaxWidth(int32_t w)
{
    ensureWidget("Window.MaxWidth");
    maxSize_.setWidth(std::clamp(w, 0, QWIDGETSIZE_MAX));
    applySizeLimits();
}

void Window::setMaxHeight(int32_t h)
{
    ensureWidget("Window.MaxHeight");
    maxSize_.setHeight(std::clamp(h, 0, QWIDGETSIZE_MAX));
    applySizeLimits();
}

void Window::applySizeLimits()
{
    if (!content_)
        return;
    // A window that cannot be resized and has a nonzero requested size is fixed at that size, and
    // the minimum and maximum are not applied.
    if (!resizeable_ && requestedSize_.isValid() && !requestedSize_.isEmpty()) {
        content_->setFixedSize(requestedSize_);
        return;
    }
    content_->setMinimumSize(minSize_);
    // expandedTo keeps the maximum from falling below the minimum.
    content_->setMaximumSize(maxSize_.expandedTo(minSize_));
}

int32_t Window::left() const
{
    CheckUIThread("Window.Left");
    // 0 before the widget exists.
    return widget_ ? widget_->x() : 0;
}

int32_t Window::top() const
{
    CheckUIThread("Window.Top");
    return widget_ ? widget_->y() : 0;
}

void Window::setLeft(int32_t x)
{
    ensureWidget("Window.Left");
    widget_->move(x, widget_->y());
}

void Window::setTop(int32_t y)
{
    ensureWidget("Window.Top");
    widget_->move(widget_->x(), y);
}

void Window::applyWindowFlags()
{
    if (!widget_)
        return;
    // CustomizeWindowHint makes only the buttons whose hints are listed appear.
    Qt::WindowFlags flags =
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    if (closeButton_)
        flags |= Qt::WindowCloseButtonHint;
    if (minimizeButton_)
        flags |= Qt::WindowMinimizeButtonHint;
    // The maximize button appears only on a window that can be resized.
    if (maximizeButton_ && resizeable_)
        flags |= Qt::WindowMaximizeButtonHint;
    const bool wasVisible = widget_->isVisible();
    // Changing the flags hides a visible widget in Qt, so it is shown again.
    widget_->setWindowFlags(flags);
    if (wasVisible)
        widget_->show();
}

void Window::setCloseButton(bool on)
{
    ensureWidget("Window.CloseButton");
    closeButton_ = on;
    applyWindowFlags();
}

void Window::setMinimizeButton(bool on)
{
    ensureWidget("Window.MinimizeButton");
    minimizeButton_ = on;
    applyWindowFlags();
}

void Window::setMaximizeButton(bool on)
{
    ensureWidget("Window.MaximizeButton");
    maximizeButton_ = on;
    applyWindowFlags();
}

void Window::setResizeable(bool on)
{
    ensureWidget("Window.Resizeable");
    resizeable_ = on;
    // Both are needed: resizeability decides both the fixed size and the maximize button.
    applySizeLimits();
    applyWindowFlags();
}

void Window::setFullScreen(bool on)
{
    ensureWidget("Window.FullScreen");
    fullScreen_ = on;
    // A hidden window only records the setting; Show applies it.
    if (widget_->isVisible())
        on ? widget_->showFullScreen() : widget_->showNormal();
}

void Window::setVisible(bool on)
{
    ensureWidget("Window.Visible");
    visible_ = on;
    // Before construction ends the window only remembers; it shows after Open.
    if (constructed_)
        on ? Show() : Hide();
}

void Window::setMenuBarVisible(bool on)
{
    ensureWidget("Window.MenuBarVisible");
    menuBarVisible_ = on;
    if (widget_->menuBar())
        widget_->menuBar()->setVisible(on);
}

void Window::setHasBackColor(bool on)
{
    ensureWidget("Window.HasBackColor");
    hasBackColor_ = on;
    // The current colour is applied again under the new setting.
    setBackColor(backColor_);
}

void Window::setBackColor(uint32_t color)
{
    ensureWidget("Window.BackColor");
    backColor_ = color;
    // Without auto fill the content area does not paint the Window palette colour.
    content_->setAutoFillBackground(hasBackColor_);
    if (hasBackColor_)
        SetColor(*content_, QPalette::Window, color);
}

void Window::Show()
{
    ensureWidget("Window.Show");
    // Show honours a full-screen setting made while the window was hidden.
    fullScreen_ ? widget_->showFullScreen() : widget_->show();
}

void Window::Hide()
{
    ensureWidget("Window.Hide");
    widget_->hide();
}

void Window::Close()
{
    CheckUIThread("Window.Close");
    // With a widget, the close runs through closeEvent, which calls closed(); without one,
    // closed() is called directly.
    if (widget_)
        widget_->close();
    else
        closed();
}

void Window::closed()
{
    // A second close does nothing.
    if (!open_)
        return;
    open_ = false;
    // Released after the close event is done with the widget.
    Ref<Window> self(this);
    // The lambda's copy of self keeps the window alive until the zero-delay timer runs after the
    // current event, even when forget drops the list's last reference.
    QTimer::singleShot(0, [self] { forget(self.get()); });
}

void Window::contentResized(QSize size)
{
    // The first resize only sets the baseline size.
    if (!layoutSize_.isValid()) {
        layoutSize_ = size;
        return;
    }
    // From a 400 x 300 baseline to 450 x 300, dw = 50 and dh = 0 are passed to each RectControl.
    const int dw = size.width() - layoutSize_.width();
    const int dh = size.height() - layoutSize_.height();
    layoutSize_ = size;
    if (dw == 0 && dh == 0)
        return;
    for (const auto& [name, control] : controls_) {
        if (auto* rect = dynamic_cast<RectControl*>(control.get()))
            rect->windowResized(dw, dh);
    }
}

bool Window::keyPressed(int key)
{
    // Controls are asked in the order they were added; the first one that handles the key stops
    // the search.
    for (const auto& [name, control] : controls_) {
        if (auto* rect = dynamic_cast<RectControl*>(control.get())) {
            if (rect->windowKeyPressed(key))
                return true;
        }
    }
    return false;
}

void Window::updateTabOrder()
{
    // Only controls whose widgets take the focus by Tab: Qt ignores a pair in
    // which one doesn't, which would break the chain there.
    std::vector<RectControl*> chain;
    for (const auto& [name, control] : controls_) {
        auto* rect = dynamic_cast<RectControl*>(control.get());
        if (rect && rect->tabStop() && rect->focusWidget() &&
            (rect->focusWidget()->focusPolicy() & Qt::TabFocus))
            chain.push_back(rect);
    }
    // A stable sort keeps the order of addition among controls with equal TabIndex.
    std::stable_sort(chain.begin(), chain.end(),
                     [](RectControl* a, RectControl* b) { return a->tabIndex() < b->tabIndex(); });
    for (size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1]->widget(), chain[i]->widget());
}

Ref<Window> GetImplicitWindow_(std::string_view className)
{
    // The first open window, in order of registration, whose class has that name.
    for (const Ref<Window>& w : openWindows()) {
        if (w->isOpen() && w->classTable().name == className)
            return w;
    }
    return nullptr;
}

void CloseAllWindows_()
{
    std::vector<Ref<Window>> windows;
    // The swap empties the registry first; the local vector drops its references when the function
    // returns.
    windows.swap(openWindows());
    for (const Ref<Window>& w : windows) {
        // The windows are only hidden: no close event runs and closed() is not called.
        if (w->widget())
            w->widget()->hide();
    }
}

} // namespace fw
