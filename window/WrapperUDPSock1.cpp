/*
 * Defines the class UDPSock1 is created from: a UDPSocket subclass registered as
 * "_wrapper_UDPSock1". It also lists the PaneChild_ interface, and it holds its owner window only
 * through a weak reference, which Window() locks.
 */
#include "WrapperUDPSock1.h"

#include "framework/Window.h"

namespace orvandel {

const fw::ClassTable& wrapper_UDPSock1_::ClassTable_()
{
    static const fw::ClassTable* table = [] {
        fw::ClassTable* t = fw::RuntimeNewClass(fw::UDPSocket::ClassTable_(), "_wrapper_UDPSock1", 0, 0, 0);
        t->instanceSize = sizeof(wrapper_UDPSock1_);
        t->interfaces = {&fw::PaneChild_::ClassTable_()};
        t->allocate = []() -> fw::Object* { return new wrapper_UDPSock1_; };
        return t;
    }();
    return *table;
}

void wrapper_UDPSock1_::Constructor()
{
    UDPSocket::Constructor();
}

void wrapper_UDPSock1_::SetWindow_(fw::Window* window)
{
    // Only a weak reference is kept, so the socket does not hold its window alive.
    ownerWindow_ = fw::WeakRef<fw::Window>(window);
}

fw::Ref<fw::Window> wrapper_UDPSock1_::Window() const
{
    return ownerWindow_.lock();
}

} // namespace orvandel
