// The shape Window1 registers: name, operations, members, events.
#include "support/ProgramFixture.h"

#include "window/WrapperUDPSock1.h"

#include "framework/Label.h"

namespace {

const char* const kOwnOperations[] = {
    "Layout",
    "CreateControls",
    "_CreateControls0",
    "Listbox1",
    "PushButton1",
    "UDPSock1",
    "PushButton2",
    "Label1",
    "Label2",
    "Label3",
    "TextField3",
    "Label4",
    "Separator1",
    "Label5",
    "TextField4",
    "Label6",
    "Separator2",
    "ComboBox1",
    "TextField1",
    "SelectedIP",
    "PopupMenu1",
    "Listbox1_Change",
    "PushButton1_Action",
    "UDPSock1_DataAvailable",
    "PushButton2_Action",
    "ComboBox1_TextChanged",
    "ComboBox1_Change",
    "SelectedIP_TextChange",
    "EditMenu",
    "EditSelectAll",
    "EditSeparator2",
    "EditClear",
    "EditPaste",
    "EditCopy",
    "EditCut",
    "EditSeparator1",
    "EditUndo",
    "FileMenu",
    "FileQuit",
    "Event_Open",
};

} // namespace

TEST(Window1Class, registersItsNameSuperclassAndOperationsInSlotOrder)
{
    const fw::ClassTable& t = orvandel::Window1::ClassTable_();
    EXPECT_EQ(&t, &orvandel::Window1::ClassTable_()); // built once
    EXPECT_EQ(t.name, "Window1.Window1");
    EXPECT_EQ(t.super, &fw::Window::ClassTable_());

    const fw::ClassTable& window = fw::Window::ClassTable_();
    ASSERT_EQ(window.vtable.size(), 36u);
    ASSERT_EQ(t.vtable.size(), 76u);
    for (size_t i = 0; i < 36; ++i)
        EXPECT_EQ(t.vtable[i].name, window.vtable[i].name) << i;
    for (size_t i = 0; i < std::size(kOwnOperations); ++i)
        EXPECT_EQ(t.vtable[36 + i].name, kOwnOperations[i]) << i;
}

TEST(Window1Class, listsEightyMembersWithOnlyCreateControls0Hidden)
{
    const fw::ClassTable& t = orvandel::Window1::ClassTable_();
    ASSERT_EQ(t.members.size(), 80u);
    for (size_t i = 0; i < std::size(kOwnOperations); ++i) {
        const fw::Member& m = t.members[40 + i];
        SCOPED_TRACE(m.name);
        EXPECT_EQ(m.name, kOwnOperations[i]);
        EXPECT_TRUE(m.isVirtual);
        EXPECT_FALSE(m.isShared);
        EXPECT_EQ(m.slot, int(36 + i));
    }
    for (const fw::Member& m : t.members) {
        const bool hidden = m.name == "_CreateControls0";
        EXPECT_EQ(m.isHidden, hidden) << m.name;
        ASSERT_EQ(m.attributes.size(), hidden ? 1u : 0u) << m.name;
        if (hidden) {
            EXPECT_EQ(m.attributes[0].name, "Hidden");
            EXPECT_EQ(m.attributes[0].value, "");
        }
    }
}

TEST(Window1Class, hooksOnlyCreateControlsLayoutAndOpen)
{
    const fw::ClassTable& t = orvandel::Window1::ClassTable_();
    ASSERT_EQ(t.events.size(), 34u);
    ASSERT_EQ(t.properties.size(), 48u);
    EXPECT_EQ(t.properties.size(), fw::Window::ClassTable_().properties.size());
    for (const fw::EventDecl& e : t.events) {
        const bool hooked = e.name == "CreateControls" || e.name == "Layout" || e.name == "Open";
        EXPECT_EQ(e.handler != nullptr, hooked) << e.name;
    }
}

TEST(WrapperUDPSock1Class, isASocketThatListsThePaneChildInterface)
{
    const fw::ClassTable& t = orvandel::wrapper_UDPSock1_::ClassTable_();
    EXPECT_EQ(t.name, "_wrapper_UDPSock1");
    EXPECT_EQ(t.super, &fw::UDPSocket::ClassTable_());
    ASSERT_EQ(t.interfaces.size(), 1u);
    const fw::ClassTable& pane = *t.interfaces[0];
    EXPECT_EQ(pane.name, "_PaneChild");
    EXPECT_EQ(pane.kind, fw::ClassKind::Interface);
    std::vector<std::string> operations;
    for (const fw::Operation& op : pane.vtable)
        operations.push_back(op.name);
    EXPECT_EQ(operations, (std::vector<std::string>{"_SetWindow", "Window", "_Index", "_SetIndex"}));
    EXPECT_TRUE(t.derivesFrom(pane));
}

using Window1Accessor = ProgramTest;

TEST_F(Window1Accessor, secondCallGivesTheSameWindowAndRaisesNothing)
{
    fw::NotNil(window->Label3(), "Label3").setText("marker");
    fw::Ref<orvandel::Window1> again = orvandel::accessors::Window1();
    EXPECT_EQ(again, window);
    orvandel::MakeDefaultView_();
    EXPECT_EQ(fw::GetImplicitWindow_("Window1.Window1"), fw::Ref<fw::Window>(window));
    // Open did not run again: the heading keeps what was set.
    EXPECT_EQ(window->Label3()->Text(), "marker");
}

TEST_F(Window1Accessor, windowStaysOpenAfterItsCallerLetsGo)
{
    fw::WeakRef<orvandel::Window1> weak(window.get());
    window.reset();
    EXPECT_FALSE(weak.expired());
    EXPECT_TRUE(fw::GetImplicitWindow_("Window1.Window1"));
}

TEST_F(Window1Accessor, menuItemAccessorsFindTheirItems)
{
    EXPECT_EQ(window->FileQuit()->name(), "FileQuit");
    EXPECT_EQ(window->EditSeparator2()->name(), "EditSeparator2");
    window->setMenuBar(nullptr);
    EXPECT_THROW(window->EditMenu(), fw::NilObjectException);
}

TEST_F(Window1Accessor, socketKnowsTheWindowItIsPlacedOn)
{
    auto* socket = dynamic_cast<fw::PaneChild_*>(window->ControlByName_("UDPSock1").get());
    ASSERT_TRUE(socket);
    EXPECT_EQ(socket->Window(), fw::Ref<fw::Window>(window));
}
