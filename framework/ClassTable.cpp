/*
 * Implements lookups over class tables and the helpers that build them. Property and event lookups
 * walk the super chain. slotOf, callSlot, handlerFor and setHandler use only the table itself, so
 * inherited events reach them through the copies RuntimeNewClass makes. StoredProperty yields
 * accessors that keep values on the object, and RuntimeNewClass returns its table as a raw pointer
 * for the caller to keep.
 */
#include "ClassTable.h"

#include <algorithm>
#include <cctype>

namespace fw {

bool NamesEqual(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Converting to unsigned char first keeps tolower defined for bytes above 127; for example
        // "Width" and "WIDTH" compare equal.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool ClassTable::derivesFrom(const ClassTable& other) const
{
    for (const ClassTable* t = this; t; t = t->super) {
        if (t == &other)
            return true;
        // Only the interfaces listed at each level are checked, not the superclasses of those
        // interfaces.
        if (std::find(t->interfaces.begin(), t->interfaces.end(), &other) != t->interfaces.end())
            return true;
    }
    return false;
}

const PropertyDecl* ClassTable::findProperty(std::string_view propertyName) const
{
    for (const ClassTable* t = this; t; t = t->super) {
        for (const PropertyDecl& p : t->properties) {
            // A subclass's property is found before a superclass's property of the same name.
            if (NamesEqual(p.name, propertyName))
                return &p;
        }
    }
    return nullptr;
}

int ClassTable::slotOf(std::string_view operationName, std::string_view declaration) const
{
    for (size_t i = 0; i < vtable.size(); ++i) {
        // Names match with letter case kept, and an empty declaration takes the first slot of that
        // name.
        if (vtable[i].name == operationName && (declaration.empty() || vtable[i].declaration == declaration))
            return int(i);
    }
    return -1;
}

Variant ClassTable::callSlot(Object& self, int slot, std::span<const Variant> args) const
{
    // Slots left empty by RuntimeNewVtable have no invoker and land here too.
    if (slot < 0 || size_t(slot) >= vtable.size() || !vtable[size_t(slot)].invoke)
        throw RuntimeException("RuntimeException: " + name + " has no operation in slot " +
                               std::to_string(slot));
    return vtable[size_t(slot)].invoke(self, args);
}

const EventDecl* ClassTable::findEvent(std::string_view eventName) const
{
    for (const ClassTable* t = this; t; t = t->super) {
        for (const EventDecl& e : t->events) {
            if (e.name == eventName)
                return &e;
        }
    }
    return nullptr;
}

ClassEventHandler ClassTable::handlerFor(std::string_view eventName) const
{
    // Only this table's own events are searched, so a handler hooked on a superclass is not
    // returned here.
    for (const EventDecl& e : events) {
        if (e.name == eventName)
            return e.handler;
    }
    return nullptr;
}

void ClassTable::setHandler(std::string_view eventName, ClassEventHandler handler)
{
    for (EventDecl& e : events) {
        if (e.name == eventName) {
            e.handler = handler;
            return;
        }
    }
    throw RuntimeException("RuntimeException: " + name + " has no event '" + std::string(eventName) + "'");
}

namespace {

// A property kept without an effect is still an operation of its window or
// control, and keeps to its thread.
void checkThreadOf(const Object& self, const PropertyDecl& property)
{
    // The name is put together only when the quick answer isn't yes.
    if (self.classTable().uiThread && !detail::ConfirmedUIThread())
        detail::CheckUIThreadSlow((property.declaringClass + "." + property.name).c_str());
}

} // namespace

PropertyDecl StoredProperty(std::string name, PropertyType type, std::string declaringClass, bool hidden,
                            bool setOnly)
{
    PropertyDecl p;
    p.name = std::move(name);
    p.type = type;
    p.hidden = hidden;
    p.declaringClass = std::move(declaringClass);
    // Both accessors check the thread first when the object's class has uiThread set.
    p.set = [](Object& self, const PropertyDecl& property, const Variant& value) {
        checkThreadOf(self, property);
        self.storeProperty(property.name, value);
    };
    if (!setOnly) {
        p.get = [](const Object& self, const PropertyDecl& property) {
            checkThreadOf(self, property);
            return self.storedProperty(property.name);
        };
    }
    return p;
}

ClassTable* RuntimeNewClass(const ClassTable& super, std::string name, size_t memberCount, size_t eventCount,
                            size_t propertyCount)
{
    auto* table = new ClassTable;
    table->name = std::move(name);
    table->super = &super;
    // instanceSize starts as the superclass's, and callers such as Application overwrite it.
    table->instanceSize = super.instanceSize;
    table->uiObjects = super.uiObjects;
    table->uiThread = super.uiThread;
    table->members.resize(memberCount);
    // Inherited events and properties come with the superclass; handlers don't.
    table->events = super.events;
    for (EventDecl& e : table->events)
        e.handler = nullptr;
    // Slots beyond the inherited events are left empty for the caller to fill; with an eventCount
    // of 0 the list keeps its inherited size.
    table->events.resize(std::max(eventCount, table->events.size()));
    // Properties are only reserved, not copied; inherited ones stay on the superclass, where
    // findProperty's walk reaches them.
    table->properties.reserve(propertyCount);
    return table;
}

void RuntimeNewVtable(ClassTable& table, size_t operationCount)
{
    // Any earlier slots are discarded, and the new ones have no invoker until they are filled.
    table.vtable.assign(operationCount, Operation{});
}

void RuntimeAllocateAttributeTable(Member& member, size_t count)
{
    member.attributes.assign(count, Attribute{});
}

Variant UnsupportedOperation(Object& self, std::span<const Variant>)
{
    throw UnsupportedOperationException("UnsupportedOperationException: " + self.classTable().name +
                                        " can't do that on this platform");
}

} // namespace fw
