#pragma once

#include "app/App.h"
#include "app/MainMenuBar.h"
#include "app/Startup.h"
#include "window/Window1.h"

#include "support/ControlTestSupport.h"

#include "framework/MsgBox.h"
#include "framework/Runtime.h"
#include "framework/Window.h"

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

// Runs the program's start-up road up to the open main window, without the
// event loop, so that a test can drive the window; shuts down after.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fw::SetMsgBoxResponder([this](const fw::String& text) { messages.push_back(text); });
        // One observer of unhandled exceptions for the whole test: the
        // control helpers' record, which `unhandled` reads.
        controls_test::Reset();
        fw::RuntimeInit();
        fw::RuntimePerformInitializers();
        fw::RuntimeSetExceptionHelper_(&orvandel::CallFunctionWithExceptionHandling_);
        orvandel::EarlyStartup_();
        orvandel::LateStartup_();
        window = fw::Cast<orvandel::Window1>(fw::GetImplicitWindow_("Window1.Window1"));
        ASSERT_TRUE(window);
    }

    void TearDown() override
    {
        window.reset();
        fw::RuntimePerformFinalizers();
        fw::RuntimeExit();
        fw::SetMsgBoxResponder(nullptr);
        fw::SetUnhandledExceptionObserver(nullptr);
    }

    fw::Ref<orvandel::Window1> window;
    std::vector<fw::String> messages;
    // Exceptions that escaped a handler, start-up included.
    std::vector<std::exception_ptr>& unhandled = controls_test::Unhandled();
};
