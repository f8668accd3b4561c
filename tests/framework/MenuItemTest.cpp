// MenuItem: its operations belong to the UI thread; a "-" item is a bare rule.

#include "support/ControlTestSupport.h"

#include "framework/MenuItem.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QStyleFactory>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// What a menu and its Qt side show and hold, to tell whether an operation
// touched them.
struct Snapshot {
    std::string name, text;
    bool autoEnable = false, visible = false;
    std::optional<fw::String> shortcut;
    int count = 0;
    QString actionText;
    bool actionVisible = false;
    QKeySequence actionShortcut;
    qsizetype menuActions = 0;

    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(fw::MenuItem& m)
{
    return {m.name(),
            m.text(),
            m.autoEnable(),
            m.visible(),
            m.keyboardShortcut(),
            m.Count(),
            m.action()->text(),
            m.action()->isVisible(),
            m.action()->shortcut(),
            m.menu()->actions().size()};
}

struct OffThreadCase {
    const char* name;
    std::function<void(fw::MenuItem&)> operation;
    bool changes = true; // on the UI thread it changes the menu
};

void PrintTo(const OffThreadCase& c, std::ostream* os)
{
    *os << c.name;
}

// A File menu with Quit in it, shown in a menu bar.
class MenuItemOffThread : public ::testing::TestWithParam<OffThreadCase> {
protected:
    void SetUp() override
    {
        bar = fw::New<fw::MenuBar>();
        menu = fw::New<fw::MenuItem>();
        menu->setName("FileMenu");
        menu->setText("&File");
        auto quit = fw::New<fw::QuitMenuItem>();
        quit->setName("FileQuit");
        quit->setText("Quit");
        menu->Append(quit);
        bar->Append(menu);
        shownIn.reset(bar->createQMenuBar(nullptr));
    }

    fw::Ref<fw::MenuBar> bar;
    fw::Ref<fw::MenuItem> menu;
    std::unique_ptr<QMenuBar> shownIn;
};

TEST_P(MenuItemOffThread, raisesThreadAccessingUIExceptionAndTouchesNothing)
{
    const Snapshot before = snapshot(*menu);
    const std::string raised = controls_test::RaisedOnAnotherThread([&] { GetParam().operation(*menu); });
    EXPECT_EQ(raised, "ThreadAccessingUIException");
    EXPECT_TRUE(snapshot(*menu) == before);

    // On the UI thread the same operation is allowed, and a change shows.
    GetParam().operation(*menu);
    EXPECT_EQ(snapshot(*menu) == before, !GetParam().changes);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, MenuItemOffThread,
    ::testing::Values(OffThreadCase{"Constructor", [](fw::MenuItem& m) { m.Constructor(); }, false},
                      OffThreadCase{"Name", [](fw::MenuItem& m) { m.setName("EditMenu"); }},
                      OffThreadCase{"Child", [](fw::MenuItem& m) { m.Child("FileQuit"); }, false},
                      OffThreadCase{"Text", [](fw::MenuItem& m) { m.setText("&Edit"); }},
                      OffThreadCase{"AutoEnable", [](fw::MenuItem& m) { m.setAutoEnable(true); }},
                      OffThreadCase{"Visible", [](fw::MenuItem& m) { m.setVisible(false); }},
                      OffThreadCase{"KeyboardShortcut",
                                    [](fw::MenuItem& m) { m.setKeyboardShortcut("Cmd+F"); }},
                      OffThreadCase{"Append", [](fw::MenuItem& m) { m.Append(fw::New<fw::MenuItem>()); }},
                      OffThreadCase{"Lookup", [](fw::MenuItem& m) { m.Lookup_("FileQuit"); }, false},
                      OffThreadCase{"Item", [](fw::MenuItem& m) { m.Item(0); }, false},
                      OffThreadCase{"Count", [](fw::MenuItem& m) { m.Count(); }, false},
                      OffThreadCase{"NameGet", [](fw::MenuItem& m) { m.name(); }, false},
                      OffThreadCase{"TextGet", [](fw::MenuItem& m) { m.text(); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct SeparatorCase {
    const char* name;
    bool actionFirst; // the Qt action exists before the first text is set
    std::vector<const char*> texts; // set in this order
    bool separator; // what the last text makes of the item
    const char* shown; // the action's text
};

void PrintTo(const SeparatorCase& c, std::ostream* os)
{
    *os << c.name;
}

class MenuItemSeparator : public ::testing::TestWithParam<SeparatorCase> { };

// The item's action, shown in a menu of its own, looks exactly like Qt's own
// rule or item: a rule that kept its "-" shows it as a section label.
TEST_P(MenuItemSeparator, isABareRuleWhileItsTextIsADash)
{
    const SeparatorCase& c = GetParam();
    auto item = fw::New<fw::MenuItem>();
    item->setAutoEnable(true);
    if (c.actionFirst)
        item->action();
    for (const char* text : c.texts)
        item->setText(text);

    EXPECT_EQ(item->text(), c.texts.back());
    EXPECT_EQ(item->isSeparator(), c.separator);
    QAction* action = item->action();
    EXPECT_EQ(action->isSeparator(), c.separator);
    EXPECT_EQ(action->text(), QString::fromUtf8(c.shown));

    // Between two items, as a menu collapses a rule at either end. Fusion
    // draws a rule's text as a label.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    ASSERT_TRUE(fusion);
    auto grab = [&](const std::function<void(QMenu&)>& middle) {
        QMenu menu;
        menu.setStyle(fusion.get());
        menu.addAction("Above");
        middle(menu);
        menu.addAction("Below");
        menu.resize(menu.sizeHint());
        return menu.grab().toImage();
    };
    const QImage shown = grab([&](QMenu& menu) { menu.addAction(action); });
    const QImage expected = grab([&](QMenu& menu) {
        if (c.separator)
            menu.addSeparator();
        else
            menu.addAction(QString::fromUtf8(c.shown));
    });
    EXPECT_TRUE(shown == expected) << "the menu looks unlike one with Qt's own "
                                   << (c.separator ? "rule" : "item");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MenuItemSeparator,
    ::testing::Values(SeparatorCase{"dashBeforeTheAction", false, {"-"}, true, ""},
                      SeparatorCase{"dashAfterTheAction", true, {"-"}, true, ""},
                      SeparatorCase{"dashThenAnotherText", true, {"-", "&Copy"}, false, "&Copy"},
                      SeparatorCase{"dashAgainAfterAnotherText", true, {"-", "&Copy", "-"}, true, ""},
                      SeparatorCase{"anotherTextBeforeTheAction", false, {"-", "&Copy"}, false, "&Copy"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
