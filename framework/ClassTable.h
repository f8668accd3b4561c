#pragma once

#include "Variant.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

// Calls one operation on an object for introspection and for calls through
// the virtual table.
using Invoker = Variant (*)(Object& self, std::span<const Variant> args);

// A handler of one of the class's own events, run on the object itself
// (CreateControls, Layout, Open and the like).
using ClassEventHandler = void (*)(Object& self);

enum class ClassKind { Ordinary, Interface, Module };

// The types a design-time property list knows how to store.
enum class PropertyType { Boolean, Integer, Single, Color, String, FontUnits, ButtonFrameStyle, Object };

struct Attribute {
    std::string name;
    std::string value;
};

struct Operation {
    std::string name;
    std::string declaration;
    Invoker invoke = nullptr;
};

struct Member {
    std::string name;
    std::string declaration;
    Invoker invoke = nullptr;
    int slot = -1; // place among the virtual operations, -1 for none
    bool isVirtual = false;
    bool isShared = false;
    bool isHidden = false;
    std::vector<Attribute> attributes;
};

struct PropertyDecl {
    std::string name;
    PropertyType type = PropertyType::Integer;
    void (*set)(Object& self, const PropertyDecl& property, const Variant& value) = nullptr;
    // nil for a set-only property
    Variant (*get)(const Object& self, const PropertyDecl& property) = nullptr;
    bool hidden = false;
    std::string declaringClass;
};

struct EventDecl {
    std::string name;
    std::string declaration;
    ClassEventHandler handler = nullptr; // set by a class that hooks the event
};

// What a class registers with the runtime once per process.
class ClassTable {
public:
    std::string name;
    const ClassTable* super = nullptr;
    ClassKind kind = ClassKind::Ordinary;
    size_t instanceSize = 0;
    Object* (*allocate)() = nullptr;
    // Objects that belong to the UI thread, whose references it counts
    // without atomic operations (see Object); subclasses inherit it.
    bool uiObjects = false;
    // Classes whose operations belong to the UI thread (windows, controls,
    // menus): on any other thread they raise ThreadAccessingUIException.
    // Subclasses inherit it.
    bool uiThread = false;

    std::vector<Operation> vtable;
    std::vector<Member> members;
    std::vector<EventDecl> events;
    std::vector<PropertyDecl> properties;
    std::vector<Attribute> attributes;
    std::vector<const ClassTable*> interfaces;

    bool derivesFrom(const ClassTable& other) const;

    // Looks a property up by name, letter case aside, on this class and then
    // on its superclasses.
    const PropertyDecl* findProperty(std::string_view propertyName) const;

    // The virtual slot of the operation with this name (and declaration, when
    // given), or -1.
    int slotOf(std::string_view operationName, std::string_view declaration = {}) const;

    // Runs the operation in `slot` of the virtual table on `self`.
    Variant callSlot(Object& self, int slot, std::span<const Variant> args = {}) const;

    const EventDecl* findEvent(std::string_view eventName) const;
    ClassEventHandler handlerFor(std::string_view eventName) const;
    void setHandler(std::string_view eventName, ClassEventHandler handler);
};

// A property that has no effect on this platform: its value is kept on the
// object and read back as set.
PropertyDecl StoredProperty(std::string name, PropertyType type, std::string declaringClass,
                            bool hidden = false, bool setOnly = false);

// Creates the class table of a subclass: the superclass's events (without
// their handlers) and properties come along; `memberCount` entries and
// `vtableSize` slots are made ready to fill.
ClassTable* RuntimeNewClass(const ClassTable& super, std::string name, size_t memberCount, size_t eventCount,
                            size_t propertyCount);
void RuntimeNewVtable(ClassTable& table, size_t operationCount);
void RuntimeAllocateAttributeTable(Member& member, size_t count);

// An invoker for operations that this platform does not carry out.
Variant UnsupportedOperation(Object& self, std::span<const Variant> args);

// Letter-case-blind equality of ASCII names.
bool NamesEqual(std::string_view a, std::string_view b);

} // namespace fw
