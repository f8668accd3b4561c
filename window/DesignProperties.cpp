#include "DesignProperties.h"

#include "framework/PropertyList.h"

#include <cstdint>
#include <map>

namespace orvandel {

namespace {

using List = fw::PropertyListWriter;

// No control of the window belongs to a control array.
constexpr int32_t kNoIndex = INT32_MIN;
constexpr uint32_t kBlack = 0x00000000;
constexpr uint32_t kWhite = 0x00FFFFFF;

struct PushButtonValues {
    const char* name;
    int32_t top;
    bool lockTop;
    bool lockBottom;
    int32_t tabIndex;
    const char* caption;
    bool isDefault;
    bool isCancel;
};

struct LabelValues {
    const char* name;
    int32_t left, top, width, height;
    bool lockTop, lockRight, lockBottom;
    int32_t tabIndex;
    const char* text;
    int32_t textAlign;
    float textSize;
    bool italic;
};

struct TextFieldValues {
    const char* name;
    int32_t top;
    bool lockTop, lockBottom;
    int32_t tabIndex;
    float textSize;
    const char* text;
};

struct SeparatorValues {
    const char* name;
    int32_t left, top, width, height;
    bool lockBottom;
    int32_t tabIndex;
};

// Where a visual control sits, which edges of the window it follows besides
// the left one, and its place in the tab order.
struct Place {
    int32_t left, top, width, height;
    bool lockTop, lockRight, lockBottom;
    int32_t tabIndex;
};

// The entries every visual control's list starts with.
List& placed(List& list, const char* name, const Place& p)
{
    return list.string("Name", name)
        .integer("Index", kNoIndex)
        .integer("Left", p.left)
        .integer("Top", p.top)
        .integer("Width", p.width)
        .integer("Height", p.height)
        .boolean("LockLeft", true)
        .boolean("LockTop", p.lockTop)
        .boolean("LockRight", p.lockRight)
        .boolean("LockBottom", p.lockBottom)
        .integer("TabPanelIndex", 0)
        .integer("TabIndex", p.tabIndex);
}

// The platform's font at a size, upright unless `italic`.
List& font(List& list, float size, bool italic = false)
{
    return list.string("TextFont", "System")
        .single("TextSize", size)
        .byte("TextUnit", 0)
        .boolean("Bold", false)
        .boolean("Italic", italic)
        .boolean("Underline", false);
}

std::string windowList()
{
    return List()
        .integer("Width", 720)
        .integer("Height", 440)
        .integer("MinWidth", 600)
        .integer("MinHeight", 440)
        .integer("MaxWidth", 32000)
        .integer("MaxHeight", 32000)
        .integer("Frame", 0)
        .string("Title", "Orvandel")
        .boolean("CloseButton", true)
        .boolean("Resizeable", true)
        .boolean("MaximizeButton", true)
        .boolean("MinimizeButton", true)
        .boolean("FullScreenButton", false)
        .boolean("Composite", false)
        .integer("MacProcID", 0)
        .integer("Placement", 0)
        .boolean("Visible", true)
        .boolean("LiveResize", true)
        .boolean("FullScreen", false)
        .boolean("HasBackColor", false)
        .color("BackColor", kWhite)
        .boolean("MenuBarVisible", true)
        .bytes();
}

std::string listboxList()
{
    List list;
    placed(list, "Listbox1", {211, 31, 489, 389, true, true, true, 8});
    list.boolean("TabStop", true)
        .boolean("Visible", true)
        .string("HelpTag", "")
        .boolean("AutoDeactivate", true)
        .boolean("Enabled", true)
        .boolean("Border", true)
        .integer("ColumnCount", 1)
        .string("ColumnWidths", "")
        .boolean("HasHeading", true)
        .boolean("UseFocusRing", false)
        .string("InitialValue", "@Time-hh:mm.ss --> SourceIP:Port --> Message")
        .integer("HeadingIndex", -1)
        .boolean("ScrollbarHorizontal", false)
        .boolean("ScrollBarVertical", true)
        .integer("GridLinesHorizontal", 0)
        .integer("GridLinesVertical", 0)
        .integer("DefaultRowHeight", -1)
        .boolean("ShowDropIndicator", false)
        .integer("_ScrollWidth", -1)
        .integer("_ScrollOffset", 0);
    font(list, 0);
    list.boolean("Hierarchical", false)
        .boolean("EnableDrag", false)
        .boolean("EnableDragReorder", false)
        .boolean("RequiresSelection", false)
        .integer("SelectionType", 0)
        .boolean("ColumnsResizable", false)
        .boolean("AutoHideScrollbars", true)
        .string("DataSource", "")
        .string("DataField", "")
        .string("InitialParent", "");
    return list.bytes();
}

std::string pushButtonList(const PushButtonValues& v)
{
    List list;
    placed(list, v.name, {20, v.top, 162, 34, v.lockTop, false, v.lockBottom, v.tabIndex});
    list.boolean("TabStop", true)
        .string("Caption", v.caption)
        .boolean("Default", v.isDefault)
        .boolean("Cancel", v.isCancel)
        .boolean("Enabled", true)
        .boolean("Visible", true)
        .string("HelpTag", "")
        .boolean("AutoDeactivate", true)
        .integer("ButtonStyle", 0);
    font(list, 0);
    list.string("InitialParent", "");
    return list.bytes();
}

std::string socketList()
{
    return List().integer("RouterHops", 32).boolean("SendToSelf", false).integer("Port", 0).bytes();
}

std::string labelList(const LabelValues& v)
{
    List list;
    placed(list, v.name,
           {v.left, v.top, v.width, v.height, v.lockTop, v.lockRight, v.lockBottom, v.tabIndex});
    list.string("Text", v.text)
        .integer("TextAlign", v.textAlign)
        .color("TextColor", kBlack)
        .boolean("Multiline", false)
        .boolean("Enabled", true)
        .boolean("Visible", true)
        .boolean("Selectable", false)
        .boolean("Transparent", true)
        .string("HelpTag", "")
        .boolean("AutoDeactivate", true);
    font(list, v.textSize, v.italic);
    list.string("DataSource", "").string("DataField", "").string("InitialParent", "");
    return list.bytes();
}

std::string textFieldList(const TextFieldValues& v)
{
    List list;
    placed(list, v.name, {20, v.top, 162, 24, v.lockTop, false, v.lockBottom, v.tabIndex});
    list.boolean("TabStop", true)
        .boolean("Border", true)
        .boolean("Password", false)
        .boolean("UseFocusRing", false)
        .color("TextColor", kBlack)
        .color("BackColor", kWhite)
        .boolean("Enabled", true)
        .string("Format", "")
        .boolean("Visible", true)
        .string("HelpTag", "")
        .boolean("AutoDeactivate", true);
    font(list, v.textSize);
    list.string("CueText", "")
        .string("Text", v.text)
        .string("Mask", "")
        .boolean("ReadOnly", false)
        .integer("LimitText", 0)
        .boolean("AcceptTabs", false)
        .integer("Alignment", 0)
        .boolean("AutomaticallyCheckSpelling", false)
        .string("DataSource", "")
        .string("DataField", "");
    return list.bytes();
}

std::string separatorList(const SeparatorValues& v)
{
    List list;
    placed(list, v.name, {v.left, v.top, v.width, v.height, true, false, v.lockBottom, v.tabIndex});
    list.boolean("TabStop", true)
        .string("InitialParent", "")
        .boolean("Visible", true)
        .string("HelpTag", "")
        .boolean("AutoDeactivate", true)
        .boolean("Enabled", true);
    return list.bytes();
}

std::string comboBoxList()
{
    List list;
    placed(list, "ComboBox1", {20, 84, 162, 24, true, false, false, 3});
    list.boolean("TabStop", true)
        .boolean("Enabled", true)
        .string("InitialValue", "1024\r6060\r65535")
        .integer("ListIndex", 1)
        .boolean("Visible", true)
        .string("HelpTag", "")
        .boolean("AutoDeactivate", true)
        .boolean("UseFocusRing", false);
    font(list, 0);
    list.string("DataSource", "").string("DataField", "").boolean("AutoComplete", false);
    return list.bytes();
}

std::string popupMenuList()
{
    List list;
    placed(list, "PopupMenu1", {20, 238, 162, 34, false, false, true, 18});
    list.boolean("TabStop", true)
        .boolean("Enabled", true)
        .string("InitialValue", "Highlight IP number\rFilter IP number")
        .integer("ListIndex", 0)
        .boolean("Visible", true)
        .string("HelpTag", "")
        .boolean("AutoDeactivate", true);
    font(list, 0);
    list.string("DataSource", "").string("DataField", "").string("InitialParent", "");
    return list.bytes();
}

const std::map<std::string_view, std::string>& controlLists()
{
    static const std::map<std::string_view, std::string> lists = {
        {"Listbox1", listboxList()},
        {"PushButton1",
         pushButtonList({"PushButton1", 176, true, false, 1, "Send UDP datagram", true, false})},
        {"UDPSock1", socketList()},
        {"PushButton2", pushButtonList({"PushButton2", 386, false, true, 4, "Clear log list", false, true})},
        {"Label1", labelList({"Label1", 20, 11, 162, 18, true, false, false, 6, "Destination IP address", 0,
                              10, false})},
        {"Label2", labelList({"Label2", 20, 67, 162, 18, true, false, false, 7, "Destination/Listening Port",
                              0, 10, false})},
        {"Label3", labelList({"Label3", 217, 10, 481, 20, true, true, false, 8, "Received UDP datagrams", 0,
                              12, false})},
        {"TextField3", textFieldList({"TextField3", 350, false, true, 5, 0, "100"})},
        {"Label4", labelList({"Label4", 20, 327, 162, 24, false, false, true, 10, "Max log length (rows)", 0,
                              10, false})},
        {"Separator1", separatorList({"Separator1", 187, 8, 12, 413, true, 11})},
        {"Label5",
         labelList({"Label5", 20, 418, 680, 20, false, true, true, 12, kCopyrightNotice, 2, 9, true})},
        {"TextField4", textFieldList({"TextField4", 140, true, false, 4, 12, "Is there anybody out there?"})},
        {"Label6", labelList({"Label6", 20, 120, 162, 18, true, false, false, 14, "Message", 0, 10, false})},
        {"Separator2", separatorList({"Separator2", 20, 222, 162, 4, false, 15})},
        {"ComboBox1", comboBoxList()},
        {"TextField1", textFieldList({"TextField1", 31, true, false, 2, 0, "255.255.255.255"})},
        {"SelectedIP", textFieldList({"SelectedIP", 284, false, true, 16, 0, ""})},
        {"PopupMenu1", popupMenuList()},
    };
    return lists;
}

} // namespace

const std::string& WindowDesignProperties()
{
    static const std::string list = windowList();
    return list;
}

const std::string& ControlDesignProperties(std::string_view name)
{
    static const std::string none;
    const auto& lists = controlLists();
    auto it = lists.find(name);
    return it == lists.end() ? none : it->second;
}

} // namespace orvandel
