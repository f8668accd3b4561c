/*
 * Describes the 17 visual controls of the main window, one row per control, so that the window
 * tests can walk them. Each row gives the control's name, its class table, the number of entries
 * its design-time property list must yield, its place and size, and its locks. The tests use the
 * name to look up the control's design list and the class table to read that list.
 */
#pragma once

// The 17 visual controls as the design places them: class, entries in the
// design-time list, place, size and locks.

#include "framework/Label.h"
#include "framework/Listbox.h"
#include "framework/PopupMenu.h"
#include "framework/PushButton.h"
#include "framework/Separator.h"
#include "framework/TextField.h"

// One control of the design; the name is the key under which its design-time list is fetched.
struct ControlShape {
    const char* name;
    // A function rather than a table reference, so the class table is fetched when the row is
    // read.
    const fw::ClassTable& (*cls)();
    // How many entries ReadProperties must return for this control's design list. For example,
    // each Label row must yield 31.
    size_t entries;
    int left, top, width, height;
    bool lockTop, lockRight, lockBottom;
};

// The rows the tests loop over. A row's class name also lets objectsOf match every control of that
// kind.
inline const ControlShape kControls[] = {
    {"Listbox1", fw::Listbox::ClassTable_, 48, 211, 31, 489, 389, true, true, true},
    {"PushButton1", fw::PushButton::ClassTable_, 28, 20, 176, 162, 34, true, false, false},
    {"PushButton2", fw::PushButton::ClassTable_, 28, 20, 386, 162, 34, false, false, true},
    {"Label1", fw::Label::ClassTable_, 31, 20, 11, 162, 18, true, false, false},
    {"Label2", fw::Label::ClassTable_, 31, 20, 67, 162, 18, true, false, false},
    {"Label3", fw::Label::ClassTable_, 31, 217, 10, 481, 20, true, true, false},
    {"TextField3", fw::TextField::ClassTable_, 39, 20, 350, 162, 24, false, false, true},
    {"Label4", fw::Label::ClassTable_, 31, 20, 327, 162, 24, false, false, true},
    {"Separator1", fw::Separator::ClassTable_, 18, 187, 8, 12, 413, true, false, true},
    {"Label5", fw::Label::ClassTable_, 31, 20, 418, 680, 20, false, true, true},
    {"TextField4", fw::TextField::ClassTable_, 39, 20, 140, 162, 24, true, false, false},
    {"Label6", fw::Label::ClassTable_, 31, 20, 120, 162, 18, true, false, false},
    {"Separator2", fw::Separator::ClassTable_, 18, 20, 222, 162, 4, true, false, false},
    {"ComboBox1", fw::ComboBox::ClassTable_, 29, 20, 84, 162, 24, true, false, false},
    {"TextField1", fw::TextField::ClassTable_, 39, 20, 31, 162, 24, true, false, false},
    {"SelectedIP", fw::TextField::ClassTable_, 39, 20, 284, 162, 24, false, false, true},
    {"PopupMenu1", fw::PopupMenu::ClassTable_, 28, 20, 238, 162, 34, false, false, true},
};
