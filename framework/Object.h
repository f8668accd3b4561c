#pragma once

#include "Exceptions.h"
#include "Ref.h"

#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace fw {

class ClassTable;
class Variant;

namespace detail {

// True on the one thread that counts references to UI objects without atomic
// operations: the first thread confirmed as the UI thread (see CheckUIThread).
inline thread_local bool countsUiReferences = false;

} // namespace detail

// Base of every framework object: counted references, weak references and
// the class table that the object was created from.
//
// References are counted with atomic operations, except references that the
// UI thread makes to objects of UI classes (controls, pictures: the objects
// whose operations belong to the UI thread). Handlers reach controls by name
// at every use, several times per row of the log, and an atomic operation for
// each reference made and let go would cost more than the rest of the lookup.
// The UI thread counts its references to such an object in a count of its own
// and holds one atomic reference while that count is above zero. A reference
// that the UI thread made and another thread lets go is given back on the UI
// thread, by its event loop (so such an object is always deleted there).
class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // For Ref: counts a new reference; true when the UI thread counts it.
    bool retainRef() const
    {
        if (uiCounted_ && detail::countsUiReferences) {
            const int ui = uiRefs_.load(std::memory_order_relaxed);
            if (ui == 0)
                refs_.fetch_add(1, std::memory_order_relaxed);
            uiRefs_.store(ui + 1, std::memory_order_relaxed);
            return true;
        }
        refs_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    // For Ref: lets go of a reference that retainRef counted; the last one
    // deletes the object.
    void releaseRef(bool countedOnUiThread) const
    {
        if (countedOnUiThread) {
            if (!detail::countsUiReferences) [[unlikely]] {
                releaseOnUiThreadLater();
                return;
            }
            const int ui = uiRefs_.load(std::memory_order_relaxed) - 1;
            uiRefs_.store(ui, std::memory_order_relaxed);
            if (ui != 0)
                return;
        }
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    // For Ref: turns a reference counted on the UI thread into an atomic one.
    void shareRef() const
    {
        refs_.fetch_add(1, std::memory_order_relaxed);
        releaseRef(true);
    }
    // Exact on the UI thread; elsewhere a snapshot.
    int referenceCount() const
    {
        const int ui = uiRefs_.load(std::memory_order_relaxed);
        return refs_.load(std::memory_order_relaxed) + ui - (ui > 0 ? 1 : 0);
    }
    WeakBlock* weakBlock() const;

    const ClassTable& classTable() const { return *class_; }
    bool isA(const ClassTable& table) const;
    // Created from exactly this class table (the cheap first test of a cast).
    bool isExactly(const ClassTable& table) const { return class_ == &table; }

    // The class table every object of this class is created from.
    static const ClassTable& ClassTable_();

    // Values of properties that have no effect here, kept as set.
    void storeProperty(const std::string& name, Variant value);
    Variant storedProperty(const std::string& name) const;

protected:
    Object() = default;
    virtual ~Object();

private:
    friend Object* RuntimeNewObject(const ClassTable& table);
    void releaseOnUiThreadLater() const;

    mutable std::atomic<int> refs_{1};
    // Written by the UI thread only; atomic so that other threads may read it.
    mutable std::atomic<int> uiRefs_{0};
    bool uiCounted_ = false;
    mutable WeakBlock* weak_ = nullptr;
    const ClassTable* class_ = nullptr;
    std::vector<std::pair<std::string, Variant>>* stored_ = nullptr;
};

// A new object of the class, not yet constructed in the framework's sense:
// its creator runs the Constructor it chooses. The caller owns the one
// reference the object comes with.
Object* RuntimeNewObject(const ClassTable& table);

template <class T>
Ref<T> New(const ClassTable& table = T::ClassTable_())
{
    return Ref<T>::adopt(static_cast<T*>(RuntimeNewObject(table)));
}

// The checked cast: nil stays nil; an object of another class raises
// IllegalCastException.
Object* RuntimeCheckCast(Object* object, const ClassTable& target);

// RuntimeCheckCast with the common case, an object of exactly the target
// class, decided inline.
inline Object* CheckCast(Object* object, const ClassTable& target)
{
    if (!object || object->isExactly(target))
        return object;
    return RuntimeCheckCast(object, target);
}

template <class T>
Ref<T> Cast(const Ref<Object>& object)
{
    return Ref<T>(static_cast<T*>(CheckCast(object.get(), T::ClassTable_())));
}
// A reference about to go hands its count on to the result: no counting.
template <class T>
Ref<T> Cast(Ref<Object>&& object)
{
    CheckCast(object.get(), T::ClassTable_());
    return Ref<T>(std::move(object));
}
template <class T, class U>
Ref<T> Cast(const Ref<U>& object)
{
    return Cast<T>(Ref<Object>(object));
}

// What every use of a reference goes through: nil raises NilObjectException.
template <class T>
T& NotNil(const Ref<T>& ref, const char* what)
{
    if (!ref)
        throw NilObjectException(std::string("NilObjectException: ") + what + " is nil");
    return *ref;
}

} // namespace fw
