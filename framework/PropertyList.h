#pragma once

#include "ClassTable.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

// Applies a design-time property list to the object: entries back to back,
// each a name, one space, and a value whose width follows from the type the
// object's class declares for that name (Boolean 1 byte; Integer, Single,
// Color and ButtonFrameStyle 4 bytes, least significant first; FontUnits 1
// byte; String a 4-byte byte count and that many bytes). Entries are set one
// by one in stored order. A name the class doesn't declare, a malformed or
// empty name, an object-typed property, or a list that ends inside an entry
// raises RuntimeException naming the property and the class; the entries
// before it stay set and nothing after it is set. The reader never reads past
// the end of the list.
void SetProperties_(Object& object, std::string_view list);

// One entry as read, for tests and tools.
struct PropertyEntry {
    std::string name; // as written in the list
    const PropertyDecl* property = nullptr; // the declaration it matched
    Variant value;
};

// Reads the whole list against the class without setting anything; raises as
// SetProperties_ does.
std::vector<PropertyEntry> ReadProperties(const ClassTable& table, std::string_view list);

// Writes a list the reader takes back: the inverse, for building constants.
// A name that is empty or holds other bytes than ASCII letters, digits and
// the underscore raises RuntimeException.
class PropertyListWriter {
public:
    PropertyListWriter& boolean(std::string_view name, bool value);
    PropertyListWriter& integer(std::string_view name, int32_t value);
    PropertyListWriter& single(std::string_view name, float value);
    PropertyListWriter& color(std::string_view name, uint32_t value);
    PropertyListWriter& string(std::string_view name, std::string_view value);
    // FontUnits and other one-byte enumerations.
    PropertyListWriter& byte(std::string_view name, uint8_t value);
    // PushButton.ButtonFrameStyle: 4 bytes like an Integer.
    PropertyListWriter& buttonFrameStyle(std::string_view name, int32_t value)
    {
        return integer(name, value);
    }
    const std::string& bytes() const { return bytes_; }

private:
    void name(std::string_view n);
    void le32(uint32_t v);
    std::string bytes_;
};

} // namespace fw
