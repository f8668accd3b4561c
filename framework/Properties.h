/*
 * Turns a class's setter and getter member pointers into PropertyDecl entries whose set and get
 * callbacks convert through Variant. MemberTraits takes a member-function pointer type apart to
 * find the class to cast to and the decayed argument or result type. FromVariant and ToVariant
 * pick the conversion at compile time, so an unsupported type fails to compile rather than at run
 * time. The callbacks cast the Object to that class without a check, so a declaration belongs only
 * in the table of that class or a subclass.
 */
#pragma once

#include "ClassTable.h"

#include <type_traits>

namespace fw {

// Builds property declarations from a class's setter and getter, so that a
// class table reads as a list of names, types and accessors.

template <class>
struct MemberTraits;
// Matches only non-const setters of one argument; decay turns "const String&" into String for
// FromVariant.
template <class C, class R, class A>
struct MemberTraits<R (C::*)(A)> {
    using Class = C;
    using Arg = std::decay_t<A>;
};
// Matches only const getters with no arguments.
template <class C, class R>
struct MemberTraits<R (C::*)() const> {
    using Class = C;
    using Result = std::decay_t<R>;
};

template <class T>
T FromVariant(const Variant& v)
{
    if constexpr (std::is_same_v<T, bool>)
        return v.toBoolean();
    else if constexpr (std::is_same_v<T, int32_t>)
        return v.toInteger();
    else if constexpr (std::is_same_v<T, uint32_t>)
        return uint32_t(v.toInteger());
    else if constexpr (std::is_same_v<T, float>)
        return float(v.toDouble());
    else if constexpr (std::is_same_v<T, double>)
        return v.toDouble();
    else if constexpr (std::is_same_v<T, String>)
        return v.toString();
    else
        static_assert(sizeof(T) == 0, "no conversion from Variant");
}

template <class T>
Variant ToVariant(const T& value)
{
    if constexpr (std::is_same_v<T, uint32_t>)
        return Variant(int32_t(value));
    else
        return Variant(value);
}

template <auto Set, auto Get>
PropertyDecl Property(std::string name, PropertyType type, std::string declaringClass)
{
    PropertyDecl p;
    p.name = std::move(name);
    p.type = type;
    p.declaringClass = std::move(declaringClass);
    p.set = [](Object& self, const PropertyDecl&, const Variant& value) {
        using Traits = MemberTraits<decltype(Set)>;
        // The set lambda captures nothing; Set is a template argument, so each declaration gets
        // its own function.
        auto& object = static_cast<typename Traits::Class&>(self);
        (object.*Set)(FromVariant<typename Traits::Arg>(value));
    };
    p.get = [](const Object& self, const PropertyDecl&) -> Variant {
        using Traits = MemberTraits<decltype(Get)>;
        const auto& object = static_cast<const typename Traits::Class&>(self);
        return ToVariant((object.*Get)());
    };
    return p;
}

// A hidden property that can be set but has no getter.
template <auto Set>
PropertyDecl SetOnlyProperty(std::string name, PropertyType type, std::string declaringClass)
{
    PropertyDecl p;
    p.name = std::move(name);
    p.type = type;
    // Only set is filled in; get stays empty.
    p.hidden = true;
    p.declaringClass = std::move(declaringClass);
    p.set = [](Object& self, const PropertyDecl&, const Variant& value) {
        using Traits = MemberTraits<decltype(Set)>;
        auto& object = static_cast<typename Traits::Class&>(self);
        (object.*Set)(FromVariant<typename Traits::Arg>(value));
    };
    return p;
}

} // namespace fw
