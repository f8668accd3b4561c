// The design-time property-list reader and writer.

#include "support/ControlTestSupport.h"

#include "framework/Label.h"
#include "framework/Listbox.h"
#include "framework/PopupMenu.h"
#include "framework/PropertyList.h"
#include "framework/PushButton.h"
#include "framework/Separator.h"
#include "framework/TextField.h"
#include "framework/Window.h"

#include <gtest/gtest.h>

#include <map>

using fw::PropertyType;

namespace {

class FwPropertyListTest : public ::testing::Test {
protected:
    // Every test starts from controls_test::Reset().
    void SetUp() override { controls_test::Reset(); }
};

// Each int is cut to its low 8 bits before being stored as one char, so 0xFF is one byte and 256
// would become 0.
std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s += char(uint8_t(b));
    return s;
}

std::string le32(uint32_t v)
{
    // Little-endian, least significant byte first: 0x00123456 gives 56 34 12 00.
    return bytes({int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF), int(v >> 24 & 0xFF)});
}

std::string entry(const std::string& name, const std::string& value)
{
    // An entry is the name, one space, then the value bytes with no terminator; the reader finds
    // the value's width from the declared type, not from any delimiter.
    return name + " " + value;
}

std::string str(const std::string& text)
{
    // A String value is a four-byte little-endian byte count followed by exactly that many bytes,
    // so "abc" becomes 03 00 00 00 then abc, and "" is four zero bytes.
    return le32(uint32_t(text.size())) + text;
}

// Raises RuntimeException whose message contains every one of `parts`.
template <class F>
void expectFailure(F&& f, std::initializer_list<std::string> parts)
{
    try {
        f();
        ADD_FAILURE() << "no exception";
    } catch (const fw::RuntimeException& e) {
        const std::string message = e.what();
        // rfind starting at position 0 matches only at the start, so this checks the message
        // prefix.
        EXPECT_EQ(message.rfind("RuntimeException: ", 0), 0u) << message;
        for (const std::string& part : parts)
            EXPECT_NE(message.find(part), std::string::npos) << message << " lacks " << part;
    }
}

// ------------------------------------------------------- declarations

// The 91 names the 19 lists use, by declared type (canonical case).
const std::map<std::string, PropertyType>& designTypes()
{
    // Built once on the first call; the keys are the declared spellings, which are not always the
    // spellings the lists use.
    static const std::map<std::string, PropertyType> types = [] {
        std::map<std::string, PropertyType> m;
        // Each of these Boolean names takes a single byte in a list.
        for (const char* n : {"AcceptTabs",
                              "AutoComplete",
                              "AutoDeactivate",
                              "AutoHideScrollbars",
                              "AutomaticallyCheckSpelling",
                              "Bold",
                              "Border",
                              "Cancel",
                              "CloseButton",
                              "ColumnsResizable",
                              "Composite",
                              "Default",
                              "Enabled",
                              "EnableDrag",
                              "EnableDragReorder",
                              "FullScreen",
                              "FullScreenButton",
                              "HasBackColor",
                              "HasHeading",
                              "Hierarchical",
                              "Italic",
                              "LiveResize",
                              "LockBottom",
                              "LockLeft",
                              "LockRight",
                              "LockTop",
                              "MaximizeButton",
                              "MenuBarVisible",
                              "MinimizeButton",
                              "MultiLine",
                              "Password",
                              "ReadOnly",
                              "RequiresSelection",
                              "Resizeable",
                              "ScrollBarHorizontal",
                              "ScrollBarVertical",
                              "Selectable",
                              "SendToSelf",
                              "ShowDropIndicator",
                              "TabStop",
                              "Transparent",
                              "Underline",
                              "UseFocusRing",
                              "Visible"})
            m[n] = PropertyType::Boolean;
        // Each of these Integer names takes four bytes, like le32.
        for (const char* n : {"_ScrollOffset",
                              "_ScrollWidth",
                              "Alignment",
                              "ColumnCount",
                              "DefaultRowHeight",
                              "Frame",
                              "GridLinesHorizontal",
                              "GridLinesVertical",
                              "HeadingIndex",
                              "Height",
                              "Index",
                              "Left",
                              "LimitText",
                              "ListIndex",
                              "MacProcId",
                              "MaxHeight",
                              "MaxWidth",
                              "MinHeight",
                              "MinWidth",
                              "Placement",
                              "Port",
                              "RouterHops",
                              "SelectionType",
                              "TabIndex",
                              "TabPanelIndex",
                              "TextAlign",
                              "Top",
                              "Width"})
            m[n] = PropertyType::Integer;
        // TextSize is a four-byte float and colours are four bytes, low byte first; TextUnit
        // (FontUnits) is one byte.
        m["TextSize"] = PropertyType::Single;
        m["BackColor"] = PropertyType::Color;
        m["TextColor"] = PropertyType::Color;
        for (const char* n :
             {"Caption", "ColumnWidths", "CueText", "DataField", "DataSource", "Format", "HelpTag",
              "InitialParent", "InitialValue", "Mask", "Name", "Text", "TextFont", "Title"})
            m[n] = PropertyType::String;
        m["TextUnit"] = PropertyType::FontUnits;
        m["ButtonStyle"] = PropertyType::ButtonFrameStyle;
        return m;
    }();
    return types;
}

// A class table paired with the entries one design list of that class writes, in list order and
// with the list's own spelling.
struct Kind {
    const fw::ClassTable& table;
    std::vector<std::string> entries; // as the lists write them
};

std::vector<Kind> kinds()
{
    // The spellings are kept as the lists write them, including "ScrollbarHorizontal" and
    // "Multiline", which differ in case from their declarations.
    return {
        {fw::Listbox::ClassTable_(),
         {"Name",
          "Index",
          "Left",
          "Top",
          "Width",
          "Height",
          "LockLeft",
          "LockTop",
          "LockRight",
          "LockBottom",
          "TabPanelIndex",
          "TabIndex",
          "TabStop",
          "Visible",
          "HelpTag",
          "AutoDeactivate",
          "Enabled",
          "Border",
          "ColumnCount",
          "ColumnWidths",
          "HasHeading",
          "UseFocusRing",
          "InitialValue",
          "HeadingIndex",
          "ScrollbarHorizontal",
          "ScrollBarVertical",
          "GridLinesHorizontal",
          "GridLinesVertical",
          "DefaultRowHeight",
          "ShowDropIndicator",
          "_ScrollWidth",
          "_ScrollOffset",
          "TextFont",
          "TextSize",
          "TextUnit",
          "Bold",
          "Italic",
          "Underline",
          "Hierarchical",
          "EnableDrag",
          "EnableDragReorder",
          "RequiresSelection",
          "SelectionType",
          "ColumnsResizable",
          "AutoHideScrollbars",
          "DataSource",
          "DataField",
          "InitialParent"}},
        {fw::PushButton::ClassTable_(),
         {"Name",     "Index",          "Left",        "Top",          "Width",         "Height",
          "LockLeft", "LockTop",        "LockRight",   "LockBottom",   "TabPanelIndex", "TabIndex",
          "TabStop",  "Caption",        "Default",     "Cancel",       "Enabled",       "Visible",
          "HelpTag",  "AutoDeactivate", "ButtonStyle", "TextFont",     "TextSize",      "TextUnit",
          "Bold",     "Italic",         "Underline",   "InitialParent"}},
        {fw::Label::ClassTable_(),
         {"Name",          "Index",          "Left",      "Top",        "Width",
          "Height",        "LockLeft",       "LockTop",   "LockRight",  "LockBottom",
          "TabPanelIndex", "TabIndex",       "Text",      "TextAlign",  "TextColor",
          "Multiline",     "Enabled",        "Visible",   "Selectable", "Transparent",
          "HelpTag",       "AutoDeactivate", "TextFont",  "TextSize",   "TextUnit",
          "Bold",          "Italic",         "Underline", "DataSource", "DataField",
          "InitialParent"}},
        {fw::TextField::ClassTable_(),
         {"Name",
          "Index",
          "Left",
          "Top",
          "Width",
          "Height",
          "LockLeft",
          "LockTop",
          "LockRight",
          "LockBottom",
          "TabPanelIndex",
          "TabIndex",
          "TabStop",
          "Border",
          "Password",
          "UseFocusRing",
          "TextColor",
          "BackColor",
          "Enabled",
          "Format",
          "Visible",
          "HelpTag",
          "AutoDeactivate",
          "TextFont",
          "TextSize",
          "TextUnit",
          "Bold",
          "Italic",
          "Underline",
          "CueText",
          "Text",
          "Mask",
          "ReadOnly",
          "LimitText",
          "AcceptTabs",
          "Alignment",
          "AutomaticallyCheckSpelling",
          "DataSource",
          "DataField"}},
        {fw::Separator::ClassTable_(),
         {"Name", "Index", "Left", "Top", "Width", "Height", "LockLeft", "LockTop", "LockRight", "LockBottom",
          "TabPanelIndex", "TabIndex", "TabStop", "InitialParent", "Visible", "HelpTag", "AutoDeactivate",
          "Enabled"}},
        {fw::ComboBox::ClassTable_(),
         {"Name",           "Index",        "Left",         "Top",        "Width",         "Height",
          "LockLeft",       "LockTop",      "LockRight",    "LockBottom", "TabPanelIndex", "TabIndex",
          "TabStop",        "Enabled",      "InitialValue", "ListIndex",  "Visible",       "HelpTag",
          "AutoDeactivate", "UseFocusRing", "TextFont",     "TextSize",   "TextUnit",      "Bold",
          "Italic",         "Underline",    "DataSource",   "DataField",  "AutoComplete"}},
        {fw::PopupMenu::ClassTable_(),
         {"Name",           "Index",      "Left",         "Top",          "Width",         "Height",
          "LockLeft",       "LockTop",    "LockRight",    "LockBottom",   "TabPanelIndex", "TabIndex",
          "TabStop",        "Enabled",    "InitialValue", "ListIndex",    "Visible",       "HelpTag",
          "AutoDeactivate", "TextFont",   "TextSize",     "TextUnit",     "Bold",          "Italic",
          "Underline",      "DataSource", "DataField",    "InitialParent"}},
    };
}

} // namespace

TEST_F(FwPropertyListTest, ClassTreeAndRegisteredNames)
{
    EXPECT_EQ(fw::Listbox::ClassTable_().name, "Listbox");
    EXPECT_EQ(fw::PushButton::ClassTable_().name, "PushButton");
    EXPECT_EQ(fw::Label::ClassTable_().name, "Label");
    EXPECT_EQ(fw::TextEdit::ClassTable_().name, "TextEdit");
    EXPECT_EQ(fw::TextField::ClassTable_().name, "TextField");
    EXPECT_EQ(fw::PopupMenu::ClassTable_().name, "PopupMenu");
    EXPECT_EQ(fw::ComboBox::ClassTable_().name, "ComboBox");
    EXPECT_EQ(fw::Separator::ClassTable_().name, "Separator");

    // All of these classes derive directly from RectControl; TextField sits under TextEdit and
    // ComboBox under PopupMenu instead.
    const fw::ClassTable& rect = fw::RectControl::ClassTable_();
    for (const fw::ClassTable* t :
         {&fw::Listbox::ClassTable_(), &fw::PushButton::ClassTable_(), &fw::Label::ClassTable_(),
          &fw::TextEdit::ClassTable_(), &fw::PopupMenu::ClassTable_(), &fw::Separator::ClassTable_()})
        EXPECT_EQ(t->super, &rect) << t->name;
    EXPECT_EQ(fw::TextField::ClassTable_().super, &fw::TextEdit::ClassTable_());
    EXPECT_EQ(fw::ComboBox::ClassTable_().super, &fw::PopupMenu::ClassTable_());
    EXPECT_EQ(rect.super, &fw::Control::ClassTable_());

    // Built once.
    EXPECT_EQ(&fw::Listbox::ClassTable_(), &fw::Listbox::ClassTable_());

    // Concrete classes make objects of their class; TextEdit is abstract.
    auto combo = fw::New<fw::ComboBox>();
    EXPECT_EQ(&combo->classTable(), &fw::ComboBox::ClassTable_());
    EXPECT_TRUE(combo->isA(fw::PopupMenu::ClassTable_()));
    // A table with no concrete class behind it cannot make an object; RuntimeNewObject raises for
    // it.
    EXPECT_THROW(fw::RuntimeNewObject(fw::TextEdit::ClassTable_()), fw::RuntimeException);
    // Separator declares no properties of its own, so every entry in its list resolves through an
    // ancestor.
    EXPECT_EQ(fw::Separator::ClassTable_().properties.size(), 0u);
}

TEST_F(FwPropertyListTest, EveryListEntryIsDeclaredWithItsDesignType)
{
    const auto& types = designTypes();
    for (const Kind& kind : kinds()) {
        for (const std::string& name : kind.entries) {
            // findProperty searches the class and its ancestors; the type map is keyed by the
            // declared name p->name, and NamesEqual ties the list spelling to it.
            const fw::PropertyDecl* p = kind.table.findProperty(name);
            ASSERT_NE(p, nullptr) << kind.table.name << "." << name;
            auto it = types.find(p->name);
            ASSERT_NE(it, types.end()) << "declared as " << p->name;
            EXPECT_TRUE(fw::NamesEqual(p->name, name));
            EXPECT_EQ(p->type, it->second) << kind.table.name << "." << name;
        }
    }
}

TEST_F(FwPropertyListTest, DeclaringClasses)
{
    struct Case {
        const fw::ClassTable& table;
        const char* name;
        const char* declaredAs;
        const char* declaringClass;
    };
    // The lookup name may differ in case, as "index" and "MacProcID" do; declaredAs is the
    // declaration's own spelling, and declaringClass is the table that declares it.
    const Case cases[] = {
        {fw::TextField::ClassTable_(), "AutomaticallyCheckSpelling", "AutomaticallyCheckSpelling",
         "TextEdit"},
        {fw::Separator::ClassTable_(), "Name", "Name", "Control"},
        {fw::Separator::ClassTable_(), "index", "Index", "Control"},
        {fw::Label::ClassTable_(), "TabPanelIndex", "TabPanelIndex", "Control"},
        {fw::Label::ClassTable_(), "InitialParent", "InitialParent", "RectControl"},
        {fw::ComboBox::ClassTable_(), "InitialValue", "InitialValue", "PopupMenu"},
        {fw::ComboBox::ClassTable_(), "ListIndex", "ListIndex", "PopupMenu"},
        {fw::ComboBox::ClassTable_(), "TextSize", "TextSize", "PopupMenu"},
        {fw::ComboBox::ClassTable_(), "DataField", "DataField", "PopupMenu"},
        {fw::ComboBox::ClassTable_(), "AutoComplete", "AutoComplete", "ComboBox"},
        {fw::ComboBox::ClassTable_(), "UseFocusRing", "UseFocusRing", "ComboBox"},
        {fw::Listbox::ClassTable_(), "ScrollbarHorizontal", "ScrollBarHorizontal", "Listbox"},
        {fw::Listbox::ClassTable_(), "_ScrollWidth", "_ScrollWidth", "Listbox"},
        {fw::Label::ClassTable_(), "Multiline", "MultiLine", "Label"},
        {fw::Label::ClassTable_(), "TextFont", "TextFont", "Label"},
        {fw::PushButton::ClassTable_(), "ButtonStyle", "ButtonStyle", "PushButton"},
        {fw::TextField::ClassTable_(), "Text", "Text", "TextField"},
        {fw::Window::ClassTable_(), "MacProcID", "MacProcId", "Window"},
    };
    for (const Case& c : cases) {
        const fw::PropertyDecl* p = c.table.findProperty(c.name);
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(p->name, c.declaredAs);
        EXPECT_EQ(p->declaringClass, c.declaringClass) << c.name;
    }
    // TextEdit declares AutomaticallyCheckSpelling and nothing else.
    ASSERT_EQ(fw::TextEdit::ClassTable_().properties.size(), 1u);
    // The hidden properties.
    EXPECT_TRUE(fw::Listbox::ClassTable_().findProperty("_ScrollOffset")->hidden);
    // InitialParent is hidden and has no getter, so a list can set it but it cannot be read back
    // as a property.
    const fw::PropertyDecl* parent = fw::Label::ClassTable_().findProperty("InitialParent");
    EXPECT_TRUE(parent->hidden);
    EXPECT_EQ(parent->get, nullptr);
    // Each class's events.
    EXPECT_NE(fw::Listbox::ClassTable_().findEvent("Change"), nullptr);
    // Events are looked up like properties; ComboBox adds TextChanged, and the last check shows a
    // lookup on PopupMenu does not see events that only a subclass declares.
    EXPECT_NE(fw::PushButton::ClassTable_().findEvent("Action"), nullptr);
    EXPECT_NE(fw::TextField::ClassTable_().findEvent("TextChange"), nullptr);
    EXPECT_NE(fw::PopupMenu::ClassTable_().findEvent("Change"), nullptr);
    EXPECT_NE(fw::ComboBox::ClassTable_().findEvent("Change"), nullptr);
    EXPECT_NE(fw::ComboBox::ClassTable_().findEvent("TextChanged"), nullptr);
    EXPECT_EQ(fw::PopupMenu::ClassTable_().findEvent("TextChanged"), nullptr);
}

// ------------------------------------------------------------ reading

TEST_F(FwPropertyListTest, ValueBytesEqualToSpaceAreValues)
{
    // TabIndex 32 is 20 00 00 00, TextSize 10.0 is 00 00 20 41, and a
    // Boolean after them: three entries, read by width.
    const std::string list = entry("TabIndex", bytes({0x20, 0, 0, 0})) +
                             entry("TextSize", bytes({0, 0, 0x20, 0x41})) + entry("Visible", bytes({1}));
    // Every value here contains a 0x20 byte; a reader splitting on spaces would lose the count,
    // while reading by declared width gives exactly three entries.
    auto entries = fw::ReadProperties(fw::Label::ClassTable_(), list);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "TabIndex");
    EXPECT_EQ(entries[0].value.toInteger(), 32);
    EXPECT_EQ(entries[1].property->type, PropertyType::Single);
    EXPECT_DOUBLE_EQ(entries[1].value.toDouble(), 10.0);
    EXPECT_TRUE(entries[2].value.toBoolean());
}

TEST_F(FwPropertyListTest, ValueTypesAndWidths)
{
    const std::string list = entry("Index", bytes({0, 0, 0, 0x80})) + // least Integer
                             entry("Left", bytes({0xFF, 0xFF, 0xFF, 0xFF})) + // -1
                             entry("TextColor", bytes({0xFF, 0xFF, 0xFF, 0})) + // &h00FFFFFF
                             entry("BackColor", bytes({0x56, 0x34, 0x12, 0})) +
                             entry("TextUnit", bytes({0x20})) + // one byte, even a space
                             entry("Text", str("Send UDP datagram")) + // spaces inside a text
                             entry("HelpTag", str("")) + // the empty String
                             entry("CueText", str("Grüße € 👋")); // counted in bytes
    // The TextField table reaches all eight names, some declared by ancestors.
    auto entries = fw::ReadProperties(fw::TextField::ClassTable_(), list);
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_EQ(entries[0].value.toInteger(), INT32_MIN);
    EXPECT_EQ(entries[1].value.toInteger(), -1);
    EXPECT_EQ(uint32_t(entries[2].value.toInteger()), 0x00FFFFFFu);
    EXPECT_EQ(uint32_t(entries[3].value.toInteger()), 0x00123456u);
    EXPECT_EQ(entries[4].value.toInteger(), 0x20);
    EXPECT_EQ(entries[5].value.toString(), "Send UDP datagram");
    EXPECT_EQ(entries[6].value.toString(), "");
    EXPECT_EQ(entries[7].value.toString(), "Grüße € 👋");
    // The UTF-8 string is longer in bytes than in UTF-16 units, so a count in characters would cut
    // the value short.
    EXPECT_GT(std::string("Grüße € 👋").size(), QString::fromUtf8("Grüße € 👋").size());
}

TEST_F(FwPropertyListTest, ValueBytesAboveOneHundredAndTwentySevenAreReadUnsigned)
{
    // Each value byte is read unsigned, so 0x80 gives 128, not -128.
    const std::string list = entry("TextUnit", bytes({0x80})) + entry("TextUnit", bytes({0xFF})) +
                             entry("Left", bytes({0x80, 0, 0, 0})) + entry("Top", bytes({0xFF, 0, 0, 0})) +
                             entry("Width", bytes({0xFF, 0x80, 0, 0})) +
                             entry("TextColor", bytes({0x80, 0xFF, 0x81, 0})) +
                             entry("Text", le32(0x80) + std::string(0x80, 'x')) +
                             entry("CueText", str(bytes({0x80, 0xFF, 0xC3, 0x41})));
    auto entries = fw::ReadProperties(fw::TextField::ClassTable_(), list);
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_EQ(entries[0].value.toInteger(), 128);
    EXPECT_EQ(entries[1].value.toInteger(), 255);
    EXPECT_EQ(entries[2].value.toInteger(), 128);
    EXPECT_EQ(entries[3].value.toInteger(), 255);
    // Width bytes FF 80 00 00 give 0x80FF, that is 33023.
    EXPECT_EQ(entries[4].value.toInteger(), 0x80FF);
    EXPECT_EQ(uint32_t(entries[5].value.toInteger()), 0x0081FF80u);
    EXPECT_EQ(entries[6].value.toString(), std::string(128, 'x')); // a count of 128 bytes
    EXPECT_EQ(entries[7].value.toString(), bytes({0x80, 0xFF, 0xC3, 0x41})); // byte for byte, not UTF-8
    // Set on a field, a text that is not UTF-8 reads back as given.
    auto field = fw::New<fw::TextField>();
    field->Constructor();
    fw::SetProperties_(*field, entry("Text", str(bytes({'a', 0xFF, 0x80, 'b'}))));
    EXPECT_EQ(field->Text(), bytes({'a', 0xFF, 0x80, 'b'}));
}

TEST_F(FwPropertyListTest, BooleanBytesOtherThanZeroAndOneRaise)
{
    // Only 0 and 1 are Booleans; 2 and 0x7F fail as well as the high bytes, and the message names
    // property, class and value.
    for (int value : {0x80, 0xFF, 0x7F, 2}) {
        SCOPED_TRACE(value);
        expectFailure([&] { fw::ReadProperties(fw::Label::ClassTable_(), entry("Italic", bytes({value}))); },
                      {"'Italic'", "Label", std::to_string(value) + ", not 0 or 1"});
    }
    // A name byte above 127 is no name, and the message shows it escaped.
    expectFailure(
        [] { fw::ReadProperties(fw::Label::ClassTable_(), "Te" + bytes({0xFF}) + "xt " + str("a")); },
        {"Label", "'Te\\xFFxt'"});
}

TEST_F(FwPropertyListTest, NamesInOtherLetterCase)
{
    // entry.name keeps the list's spelling, while property->name gives the declared one.
    auto w = fw::ReadProperties(fw::Window::ClassTable_(), entry("MacProcID", le32(0)));
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].property->name, "MacProcId");
    EXPECT_EQ(w[0].name, "MacProcID");

    auto lb = fw::New<fw::Listbox>();
    lb->Constructor();
    // An all lower-case spelling resolves too.
    fw::SetProperties_(*lb,
                       entry("ScrollbarHorizontal", bytes({1})) + entry("scrollbarvertical", bytes({0})));
    EXPECT_TRUE(lb->ScrollBarHorizontal());
    EXPECT_FALSE(lb->ScrollBarVertical());

    auto label = fw::New<fw::Label>();
    label->Constructor();
    fw::SetProperties_(*label, entry("Multiline", bytes({1})));
    EXPECT_TRUE(label->MultiLine());
}

TEST_F(FwPropertyListTest, HiddenAndSetOnlyProperties)
{
    auto lb = fw::New<fw::Listbox>();
    lb->Constructor();
    // Hidden properties are still stored: _ScrollWidth with all bits set reads back as -1, and an
    // empty InitialParent is stored as a String.
    fw::SetProperties_(*lb, entry("_ScrollWidth", le32(0xFFFFFFFF)) + entry("_ScrollOffset", le32(0)) +
                                entry("InitialParent", str("")) + entry("Name", str("Listbox1")));
    EXPECT_EQ(lb->storedProperty("_ScrollWidth").toInteger(), -1);
    EXPECT_EQ(lb->storedProperty("_ScrollOffset").toInteger(), 0);
    EXPECT_TRUE(lb->storedProperty("InitialParent").isString());
    EXPECT_EQ(lb->name(), "Listbox1");

    auto tf = fw::New<fw::TextField>();
    tf->Constructor();
    // AutomaticallyCheckSpelling, declared on TextEdit, is stored on a TextField through
    // inheritance.
    fw::SetProperties_(*tf, entry("AutomaticallyCheckSpelling", bytes({1})));
    EXPECT_TRUE(tf->storedProperty("AutomaticallyCheckSpelling").toBoolean());
}

TEST_F(FwPropertyListTest, EmptyListSetsNothing)
{
    // An empty list yields no entries, and applying it raises nothing.
    EXPECT_TRUE(fw::ReadProperties(fw::Label::ClassTable_(), "").empty());
    auto label = fw::New<fw::Label>();
    label->Constructor();
    EXPECT_NO_THROW(fw::SetProperties_(*label, ""));
}

TEST_F(FwPropertyListTest, UnknownNameNamesPropertyAndClass)
{
    try {
        // The whole message is fixed: prefix, class, then the name in quotes.
        fw::ReadProperties(fw::Listbox::ClassTable_(), entry("Foo", le32(1)));
        FAIL() << "no exception";
    } catch (const fw::RuntimeException& e) {
        EXPECT_STREQ(e.what(), "RuntimeException: Listbox has no property 'Foo'");
    }
    // Declared by a sibling class only.
    expectFailure([] { fw::ReadProperties(fw::Label::ClassTable_(), entry("Caption", str("x"))); },
                  {"Label", "'Caption'"});
}

TEST_F(FwPropertyListTest, ListsCutShortRaiseAndReadNothingBeyondTheEnd)
{
    // Every tail follows one good Left entry, so each failure must come after a successful entry
    // and not at the start of the list.
    const fw::ClassTable& tf = fw::TextField::ClassTable_();
    const std::string good = entry("Left", le32(20));
    struct Case {
        const char* what;
        std::string tail;
        std::initializer_list<std::string> parts;
    };
    // The count cases must fail without reading past the end: 0xFFFFFFFF, or 4 with only 3 bytes
    // left.
    const Case cases[] = {
        {"inside a name", "Tex", {"TextField", "'Tex'", "ends inside the name"}},
        {"name without its space", "Text", {"TextField", "'Text'"}},
        {"inside a fixed value", "TabIndex " + bytes({0x20, 0}), {"TextField", "'TabIndex'"}},
        {"inside a Boolean", "Visible ", {"TextField", "'Visible'"}},
        {"inside a string count", "Text " + bytes({5, 0}), {"TextField", "'Text'", "byte count"}},
        {"inside string bytes",
         "Text " + le32(10) + "abc",
         {"the list ends inside the value of 'Text' of TextField"}},
        {"huge string count", "Text " + le32(0xFFFFFFFF) + "abc", {"TextField", "'Text'"}},
        {"count one past the end", "Text " + le32(4) + "abc", {"TextField", "'Text'"}},
        {"empty name", " " + bytes({1}), {"TextField", "empty property name"}},
        {"bad name byte", "Te-xt " + str("a"), {"TextField", "Te-xt"}},
        {"Boolean out of range", "Visible " + bytes({2}), {"TextField", "'Visible'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectFailure([&] { fw::ReadProperties(tf, good + c.tail); }, c.parts);
    }
    // Counts that fit exactly read fine.
    EXPECT_EQ(fw::ReadProperties(tf, good + "Text " + le32(3) + "abc").size(), 2u);
    // A cut inside a 4-byte value at every length.
    const std::string full = entry("Top", le32(0x20202020));
    for (size_t n = 1; n < full.size(); ++n)
        EXPECT_THROW(fw::ReadProperties(tf, full.substr(0, n)), fw::RuntimeException) << n;
}

TEST_F(FwPropertyListTest, ObjectTypedPropertiesCannotBeInAList)
{
    // Object-typed properties such as MenuBar have no list encoding, so naming one raises with
    // property and class.
    expectFailure([] { fw::ReadProperties(fw::Window::ClassTable_(), entry("MenuBar", le32(0))); },
                  {"'MenuBar'", "Window"});
}

TEST_F(FwPropertyListTest, EntriesBeforeAFaultStaySetNothingAfter)
{
    auto label = fw::New<fw::Label>();
    label->Constructor();
    // Entries are applied one by one: Text and TextAlign take effect before Foo fails, and
    // Multiline after it is never applied.
    const std::string list = entry("Text", str("first")) + entry("TextAlign", le32(3)) +
                             entry("Foo", le32(1)) + entry("Multiline", bytes({1}));
    expectFailure([&] { fw::SetProperties_(*label, list); }, {"Label has no property 'Foo'"});
    EXPECT_EQ(label->Text(), "first");
    EXPECT_EQ(label->TextAlign(), 3);
    EXPECT_FALSE(label->MultiLine());

    // The cut falls inside TextAlign's four-byte value: Text is applied, and TextAlign keeps the 3
    // from the first list.
    const std::string cut = entry("Text", str("second")) + "TextAlign " + bytes({1, 0});
    EXPECT_THROW(fw::SetProperties_(*label, cut), fw::RuntimeException);
    EXPECT_EQ(label->Text(), "second");
    EXPECT_EQ(label->TextAlign(), 3);
}

TEST_F(FwPropertyListTest, ValuesOfEveryWidthRoundTripThroughTheWriter)
{
    fw::PropertyListWriter w;
    // These three entries must come out byte for byte equal to the 36-byte list below.
    w.integer("RouterHops", 32).boolean("SendToSelf", false).integer("Port", 0);
    // UDPSock1's whole list, 36 bytes.
    const std::string udp = bytes({0x52, 0x6F, 0x75, 0x74, 0x65, 0x72, 0x48, 0x6F, 0x70, 0x73, 0x20, 0x20,
                                   0x00, 0x00, 0x00, 0x53, 0x65, 0x6E, 0x64, 0x54, 0x6F, 0x53, 0x65, 0x6C,
                                   0x66, 0x20, 0x00, 0x50, 0x6F, 0x72, 0x74, 0x20, 0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(w.bytes(), udp);

    fw::PropertyListWriter p;
    // Each writer method fixes the width: byte() writes one byte for TextUnit, and single() writes
    // a four-byte float.
    p.string("Name", "PushButton1")
        .integer("Index", INT32_MIN)
        .integer("TabIndex", 1)
        .single("TextSize", 10.0f)
        .byte("TextUnit", 0)
        .buttonFrameStyle("ButtonStyle", 0)
        .string("Caption", "Send UDP datagram")
        .string("HelpTag", "")
        .boolean("Default", true);
    // 10.0 is written as the float bytes 00 00 20 41, and an empty HelpTag as a zero count with no
    // text after it.
    EXPECT_NE(p.bytes().find(std::string("TextSize ") + bytes({0, 0, 0x20, 0x41})), std::string::npos);
    EXPECT_NE(p.bytes().find(std::string("HelpTag ") + bytes({0, 0, 0, 0})), std::string::npos);
    auto entries = fw::ReadProperties(fw::PushButton::ClassTable_(), p.bytes());
    ASSERT_EQ(entries.size(), 9u);
    EXPECT_EQ(entries[0].value.toString(), "PushButton1");
    EXPECT_EQ(entries[1].value.toInteger(), INT32_MIN);
    EXPECT_EQ(entries[2].value.toInteger(), 1);
    EXPECT_DOUBLE_EQ(entries[3].value.toDouble(), 10.0);
    EXPECT_EQ(entries[4].value.toInteger(), 0);
    EXPECT_EQ(entries[5].property->type, PropertyType::ButtonFrameStyle);
    EXPECT_EQ(entries[6].value.toString(), "Send UDP datagram");
    EXPECT_EQ(entries[7].value.toString(), "");
    EXPECT_TRUE(entries[8].value.toBoolean());

    fw::PropertyListWriter c;
    // Colours are written four bytes, low byte first, so 0x00FFFFFF becomes FF FF FF 00.
    c.color("BackColor", 0x00FFFFFFu).color("TextColor", 0);
    EXPECT_EQ(c.bytes(),
              entry("BackColor", bytes({0xFF, 0xFF, 0xFF, 0})) + entry("TextColor", bytes({0, 0, 0, 0})));
    auto colors = fw::ReadProperties(fw::TextField::ClassTable_(), c.bytes());
    ASSERT_EQ(colors.size(), 2u);
    EXPECT_EQ(uint32_t(colors[0].value.toInteger()), 0x00FFFFFFu);

    // The writer refuses a name containing a space, or an empty one, because the space ends the
    // name.
    EXPECT_THROW(fw::PropertyListWriter().integer("Bad Name", 1), fw::RuntimeException);
    EXPECT_THROW(fw::PropertyListWriter().integer("", 1), fw::RuntimeException);
}

namespace {

// Writes `name` with `value` by the type the class declares for it.
void put(fw::PropertyListWriter& w, const fw::ClassTable& table, const std::string& name,
         const fw::Variant& value)
{
    const fw::PropertyDecl* p = table.findProperty(name);
    ASSERT_NE(p, nullptr) << name;
    // The writer method is chosen by the declared type, not by the Variant: ButtonFrameStyle goes
    // through integer(), and Color gets an unsigned value.
    switch (p->type) {
    case PropertyType::Boolean:
        w.boolean(name, value.toBoolean());
        break;
    case PropertyType::Integer:
    case PropertyType::ButtonFrameStyle:
        w.integer(name, value.toInteger());
        break;
    case PropertyType::Single:
        w.single(name, float(value.toDouble()));
        break;
    case PropertyType::Color:
        w.color(name, uint32_t(value.toInteger()));
        break;
    case PropertyType::String:
        w.string(name, value.toString());
        break;
    case PropertyType::FontUnits:
        w.byte(name, uint8_t(value.toInteger()));
        break;
    // Object has no list encoding, so reaching it fails the test for that name.
    case PropertyType::Object:
        FAIL() << name;
    }
}

} // namespace

TEST_F(FwPropertyListTest, TheLabelAndComboBoxDesignListsApply)
{
    using V = fw::Variant;
    // The 31 entries match the Label spellings in kinds(), including "Multiline".
    const std::vector<std::pair<std::string, V>> label = {
        {"Name", V("Label5")},
        {"Index", V(INT32_MIN)},
        {"Left", V(20)},
        {"Top", V(418)},
        {"Width", V(680)},
        {"Height", V(20)},
        {"LockLeft", V(true)},
        {"LockTop", V(false)},
        {"LockRight", V(true)},
        {"LockBottom", V(true)},
        {"TabPanelIndex", V(0)},
        {"TabIndex", V(12)},
        {"Text", V("© the maker")},
        {"TextAlign", V(2)},
        {"TextColor", V(0)},
        {"Multiline", V(false)},
        {"Enabled", V(true)},
        {"Visible", V(true)},
        {"Selectable", V(false)},
        {"Transparent", V(true)},
        {"HelpTag", V("")},
        {"AutoDeactivate", V(true)},
        {"TextFont", V("System")},
        {"TextSize", V(9.0)},
        {"TextUnit", V(0)},
        {"Bold", V(false)},
        {"Italic", V(true)},
        {"Underline", V(false)},
        {"DataSource", V("")},
        {"DataField", V("")},
        {"InitialParent", V("")},
    };
    fw::PropertyListWriter lw;
    for (const auto& [name, value] : label)
        put(lw, fw::Label::ClassTable_(), name, value);
    // All 31 entries read back, then are applied to a constructed Label.
    EXPECT_EQ(fw::ReadProperties(fw::Label::ClassTable_(), lw.bytes()).size(), 31u);
    auto l = fw::New<fw::Label>();
    l->Constructor();
    fw::SetProperties_(*l, lw.bytes());
    EXPECT_EQ(l->name(), "Label5");
    EXPECT_EQ(l->Text(), "© the maker");
    EXPECT_EQ(l->width(), 680);
    EXPECT_TRUE(l->italic());
    EXPECT_FLOAT_EQ(l->textSize(), 9.0f);
    EXPECT_EQ(l->TextAlign(), 2);

    // The 29 entries match the ComboBox spellings in kinds().
    const std::vector<std::pair<std::string, V>> combo = {
        {"Name", V("ComboBox1")},
        {"Index", V(INT32_MIN)},
        {"Left", V(20)},
        {"Top", V(84)},
        {"Width", V(162)},
        {"Height", V(24)},
        {"LockLeft", V(true)},
        {"LockTop", V(true)},
        {"LockRight", V(false)},
        {"LockBottom", V(false)},
        {"TabPanelIndex", V(0)},
        {"TabIndex", V(3)},
        {"TabStop", V(true)},
        {"Enabled", V(true)},
        {"InitialValue", V("1024\r6060\r65535")},
        {"ListIndex", V(1)},
        {"Visible", V(true)},
        {"HelpTag", V("")},
        {"AutoDeactivate", V(true)},
        {"UseFocusRing", V(false)},
        {"TextFont", V("System")},
        {"TextSize", V(0.0)},
        {"TextUnit", V(0)},
        {"Bold", V(false)},
        {"Italic", V(false)},
        {"Underline", V(false)},
        {"DataSource", V("")},
        {"DataField", V("")},
        {"AutoComplete", V(false)},
    };
    fw::PropertyListWriter cw;
    for (const auto& [name, value] : combo)
        put(cw, fw::ComboBox::ClassTable_(), name, value);
    EXPECT_EQ(fw::ReadProperties(fw::ComboBox::ClassTable_(), cw.bytes()).size(), 29u);
    auto c = fw::New<fw::ComboBox>();
    c->Constructor();
    fw::SetProperties_(*c, cw.bytes());
    // Entries apply in list order: the three items come first, then ListIndex 1 chooses "6060" as
    // the text.
    EXPECT_EQ(c->ListCount(), 3);
    EXPECT_EQ(c->ListIndex(), 1);
    EXPECT_EQ(c->Text(), "6060");
    EXPECT_FALSE(c->AutoComplete());
}
