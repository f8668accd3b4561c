#include "Text.h"

#include <algorithm>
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

// The power of ten of the first significant digit of a number written as
// digits, an optional point and fraction, and an optional whole exponent
// ("123.4" gives 2, "0.05" gives -2, "5e-3" gives -3), held within +-2^40.
// For a number out of a double's range it tells too large (>= 0) from too
// small (< 0): the sign of the exponent alone doesn't ("1" followed by 400
// zeros "e-5" is too large, "0." followed by 400 zeros "1" too small).
int64_t decimalOrder(const char* p, const char* end)
{
    constexpr int64_t kLimit = int64_t(1) << 40;
    int64_t order = 0;
    bool significant = false;
    while (p < end && isDigit(*p)) {
        if (*p != '0')
            significant = true;
        if (significant)
            order = std::min(order + 1, kLimit);
        ++p;
    }
    if (significant)
        --order; // "123" is of order 2
    if (p < end && *p == '.') {
        ++p;
        while (p < end && isDigit(*p)) {
            if (!significant) {
                order = std::max(order - 1, -kLimit);
                if (*p != '0')
                    significant = true;
            }
            ++p;
        }
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negative = false;
        if (p < end && (*p == '+' || *p == '-'))
            negative = *p++ == '-';
        int64_t exponent = 0;
        while (p < end && isDigit(*p))
            exponent = std::min(exponent * 10 + (*p++ - '0'), kLimit);
        order += negative ? -exponent : exponent;
    }
    return order;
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
    if (ec == std::errc::result_out_of_range)
        value = decimalOrder(text.data() + start, text.data() + i) < 0
                    ? 0.0
                    : std::numeric_limits<double>::infinity();
    return negative ? -value : value;
}

String Format(double value, const String& pattern)
{
    if (std::isnan(value) || std::isinf(value))
        return Str(value);

    size_t minIntegerDigits = 0;
    size_t fractionDigits = 0;
    // The fraction's places up to its last "0"; a "#" after it is optional.
    size_t requiredFractionDigits = 0;
    bool inFraction = false;
    for (char c : pattern) {
        if (c == '.') {
            inFraction = true;
        } else if (inFraction && (c == '0' || c == '#')) {
            ++fractionDigits;
            if (c == '0')
                requiredFractionDigits = fractionDigits;
        } else if (c == '0') {
            ++minIntegerDigits;
        }
    }

    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed,
                                   int(fractionDigits));
    if (ec != std::errc())
        return Str(value);
    String digits(buffer, end);
    if (fractionDigits > requiredFractionDigits) {
        // Optional places show no trailing zero, and a point with no digit
        // after it goes too.
        const size_t firstPlace = digits.find('.') + 1;
        size_t keep = digits.size();
        while (keep > firstPlace + requiredFractionDigits && digits[keep - 1] == '0')
            --keep;
        digits.resize(keep == firstPlace ? keep - 1 : keep);
    }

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
