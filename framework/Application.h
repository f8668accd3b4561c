#pragma once

#include "Object.h"
#include "ClassTable.h"
#include "MenuItem.h"

namespace fw {

class MenuBar;

// The application object the program registers at start-up.
class Application : public Object {
public:
    static const ClassTable& ClassTable_();

    // High-resolution display support; Qt 6 scales always, so this only
    // records the choice.
    static void SetSupportsHiDPI_(bool on);
    static bool SupportsHiDPI();

    void setMenuBar(const Ref<MenuBar>& bar);
    Ref<MenuBar> menuBar() const { return menuBar_; }

    int32_t MajorVersion() const { return major_; }
    int32_t MinorVersion() const { return minor_; }
    int32_t BugVersion() const { return bug_; }
    // The platform's version numbers come from the build; tests set others.
    void x_SetVersionData_(int32_t major, int32_t minor, int32_t bug);

    ~Application() override;

private:
    Ref<MenuBar> menuBar_;
    int32_t major_;
    int32_t minor_;
    int32_t bug_;

public:
    Application();
};

} // namespace fw
