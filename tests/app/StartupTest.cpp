// The road from start to exit status, run as main runs it.
#include "app/App.h"
#include "app/MainMenuBar.h"
#include "app/Startup.h"
#include "window/Window1.h"

#include "support/FailingOperation.h"

#include "framework/MsgBox.h"
#include "framework/Runtime.h"
#include "framework/Window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QTest>
#include <QTimer>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// What one run of runProgram records: the trace in order, how often the unhandled-exception
// observer fired, and RuntimeExit's status, which stays -1 if the run never gets there.
struct StartupRun {
    std::vector<std::string> steps;
    int unhandledCount = 0;
    int32_t status = -1;
    bool menuBarSlotEmptyAfter = false;
    // Read before RuntimePerformFinalizers, where the other flag is read after it, so a test can
    // tell a slot that never filled from one the finaliser emptied.
    bool menuBarSlotEmptyBeforeFinalizers = false;
    bool appRegistered = false;
};

// What main does, with the runtime's steps recorded, `injectAt` raising a
// RuntimeException at the named step and `whileRunning` run once the event
// loop has started.
StartupRun runProgram(const std::string& injectAt, std::function<void()> whileRunning)
{
    StartupRun run;
    // Every message box goes to a responder that ignores its text.
    fw::SetMsgBoxResponder([](const fw::String&) {});
    // The step is recorded before the injection test, so the failing step itself ends the recorded
    // startup part of the trace.
    fw::SetRuntimeTraceObserver([&](std::string_view step) {
        run.steps.emplace_back(step);
        if (step == injectAt)
            throw fw::RuntimeException("RuntimeException: injected at " + std::string(step));
        // Reached only if this step did not throw, so a run injected at _RuntimeRun schedules
        // neither the callback nor the ten-second guard.
        if (step == "_RuntimeRun") {
            if (whileRunning)
                QTimer::singleShot(0, whileRunning);
            // A quit that never comes must not hang the test.
            QTimer::singleShot(10000, [] {
                ADD_FAILURE() << "the program did not quit";
                fw::RuntimeQuit();
            });
        }
    });
    // Returning false lets the framework's own handling go on after the count; the tests then see
    // "_UnhandledException" in the trace and a nonzero status.
    fw::SetUnhandledExceptionObserver([&](std::exception_ptr) {
        ++run.unhandledCount;
        return false; // the framework's own handling follows
    });

    // The same order as main: runtime, initialisers, the program's Main_, then finalisers and
    // exit.
    fw::RuntimeInit();
    fw::RuntimePerformInitializers();
    orvandel::Main_();
    // Taken after Main_ returns but before the finalisers run.
    run.appRegistered = bool(fw::GetAppObject_());
    run.menuBarSlotEmptyBeforeFinalizers = !orvandel::MainMenuBar::implicitInstance_();
    fw::RuntimePerformFinalizers();
    run.menuBarSlotEmptyAfter = !orvandel::MainMenuBar::implicitInstance_();
    run.status = fw::RuntimeExit();

    // Cleared before returning, because the lambdas capture `run` by reference and would outlive
    // it in later tests of the same process.
    fw::SetRuntimeTraceObserver(nullptr);
    fw::SetUnhandledExceptionObserver(nullptr);
    fw::SetMsgBoxResponder(nullptr);
    return run;
}

// Null when no implicit Window1 exists yet.
QMainWindow* mainWindowWidget()
{
    fw::Ref<fw::Window> w = fw::GetImplicitWindow_("Window1.Window1");
    return w ? w->widget() : nullptr;
}

void chooseQuit()
{
    // A failed ASSERT here returns from chooseQuit only, leaving the ten-second guard to end the
    // loop.
    fw::Ref<orvandel::Window1> w = fw::Cast<orvandel::Window1>(fw::GetImplicitWindow_("Window1.Window1"));
    ASSERT_TRUE(w);
    // Triggers the action directly, with no key or mouse event.
    w->FileQuit()->action()->trigger();
}

// The trace of a clean run; the failure tests keep its first seven entries, up to
// "_InitPluginEntrypoints", and append the three handling steps.
const std::vector<std::string> kStartupSteps = {
    "RuntimeInit",
    "RuntimePerformInitializers",
    "_RuntimeSetExceptionHelper",
    "FrameworkVersion",
    "Application._SetSupportsHiDPI(True)",
    "_RuntimeInitExternalClasses",
    "_InitPluginEntrypoints",
    "Application.MenuBar",
    "_RuntimeRegisterAppObject",
    "_RunFrameworkInitialization",
    "_RuntimeRun",
    "RuntimePerformFinalizers",
    "RuntimeExit",
};

} // namespace

TEST(Startup, runsItsStepsInOrderAndQuitsFromTheFileMenu)
{
    bool windowWasOpen = false;
    const StartupRun run = runProgram("", [&] {
        // Sampled inside the running loop, before Quit is chosen.
        windowWasOpen = mainWindowWidget() && mainWindowWidget()->isVisible();
        chooseQuit();
    });
    EXPECT_EQ(run.steps, kStartupSteps);
    EXPECT_TRUE(windowWasOpen);
    EXPECT_EQ(run.unhandledCount, 0);
    EXPECT_TRUE(run.menuBarSlotEmptyAfter);
    EXPECT_EQ(run.status, 0);
}

TEST(Startup, quitsThroughTheQuitShortcut)
{
    const StartupRun run = runProgram("", [] {
        QMainWindow* w = mainWindowWidget();
        ASSERT_TRUE(w);
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        // Through the window system, as a key press from the user comes.
        QTest::keyClick(w->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    });
    EXPECT_EQ(run.unhandledCount, 0);
    EXPECT_EQ(run.status, 0);
}

TEST(Startup, failureInEarlyStartupSkipsTheRestAndShutsDown)
{
    // No callback: the loop is never reached, so none is needed.
    const StartupRun run = runProgram("_InitPluginEntrypoints", nullptr);
    EXPECT_EQ(run.unhandledCount, 1);
    // The steps up to the failing one, then straight to the shutdown.
    std::vector<std::string> expected(kStartupSteps.begin(), kStartupSteps.begin() + 7);
    // Guards the begin() + 7 slice against a reordered kStartupSteps.
    ASSERT_EQ(expected.back(), "_InitPluginEntrypoints");
    expected.insert(expected.end(), {"_UnhandledException", "RuntimePerformFinalizers", "RuntimeExit"});
    EXPECT_EQ(run.steps, expected);
    // The application object was never registered and no menu bar was built.
    EXPECT_FALSE(run.appRegistered);
    EXPECT_TRUE(run.menuBarSlotEmptyAfter);
    EXPECT_NE(run.status, 0);
}

TEST(Startup, failureInsideTheMenuBarsConstructorLeavesItsSlotEmpty)
{
    // The Edit menu fails after the File menu is built.
    FailingOperation fault(orvandel::MainMenuBar::ClassTable_(), "Untitled1");
    // The fault targets "Untitled1", the bar's last operation, so the File menu is already built
    // when it raises.
    const StartupRun run = runProgram("", nullptr);
    EXPECT_EQ(run.unhandledCount, 1);
    // Neither installed nor registered: straight from the plug-ins to shutdown.
    std::vector<std::string> expected(kStartupSteps.begin(), kStartupSteps.begin() + 7);
    ASSERT_EQ(expected.back(), "_InitPluginEntrypoints");
    expected.insert(expected.end(), {"_UnhandledException", "RuntimePerformFinalizers", "RuntimeExit"});
    // "Application.MenuBar" and every later startup step are missing from the expected trace.
    EXPECT_EQ(run.steps, expected);
    EXPECT_FALSE(run.appRegistered);
    // The half-built bar never reached the slot, so the finaliser had nothing to release.
    EXPECT_TRUE(run.menuBarSlotEmptyBeforeFinalizers);
    // The object the fault was raised on has been destroyed, so nothing still holds the half-built
    // bar.
    EXPECT_TRUE(FailingOperation::raisedOn().expired());
    EXPECT_NE(run.status, 0);
}

TEST(Startup, exceptionEscapingTheEventLoopIsHandledOnceThenShutsDown)
{
    const StartupRun run = runProgram("_RuntimeRun", nullptr);
    EXPECT_EQ(run.unhandledCount, 1);
    // Only the last three steps are pinned; the ASSERT keeps the size() - 3 index in range.
    ASSERT_GE(run.steps.size(), 3u);
    EXPECT_EQ(run.steps[run.steps.size() - 3], "_UnhandledException");
    EXPECT_EQ(run.steps[run.steps.size() - 2], "RuntimePerformFinalizers");
    EXPECT_EQ(run.steps.back(), "RuntimeExit");
    EXPECT_TRUE(run.menuBarSlotEmptyAfter);
    EXPECT_NE(run.status, 0);
}

TEST(Startup, exceptionInAHandlerEndsTheLoopThroughTheFrameworksHandling)
{
    // CallProgramCode runs the throwing lambda as program code inside the loop; unlike the other
    // failures this one must exit with status exactly 1.
    const StartupRun run = runProgram(
        "", [] { fw::CallProgramCode([] { throw fw::NilObjectException("NilObjectException: test"); }); });
    EXPECT_EQ(run.unhandledCount, 1);
    EXPECT_TRUE(run.menuBarSlotEmptyAfter);
    EXPECT_EQ(run.status, 1);
}

TEST(ExceptionHelper, givesNilWhenTheFunctionReturns)
{
    bool ran = false;
    // The void* argument carries the flag in and out, as the helper's C-style signature requires.
    auto f = [](void* p) { *static_cast<bool*>(p) = true; };
    EXPECT_EQ(orvandel::CallFunctionWithExceptionHandling_(f, &ran), nullptr);
    EXPECT_TRUE(ran);
}

TEST(ExceptionHelper, givesBackARuntimeExceptionOrSubclass)
{
    auto nilObject = [](void*) { throw fw::NilObjectException("NilObjectException: x"); };
    std::exception_ptr e = orvandel::CallFunctionWithExceptionHandling_(nilObject, nullptr);
    // A RuntimeException comes back as an exception_ptr, not thrown; rethrowing it shows the
    // subclass survived with its class name.
    ASSERT_NE(e, nullptr);
    try {
        std::rethrow_exception(e);
    } catch (const fw::NilObjectException& caught) {
        EXPECT_STREQ(caught.className(), "NilObjectException");
    }

    auto plain = [](void*) { throw fw::RuntimeException("RuntimeException: y"); };
    EXPECT_NE(orvandel::CallFunctionWithExceptionHandling_(plain, nullptr), nullptr);
}

TEST(ExceptionHelper, raisesAnyOtherExceptionAgain)
{
    auto other = [](void*) { throw std::logic_error("not a runtime exception"); };
    // Anything that is not a RuntimeException propagates out of the helper.
    EXPECT_THROW(orvandel::CallFunctionWithExceptionHandling_(other, nullptr), std::logic_error);
}

TEST(Startup, appAccessorGivesTheOneRegisteredObject)
{
    // Sets up the runtime without Main_, so no App exists until NewAppInstance_ registers one.
    fw::RuntimeInit();
    fw::RuntimePerformInitializers();
    EXPECT_FALSE(orvandel::accessors::App());
    orvandel::NewAppInstance_();
    fw::Ref<orvandel::App> first = orvandel::accessors::App();
    ASSERT_TRUE(first);
    EXPECT_EQ(first, orvandel::accessors::App());
    // The application's menu bar and the accessor's bar are one object.
    EXPECT_EQ(first->menuBar().get(), orvandel::accessors::MainMenuBar().get());
    // Closes the runtime this test opened, so the next test starts from nothing.
    fw::RuntimePerformFinalizers();
    fw::RuntimeExit();
}

namespace {

// Application's thirteen, none overridden, then App's own constructor.
const char* const kAppOperations[] = {
    "AddTrayItem",        "DoEvents",           "NewDocument",       "OpenDocument",
    "RemoveTrayItem",     "SleepCurrentThread", "YieldToNextThread", "_AddMenuHandler",
    "_AddPollableObject", "_DependencyList",    "_DoSingleEvent",    "_RemovePollableObject",
    "_x_SetVersionData",  "Constructor",
};

// Application's ten events in table order.
const char* const kApplicationEvents[] = {
    "Activate",         "CancelClose", "Close", "Deactivate",   "EnableMenuItems",
    "HandleAppleEvent", "NewDocument", "Open",  "OpenDocument", "UnhandledException",
};

} // namespace

TEST(AppClass, registersItsNameSuperclassAndOperationsInSlotOrder)
{
    const fw::ClassTable& t = orvandel::App::ClassTable_();
    EXPECT_EQ(&t, &orvandel::App::ClassTable_()); // built once
    EXPECT_EQ(t.name, "App");
    EXPECT_EQ(t.super, &fw::Application::ClassTable_());
    EXPECT_EQ(t.kind, fw::ClassKind::Ordinary);

    // Thirteen inherited slots followed by App's own constructor, the only slot with App's own
    // declaration "()".
    ASSERT_EQ(t.vtable.size(), std::size(kAppOperations));
    for (size_t i = 0; i < t.vtable.size(); ++i)
        EXPECT_EQ(t.vtable[i].name, kAppOperations[i]) << i;
    EXPECT_EQ(t.vtable.back().declaration, "()");
    const fw::ClassTable& base = fw::Application::ClassTable_();
    ASSERT_EQ(base.vtable.size(), 13u);
    for (size_t i = 0; i < base.vtable.size(); ++i)
        EXPECT_EQ(t.vtable[i].invoke, base.vtable[i].invoke) << kAppOperations[i];

    // A reflection entry for each operation, none hidden.
    ASSERT_EQ(t.members.size(), std::size(kAppOperations));
    for (size_t i = 0; i < t.members.size(); ++i) {
        const fw::Member& m = t.members[i];
        SCOPED_TRACE(m.name);
        // Checked before indexing, so a bad slot fails the test instead of reading past the
        // vtable.
        ASSERT_GE(m.slot, 0);
        ASSERT_LT(size_t(m.slot), t.vtable.size());
        EXPECT_EQ(m.name, t.vtable[size_t(m.slot)].name);
        EXPECT_FALSE(m.isHidden);
        EXPECT_FALSE(m.isShared);
        EXPECT_TRUE(m.attributes.empty());
    }
    EXPECT_TRUE(t.properties.empty());
    EXPECT_TRUE(t.attributes.empty());
}

TEST(AppClass, handlesNoneOfTheApplicationsTenEvents)
{
    const fw::ClassTable& t = orvandel::App::ClassTable_();
    ASSERT_EQ(t.events.size(), std::size(kApplicationEvents));
    // Each event keeps Application's name and order, with no handler installed by App.
    for (size_t i = 0; i < t.events.size(); ++i) {
        EXPECT_EQ(t.events[i].name, kApplicationEvents[i]) << i;
        EXPECT_EQ(t.events[i].handler, nullptr) << t.events[i].name;
    }
}
