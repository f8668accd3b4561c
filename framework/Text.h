#pragma once

#include "Variant.h"

#include <cstdint>

namespace fw {

// The framework's conversions between numbers and text.

// Plain decimal text of a whole number.
String Str(int32_t value);
String Str(int64_t value);
// Shortest decimal text that reads back as the same number.
String Str(double value);

// The longest leading decimal number of the text (leading blanks, a sign,
// digits with at most one point, an exponent); 0 where there is none.
double Val(const String& text);

// The number with `pattern`: "0" places give the least count of digits; a
// "#" place after the point shows a digit unless it would be a trailing zero.
String Format(double value, const String& pattern);

// Nearest whole number, halves away from zero, held within the 32-bit range;
// not a number gives 0.
int32_t DoubleToInteger(double value);

} // namespace fw
