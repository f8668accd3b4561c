#pragma once

#include "ClassTable.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string_view>

namespace fw {

class Application;

// The runtime calls program code only through this helper: it runs
// `function(argument)` and gives back an escaping RuntimeException as its
// result (nil when the function returned normally).
using ExceptionHelper = std::exception_ptr (*)(void (*function)(void*), void* argument);

// A routine's address as the runtime keeps it.
using EntryPoint = void (*)();

// Start-up and shutdown, in the order in which a program calls them.
void RuntimeInit();
void RuntimePerformInitializers();
void RuntimeSetExceptionHelper_(ExceptionHelper helper);
void RuntimeDeclareFrameworkVersion_(double version);
void RuntimeInitExternalClasses_();
void InitPluginEntrypoints_();
void RuntimeRegisterAppObject_(const Ref<Application>& app);
Ref<Application> GetAppObject_();
// Calls `lateStartup` once, on the UI thread, when the framework is ready.
void RunFrameworkInitialization_(EntryPoint lateStartup);
// The event loop; returns when the application quits.
void RuntimeRun_();
void RuntimePerformFinalizers();
// Tears the runtime down and gives the process's exit status: 0 after a
// normal quit, 1 after an unhandled exception.
int32_t RuntimeExit();

// The framework's handling of an exception that no program code caught:
// reports it, ends the event loop and makes the exit status non-zero.
void UnhandledException_(std::exception_ptr exception);

// Ends the event loop (the Quit menu item's job).
void RuntimeQuit();

bool RuntimeIsRunning();

// Initialisers and finalisers that the two passes run, in registration order.
struct RuntimeRegistration {
    RuntimeRegistration(void (*initializer)(), void (*finalizer)() = nullptr);
};

// Runs program code through the installed exception helper and hands an
// escaping exception to UnhandledException_: nothing unwinds into Qt.
void CallProgramCode(void (*function)(void*), void* argument);

template <class F>
void CallProgramCode(F&& f)
{
    CallProgramCode([](void* p) { (*static_cast<F*>(p))(); }, &f);
}

// Test seam: sees every exception that reaches UnhandledException_ before it
// is handled; when it returns true the default handling is skipped.
void SetUnhandledExceptionObserver(std::function<bool(std::exception_ptr)> observer);

// Test seam: hears the name of every start-up and shutdown step as the
// runtime carries it out.
void SetRuntimeTraceObserver(std::function<void(std::string_view step)> observer);
void RuntimeTrace(std::string_view step);

} // namespace fw
