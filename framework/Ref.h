#pragma once

#include <atomic>
#include <cstddef>
#include <utility>

namespace fw {

class Object;

// Shared by an object and its weak references; outlives the object so that a
// weak reference can tell that its target is gone.
struct WeakBlock {
    Object* target = nullptr;
    std::atomic<int> count{1};

    void retain() { count.fetch_add(1, std::memory_order_relaxed); }
    void release()
    {
        if (count.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
};

// A counted reference: adds a reference when it takes an object and releases
// it when it lets go. It remembers whether its reference is counted among the
// UI thread's own (see Object), so that it is given back to the same count.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) { }
    Ref(T* object) : p_(object), ui_(object && object->retainRef()) { }
    Ref(const Ref& other) : Ref(other.p_) { }
    Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)), ui_(other.ui_) { }
    template <class U>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get()))
    {
    }
    template <class U>
    Ref(Ref<U>&& other) noexcept : p_(static_cast<T*>(std::exchange(other.p_, nullptr))), ui_(other.ui_)
    {
    }
    ~Ref()
    {
        if (p_)
            p_->releaseRef(ui_);
    }

    Ref& operator=(Ref other) noexcept
    {
        std::swap(p_, other.p_);
        std::swap(ui_, other.ui_);
        return *this;
    }

    // Takes over the one reference that a new object comes with.
    static Ref adopt(T* object)
    {
        Ref r;
        r.p_ = object;
        return r;
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Lets go of the object without releasing its reference, which the
    // pointer then carries for adopt to take over.
    T* detach()
    {
        if (p_ && ui_)
            p_->shareRef();
        ui_ = false;
        return std::exchange(p_, nullptr);
    }
    void reset() { *this = nullptr; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.p_ == b.p_; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.p_ == nullptr; }

private:
    template <class U>
    friend class Ref;

    T* p_ = nullptr;
    bool ui_ = false; // counted among the UI thread's references
};

// Does not keep its target alive; lock() gives nil once the target is gone.
template <class T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(T* object)
    {
        if (object) {
            block_ = object->weakBlock();
            block_->retain();
        }
    }
    WeakRef(const WeakRef& other) : block_(other.block_)
    {
        if (block_)
            block_->retain();
    }
    WeakRef& operator=(WeakRef other) noexcept
    {
        std::swap(block_, other.block_);
        return *this;
    }
    ~WeakRef()
    {
        if (block_)
            block_->release();
    }

    Ref<T> lock() const
    {
        if (!block_ || !block_->target)
            return nullptr;
        return Ref<T>(static_cast<T*>(block_->target));
    }
    bool expired() const { return !block_ || !block_->target; }

private:
    WeakBlock* block_ = nullptr;
};

} // namespace fw
