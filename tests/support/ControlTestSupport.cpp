/*
 * Lets tests attach std::function handlers to controls, although the framework's delegates take a
 * plain entry point. On stores each handler in one of 32 fixed slots and gives the runtime the
 * trampoline compiled for that slot. Events, Escaped and Unhandled are static lists shared by
 * every caller. Reset empties the slots and lists and installs the observer that fills the last
 * two. Slots are only handed out again after Reset, so a test that connects more than 32 handlers
 * gets an exception.
 */
#include "support/ControlTestSupport.h"

#include "framework/Exceptions.h"
#include "framework/Window.h"

#include <array>
#include <thread>
#include <utility>

namespace controls_test {

namespace {

// The number of handlers that can be connected between two calls to Reset.
constexpr size_t kSlots = 32;

std::array<std::function<void(fw::Object&)>, kSlots>& handlerSlots()
{
    static std::array<std::function<void(fw::Object&)>, kSlots> s;
    return s;
}

size_t& used()
{
    static size_t n = 0;
    return n;
}

// One function for each slot N, so a plain function pointer can reach the std::function stored in
// that slot.
template <size_t N>
void trampoline(fw::Object& sender)
{
    // Copied: a handler may reset the slots.
    auto handler = handlerSlots()[N];
    if (handler)
        handler(sender);
}

// Builds the table of trampoline pointers at compile time, one entry for each slot.
template <size_t... N>
constexpr std::array<void (*)(fw::Object&), kSlots> makeTrampolines(std::index_sequence<N...>)
{
    return {&trampoline<N>...};
}

const std::array<void (*)(fw::Object&), kSlots> kTrampolines =
    makeTrampolines(std::make_index_sequence<kSlots>());

} // namespace

void On(fw::Object& control, const char* event, std::function<void(fw::Object&)> handler)
{
    // Slot numbers only grow until Reset, so the 33rd handler in one test throws.
    if (used() >= kSlots)
        throw fw::RuntimeException("too many test handlers");
    const size_t n = used()++;
    handlerSlots()[n] = std::move(handler);
    // The delegate has no bound object and calls this slot's trampoline, so the runtime passes the
    // sender straight through.
    auto delegate = fw::RuntimeCreateDelegate(nullptr, reinterpret_cast<fw::EntryPoint>(kTrampolines[n]),
                                              "( Object )", false);
    fw::RuntimeAddEventHandler(control, event, delegate);
}

std::vector<std::string>& Events()
{
    static std::vector<std::string> e;
    return e;
}

// Adds the event's name to Events each time it fires, so tests can check the order and how often
// events fire.
void Record(fw::Object& control, const char* event)
{
    std::string name = event;
    On(control, event, [name](fw::Object&) { Events().push_back(name); });
}

int Count(const std::string& event)
{
    int n = 0;
    for (const std::string& e : Events())
        n += e == event;
    return n;
}

std::vector<std::string>& Escaped()
{
    static std::vector<std::string> e;
    return e;
}

std::vector<std::exception_ptr>& Unhandled()
{
    static std::vector<std::exception_ptr> e;
    return e;
}

void Reset()
{
    for (auto& s : handlerSlots())
        s = nullptr;
    used() = 0;
    Events().clear();
    Escaped().clear();
    Unhandled().clear();
    // The observer records each exception and its text, or "?" when it is not a std::exception. It
    // returns true for every one.
    fw::SetUnhandledExceptionObserver([](std::exception_ptr p) {
        Unhandled().push_back(p);
        try {
            std::rethrow_exception(p);
        } catch (const std::exception& e) {
            Escaped().push_back(e.what());
        } catch (...) {
            Escaped().push_back("?");
        }
        return true;
    });
}

fw::Ref<fw::Window> NewWindow(int32_t width, int32_t height)
{
    auto window = fw::New<fw::Window>();
    window->setWidth(width);
    window->setHeight(height);
    return window;
}

// Runs operation on a fresh thread and returns the class name of any RuntimeException it throws,
// or "nothing"; join makes the result ready before it is returned.
std::string RaisedOnAnotherThread(const std::function<void()>& operation)
{
    std::string raised = "nothing";
    std::thread worker([&] {
        try {
            operation();
        } catch (const fw::RuntimeException& e) {
            raised = e.className();
        }
    });
    worker.join();
    return raised;
}

} // namespace controls_test
