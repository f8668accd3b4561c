/*
 * Converts the value a Variant holds into text, numbers, booleans or objects, each conversion
 * choosing its result by the held alternative through std::visit or std::get_if. An object asked
 * for text or a number raises TypeMismatchException through notAValue. textEquals compares a
 * stored text byte for byte with sameBytes and builds the text with toString() only for the other
 * kinds.
 */
#include "Variant.h"

#include "Text.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace fw {

namespace {

[[noreturn]] void notAValue(const char* wanted)
{
    throw TypeMismatchException(std::string("TypeMismatchException: an object has no ") + wanted + " value");
}

// Byte equality a word at a time: the C library's memcmp reads short texts
// with masked vector loads, which on some processors take a hundred times
// longer when they come near the end of a memory page.
bool sameBytes(const char* a, const char* b, size_t n)
{
    // memcpy into a 64-bit word avoids unaligned reads; for n = 13 one 8-byte word is compared,
    // then the last 5 bytes one at a time.
    for (; n >= 8; a += 8, b += 8, n -= 8) {
        uint64_t x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y)
            return false;
    }
    for (; n > 0; ++a, ++b, --n) {
        if (*a != *b)
            return false;
    }
    return true;
}

} // namespace

bool Variant::textEquals(const String& text) const
{
    // The sizes are compared first, so sameBytes reads the same count of bytes from both texts and
    // never runs past the shorter one.
    if (const String* s = stringIf())
        return s->size() == text.size() && sameBytes(s->data(), text.data(), text.size());
    // Other kinds are converted first, so a true boolean matches only "True", and an object
    // throws.
    return toString() == text;
}

String Variant::toString() const
{
    return std::visit(
        [](const auto& v) -> String {
            using T = std::decay_t<decltype(v)>;
            // Nil converts to the empty text.
            if constexpr (std::is_same_v<T, std::monostate>)
                return {};
            else if constexpr (std::is_same_v<T, bool>)
                return v ? "True" : "False";
            else if constexpr (std::is_same_v<T, int32_t>)
                return Str(v);
            else if constexpr (std::is_same_v<T, double>)
                return Str(v);
            else if constexpr (std::is_same_v<T, String>)
                return v;
            else
                notAValue("text");
        },
        v_);
}

double Variant::toDouble() const
{
    return std::visit(
        [](const auto& v) -> double {
            using T = std::decay_t<decltype(v)>;
            // Nil counts as 0, as an absent number would.
            if constexpr (std::is_same_v<T, std::monostate>)
                return 0;
            else if constexpr (std::is_same_v<T, bool>)
                return v ? 1 : 0;
            else if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, double>)
                return double(v);
            else if constexpr (std::is_same_v<T, String>)
                return Val(v);
            else
                notAValue("numeric");
        },
        v_);
}

int32_t Variant::toInteger() const
{
    if (auto* i = std::get_if<int32_t>(&v_))
        return *i;
    return DoubleToInteger(toDouble());
}

bool Variant::toBoolean() const
{
    if (auto* b = std::get_if<bool>(&v_))
        return *b;
    // Text is true when it reads "True" or "true", or when Val gives a nonzero number for it.
    if (auto* s = std::get_if<String>(&v_))
        return *s == "True" || *s == "true" || Val(*s) != 0;
    return toDouble() != 0;
}

Ref<Object> Variant::toObject() const
{
    if (auto* o = std::get_if<Ref<Object>>(&v_))
        return *o;
    // Nil gives a null reference rather than an error; only numbers, booleans and text throw.
    if (isNil())
        return nullptr;
    throw TypeMismatchException("TypeMismatchException: the value is not an object");
}

} // namespace fw
