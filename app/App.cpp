/*
 * Registers App with the framework runtime as a subclass of Application whose method table copies
 * the inherited operations and appends one more, Constructor. ClassTable_ builds the table once,
 * through a function-local static, and the registration object forces that build when initialisers
 * run. The accessor fetches the registered application object and casts it to App.
 */
#include "App.h"

#include "framework/Runtime.h"

namespace orvandel {

namespace {

fw::Variant invokeConstructor(fw::Object& self, std::span<const fw::Variant>)
{
    static_cast<App&>(self).Constructor();
    return {};
}

const fw::ClassTable* buildClassTable()
{
    const fw::ClassTable& base = fw::Application::ClassTable_();
    fw::ClassTable* t = fw::RuntimeNewClass(base, "App", base.vtable.size() + 1, base.events.size(), 0);
    t->instanceSize = sizeof(App);
    t->allocate = []() -> fw::Object* { return new App; };
    fw::RuntimeNewVtable(*t, base.vtable.size() + 1);
    std::copy(base.vtable.begin(), base.vtable.end(), t->vtable.begin());
    t->vtable.back() = {"Constructor", "()", invokeConstructor};
    // Every slot, inherited or new, gets a member whose slot index is its position: with four base
    // operations, Constructor sits at index 4.
    for (size_t i = 0; i < t->vtable.size(); ++i) {
        const fw::Operation& op = t->vtable[i];
        t->members[i] = {op.name, op.declaration, op.invoke, int(i), true, false, false, {}};
    }
    return t;
}

fw::RuntimeRegistration registration([] { App::ClassTable_(); });

} // namespace

const fw::ClassTable& App::ClassTable_()
{
    static const fw::ClassTable* table = buildClassTable();
    return *table;
}

void App::Constructor()
{
}

namespace accessors {

fw::Ref<orvandel::App> App()
{
    return fw::Cast<orvandel::App>(fw::Ref<fw::Object>(fw::GetAppObject_()));
}

} // namespace accessors

} // namespace orvandel
