#pragma once

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace fw {

// The framework's failures. Every message names what failed and where.
class RuntimeException : public std::runtime_error {
public:
    explicit RuntimeException(const std::string& message) : std::runtime_error(message) { }
    virtual const char* className() const { return "RuntimeException"; }
};

#define FW_DECLARE_EXCEPTION(Name)                                                                           \
    class Name : public RuntimeException {                                                                   \
    public:                                                                                                  \
        explicit Name(const std::string& message) : RuntimeException(message) { }                            \
        const char* className() const override { return #Name; }                                             \
    };

FW_DECLARE_EXCEPTION(NilObjectException)
FW_DECLARE_EXCEPTION(ThreadAccessingUIException)
FW_DECLARE_EXCEPTION(IllegalCastException)
FW_DECLARE_EXCEPTION(TypeMismatchException)
FW_DECLARE_EXCEPTION(OutOfBoundsException)
FW_DECLARE_EXCEPTION(UnsupportedOperationException)

#undef FW_DECLARE_EXCEPTION

namespace detail {

// The quick answer of CheckUIThread, which every control operation asks: the
// UI thread, once confirmed, carries the epoch it was confirmed in; the end
// of the application object moves the epoch on, so that it is confirmed anew.
extern std::atomic<uint32_t> uiThreadEpoch;
inline thread_local uint32_t confirmedUiThreadEpoch = 0;
void CheckUIThreadSlow(const char* what);

inline bool ConfirmedUIThread()
{
    return confirmedUiThreadEpoch == uiThreadEpoch.load(std::memory_order_acquire);
}

} // namespace detail

// Raises ThreadAccessingUIException unless called on the UI thread; `what`
// names the operation for the message.
inline void CheckUIThread(const char* what)
{
    if (!detail::ConfirmedUIThread())
        detail::CheckUIThreadSlow(what);
}

// `value`, read on the UI thread only: the getters of windows, controls and
// menus go through it.
template <class T>
const T& OnUIThread(const char* what, const T& value)
{
    CheckUIThread(what);
    return value;
}

} // namespace fw
