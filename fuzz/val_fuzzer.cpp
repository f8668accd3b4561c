// fw::Val on any bytes, and what the program does with its result: the port
// rebind's conversion to an Integer, the log's Format with "00", and Str.
// Input: the text, optionally followed by a NUL byte and a Format pattern.
#include "framework/Text.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(bytes, '\0', size);
    const size_t textSize = nul ? size_t(static_cast<const char*>(nul) - bytes) : size;
    const fw::String text(bytes, textSize);
    const fw::String pattern = nul ? fw::String(bytes + textSize + 1, size - textSize - 1) : "00";

    const double value = fw::Val(text);
    // The port's range test and the trim pass compare the value in order:
    // they need a number for every text.
    if (std::isnan(value))
        std::abort();

    const int32_t port = fw::DoubleToInteger(value);
    if (std::isfinite(value) && std::fabs(value) < 2147483647.0 && std::fabs(double(port) - value) > 0.5)
        std::abort();

    // Str gives text that reads back as the same number.
    if (std::isfinite(value) && fw::Val(fw::Str(value)) != value)
        std::abort();

    (void)fw::Format(value, pattern);
    (void)fw::Str(port);
    return 0;
}
