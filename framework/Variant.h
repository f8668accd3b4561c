#pragma once

#include "Object.h"

#include <cstdint>
#include <string>
#include <variant>

namespace fw {

// Text is UTF-8 bytes throughout, as the framework's strings are; bytes that
// are not UTF-8 (a datagram's payload) pass through unchanged.
using String = std::string;

// A value of any of the framework's kinds, as stored with a list row or passed
// to a property setter.
class Variant {
public:
    Variant() = default;
    Variant(bool v) : v_(v) { }
    Variant(int32_t v) : v_(v) { }
    Variant(double v) : v_(v) { }
    Variant(float v) : v_(double(v)) { }
    Variant(String v) : v_(std::move(v)) { }
    Variant(const char* v) : v_(String(v)) { }
    Variant(Ref<Object> v) : v_(std::move(v)) { }

    bool isNil() const { return std::holds_alternative<std::monostate>(v_); }
    bool isString() const { return std::holds_alternative<String>(v_); }
    bool isObject() const { return std::holds_alternative<Ref<Object>>(v_); }

    // Conversions as the framework makes them; an object has no text or
    // number and raises TypeMismatchException.
    String toString() const;
    bool toBoolean() const;
    int32_t toInteger() const;
    double toDouble() const;
    Ref<Object> toObject() const;

    // Cheap access for the common case of a stored text.
    const String* stringIf() const { return std::get_if<String>(&v_); }

    // toString() == text, without making the text when the value is one
    // (the log compares the value stored with every row, for every datagram).
    bool textEquals(const String& text) const;

private:
    std::variant<std::monostate, bool, int32_t, double, String, Ref<Object>> v_;
};

} // namespace fw
