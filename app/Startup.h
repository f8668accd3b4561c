#pragma once

#include <exception>

// The program's road from the process entry to the event loop.
namespace orvandel {

// Start-up, the event loop and the one catch-all around them.
void Main_();

void EarlyStartup_();
void InitFileTypes_();
void NewAppInstance_();
void ApplicationAddMenuHandlers_();

// Called back by the framework once its own initialisation is done.
void LateStartup_();
void MakeDefaultView_();

// Runs `function(argument)`; gives back an escaping RuntimeException (or a
// subclass) as the result, nil when none escaped, and lets any other
// exception pass on.
std::exception_ptr CallFunctionWithExceptionHandling_(void (*function)(void*), void* argument);

// The framework version this program was built for.
inline constexpr double kFrameworkVersion = 1.0;

} // namespace orvandel
