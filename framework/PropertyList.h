#pragma once

#include "ClassTable.h"

#include <string_view>

namespace fw {

// Applies a design-time property list to the object: entries back to back,
// each a name, one space, and a value whose width follows from the type the
// object's class declares for that name. A name the class doesn't declare,
// or a list that ends inside an entry, raises RuntimeException naming the
// property and the class; nothing after it is set.
void SetProperties_(Object& object, std::string_view list);

// One entry as read, for tests and tools.
struct PropertyEntry {
    std::string name;
    const PropertyDecl* property;
    Variant value;
};

// Reads the list against the class without setting anything.
std::vector<PropertyEntry> ReadProperties(const ClassTable& table, std::string_view list);

// Writes a list the reader takes back: the inverse, for building constants.
class PropertyListWriter {
public:
    PropertyListWriter& boolean(std::string_view name, bool value);
    PropertyListWriter& integer(std::string_view name, int32_t value);
    PropertyListWriter& single(std::string_view name, float value);
    PropertyListWriter& color(std::string_view name, uint32_t value);
    PropertyListWriter& string(std::string_view name, std::string_view value);
    PropertyListWriter& byte(std::string_view name, uint8_t value);
    const std::string& bytes() const { return bytes_; }

private:
    void name(std::string_view n);
    void le32(uint32_t v);
    std::string bytes_;
};

} // namespace fw
