/*
 * Implements the out-of-line parts of Object: lazy weak blocks and stored properties, object
 * creation from a class table, checked casts, and handing references let go on other threads back
 * to the UI thread in batches.
 */
#include "Object.h"

#include "ClassTable.h"
#include "Variant.h"

#include <QCoreApplication>

#include <mutex>
#include <vector>

namespace fw {

Object::~Object()
{
    if (weak_) {
        // Weak references that outlive the object now see nil; the block itself is freed when its
        // last holder releases it.
        weak_->target = nullptr;
        weak_->release();
    }
    delete stored_;
}

WeakBlock* Object::weakBlock() const
{
    // The block is made on first request and belongs to the object from then on.
    if (!weak_) {
        weak_ = new WeakBlock;
        weak_->target = const_cast<Object*>(this);
    }
    return weak_;
}

bool Object::isA(const ClassTable& table) const
{
    return class_ && class_->derivesFrom(table);
}

void Object::storeProperty(const std::string& name, Variant value)
{
    // The list is allocated on first store; an existing name is overwritten, a new one appended.
    if (!stored_)
        stored_ = new std::vector<std::pair<std::string, Variant>>;
    for (auto& [n, v] : *stored_) {
        if (n == name) {
            v = std::move(value);
            return;
        }
    }
    stored_->emplace_back(name, std::move(value));
}

Variant Object::storedProperty(const std::string& name) const
{
    if (stored_) {
        for (const auto& [n, v] : *stored_) {
            if (n == name)
                return v;
        }
    }
    // A name never stored reads as an empty Variant.
    return {};
}

const ClassTable& Object::ClassTable_()
{
    static const ClassTable* table = [] {
        auto* t = new ClassTable;
        t->name = "Object";
        t->instanceSize = sizeof(Object);
        return t;
    }();
    return *table;
}

Object* RuntimeNewObject(const ClassTable& table)
{
    if (!table.allocate)
        throw RuntimeException("RuntimeException: class '" + table.name + "' can't be instantiated");
    // The object starts with the one atomic reference that the caller owns.
    Object* object = table.allocate();
    object->class_ = &table;
    object->uiCounted_ = table.uiObjects;
    return object;
}

namespace {

// References counted on the UI thread that other threads let go of, waiting
// for the UI thread.
std::mutex releasesMutex;
std::vector<const Object*>& pendingReleases()
{
    // Never deleted, so it stays usable however late a release is queued.
    static auto* pending = new std::vector<const Object*>;
    return *pending;
}

void releasePendingOnUiThread()
{
    if (!detail::countsUiReferences)
        return; // not the thread that counts them
    // The batch is taken out under the lock and released after it, so the lock is never held while
    // objects are deleted.
    std::vector<const Object*> batch;
    {
        std::lock_guard lock(releasesMutex);
        batch.swap(pendingReleases());
    }
    for (const Object* object : batch)
        object->releaseRef(true);
}

} // namespace

void Object::releaseOnUiThreadLater() const
{
    bool first;
    {
        std::lock_guard lock(releasesMutex);
        // Only the first release into an empty list queues a call: three releases before the loop
        // runs are handled by one call.
        first = pendingReleases().empty();
        pendingReleases().push_back(this);
    }
    // One pass of the UI thread's event loop gives back all that wait.
    if (first) {
        // Without an application object nothing is queued and the releases keep waiting.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, &releasePendingOnUiThread, Qt::QueuedConnection);
    }
}

Object* RuntimeCheckCast(Object* object, const ClassTable& target)
{
    // Nil passes through unchanged.
    if (object && !object->isA(target)) {
        throw IllegalCastException("IllegalCastException: " + object->classTable().name + " is not a " +
                                   target.name);
    }
    return object;
}

} // namespace fw
