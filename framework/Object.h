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

// Base of every framework object: counted references, weak references and
// the class table that the object was created from.
class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    void retain() const { refs_.fetch_add(1, std::memory_order_relaxed); }
    void release() const
    {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int referenceCount() const { return refs_.load(std::memory_order_relaxed); }
    WeakBlock* weakBlock() const;

    const ClassTable& classTable() const { return *class_; }
    bool isA(const ClassTable& table) const;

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

    mutable std::atomic<int> refs_{1};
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

template <class T>
Ref<T> Cast(const Ref<Object>& object)
{
    return Ref<T>(static_cast<T*>(RuntimeCheckCast(object.get(), T::ClassTable_())));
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
