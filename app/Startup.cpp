/*
 * Takes the program from Main_ to the event loop. It installs the exception helper, declares the
 * framework version, runs early start-up, hands LateStartup_ to the framework to call once its own
 * initialisation is done, and then runs the loop. Early start-up creates and constructs the App,
 * gives it the shared menu bar and only then registers it as the application object. Any exception
 * that escapes goes to UnhandledException_.
 */
#include "Startup.h"

#include "App.h"
#include "MainMenuBar.h"
#include "window/Window1.h"

#include "framework/Delegate.h"
#include "framework/Runtime.h"

namespace orvandel {

void Main_()
{
    try {
        {
            // The helper is installed before the other start-up calls, so exceptions raised in
            // them go through CallFunctionWithExceptionHandling_.
            fw::Ref<fw::Delegate> helper = fw::RuntimeCreateDelegate(
                nullptr, reinterpret_cast<fw::EntryPoint>(&CallFunctionWithExceptionHandling_),
                "( Ptr, Ptr ) as Object", false);
            fw::RuntimeSetExceptionHelper_(reinterpret_cast<fw::ExceptionHelper>(helper->entryPoint()));
        }
        fw::RuntimeDeclareFrameworkVersion_(kFrameworkVersion);
        EarlyStartup_();
        {
            fw::Ref<fw::Delegate> late = fw::RuntimeCreateDelegate(nullptr, &LateStartup_, "(  )", false);
            fw::RunFrameworkInitialization_(late->entryPoint());
        }
        fw::RuntimeRun_();
    } catch (...) {
        fw::UnhandledException_(std::current_exception());
    }
}

void EarlyStartup_()
{
    fw::Application::SetSupportsHiDPI_(true);
    fw::RuntimeInitExternalClasses_();
    fw::InitPluginEntrypoints_();
    InitFileTypes_();
    NewAppInstance_();
    ApplicationAddMenuHandlers_();
}

void InitFileTypes_()
{
    // The application declares no document file types.
}

void NewAppInstance_()
{
    fw::Ref<App> app = fw::New<App>();
    fw::NotNil(app, "the application object").Constructor();
    {
        fw::Ref<MainMenuBar> bar = accessors::MainMenuBar();
        app->setMenuBar(bar);
    }
    fw::RuntimeRegisterAppObject_(app);
}

void ApplicationAddMenuHandlers_()
{
    // Quit is the framework's own item; no other menu item has a handler.
}

void LateStartup_()
{
    MakeDefaultView_();
}

void MakeDefaultView_()
{
    fw::Ref<Window1> window = accessors::Window1();
}

std::exception_ptr CallFunctionWithExceptionHandling_(void (*function)(void*), void* argument)
{
    try {
        function(argument);
        return nullptr;
    } catch (const fw::RuntimeException&) {
        return std::current_exception();
    }
}

} // namespace orvandel
