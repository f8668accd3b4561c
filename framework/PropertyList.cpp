/*
 * Reads and writes the binary design-time property list: each entry is a name of ASCII letters,
 * digits and underscores, one space, and a value encoded by the type the class table declares for
 * that name. readList walks the bytes once, checking each entry fully before handing it to a
 * callback. SetProperties_ uses that callback to call each property's setter on the object, and
 * ReadProperties collects the entries instead. PropertyListWriter appends the same format to one
 * string; it knows no types, so a list reads back only when each method used matches the type the
 * class declares.
 */
#include "PropertyList.h"

#include "Runtime.h"

#include <bit>
#include <cstring>
#include <functional>

namespace fw {

namespace {

bool isNameByte(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// A name as it may appear in a message: printable ASCII kept, other bytes as
// \xNN, long names cut.
std::string printable(std::string_view bytes)
{
    // Quote and backslash are escaped as well, so a name inside quotes in a message stays
    // unambiguous: a quote byte shows as \x27.
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // The limit counts input bytes; a 100-byte name shows its first 64, each escaped byte taking
    // four characters, followed by "...".
    const size_t limit = 64;
    for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c < 0x7F && c != '\'' && c != '\\') {
            out += char(c);
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    if (bytes.size() > limit)
        out += "...";
    return out;
}

[[noreturn]] void fail(const std::string& message)
{
    throw RuntimeException("RuntimeException: " + message);
}

// The caller has already checked that four bytes remain. Least significant byte first: 01 00 00 00
// reads as 1.
uint32_t readLE32(std::string_view list, size_t at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(list.data() + at);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

const char* typeName(PropertyType type)
{
    switch (type) {
    case PropertyType::Boolean:
        return "Boolean";
    case PropertyType::Integer:
        return "Integer";
    case PropertyType::Single:
        return "Single";
    case PropertyType::Color:
        return "Color";
    case PropertyType::String:
        return "String";
    case PropertyType::FontUnits:
        return "FontUnits";
    case PropertyType::ButtonFrameStyle:
        return "PushButton.ButtonFrameStyle";
    case PropertyType::Object:
        return "Object";
    }
    // Reached only for a value outside the listed enumerators.
    return "?";
}

// Reads the list entry by entry and hands each to `apply` before it reads the
// next; any fault raises before `apply` sees the faulty entry.
void readList(const ClassTable& table, std::string_view list,
              const std::function<void(const PropertyDecl&, std::string_view, Variant)>& apply)
{
    const std::string& cls = table.name;
    const size_t size = list.size();
    size_t pos = 0;
    // An empty list sets nothing; the loop ends only when an entry ends exactly at the last byte.
    while (pos < size) {
        // The name: the bytes from here up to the next space.
        const size_t start = pos;
        // A name never holds a space: it ends at the first one, and its bytes are checked only
        // after that.
        const size_t space = list.find(' ', start);
        if (space == std::string_view::npos)
            fail("the list ends inside the name '" + printable(list.substr(start)) + "' of a property of " +
                 cls + " (no space after it)");
        const std::string_view name = list.substr(start, space - start);
        if (name.empty())
            fail("empty property name at byte " + std::to_string(start) + " of the list of " + cls);
        for (char c : name) {
            if (!isNameByte(static_cast<unsigned char>(c))) {
                std::string message(1, '\'');
                message += printable(name);
                message +=
                    "' at byte " + std::to_string(start) + " is not a property name (list of " + cls + ")";
                fail(message);
            }
        }
        const PropertyDecl* property = table.findProperty(name);
        if (!property)
            fail(cls + " has no property '" + printable(name) + "'");
        pos = space + 1;

        // The value, by the declared type. `left` is what remains after the
        // space; every width is checked against it before a byte is read.
        const size_t left = size - pos;
        auto need = [&](size_t width, const char* what) {
            if (left < width)
                fail("the list ends inside the " + std::string(what) + " of '" + std::string(name) + "' of " +
                     cls);
        };
        Variant value;
        switch (property->type) {
        case PropertyType::Boolean: {
            need(1, "value");
            const auto b = static_cast<unsigned char>(list[pos]);
            // Only 0 and 1 are accepted; a byte of 2 raises and names the value.
            if (b > 1)
                fail("the Boolean value of '" + std::string(name) + "' of " + cls + " is " +
                     std::to_string(b) + ", not 0 or 1");
            value = Variant(b == 1);
            pos += 1;
            break;
        }
        case PropertyType::FontUnits:
            need(1, "value");
            // The unsigned byte is widened, giving 0 to 255.
            value = Variant(int32_t(static_cast<unsigned char>(list[pos])));
            pos += 1;
            break;
        case PropertyType::Integer:
        case PropertyType::Color:
        case PropertyType::ButtonFrameStyle:
            need(4, "value");
            // bit_cast keeps the bits: FF FF FF FF gives -1, and Color 0xFF000000 arrives as a
            // negative Integer.
            value = Variant(std::bit_cast<int32_t>(readLE32(list, pos)));
            pos += 4;
            break;
        case PropertyType::Single:
            need(4, "value");
            value = Variant(std::bit_cast<float>(readLE32(list, pos)));
            pos += 4;
            break;
        case PropertyType::String: {
            need(4, "byte count");
            const size_t count = readLE32(list, pos);
            // need(4) made left at least 4, so left - 4 can't wrap, and comparing the count to it
            // avoids adding to pos. With 10 bytes left, a count of 6 fits exactly; a count of 7
            // raises with "7 bytes counted, 6 left".
            if (count > left - 4)
                fail("the list ends inside the value of '" + std::string(name) + "' of " + cls + " (" +
                     std::to_string(count) + " bytes counted, " + std::to_string(left - 4) + " left)");
            value = Variant(String(list.substr(pos + 4, count)));
            pos += 4 + count;
            break;
        }
        case PropertyType::Object:
            // fail never returns, so no case falls through with value unset.
            fail("'" + std::string(name) + "' of " + cls + " holds an " + typeName(property->type) +
                 " and can't be set from a property list");
        }
        // Checked after the value is parsed, so a list that ends inside the entry is reported
        // before a missing setter.
        if (!property->set)
            fail("'" + std::string(name) + "' of " + cls + " can't be set");
        // Every check for this entry has passed; if the setter raises, the entries before stay
        // set.
        apply(*property, name, std::move(value));
    }
}

} // namespace

void SetProperties_(Object& object, std::string_view list)
{
    // A window's or a control's list is applied on the UI thread or not at
    // all; a socket's anywhere.
    if (object.classTable().uiThread)
        CheckUIThread("_SetProperties");
    readList(object.classTable(), list,
             [&object](const PropertyDecl& property, std::string_view, Variant value) {
                 property.set(object, property, value);
             });
}

std::vector<PropertyEntry> ReadProperties(const ClassTable& table, std::string_view list)
{
    std::vector<PropertyEntry> entries;
    readList(table, list, [&entries](const PropertyDecl& property, std::string_view name, Variant value) {
        // The name is kept as its own string; the property pointer points into the class table.
        entries.push_back({std::string(name), &property, std::move(value)});
    });
    return entries;
}

void PropertyListWriter::name(std::string_view n)
{
    // The same byte rule as the reader's, so any name written here passes the reader's name check.
    if (n.empty())
        throw RuntimeException("RuntimeException: a property list entry needs a name");
    for (char c : n) {
        if (!isNameByte(static_cast<unsigned char>(c)))
            throw RuntimeException("RuntimeException: '" + printable(n) + "' is not a property name");
    }
    bytes_.append(n);
    bytes_ += ' ';
}

void PropertyListWriter::le32(uint32_t v)
{
    // 0x12345678 is written as the bytes 78 56 34 12, the order readLE32 expects.
    for (int i = 0; i < 4; ++i)
        bytes_ += char(uint8_t(v >> (8 * i)));
}

PropertyListWriter& PropertyListWriter::boolean(std::string_view n, bool value)
{
    name(n);
    // Only 0 or 1, the two bytes the reader takes for a Boolean.
    bytes_ += char(value ? 1 : 0);
    return *this;
}

PropertyListWriter& PropertyListWriter::integer(std::string_view n, int32_t value)
{
    name(n);
    le32(std::bit_cast<uint32_t>(value));
    return *this;
}

PropertyListWriter& PropertyListWriter::single(std::string_view n, float value)
{
    name(n);
    le32(std::bit_cast<uint32_t>(value));
    return *this;
}

PropertyListWriter& PropertyListWriter::color(std::string_view n, uint32_t value)
{
    name(n);
    le32(value);
    return *this;
}

PropertyListWriter& PropertyListWriter::string(std::string_view n, std::string_view value)
{
    // The byte count has four bytes. This check comes before name() appends anything, so a call
    // that raises leaves bytes_ as it was.
    if (value.size() > 0xFFFFFFFFu)
        throw RuntimeException("RuntimeException: the text of '" + printable(n) +
                               "' is too long for a property list");
    name(n);
    le32(uint32_t(value.size()));
    bytes_.append(value);
    return *this;
}

PropertyListWriter& PropertyListWriter::byte(std::string_view n, uint8_t value)
{
    name(n);
    // The reader widens this byte to an Integer of 0 to 255.
    bytes_ += char(value);
    return *this;
}

} // namespace fw
