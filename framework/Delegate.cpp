/*
 * Implements delegates and event connections. A delegate holds an entry point and, when bound, a
 * weak target; invoke calls the entry with the sender alone or with both target and sender. An
 * EventSource keeps its connections as a list of event-name and delegate pairs, in the order they
 * were added. addHandler checks each event against a class table, and raise runs every matching
 * delegate in list order.
 */
#include "Delegate.h"

namespace fw {

const ClassTable& Delegate::ClassTable_()
{
    static const ClassTable* table = [] {
        auto* t = RuntimeNewClass(Object::ClassTable_(), "Delegate", 0, 0, 0);
        t->instanceSize = sizeof(Delegate);
        t->allocate = []() -> Object* { return new Delegate; };
        return t;
    }();
    return *table;
}

Ref<Delegate> RuntimeCreateDelegate(Object* target, EntryPoint entry, std::string signature,
                                    bool boundToObject)
{
    Ref<Delegate> d = New<Delegate>();
    // The target is stored weakly even for an unbound delegate, which never reads it.
    d->target_ = WeakRef<Object>(target);
    d->entry_ = entry;
    d->signature_ = std::move(signature);
    d->bound_ = boundToObject;
    return d;
}

void Delegate::invoke(Object& sender) const
{
    if (!bound_) {
        // An unbound entry takes only the sender; a bound entry is cast to BoundEntry and also
        // receives the target.
        reinterpret_cast<void (*)(Object&)>(entry_)(sender);
        return;
    }
    Ref<Object> target = target_.lock();
    if (!target)
        throw NilObjectException("NilObjectException: the target of a " + signature_ + " handler is nil");
    reinterpret_cast<BoundEntry>(entry_)(*target, sender);
}

void EventSource::addHandler(const ClassTable& table, std::string_view event, Ref<Delegate> delegate)
{
    if (!table.findEvent(event))
        throw RuntimeException("RuntimeException: " + table.name + " has no event '" + std::string(event) +
                               "'");
    if (!delegate)
        throw NilObjectException("NilObjectException: no delegate for " + table.name + "." +
                                 std::string(event));
    // There is no duplicate check: connecting the same delegate twice makes it run twice on each
    // raise.
    connections_.push_back({std::string(event), std::move(delegate)});
}

bool EventSource::hasHandler(std::string_view event) const
{
    for (const Connection& c : connections_) {
        if (c.event == event)
            return true;
    }
    return false;
}

void EventSource::raise(std::string_view event)
{
    // A handler may connect more handlers; index and size are read afresh.
    for (size_t i = 0; i < connections_.size(); ++i) {
        if (connections_[i].event != event)
            continue;
        // The delegate is copied out before the call, because a handler that adds a connection can
        // reallocate connections_ and leave a reference into it dangling. keepSender holds a Ref
        // to the sender while the handler runs.
        Ref<Delegate> delegate = connections_[i].delegate;
        Object& sender = eventSender();
        Ref<Object> keepSender(&sender);
        CallProgramCode([&] { delegate->invoke(sender); });
    }
}

void RuntimeAddEventHandler(Object& source, std::string_view event, Ref<Delegate> delegate)
{
    // Only an object that is also an EventSource can take handlers; the event is checked against
    // the source's own class table.
    auto* events = dynamic_cast<EventSource*>(&source);
    if (!events)
        throw RuntimeException("RuntimeException: " + source.classTable().name + " raises no events");
    events->addHandler(source.classTable(), event, std::move(delegate));
}

} // namespace fw
