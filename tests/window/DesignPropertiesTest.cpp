// The design-time property lists of the window and its controls.
#include "ControlShapes.h"

#include "support/ProgramFixture.h"

#include "window/DesignProperties.h"

#include "framework/PropertyList.h"
#include "framework/UDPSocket.h"
#include "framework/Window.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QString>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

TEST(DesignProperties, socketListIsTheThirtySixBytesOfTheDesign)
{
    // Each entry is a name, a space, then raw value bytes. The explicit lengths are needed because
    // the const char* constructor would stop at the first zero byte. Total: 11 + 4 + 11 + 1 + 5 +
    // 4 = 36.
    const std::string expected = std::string("RouterHops ") + std::string("\x20\x00\x00\x00", 4) +
                                 "SendToSelf " + std::string("\x00", 1) + "Port " +
                                 std::string("\x00\x00\x00\x00", 4);
    EXPECT_EQ(orvandel::ControlDesignProperties("UDPSock1"), expected);
    // Checks the length on its own as well, so that a short or long list reports its size plainly.
    EXPECT_EQ(orvandel::ControlDesignProperties("UDPSock1").size(), 36u);
}

TEST(DesignProperties, everyListIsReadToItsExactEnd)
{
    // The window's list must give 22 entries and the socket's list three, one per name in the
    // expected bytes.
    EXPECT_EQ(fw::ReadProperties(fw::Window::ClassTable_(), orvandel::WindowDesignProperties()).size(), 22u);
    EXPECT_EQ(fw::ReadProperties(fw::UDPSocket::ClassTable_(), orvandel::ControlDesignProperties("UDPSock1"))
                  .size(),
              3u);
    for (const ControlShape& c : kControls) {
        SCOPED_TRACE(c.name);
        // Each control's count comes from its ControlShape row, so a list that stops early or
        // carries extra entries gives the wrong count.
        EXPECT_EQ(fw::ReadProperties(c.cls(), orvandel::ControlDesignProperties(c.name)).size(), c.entries);
    }
}

TEST(DesignProperties, copyrightNoticeIsCountedInBytes)
{
    const std::string& list = orvandel::ControlDesignProperties("Label5");
    const std::string notice = orvandel::kCopyrightNotice;
    // The notice is found by its own bytes; if it is absent the ASSERT ends the test before the
    // pointer arithmetic below.
    const std::string::size_type at = list.find(notice);
    ASSERT_NE(at, std::string::npos);
    // The count sits in the four bytes just before the notice; only the first of them is read
    // here.
    const auto* count = reinterpret_cast<const unsigned char*>(list.data() + at - 4);
    EXPECT_EQ(size_t(count[0]), notice.size()); // © takes two bytes
    // The byte count must exceed the QString length, which counts UTF-16 units. This proves the
    // count was taken in UTF-8 bytes, where © takes two.
    EXPECT_GT(notice.size(), QString::fromUtf8(notice.c_str()).size());
}

namespace {

// One value of the design: `property` of the control named `object`, of every
// control of the kind (class) named `object`, or of the window when `object`
// is empty.
struct DesignValue {
    // Empty for the window, a control's name, or a class name that stands for every control of
    // that kind.
    const char* object;
    const char* property;
    // The alternative held decides how expectValue converts and compares the read value.
    std::variant<bool, int32_t, double, std::string> value;
    // Open replaces the window's title and the heading's text, so the open
    // window no longer shows these two.
    bool shownWhenOpen = true;
};

// Rows naming a kind, such as "Label", expand through objectsOf to every control of that class.
// Rows with shownWhenOpen false are checked only in the design lists.
const DesignValue kDesignValues[] = {
    {"", "Title", std::string("Orvandel"), false},
    {"", "CloseButton", true},
    {"", "Resizeable", true},
    {"", "MaximizeButton", true},
    {"", "MinimizeButton", true},
    {"", "FullScreenButton", false},
    {"", "Width", 720},
    {"", "Height", 440},
    {"", "MinWidth", 600},
    {"", "MinHeight", 440},
    {"", "MaxWidth", 32000},
    {"", "MaxHeight", 32000},
    {"", "Visible", true},
    {"", "FullScreen", false},
    {"", "HasBackColor", false},
    {"", "BackColor", 0x00FFFFFF},
    {"", "MenuBarVisible", true},

    // What every control of a kind shares.
    {"Listbox", "TabStop", true},
    {"Listbox", "Visible", true},
    {"Listbox", "HelpTag", std::string("")},
    {"Listbox", "Enabled", true},
    {"Listbox", "Border", true},
    {"Listbox", "ColumnCount", 1},
    {"Listbox", "HasHeading", true},
    {"Listbox", "InitialValue", std::string("@Time-hh:mm.ss --> SourceIP:Port --> Message")},
    {"Listbox", "ScrollBarHorizontal", false},
    {"Listbox", "ScrollBarVertical", true},
    {"Listbox", "TextFont", std::string("System")},
    {"Listbox", "Bold", false},
    {"Listbox", "Underline", false},
    {"Listbox", "SelectionType", 0},
    {"Listbox", "ColumnsResizable", false},
    {"Listbox", "AutoHideScrollbars", true},

    {"PushButton", "TabStop", true},
    {"PushButton", "Enabled", true},
    {"PushButton", "Visible", true},
    {"PushButton", "HelpTag", std::string("")},
    {"PushButton", "TextFont", std::string("System")},
    {"PushButton", "Bold", false},
    {"PushButton", "Underline", false},

    {"Label", "TextColor", 0x00000000},
    {"Label", "Multiline", false},
    {"Label", "Enabled", true},
    {"Label", "Visible", true},
    {"Label", "Selectable", false},
    {"Label", "Transparent", true},
    {"Label", "HelpTag", std::string("")},
    {"Label", "TextFont", std::string("System")},
    {"Label", "Bold", false},
    {"Label", "Underline", false},

    {"TextField", "TabStop", true},
    {"TextField", "Border", true},
    {"TextField", "Password", false},
    {"TextField", "TextColor", 0x00000000},
    {"TextField", "BackColor", 0x00FFFFFF},
    {"TextField", "Enabled", true},
    {"TextField", "Visible", true},
    {"TextField", "HelpTag", std::string("")},
    {"TextField", "TextFont", std::string("System")},
    {"TextField", "Bold", false},
    {"TextField", "Underline", false},
    {"TextField", "CueText", std::string("")},
    {"TextField", "ReadOnly", false},
    {"TextField", "LimitText", 0},
    {"TextField", "Alignment", 0},

    {"Separator", "TabStop", true},
    {"Separator", "Visible", true},
    {"Separator", "HelpTag", std::string("")},
    {"Separator", "Enabled", true},

    {"ComboBox", "TabStop", true},
    {"ComboBox", "Enabled", true},
    {"ComboBox", "Visible", true},
    {"ComboBox", "HelpTag", std::string("")},
    {"ComboBox", "TextFont", std::string("System")},
    {"ComboBox", "Bold", false},
    {"ComboBox", "Underline", false},
    {"ComboBox", "AutoComplete", false},

    {"PopupMenu", "TabStop", true},
    {"PopupMenu", "Enabled", true},
    {"PopupMenu", "Visible", true},
    {"PopupMenu", "HelpTag", std::string("")},
    {"PopupMenu", "TextFont", std::string("System")},
    {"PopupMenu", "Bold", false},
    {"PopupMenu", "Underline", false},

    {"Listbox1", "TabIndex", 8},
    {"Listbox1", "TextSize", 0.0},
    {"Listbox1", "Italic", false},

    {"PushButton1", "Caption", std::string("Send UDP datagram")},
    {"PushButton1", "TabIndex", 1},
    {"PushButton1", "Default", true},
    {"PushButton1", "Cancel", false},
    {"PushButton1", "TextSize", 0.0},
    {"PushButton1", "Italic", false},
    {"PushButton2", "Caption", std::string("Clear log list")},
    {"PushButton2", "TabIndex", 4},
    {"PushButton2", "Default", false},
    {"PushButton2", "Cancel", true},
    {"PushButton2", "TextSize", 0.0},
    {"PushButton2", "Italic", false},

    {"Label1", "Text", std::string("Destination IP address")},
    {"Label1", "TextAlign", 0},
    {"Label1", "TextSize", 10.0},
    {"Label1", "Italic", false},
    {"Label1", "TabIndex", 6},
    {"Label2", "Text", std::string("Destination/Listening Port")},
    {"Label2", "TextAlign", 0},
    {"Label2", "TextSize", 10.0},
    {"Label2", "Italic", false},
    {"Label2", "TabIndex", 7},
    {"Label3", "Text", std::string("Received UDP datagrams"), false},
    {"Label3", "TextAlign", 0},
    {"Label3", "TextSize", 12.0},
    {"Label3", "Italic", false},
    {"Label3", "TabIndex", 8},
    {"Label4", "Text", std::string("Max log length (rows)")},
    {"Label4", "TextAlign", 0},
    {"Label4", "TextSize", 10.0},
    {"Label4", "Italic", false},
    {"Label4", "TabIndex", 10},
    // The notice's words are the maker's; how it shows is the design's.
    {"Label5", "TextAlign", 2},
    {"Label5", "TextSize", 9.0},
    {"Label5", "Italic", true},
    {"Label5", "TabIndex", 12},
    {"Label6", "Text", std::string("Message")},
    {"Label6", "TextAlign", 0},
    {"Label6", "TextSize", 10.0},
    {"Label6", "Italic", false},
    {"Label6", "TabIndex", 14},

    {"TextField3", "Text", std::string("100")},
    {"TextField3", "TextSize", 0.0},
    {"TextField3", "Italic", false},
    {"TextField3", "TabIndex", 5},
    {"TextField4", "Text", std::string("Is there anybody out there?")},
    {"TextField4", "TextSize", 12.0},
    {"TextField4", "Italic", false},
    {"TextField4", "TabIndex", 4},
    {"TextField1", "Text", std::string("255.255.255.255")},
    {"TextField1", "TextSize", 0.0},
    {"TextField1", "Italic", false},
    {"TextField1", "TabIndex", 2},
    {"SelectedIP", "Text", std::string("")},
    {"SelectedIP", "TextSize", 0.0},
    {"SelectedIP", "Italic", false},
    {"SelectedIP", "TabIndex", 16},

    {"Separator1", "TabIndex", 11},
    {"Separator2", "TabIndex", 15},

    {"ComboBox1", "InitialValue", std::string("1024\r6060\r65535")},
    {"ComboBox1", "ListIndex", 1},
    {"ComboBox1", "TextSize", 0.0},
    {"ComboBox1", "Italic", false},
    {"ComboBox1", "TabIndex", 3},
    {"PopupMenu1", "InitialValue", std::string("Highlight IP number\rFilter IP number")},
    {"PopupMenu1", "ListIndex", 0},
    {"PopupMenu1", "TextSize", 0.0},
    {"PopupMenu1", "Italic", false},
    {"PopupMenu1", "TabIndex", 18},
};

// The window (""), or the names of the controls that a row speaks of.
std::vector<std::string> objectsOf(const DesignValue& d)
{
    // An empty object name stands for the window, which objectsOf returns as the single name "".
    if (!*d.object)
        return {""};
    std::vector<std::string> names;
    for (const ControlShape& c : kControls) {
        // Matches either an exact control name or the control's class name. For example, "Label"
        // gives Label1 through Label6, and "Listbox1" gives only itself.
        if (c.name == std::string_view(d.object) || c.cls().name == d.object)
            names.push_back(c.name);
    }
    // A row that names nothing fails here rather than passing with no checks at all.
    if (names.empty())
        ADD_FAILURE() << "no control or kind of control " << d.object;
    return names;
}

std::string describe(const std::string& object, const DesignValue& d)
{
    // Gives, for example, "the window.Title" or "Label1.Text" for the failure trace.
    return (object.empty() ? std::string("the window") : object) + "." + d.property;
}

void expectValue(const fw::Variant& actual, const DesignValue& d)
{
    // std::visit picks the comparison by the alternative the row holds. A double is compared with
    // EXPECT_DOUBLE_EQ, so a TextSize read as 10.0 within a few ULPs passes.
    std::visit(
        [&](const auto& expected) {
            using T = std::decay_t<decltype(expected)>;
            if constexpr (std::is_same_v<T, bool>)
                EXPECT_EQ(actual.toBoolean(), expected);
            else if constexpr (std::is_same_v<T, int32_t>)
                EXPECT_EQ(actual.toInteger(), expected);
            else if constexpr (std::is_same_v<T, double>)
                EXPECT_DOUBLE_EQ(actual.toDouble(), expected);
            else
                EXPECT_EQ(actual.toString(), expected);
        },
        d.value);
}

// Gives the class table that ReadProperties needs to interpret a list: the window's for "",
// otherwise the one in the control's ControlShape row.
const fw::ClassTable& classOf(const std::string& object)
{
    if (object.empty())
        return fw::Window::ClassTable_();
    for (const ControlShape& c : kControls) {
        if (c.name == object)
            return c.cls();
    }
    ADD_FAILURE() << "no control " << object;
    // Falls back to the window's table after recording the failure, so the caller can still return
    // a reference.
    return fw::Window::ClassTable_();
}

// How Qt shows a property on the open window, for the properties whose effect
// a widget tells directly; `kind` names a class whose objects have the
// property (the reading serves its subclasses too).
struct QtReading {
    const char* kind;
    const char* property;
    // Reads the property straight from the Qt widget, as a Variant that expectValue can compare
    // like the getter's result.
    fw::Variant (*read)(const fw::Object& object);
};

const fw::Window& asWindow(const fw::Object& o)
{
    // These accessors cast without checking. They rely on qtReadingOf choosing a reading only when
    // its kind appears in the object's class chain.
    return static_cast<const fw::Window&>(o);
}

QWidget& widgetOf(const fw::Object& o)
{
    return *static_cast<const fw::RectControl&>(o).widget();
}

QPushButton& buttonOf(const fw::Object& o)
{
    return *static_cast<const fw::PushButton&>(o).button();
}

QLineEdit& lineEditOf(const fw::Object& o)
{
    return *static_cast<const fw::TextField&>(o).lineEdit();
}

QLabel& labelOf(const fw::Object& o)
{
    return *static_cast<const fw::Label&>(o).label();
}

const fw::Listbox& listOf(const fw::Object& o)
{
    return static_cast<const fw::Listbox&>(o);
}

QComboBox& comboOf(const fw::Object& o)
{
    return *static_cast<const fw::PopupMenu&>(o).comboBox();
}

fw::Variant rgb(const QWidget& w, QPalette::ColorRole role)
{
    // QColor::rgb includes alpha in the top byte; masking it off lets white compare equal to the
    // design's 0x00FFFFFF.
    return fw::Variant(int32_t(w.palette().color(role).rgb() & 0x00FFFFFF));
}

bool hasFlag(const fw::Object& o, Qt::WindowType flag)
{
    // Window button properties are read as hint flags on the top-level widget.
    return asWindow(o).widget()->windowFlags().testFlag(flag);
}

// TextAlign and Alignment codes: 0 default (left), 2 centre, 3 right.
fw::Variant alignmentCode(Qt::Alignment a)
{
    // AlignHCenter is tested first, then AlignRight. For example, AlignRight|AlignVCenter gives 3,
    // and AlignLeft gives 0.
    return fw::Variant(int32_t(a & Qt::AlignHCenter ? 2 : a & Qt::AlignRight ? 3 : 0));
}

fw::Variant text(const QString& s)
{
    return fw::Variant(fw::String(s.toStdString()));
}

// Order matters: qtReadingOf returns the first row whose property and kind both match, so for an
// object with two matching kinds the earlier row wins.
const QtReading kQtReadings[] = {
    {"Window", "Width",
     [](const fw::Object& o) { return fw::Variant(int32_t(asWindow(o).content()->width())); }},
    {"Window", "Height",
     [](const fw::Object& o) { return fw::Variant(int32_t(asWindow(o).content()->height())); }},
    {"Window", "MinWidth",
     [](const fw::Object& o) { return fw::Variant(int32_t(asWindow(o).content()->minimumWidth())); }},
    {"Window", "MinHeight",
     [](const fw::Object& o) { return fw::Variant(int32_t(asWindow(o).content()->minimumHeight())); }},
    {"Window", "MaxWidth",
     [](const fw::Object& o) { return fw::Variant(int32_t(asWindow(o).content()->maximumWidth())); }},
    {"Window", "MaxHeight",
     [](const fw::Object& o) { return fw::Variant(int32_t(asWindow(o).content()->maximumHeight())); }},
    {"Window", "CloseButton",
     [](const fw::Object& o) { return fw::Variant(hasFlag(o, Qt::WindowCloseButtonHint)); }},
    {"Window", "MinimizeButton",
     [](const fw::Object& o) { return fw::Variant(hasFlag(o, Qt::WindowMinimizeButtonHint)); }},
    {"Window", "MaximizeButton",
     [](const fw::Object& o) { return fw::Variant(hasFlag(o, Qt::WindowMaximizeButtonHint)); }},
    {"Window", "Visible", [](const fw::Object& o) { return fw::Variant(asWindow(o).widget()->isVisible()); }},
    {"Window", "FullScreen",
     [](const fw::Object& o) { return fw::Variant(asWindow(o).widget()->isFullScreen()); }},
    {"Window", "HasBackColor",
     [](const fw::Object& o) { return fw::Variant(asWindow(o).content()->autoFillBackground()); }},
    {"Window", "MenuBarVisible",
     [](const fw::Object& o) { return fw::Variant(asWindow(o).widget()->menuBar()->isVisible()); }},

    {"RectControl", "HelpTag", [](const fw::Object& o) { return text(widgetOf(o).toolTip()); }},
    {"RectControl", "Enabled", [](const fw::Object& o) { return fw::Variant(widgetOf(o).isEnabled()); }},
    {"RectControl", "Visible", [](const fw::Object& o) { return fw::Variant(widgetOf(o).isVisible()); }},
    {"RectControl", "TabStop",
     [](const fw::Object& o) {
         // Reads the control's focus widget, which may be an inner widget, because that is where
         // Tab focus is set; only the TabFocus bit counts.
         const QWidget* w = static_cast<const fw::RectControl&>(o).focusWidget();
         return fw::Variant(bool(w->focusPolicy() & Qt::TabFocus));
     }},
    // Fonts, for the kinds that declare them.
    {"RectControl", "Bold", [](const fw::Object& o) { return fw::Variant(widgetOf(o).font().bold()); }},
    {"RectControl", "Italic", [](const fw::Object& o) { return fw::Variant(widgetOf(o).font().italic()); }},
    {"RectControl", "Underline",
     [](const fw::Object& o) { return fw::Variant(widgetOf(o).font().underline()); }},

    {"PushButton", "Caption", [](const fw::Object& o) { return text(buttonOf(o).text()); }},
    {"PushButton", "Default", [](const fw::Object& o) { return fw::Variant(buttonOf(o).isDefault()); }},

    {"Label", "Text", [](const fw::Object& o) { return text(labelOf(o).text()); }},
    {"Label", "TextAlign", [](const fw::Object& o) { return alignmentCode(labelOf(o).alignment()); }},
    {"Label", "TextColor", [](const fw::Object& o) { return rgb(labelOf(o), QPalette::WindowText); }},
    {"Label", "MultiLine", [](const fw::Object& o) { return fw::Variant(labelOf(o).wordWrap()); }},
    {"Label", "Selectable",
     [](const fw::Object& o) {
         // Selectable means the label accepts mouse selection of its text.
         return fw::Variant(bool(labelOf(o).textInteractionFlags() & Qt::TextSelectableByMouse));
     }},
    {"Label", "Transparent",
     [](const fw::Object& o) { return fw::Variant(!labelOf(o).autoFillBackground()); }},

    {"TextField", "Text", [](const fw::Object& o) { return text(lineEditOf(o).text()); }},
    {"TextField", "Border", [](const fw::Object& o) { return fw::Variant(lineEditOf(o).hasFrame()); }},
    {"TextField", "Password",
     [](const fw::Object& o) { return fw::Variant(lineEditOf(o).echoMode() == QLineEdit::Password); }},
    {"TextField", "ReadOnly", [](const fw::Object& o) { return fw::Variant(lineEditOf(o).isReadOnly()); }},
    {"TextField", "CueText", [](const fw::Object& o) { return text(lineEditOf(o).placeholderText()); }},
    {"TextField", "Alignment", [](const fw::Object& o) { return alignmentCode(lineEditOf(o).alignment()); }},
    {"TextField", "TextColor", [](const fw::Object& o) { return rgb(lineEditOf(o), QPalette::Text); }},
    {"TextField", "BackColor", [](const fw::Object& o) { return rgb(lineEditOf(o), QPalette::Base); }},

    {"Listbox", "Border",
     [](const fw::Object& o) {
         // Border is on unless the frame shape is NoFrame.
         return fw::Variant(static_cast<QFrame&>(widgetOf(o)).frameShape() != QFrame::NoFrame);
     }},
    {"Listbox", "HasHeading",
     [](const fw::Object& o) { return fw::Variant(!listOf(o).header()->isHidden()); }},
    {"Listbox", "ColumnCount",
     [](const fw::Object& o) { return fw::Variant(int32_t(listOf(o).model()->columnCount())); }},
    {"Listbox", "InitialValue",
     [](const fw::Object& o) { return text(listOf(o).model()->headerData(0, Qt::Horizontal).toString()); }},
    {"Listbox", "ScrollBarHorizontal",
     [](const fw::Object& o) {
         // Any policy other than AlwaysOff counts as on, so a scroll bar shown only when needed
         // still reads as true.
         return fw::Variant(listOf(o).view()->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff);
     }},
    {"Listbox", "ScrollBarVertical",
     [](const fw::Object& o) {
         return fw::Variant(listOf(o).view()->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff);
     }},
    {"Listbox", "SelectionType",
     [](const fw::Object& o) {
         // Extended selection reads as 1 and any other mode as 0, matching the design's
         // SelectionType codes.
         return fw::Variant(
             int32_t(listOf(o).view()->selectionMode() == QAbstractItemView::ExtendedSelection));
     }},

    {"PopupMenu", "ListIndex",
     [](const fw::Object& o) { return fw::Variant(int32_t(comboOf(o).currentIndex())); }},
    {"ComboBox", "AutoComplete",
     [](const fw::Object& o) { return fw::Variant(comboOf(o).completer() != nullptr); }},
};

// The reading for the property on this object's class or a superclass, or nil.
const QtReading* qtReadingOf(const fw::Object& object, std::string_view property)
{
    for (const QtReading& r : kQtReadings) {
        // Property names are compared with NamesEqual, the same comparison used to match list
        // entries by name.
        if (!fw::NamesEqual(r.property, property))
            continue;
        // Walks from the object's own class up through its superclasses, so a RectControl row
        // serves every control whose chain contains RectControl.
        for (const fw::ClassTable* t = &object.classTable(); t; t = t->super) {
            if (t->name == r.kind)
                return &r;
        }
    }
    // Nil when Qt has no direct reading for the property; then only the getter is checked.
    return nullptr;
}

} // namespace

// Reads the raw design lists without starting the program, so it also covers the rows hidden once
// the window opens.
TEST(DesignProperties, listsHoldTheDesignsValues)
{
    for (const DesignValue& d : kDesignValues) {
        for (const std::string& object : objectsOf(d)) {
            SCOPED_TRACE(describe(object, d));
            const std::string& list = object.empty() ? orvandel::WindowDesignProperties()
                                                     : orvandel::ControlDesignProperties(object);
            int found = 0;
            // Counts matches rather than stopping at the first, so a duplicate entry fails as
            // surely as a missing one.
            for (const fw::PropertyEntry& e : fw::ReadProperties(classOf(object), list)) {
                if (fw::NamesEqual(e.name, d.property)) {
                    ++found;
                    expectValue(e.value, d);
                }
            }
            EXPECT_EQ(found, 1);
        }
    }
}

using OpenWindowDesign = ProgramTest;

// The ProgramTest fixture has run start-up, so the window is open and its controls hold what
// start-up gave them.
TEST_F(OpenWindowDesign, controlsShowTheDesignsValues)
{
    for (const DesignValue& d : kDesignValues) {
        // The title and Label3's text are replaced on open, so those rows are skipped here.
        if (!d.shownWhenOpen)
            continue;
        for (const std::string& name : objectsOf(d)) {
            SCOPED_TRACE(describe(name, d));
            fw::Ref<fw::Object> object =
                name.empty() ? fw::Ref<fw::Object>(window) : window->ControlByName_(name);
            // ASSERT returns from the whole test, so the first missing control, property or getter
            // stops all the remaining rows.
            ASSERT_TRUE(object);
            const fw::PropertyDecl* property = object->classTable().findProperty(d.property);
            ASSERT_TRUE(property);
            ASSERT_TRUE(property->get);
            // The framework's getter is checked first, then Qt's reading; both must agree with the
            // design.
            expectValue(property->get(*object, *property), d);
            if (const QtReading* shown = qtReadingOf(*object, d.property)) {
                SCOPED_TRACE("as Qt shows it");
                expectValue(shown->read(*object), d);
            }
        }
    }
}

TEST_F(OpenWindowDesign, portBoxStartsOn6060AndModePopupOnHighlight)
{
    // ComboBox1's design value "1024\r6060\r65535" must split at each \r into three items;
    // ListIndex 1 then selects the second.
    fw::ComboBox& port = *window->ComboBox1();
    ASSERT_EQ(port.ListCount(), 3);
    EXPECT_EQ(port.List(0), "1024");
    EXPECT_EQ(port.List(1), "6060");
    EXPECT_EQ(port.List(2), "65535");
    EXPECT_EQ(port.ListIndex(), 1);
    // Text follows the selected item, so it reads "6060", not the first item.
    EXPECT_EQ(port.Text(), "6060");

    fw::PopupMenu& mode = *window->PopupMenu1();
    ASSERT_EQ(mode.ListCount(), 2);
    EXPECT_EQ(mode.List(0), "Highlight IP number");
    EXPECT_EQ(mode.List(1), "Filter IP number");
    EXPECT_EQ(mode.ListIndex(), 0);
    // PopupMenu1's ListIndex 0 selects the first of its two items, so Text reads "Highlight IP
    // number".
    EXPECT_EQ(mode.Text(), "Highlight IP number");
}
