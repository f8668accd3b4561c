// Window: finding its controls by name, on any thread; every other
// operation belongs to the UI thread.

#include "support/ControlTestSupport.h"
#include "support/OffThreadProperties.h"

#include "framework/Label.h"
#include "framework/MenuItem.h"
#include "framework/PropertyList.h"
#include "framework/PushButton.h"
#include "framework/UDPSocket.h"
#include "framework/Window.h"

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMenuBar>
#include <QTest>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using controls_test::Constructed;

class FwWindowLookupTest : public controls_test::ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        window = fw::New<fw::Window>();
    }

    fw::Ref<fw::Label> add(const std::string& name)
    {
        auto label = Constructed<fw::Label>();
        window->AddControl_(name, label);
        return label;
    }

    fw::Ref<fw::Window> window;
};

// Names of more than 16 bytes alike in their first and last eight bytes and
// in their length, told apart only by the bytes between.
const char* const kAlikeNames[] = {
    "ControlN_first_heWindow",
    "ControlN_secnd_heWindow",
    "ControlN_third_heWindow",
    "ControlNXfirst_heWindow",
    "ControlN_firstXheWindow",
    // 17 bytes: one byte between the two eights.
    "abcdefgh1ijklmnop",
    "abcdefgh2ijklmnop",
};

} // namespace

// Each name is looked up by its position in kAlikeNames, and the result is compared with the label
// that add returned for that same position. Finding a neighbour's label, for example the second
// name returning the first label, fails that index and prints the name.
TEST_F(FwWindowLookupTest, LongNamesThatDifferOnlyInTheMiddleFindTheirOwnControl)
{
    std::vector<fw::Ref<fw::Label>> controls;
    for (const char* name : kAlikeNames)
        controls.push_back(add(name));
    for (size_t i = 0; i < std::size(kAlikeNames); ++i)
        EXPECT_EQ(window->ControlByName_(kAlikeNames[i]).get(), controls[i].get()) << kAlikeNames[i];
    // Alike again, but borne by no control.
    EXPECT_FALSE(window->ControlByName_("ControlN_forth_heWindow"));
    // This name has the same length, the same first eight bytes and the same last eight bytes as
    // the two 17-byte names. Only the middle byte differs, so the lookup must look at that byte to
    // report no control.
    EXPECT_FALSE(window->ControlByName_("abcdefgh3ijklmnop"));
}

// Two labels share each name. Lookup must return the one added first, both for a short name and
// for a long one.
TEST_F(FwWindowLookupTest, OfTwoControlsOfOneNameTheFirstIsFound)
{
    auto first = add("Twin");
    auto second = add("Twin");
    auto longFirst = add("A_rather_long_twin_name");
    auto longSecond = add("A_rather_long_twin_name");
    EXPECT_EQ(window->ControlByName_("Twin").get(), first.get());
    EXPECT_EQ(window->ControlByName_("A_rather_long_twin_name").get(), longFirst.get());
    // Still the first once the window has made room for many more names.
    for (int i = 0; i < 100; ++i)
        add("Filler" + std::to_string(i));
    EXPECT_EQ(window->ControlByName_("Twin").get(), first.get());
    EXPECT_EQ(window->ControlByName_("A_rather_long_twin_name").get(), longFirst.get());
    EXPECT_EQ(window->ControlByName_("Filler99").get(), window->controlAt(window->ControlCount() - 1).get());
    EXPECT_EQ(window->ControlCount(), 104);
}

// Each unknown name is near "Listbox1" or "PushButton1": a prefix, one extra character, a trailing
// space, the empty string, or a name doubled. An exact match is needed to find a control.
TEST_F(FwWindowLookupTest, AnUnknownNameFindsNil)
{
    EXPECT_FALSE(window->ControlByName_("Listbox1")); // no control at all yet
    add("Listbox1");
    add("PushButton1");
    for (const char* unknown : {"Listbox2", "Listbox", "Listbox1 ", "", "PushButton1PushButton1"})
        EXPECT_FALSE(window->ControlByName_(unknown)) << unknown;
    // The view is 9 bytes long and ends in a NUL. The lookup has to use the view's length, not
    // stop at the first NUL, or it would find "Listbox1".
    EXPECT_FALSE(window->ControlByName_(std::string_view("Listbox1\0", 9)));
    // This check shows the failures above come from the names themselves and not from a lookup
    // that finds nothing at all.
    EXPECT_TRUE(window->ControlByName_("Listbox1"));
}

namespace {

// What the window shows and holds, to tell whether an operation touched it.
struct Snapshot {
    QRect frame;
    QSize content, contentMinimum, contentMaximum;
    QString title;
    Qt::WindowFlags flags;
    bool shown = false, open = false, menuBarShown = false, autoFill = false;
    const QMenuBar* qtMenuBar = nullptr;
    int controls = 0;
    int32_t minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    bool closeButton = false, resizeable = false, visible = false, hasBackColor = false;
    uint32_t backColor = 0;
    const fw::MenuBar* menuBar = nullptr;
    std::string frameStyle; // kept as set, without an effect

    // The defaulted equality compares every member in declaration order. A change to any single
    // field therefore makes two snapshots unequal.
    bool operator==(const Snapshot&) const = default;
};

// Both Qt's view (the QMainWindow and content widget) and the window's own getters are read, so a
// change made on only one side still shows. The initializers are positional, so their order must
// follow the member order of Snapshot.
Snapshot snapshot(const fw::Window& w)
{
    // This dereferences widget(), so a snapshot can only be taken while the window has a widget.
    const QMainWindow& q = *w.widget();
    return {q.geometry(),
            w.content()->size(),
            w.content()->minimumSize(),
            w.content()->maximumSize(),
            q.windowTitle(),
            q.windowFlags(),
            q.isVisible(),
            w.isOpen(),
            q.menuBar()->isVisible(),
            w.content()->autoFillBackground(),
            q.menuBar(),
            w.ControlCount(),
            w.minWidth(),
            w.minHeight(),
            w.maxWidth(),
            w.maxHeight(),
            w.closeButton(),
            w.resizeable(),
            w.visible(),
            w.hasBackColor(),
            w.backColor(),
            w.menuBar().get(),
            w.storedProperty("Frame").toString()};
}

struct OffThreadCase {
    const char* name;
    std::function<void(fw::Window&)> operation;
    bool changes = true; // on the UI thread it changes the window
};

// Google Test calls this to print a parameter in test output. It prints the case name instead of
// the struct's raw bytes.
void PrintTo(const OffThreadCase& c, std::ostream* os)
{
    *os << c.name;
}

// A shown window with a menu bar and one control.
class WindowOffThread : public controls_test::ControlTest,
                        public ::testing::WithParamInterface<OffThreadCase> {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        window = fw::New<fw::Window>();
        // The sizes and title give each setter case below a different value to change to. For
        // example, Width 720 becomes 800 and MinHeight 440 becomes 300.
        fw::SetProperties_(*window, fw::PropertyListWriter()
                                        .integer("Width", 720)
                                        .integer("Height", 440)
                                        .integer("MinWidth", 600)
                                        .integer("MinHeight", 440)
                                        .integer("MaxWidth", 32000)
                                        .integer("MaxHeight", 32000)
                                        .string("Title", "Orvandel")
                                        .bytes());
        // The window gets a menu bar with one item, so that the "MenuBar" and "MenuBarVisible"
        // cases have a bar to remove or hide.
        auto bar = fw::New<fw::MenuBar>();
        auto file = fw::New<fw::MenuItem>();
        file->setText("&File");
        bar->Append(file);
        window->setMenuBar(bar);
        // This one control is at index 0, which controlLookupWorksOnAnyThread relies on.
        window->AddControl_("PushButton1", controls_test::Constructed<fw::PushButton>());
        window->Show();
        // Waiting for exposure makes the geometry and visibility values in the first snapshot
        // describe a window that is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window->widget()));
    }

    void TearDown() override
    {
        // widget() is checked before close() is called on it.
        if (window->widget())
            window->widget()->close();
    }

    fw::Ref<fw::Window> window;
};

TEST_P(WindowOffThread, raisesThreadAccessingUIExceptionAndTouchesNothing)
{
    const Snapshot before = snapshot(*window);
    // The operation runs on another thread, and the name of what it raised is returned as a string
    // that can be compared.
    const std::string raised = controls_test::RaisedOnAnotherThread([&] { GetParam().operation(*window); });
    // Processing events lets any work posted to the UI thread by the off-thread call take effect,
    // so it would appear in the next snapshot.
    QCoreApplication::processEvents();
    EXPECT_EQ(raised, "ThreadAccessingUIException");
    EXPECT_TRUE(snapshot(*window) == before);

    // On the UI thread the same operation is allowed, and a change shows.
    GetParam().operation(*window);
    QCoreApplication::processEvents();
    EXPECT_EQ(snapshot(*window) == before, !GetParam().changes);
}

// Each case's name becomes the test name, so case names must be unique and valid as test
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Operations, WindowOffThread,
    ::testing::
        Values(OffThreadCase{"MinWidth", [](fw::Window& w) { w.setMinWidth(650); }},
               OffThreadCase{"MinHeight", [](fw::Window& w) { w.setMinHeight(300); }},
               OffThreadCase{"MaxWidth", [](fw::Window& w) { w.setMaxWidth(1000); }},
               OffThreadCase{"MaxHeight", [](fw::Window& w) { w.setMaxHeight(900); }},
               OffThreadCase{"Width", [](fw::Window& w) { w.setWidth(800); }},
               OffThreadCase{"Height", [](fw::Window& w) { w.setHeight(500); }},
               OffThreadCase{"Title", [](fw::Window& w) { w.setTitle("Other"); }},
               OffThreadCase{"CloseButton", [](fw::Window& w) { w.setCloseButton(false); }},
               OffThreadCase{"Resizeable", [](fw::Window& w) { w.setResizeable(false); }},
               OffThreadCase{"Visible", [](fw::Window& w) { w.setVisible(false); }},
               OffThreadCase{"MenuBarVisible", [](fw::Window& w) { w.setMenuBarVisible(false); }},
               OffThreadCase{"HasBackColor", [](fw::Window& w) { w.setHasBackColor(true); }},
               OffThreadCase{"MenuBar", [](fw::Window& w) { w.setMenuBar(nullptr); }},
               OffThreadCase{"Hide", [](fw::Window& w) { w.Hide(); }},
               OffThreadCase{"Close", [](fw::Window& w) { w.Close(); }},
               OffThreadCase{"AddControl",
                             [](fw::Window& w) { w.AddControl_("UDPSock1", fw::New<fw::UDPSocket>()); }},
               OffThreadCase{
                   "SetProperties",
                   [](fw::Window& w) {
                       // "Frame" is only stored (see Snapshot::frameStyle). MinWidth 650 is
                       // different from the 600 set up, so on the UI thread the snapshot differs
                       // in both stored and applied state.
                       fw::SetProperties_(
                           w, fw::PropertyListWriter().integer("Frame", 1).integer("MinWidth", 650).bytes());
                   }},
               OffThreadCase{"Show", [](fw::Window& w) { w.Show(); }, false},
               OffThreadCase{"WidthGet", [](fw::Window& w) { w.width(); }, false},
               OffThreadCase{"TitleGet", [](fw::Window& w) { w.title(); }, false},
               OffThreadCase{"MinWidthGet", [](fw::Window& w) { w.minWidth(); }, false},
               OffThreadCase{"MaxHeightGet", [](fw::Window& w) { w.maxHeight(); }, false},
               OffThreadCase{"MenuBarGet", [](fw::Window& w) { w.menuBar(); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Every property of the window's class table, with its widget, menu bar and a
// control in place.
TEST_F(WindowOffThread, everyPropertyRaisesAndTouchesNothing)
{
    // Both the window and its Qt widget are handed over, so the check can compare both sides
    // before and after each property is tried.
    off_thread::ExpectPropertiesRefusedOffThread(*window, *window->widget());
}

// The lookup of controls by name makes no such check.
TEST_F(WindowOffThread, controlLookupWorksOnAnyThread)
{
    fw::Object* found = nullptr;
    // found is written by the worker and read only after join(). The join orders that write before
    // the read.
    std::thread worker([&] { found = window->ControlByName_("PushButton1").get(); });
    worker.join();
    EXPECT_EQ(found, window->controlAt(0).get());
}

} // namespace
