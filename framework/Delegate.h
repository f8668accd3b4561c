#pragma once

#include "Runtime.h"

#include <string>
#include <vector>

namespace fw {

// A routine or a method bound to its target. The target is held weakly: a
// control keeps its handlers for its whole life without keeping its window.
class Delegate : public Object {
public:
    using BoundEntry = void (*)(Object& target, Object& sender);

    static const ClassTable& ClassTable_();

    EntryPoint entryPoint() const { return entry_; }
    const std::string& signature() const { return signature_; }
    bool isBound() const { return bound_; }

    // Runs a bound delegate on its target with the sender as argument; a
    // target that is gone raises NilObjectException.
    void invoke(Object& sender) const;

private:
    friend Ref<Delegate> RuntimeCreateDelegate(Object*, EntryPoint, std::string, bool);
    WeakRef<Object> target_;
    EntryPoint entry_ = nullptr;
    std::string signature_;
    bool bound_ = false;
};

Ref<Delegate> RuntimeCreateDelegate(Object* target, EntryPoint entry, std::string signature,
                                    bool boundToObject);

// The entry of a bound handler `Method` of class `Target` that takes a
// `Sender`: casts both with the checked cast and calls the method.
template <class Target, class Sender, void (Target::*Method)(Sender&)>
void InvokeHandler(Object& target, Object& sender)
{
    auto* t = static_cast<Target*>(CheckCast(&target, Target::ClassTable_()));
    auto* s = static_cast<Sender*>(CheckCast(&sender, Sender::ClassTable_()));
    (t->*Method)(*s);
}

template <class Target, class Sender, void (Target::*Method)(Sender&)>
EntryPoint HandlerEntry()
{
    return reinterpret_cast<EntryPoint>(&InvokeHandler<Target, Sender, Method>);
}

// Something that raises events to connected delegates: controls and sockets.
class EventSource {
public:
    virtual ~EventSource() = default;

    // Connects a delegate to an event that the object's class declares;
    // an unknown event raises RuntimeException.
    void addHandler(const ClassTable& table, std::string_view event, Ref<Delegate> delegate);
    bool hasHandler(std::string_view event) const;

    struct Connection {
        std::string event;
        Ref<Delegate> delegate;
    };
    const std::vector<Connection>& connections() const { return connections_; }

protected:
    // Runs every delegate connected to the event, through the exception
    // helper, on the UI thread.
    void raise(std::string_view event);

    // Identifies the sender passed to the handlers.
    virtual Object& eventSender() = 0;

private:
    std::vector<Connection> connections_;
};

void RuntimeAddEventHandler(Object& source, std::string_view event, Ref<Delegate> delegate);

} // namespace fw
