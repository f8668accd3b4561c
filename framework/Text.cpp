#include "Text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace fw {

String Str(int32_t value)
{
    return std::to_string(value);
}

String Str(int64_t value)
{
    return std::to_string(value);
}

String Str(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return String(buffer, ec == std::errc() ? end : buffer);
}

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

double Val(const String& text)
{
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t'))
        ++i;

    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    const size_t start = i;
    size_t digits = 0;
    while (i < n && isDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && isDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0;

    // An exponent counts only when it is whole: "1e" reads as 1.
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < n && isDigit(text[j])) {
            while (j < n && isDigit(text[j]))
                ++j;
            i = j;
        }
    }

    double value = 0;
    auto [ptr, ec] = std::from_chars(text.data() + start, text.data() + i, value);
    (void)ptr;
    if (ec == std::errc::result_out_of_range) {
        // Out of range is too large or too small; which one the exponent's sign tells.
        const String number = text.substr(start, i - start);
        const size_t e = number.find_first_of("eE");
        const bool tiny = e != String::npos && e + 1 < number.size() && number[e + 1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return negative ? -value : value;
}

String Format(double value, const String& pattern)
{
    if (std::isnan(value) || std::isinf(value))
        return Str(value);

    size_t minIntegerDigits = 0;
    size_t fractionDigits = 0;
    bool inFraction = false;
    for (char c : pattern) {
        if (c == '.')
            inFraction = true;
        else if (inFraction && (c == '0' || c == '#'))
            ++fractionDigits;
        else if (c == '0')
            ++minIntegerDigits;
    }

    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                   std::chars_format::fixed, int(fractionDigits));
    if (ec != std::errc())
        return Str(value);
    String digits(buffer, end);

    const size_t point = digits.find('.');
    const size_t integerDigits = point == String::npos ? digits.size() : point;
    if (integerDigits < minIntegerDigits)
        digits.insert(0, minIntegerDigits - integerDigits, '0');

    const bool isZero = digits.find_first_not_of("0.") == String::npos;
    return (value < 0 && !isZero ? "-" : "") + digits;
}

int32_t DoubleToInteger(double value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = std::round(value);
    if (rounded <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (rounded >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return int32_t(rounded);
}

} // namespace fw
