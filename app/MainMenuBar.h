#pragma once

#include "framework/MenuItem.h"

namespace orvandel {

// The application's menu bar: File and Edit, built from a fixed table.
class MainMenuBar : public fw::MenuBar {
public:
    static const fw::ClassTable& ClassTable_();

    // Builds the menus: Untitled0, then Untitled1, through the virtual table.
    void Constructor();
    // The File menu, then the Edit menu.
    void Untitled0();
    void Untitled1();

    // The shared instance's slot, its initialiser and its finaliser.
    static fw::Ref<MainMenuBar>& implicitInstance_();
    static void implicitInstanceInit_();
    static void implicitInstanceExit_();
};

namespace accessors {

// The shared menu bar, built and constructed on first use.
fw::Ref<orvandel::MainMenuBar> MainMenuBar();

} // namespace accessors

} // namespace orvandel
