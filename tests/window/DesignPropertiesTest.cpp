// The design-time property lists of the window and its controls.
#include "ControlShapes.h"

#include "support/ProgramFixture.h"

#include "window/DesignProperties.h"

#include "framework/PropertyList.h"
#include "framework/UDPSocket.h"
#include "framework/Window.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <variant>

TEST(DesignProperties, socketListIsTheThirtySixBytesOfTheDesign)
{
    const std::string expected = std::string("RouterHops ") + std::string("\x20\x00\x00\x00", 4) +
                                 "SendToSelf " + std::string("\x00", 1) + "Port " +
                                 std::string("\x00\x00\x00\x00", 4);
    EXPECT_EQ(orvandel::ControlDesignProperties("UDPSock1"), expected);
    EXPECT_EQ(orvandel::ControlDesignProperties("UDPSock1").size(), 36u);
}

TEST(DesignProperties, everyListIsReadToItsExactEnd)
{
    EXPECT_EQ(fw::ReadProperties(fw::Window::ClassTable_(), orvandel::WindowDesignProperties()).size(), 22u);
    EXPECT_EQ(fw::ReadProperties(fw::UDPSocket::ClassTable_(), orvandel::ControlDesignProperties("UDPSock1"))
                  .size(),
              3u);
    for (const ControlShape& c : kControls) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fw::ReadProperties(c.cls(), orvandel::ControlDesignProperties(c.name)).size(), c.entries);
    }
}

TEST(DesignProperties, copyrightNoticeIsCountedInBytes)
{
    const std::string& list = orvandel::ControlDesignProperties("Label5");
    const std::string notice = orvandel::kCopyrightNotice;
    const std::string::size_type at = list.find(notice);
    ASSERT_NE(at, std::string::npos);
    const auto* count = reinterpret_cast<const unsigned char*>(list.data() + at - 4);
    EXPECT_EQ(size_t(count[0]), notice.size()); // © takes two bytes
    EXPECT_GT(notice.size(), QString::fromUtf8(notice.c_str()).size());
}

namespace {

// One value of the design: `property` of the control named `object`, or of
// the window when `object` is empty.
struct DesignValue {
    const char* object;
    const char* property;
    std::variant<bool, int32_t, double, std::string> value;
    // Open replaces the window's title and the heading's text, so the open
    // window no longer shows these two.
    bool shownWhenOpen = true;
};

const DesignValue kDesignValues[] = {
    {"", "Title", std::string("Orvandel"), false},
    {"", "CloseButton", true},
    {"", "Resizeable", true},
    {"", "MaximizeButton", true},
    {"", "MinimizeButton", true},
    {"", "FullScreenButton", false},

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

std::string describe(const DesignValue& d)
{
    return std::string(*d.object ? d.object : "the window") + "." + d.property;
}

void expectValue(const fw::Variant& actual, const DesignValue& d)
{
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

const fw::ClassTable& classOf(const char* object)
{
    if (!*object)
        return fw::Window::ClassTable_();
    for (const ControlShape& c : kControls) {
        if (std::string(c.name) == object)
            return c.cls();
    }
    ADD_FAILURE() << "no control " << object;
    return fw::Window::ClassTable_();
}

} // namespace

TEST(DesignProperties, listsHoldTheDesignsValues)
{
    for (const DesignValue& d : kDesignValues) {
        SCOPED_TRACE(describe(d));
        const std::string& list =
            *d.object ? orvandel::ControlDesignProperties(d.object) : orvandel::WindowDesignProperties();
        int found = 0;
        for (const fw::PropertyEntry& e : fw::ReadProperties(classOf(d.object), list)) {
            if (fw::NamesEqual(e.name, d.property)) {
                ++found;
                expectValue(e.value, d);
            }
        }
        EXPECT_EQ(found, 1);
    }
}

using OpenWindowDesign = ProgramTest;

TEST_F(OpenWindowDesign, controlsShowTheDesignsValues)
{
    for (const DesignValue& d : kDesignValues) {
        if (!d.shownWhenOpen)
            continue;
        SCOPED_TRACE(describe(d));
        fw::Ref<fw::Object> object =
            *d.object ? window->ControlByName_(d.object) : fw::Ref<fw::Object>(window);
        ASSERT_TRUE(object);
        const fw::PropertyDecl* property = object->classTable().findProperty(d.property);
        ASSERT_TRUE(property);
        ASSERT_TRUE(property->get);
        expectValue(property->get(*object, *property), d);
    }
}

TEST_F(OpenWindowDesign, portBoxStartsOn6060AndModePopupOnHighlight)
{
    fw::ComboBox& port = *window->ComboBox1();
    ASSERT_EQ(port.ListCount(), 3);
    EXPECT_EQ(port.List(0), "1024");
    EXPECT_EQ(port.List(1), "6060");
    EXPECT_EQ(port.List(2), "65535");
    EXPECT_EQ(port.ListIndex(), 1);
    EXPECT_EQ(port.Text(), "6060");

    fw::PopupMenu& mode = *window->PopupMenu1();
    ASSERT_EQ(mode.ListCount(), 2);
    EXPECT_EQ(mode.List(0), "Highlight IP number");
    EXPECT_EQ(mode.List(1), "Filter IP number");
    EXPECT_EQ(mode.ListIndex(), 0);
    EXPECT_EQ(mode.Text(), "Highlight IP number");
}
