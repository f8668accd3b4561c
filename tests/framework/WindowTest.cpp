// Window: finding its controls by name.

#include "ControlTestSupport.h"

#include "framework/Label.h"
#include "framework/Window.h"

#include <gtest/gtest.h>

#include <string>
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

TEST_F(FwWindowLookupTest, LongNamesThatDifferOnlyInTheMiddleFindTheirOwnControl)
{
    std::vector<fw::Ref<fw::Label>> controls;
    for (const char* name : kAlikeNames)
        controls.push_back(add(name));
    for (size_t i = 0; i < std::size(kAlikeNames); ++i)
        EXPECT_EQ(window->ControlByName_(kAlikeNames[i]).get(), controls[i].get()) << kAlikeNames[i];
    // Alike again, but borne by no control.
    EXPECT_FALSE(window->ControlByName_("ControlN_forth_heWindow"));
    EXPECT_FALSE(window->ControlByName_("abcdefgh3ijklmnop"));
}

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

TEST_F(FwWindowLookupTest, AnUnknownNameFindsNil)
{
    EXPECT_FALSE(window->ControlByName_("Listbox1")); // no control at all yet
    add("Listbox1");
    add("PushButton1");
    for (const char* unknown : {"Listbox2", "Listbox", "Listbox1 ", "", "PushButton1PushButton1"})
        EXPECT_FALSE(window->ControlByName_(unknown)) << unknown;
    EXPECT_FALSE(window->ControlByName_(std::string_view("Listbox1\0", 9)));
    EXPECT_TRUE(window->ControlByName_("Listbox1"));
}
