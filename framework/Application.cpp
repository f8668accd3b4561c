/*
 * Registers the Application class with the runtime and keeps the menu bar, the version numbers and
 * a process-wide high-resolution flag. Every listed operation maps to UnsupportedOperation except
 * _x_SetVersionData, which forwards three integers to x_SetVersionData_. The version numbers start
 * from the build's macros, or 0 when those aren't defined.
 */
#include "Application.h"

#include "MenuItem.h"
#include "Runtime.h"

#ifndef ORVANDEL_VERSION_MAJOR
#define ORVANDEL_VERSION_MAJOR 0
#define ORVANDEL_VERSION_MINOR 0
#define ORVANDEL_VERSION_PATCH 0
#endif

namespace fw {

namespace {

// Shared by every Application object and read back by SupportsHiDPI; it starts as true until
// SetSupportsHiDPI_ changes it.
bool hiDpi = true;

const char* const kOperations[] = {
    "AddTrayItem",        "DoEvents",           "NewDocument",       "OpenDocument",
    "RemoveTrayItem",     "SleepCurrentThread", "YieldToNextThread", "_AddMenuHandler",
    "_AddPollableObject", "_DependencyList",    "_DoSingleEvent",    "_RemovePollableObject",
    "_x_SetVersionData",
};

const char* const kEvents[] = {
    "Activate",         "CancelClose", "Close", "Deactivate",   "EnableMenuItems",
    "HandleAppleEvent", "NewDocument", "Open",  "OpenDocument", "UnhandledException",
};

} // namespace

Application::Application()
    : major_(ORVANDEL_VERSION_MAJOR), minor_(ORVANDEL_VERSION_MINOR), bug_(ORVANDEL_VERSION_PATCH)
{
}

Application::~Application() = default;

const ClassTable& Application::ClassTable_()
{
    // Built on the first call only; the static keeps the pointer from RuntimeNewClass for the life
    // of the process.
    static const ClassTable* table = [] {
        auto* t = RuntimeNewClass(Object::ClassTable_(), "Application", 0, 0, 0);
        t->instanceSize = sizeof(Application);
        t->allocate = []() -> Object* { return new Application; };
        for (const char* op : kOperations)
            t->vtable.push_back({op, "", UnsupportedOperation});
        // back() is the _x_SetVersionData slot only because that name is last in kOperations, so
        // reordering the list would hook the wrong operation; a call with other than three
        // arguments throws.
        t->vtable.back().invoke = [](Object& self, std::span<const Variant> args) -> Variant {
            if (args.size() != 3)
                throw RuntimeException("RuntimeException: _x_SetVersionData takes three numbers");
            static_cast<Application&>(self).x_SetVersionData_(args[0].toInteger(), args[1].toInteger(),
                                                              args[2].toInteger());
            return {};
        };
        // These are appended after the events copied from Object's table, each without a handler.
        for (const char* e : kEvents)
            t->events.push_back({e, "", nullptr});
        return t;
    }();
    return *table;
}

void Application::SetSupportsHiDPI_(bool on)
{
    RuntimeTrace(on ? "Application._SetSupportsHiDPI(True)" : "Application._SetSupportsHiDPI(False)");
    hiDpi = on;
}

bool Application::SupportsHiDPI()
{
    return hiDpi;
}

void Application::setMenuBar(const Ref<MenuBar>& bar)
{
    // No application object yet means start-up: no other thread exists.
    if (GetAppObject_().get() == this)
        CheckUIThread("Application.MenuBar");
    RuntimeTrace("Application.MenuBar");
    menuBar_ = bar;
}

void Application::x_SetVersionData_(int32_t major, int32_t minor, int32_t bug)
{
    major_ = major;
    minor_ = minor;
    bug_ = bug;
}

} // namespace fw
