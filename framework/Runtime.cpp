/*
 * Drives the program's start-up and shutdown. RuntimeInit makes a QApplication when none exists.
 * Registered initialisers run in registration order and finalisers in reverse. RuntimeRun_ enters
 * Qt's event loop, and RuntimeExit closes the windows, drops the application object and any
 * QApplication it made, and hands back the status. One process-wide state holds the exception
 * helper, the application object, the status and the quit and running flags, which RuntimeQuit,
 * RuntimeRun_ and UnhandledException_ share; an escaping exception becomes exit status 1.
 */
#include "Runtime.h"

#include "Application.h"
#include "MsgBox.h"
#include "Window.h"

#include <QApplication>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <memory>

namespace fw {

namespace {

struct Registration {
    void (*initializer)();
    void (*finalizer)();
};

// A function-local static, so RuntimeRegistration objects built during static initialisation in
// any translation unit find the list already constructed.
std::vector<Registration>& registrations()
{
    static std::vector<Registration> list;
    return list;
}

struct RuntimeState {
    std::unique_ptr<QApplication> ownApp;
    ExceptionHelper helper = nullptr;
    double frameworkVersion = 0;
    Ref<Application> appObject;
    std::function<bool(std::exception_ptr)> observer;
    std::function<void(std::string_view)> trace;
    int32_t status = 0;
    bool quitRequested = false;
    bool running = false;
};

// Never destroyed, like the list of windows: it owns the QApplication, which
// RuntimeExit ends on every orderly road out, and which a process that ends
// through exit() must leave alone.
RuntimeState& state()
{
    static auto* s = new RuntimeState;
    return *s;
}

// The same contract as the helper a program installs, for code that runs
// before one is installed.
std::exception_ptr callDirect(void (*function)(void*), void* argument)
{
    // Only a RuntimeException is caught and handed back; any other exception propagates to the
    // caller, where CallProgramCode's catch-all takes it.
    try {
        function(argument);
        return nullptr;
    } catch (const RuntimeException&) {
        return std::current_exception();
    }
}

bool displayIsUp()
{
    const QString platform = QGuiApplication::platformName();
    // The offscreen and minimal platforms have no screen to show a message box on, so
    // UnhandledException_ only prints there.
    return qApp && platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

} // namespace

namespace detail {

std::atomic<uint32_t> uiThreadEpoch{1};

void CheckUIThreadSlow(const char* what)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() != app->thread()) {
        throw ThreadAccessingUIException(std::string("ThreadAccessingUIException: ") + what +
                                         " called off the UI thread");
    }
    // Confirmed: the quick test passes on this thread until the application
    // object goes. The first thread ever confirmed also counts the references
    // to UI objects that it makes (see Object), for the life of the process.
    static std::atomic<bool> counterChosen{false};
    // The exchange makes the choice once for the process: a thread confirmed later, even under a
    // new QApplication, does not take over the counting.
    if (!countsUiReferences && !counterChosen.exchange(true))
        countsUiReferences = true;
    static std::atomic<QCoreApplication*> watched{nullptr};
    // The exchange returns the previously watched application, so a repeated check for the same
    // one connects nothing more. When it is destroyed, the epoch advances, every recorded epoch
    // stops matching, and the next check takes this slow path again.
    if (watched.exchange(app) != app) {
        QObject::connect(app, &QObject::destroyed, [] {
            watched.store(nullptr);
            uiThreadEpoch.fetch_add(1, std::memory_order_acq_rel);
        });
    }
    confirmedUiThreadEpoch = uiThreadEpoch.load(std::memory_order_acquire);
}

} // namespace detail

RuntimeRegistration::RuntimeRegistration(void (*initializer)(), void (*finalizer)())
{
    registrations().push_back({initializer, finalizer});
}

void RuntimeInit()
{
    RuntimeTrace("RuntimeInit");
    RuntimeState& s = state();
    s.status = 0;
    s.quitRequested = false;
    if (!QCoreApplication::instance()) {
        // No command line: Qt sees only the program's name.
        static int argc = 1;
        static char name[] = "orvandel";
        static char* argv[] = {name, nullptr};
        s.ownApp = std::make_unique<QApplication>(argc, argv);
    }
    QApplication::setApplicationName(QStringLiteral("Orvandel"));
}

void RuntimePerformInitializers()
{
    RuntimeTrace("RuntimePerformInitializers");
    for (const Registration& r : registrations()) {
        if (r.initializer)
            r.initializer();
    }
}

void RuntimeSetExceptionHelper_(ExceptionHelper helper)
{
    RuntimeTrace("_RuntimeSetExceptionHelper");
    state().helper = helper;
}

void RuntimeDeclareFrameworkVersion_(double version)
{
    RuntimeTrace("FrameworkVersion");
    state().frameworkVersion = version;
}

void RuntimeInitExternalClasses_()
{
    RuntimeTrace("_RuntimeInitExternalClasses");
    // The framework's classes build their tables on first use; nothing to load.
}

void InitPluginEntrypoints_()
{
    RuntimeTrace("_InitPluginEntrypoints");
    // Plug-in controls are linked in; their class tables build on first use.
}

void RuntimeRegisterAppObject_(const Ref<Application>& app)
{
    RuntimeTrace("_RuntimeRegisterAppObject");
    state().appObject = app;
}

Ref<Application> GetAppObject_()
{
    return state().appObject;
}

void RunFrameworkInitialization_(EntryPoint lateStartup)
{
    RuntimeTrace("_RunFrameworkInitialization");
    RuntimeState& s = state();
    auto call = [](void* p) { (*static_cast<EntryPoint*>(p))(); };
    // The helper returns the escaped exception rather than throwing it; rethrowing here lets a
    // failed late start-up unwind into the caller instead of being reported as unhandled.
    std::exception_ptr escaped = s.helper ? s.helper(call, &lateStartup) : callDirect(call, &lateStartup);
    if (escaped)
        std::rethrow_exception(escaped);
}

void RuntimeRun_()
{
    RuntimeTrace("_RuntimeRun");
    RuntimeState& s = state();
    // A quit requested before the loop starts, by RuntimeQuit or an unhandled exception during
    // start-up, skips the loop altogether, because QCoreApplication::exit does nothing when no
    // loop runs.
    if (s.quitRequested)
        return;
    s.running = true;
    const int code = QApplication::exec();
    s.running = false;
    // A status already set, such as 1 from UnhandledException_, wins; the loop's own non-zero code
    // is kept only when nothing set one.
    if (code != 0 && s.status == 0)
        s.status = code;
}

void RuntimeQuit()
{
    RuntimeState& s = state();
    s.quitRequested = true;
    if (s.running)
        QCoreApplication::exit(0);
}

bool RuntimeIsRunning()
{
    return state().running;
}

void RuntimePerformFinalizers()
{
    RuntimeTrace("RuntimePerformFinalizers");
    auto& list = registrations();
    // Reverse order: a finaliser runs before those registered earlier than it.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (it->finalizer)
            it->finalizer();
    }
}

int32_t RuntimeExit()
{
    RuntimeTrace("RuntimeExit");
    RuntimeState& s = state();
    // Windows close while the application object and the QApplication still exist; widgets must
    // not outlive the QApplication, which goes last.
    CloseAllWindows_();
    s.appObject.reset();
    s.helper = nullptr;
    s.ownApp.reset();
    const int32_t status = s.status;
    // Cleared so that a following run of the sequence starts from status 0 with no pending quit.
    s.status = 0;
    s.quitRequested = false;
    return status;
}

void SetRuntimeTraceObserver(std::function<void(std::string_view step)> observer)
{
    state().trace = std::move(observer);
}

void RuntimeTrace(std::string_view step)
{
    if (state().trace)
        state().trace(step);
}

void SetUnhandledExceptionObserver(std::function<bool(std::exception_ptr)> observer)
{
    state().observer = std::move(observer);
}

void UnhandledException_(std::exception_ptr exception)
{
    RuntimeTrace("_UnhandledException");
    RuntimeState& s = state();
    // An observer that returns true takes over completely: nothing is printed, the status stays
    // and the loop keeps running.
    if (s.observer && s.observer(exception))
        return;

    std::string kind = "exception";
    std::string message;
    try {
        std::rethrow_exception(exception);
    } catch (const RuntimeException& e) {
        kind = e.className();
        message = e.what();
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "unknown exception";
    }
    std::fprintf(stderr, "orvandel: unhandled %s: %s\n", kind.c_str(), message.c_str());
    std::fflush(stderr);

    // Set before the message box, so RuntimeRun_ returns at once if it has not started; exit(1)
    // below ends a loop already running.
    s.status = 1;
    s.quitRequested = true;
    if (displayIsUp()) {
        try {
            MsgBox("An unhandled " + kind + " ended the program.\n\n" + message);
        } catch (...) {
            // Reporting must not fail the shutdown that follows.
        }
    }
    if (s.running)
        QCoreApplication::exit(1);
}

void CallProgramCode(void (*function)(void*), void* argument)
{
    try {
        RuntimeState& s = state();
        // The catch-all takes whatever the helper or callDirect lets through, so no exception
        // unwinds into Qt's event dispatch.
        std::exception_ptr escaped = s.helper ? s.helper(function, argument) : callDirect(function, argument);
        if (escaped)
            UnhandledException_(escaped);
    } catch (...) {
        UnhandledException_(std::current_exception());
    }
}

} // namespace fw
