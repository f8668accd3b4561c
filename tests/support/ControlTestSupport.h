#pragma once

// Helpers for the tests of the framework's controls: connecting plain
// functions to control events, and catching exceptions that escape handlers.

#include "framework/Delegate.h"
#include "framework/Runtime.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace fw {
class Window;
}

namespace controls_test {

// Connects `handler` to `event` of `control` through an unbound delegate,
// as the runtime connects a program's handlers. At most 32 per test.
void On(fw::Object& control, const char* event, std::function<void(fw::Object&)> handler);

// Every event that reached a handler connected with Record, in order, as
// "Event" (the sender is not part of the entry).
std::vector<std::string>& Events();
void Record(fw::Object& control, const char* event);
// How many times `event` was recorded.
int Count(const std::string& event);

// Exceptions that escaped handlers (the runtime's unhandled exception path),
// kept here instead of the default handling: their messages, and the
// exceptions themselves.
std::vector<std::string>& Escaped();
std::vector<std::exception_ptr>& Unhandled();

// Resets the handlers, the event record and the escaped exceptions, and makes
// this record the one observer of unhandled exceptions; call at the start of
// each test (the fixtures do).
void Reset();

// A window of that size, not shown.
fw::Ref<fw::Window> NewWindow(int32_t width, int32_t height);

// Runs `operation` on a thread of its own and tells what it raised: the
// class of the runtime's exception, or "nothing".
std::string RaisedOnAnotherThread(const std::function<void()>& operation);

// A test of controls, with the record reset before it starts.
class ControlTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
};

// A new control of class T, its widget made.
template <class T>
fw::Ref<T> Constructed()
{
    auto control = fw::New<T>();
    control->Constructor();
    return control;
}

} // namespace controls_test
