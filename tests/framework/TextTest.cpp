// fw::Val, fw::Str, fw::Format and fw::DoubleToInteger on tables.

#include "framework/Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct ValCase {
    std::string text;
    double value;
};

// Val reads the longest leading decimal number after blanks and tabs and gives 0 when no digit
// leads. For example, "1.2.3" stops at the second point and gives 1.2, and "1e+" keeps 1 because
// an exponent needs at least one digit. The texts "nan", "inf" and "0x10" give 0 because neither
// those words nor hex notation are read.
TEST(FwText, ValReadsTheLongestLeadingNumber)
{
    const ValCase cases[] = {
        {"", 0},
        {"abc", 0},
        {"nan", 0},
        {"NaN", 0},
        {"inf", 0},
        {"-inf", 0},
        {"infinity", 0},
        {"0x10", 0},
        {"   ", 0},
        {"-", 0},
        {"+", 0},
        {".", 0},
        {"-.", 0},
        {"e5", 0},
        {"+-5", 0},
        {"- 5", 0},
        {"0", 0},
        {"7", 7},
        {"6060", 6060},
        {"  7000", 7000},
        {"\t\t12", 12},
        {" \t 12 ", 12},
        {"6060.5", 6060.5},
        {"-5", -5},
        {"+5", 5},
        {"1023", 1023},
        {"65536", 65536},
        {".5", 0.5},
        {"-.5", -0.5},
        {"5.", 5},
        {"1.2.3", 1.2},
        {"12abc", 12},
        {"12 34", 12},
        {"1,5", 1},
        {"1e9", 1e9},
        {"1E9", 1e9},
        {"1e+3", 1000},
        {"2.5e-3", 0.0025},
        {"5.e3", 5000},
        {"1e", 1},
        {"1e+", 1},
        {"1e-", 1},
        {"1ex", 1},
        {"1e3.5", 1000},
        {"-1e308", -1e308},
        {"1e308", 1e308},
        {"1e999", kInf},
        {"-1e999", -kInf},
        {"1e-999", 0},
        {"0000000000000000000000000000000000000042", 42},
        {"12345678901234567890", 12345678901234567890.0},
        {"\n5", 0}, // only blanks and tabs lead
    };
    // SCOPED_TRACE puts the input text into any failure message, since one loop checks every case.
    for (const ValCase& c : cases) {
        SCOPED_TRACE("Val(\"" + c.text + "\")");
        const double v = fw::Val(c.text);
        // Infinite expectations are compared exactly. Finite ones go through EXPECT_DOUBLE_EQ,
        // which allows a difference of a few units in the last place, for example from a
        // decimal-to-binary rounding like "2.5e-3".
        if (std::isinf(c.value))
            EXPECT_EQ(v, c.value);
        else
            EXPECT_DOUBLE_EQ(v, c.value);
        // No input in the table may give NaN, including the text "nan" itself.
        EXPECT_FALSE(std::isnan(v));
    }
}

// Whether the result overflows or underflows depends on the magnitude of the whole number, not on
// the exponent alone. A 1 followed by 400 zeros with "e-5" is still about 1e395, beyond the
// largest double, so it gives infinity.
TEST(FwText, ValOutOfRangeFollowsTheMagnitudeNotTheExponentSign)
{
    // A fraction too small for a double is 0, however it is written ...
    EXPECT_EQ(fw::Val("0." + std::string(400, '0') + "1"), 0.0);
    // EXPECT_EQ against 0.0 also accepts -0.0, because the two compare equal.
    EXPECT_EQ(fw::Val("-0." + std::string(400, '0') + "1"), 0.0);
    EXPECT_EQ(fw::Val("0.000001e-400"), 0.0);
    // ... and a number too large is infinite, also with a negative exponent.
    EXPECT_EQ(fw::Val("1" + std::string(400, '0') + "e-5"), kInf);
    EXPECT_EQ(fw::Val("-1" + std::string(400, '0') + "e-5"), -kInf);
    EXPECT_EQ(fw::Val("1" + std::string(400, '0')), kInf);
    // An exponent of twenty digits does not fit any integer type, yet the nonzero mantissa still
    // decides the result: infinity here, and 0 for the negative exponent below.
    EXPECT_EQ(fw::Val("0.001e99999999999999999999"), kInf);
    EXPECT_EQ(fw::Val("1000e-99999999999999999999"), 0.0);
    // In range after all: large digits, small exponent, and the other way round.
    EXPECT_DOUBLE_EQ(fw::Val("1" + std::string(400, '0') + "e-395"), 1e5);
    EXPECT_DOUBLE_EQ(fw::Val("0." + std::string(400, '0') + "1e405"), 1e4);
}

// A text of 100,000 nines stands for a number of about 1e100000, which overflows to infinity.
// Texts of that length made only of letters or only of blanks must still give 0.
TEST(FwText, ValReadsAVeryLongText)
{
    EXPECT_DOUBLE_EQ(fw::Val(std::string(100000, '9') + "x"), kInf);
    EXPECT_EQ(fw::Val(std::string(100000, 'x')), 0);
    EXPECT_EQ(fw::Val(std::string(100000, ' ')), 0);
}

// Str writes an int32 in plain decimal with a leading minus and nothing else. That includes
// INT32_MIN, whose magnitude has no positive int32.
TEST(FwText, StrOfAnIntegerIsPlainDecimal)
{
    const std::pair<int32_t, std::string> cases[] = {
        {0, "0"},
        {7, "7"},
        {10, "10"},
        {6060, "6060"},
        {65535, "65535"},
        {-5, "-5"},
        {2147483647, "2147483647"},
        {std::numeric_limits<int32_t>::min(), "-2147483648"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(fw::Str(value), text) << value;
    // The 64-bit argument, 2^40, must print as 1099511627776 with no scientific notation.
    EXPECT_EQ(fw::Str(int64_t(1) << 40), "1099511627776");
}

// Str of a double gives the shortest text that Val reads back to exactly the same double. For
// example, 0.1 prints as "0.1", and 1/3 survives the round trip under exact comparison.
TEST(FwText, StrOfADoubleReadsBack)
{
    EXPECT_EQ(fw::Str(6060.5), "6060.5");
    EXPECT_EQ(fw::Str(0.1), "0.1");
    EXPECT_EQ(fw::Val(fw::Str(1.0 / 3.0)), 1.0 / 3.0);
}

// One Format input: the value, the pattern and the text expected.
struct FormatCase {
    double value;
    std::string pattern;
    std::string text;
};

// Each "0" in the pattern stands for a digit that is always shown, and the value is rounded to the
// pattern's decimals. So 7.4 with "00" gives "07", and 100 keeps all three digits. The sign is
// written before the padding ("-05"), but a value that rounds to zero, such as -0.4 or -0.0, gives
// "00" with no minus.
TEST(FwText, FormatWithZerosGivesAtLeastThatManyDigits)
{
    const FormatCase cases[] = {
        {0, "00", "00"},
        {7, "00", "07"},
        {9, "00", "09"},
        {10, "00", "10"},
        {59, "00", "59"},
        {23, "00", "23"},
        {100, "00", "100"},
        {12345, "00", "12345"},
        {-5, "00", "-05"},
        {-0.0, "00", "00"},
        {-0.4, "00", "00"},
        {7.4, "00", "07"},
        {3, "0", "3"},
        {3, "000", "003"},
        {3.25, "00.00", "03.25"},
        {1e20, "00", "100000000000000000000"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(fw::Format(c.value, c.pattern), c.text) << c.value << " with " << c.pattern;
}

TEST(FwText, FormatWithHashesInTheFractionShowsOnlyTheDigitsThatCount)
{
    // "0" a digit always shown, "#" one shown unless it is a trailing zero;
    // with no digit left after it, the point goes too.
    const FormatCase cases[] = {
        {3.25, "0.##", "3.25"},  {3.5, "0.##", "3.5"},   {3, "0.##", "3"},
        {3.456, "0.##", "3.46"}, {2.999, "0.##", "3"},   {1234.5678, "0.###", "1234.568"},
        {0.5, "0.#", "0.5"},     {0.04, "0.#", "0"},     {3.5, "0.0#", "3.5"},
        {3.25, "0.0#", "3.25"},  {3, "0.0#", "3.0"},     {7.5, "00.#", "07.5"},
        {7, "00.#", "07"},       {-3.5, "0.##", "-3.5"}, {-0.001, "0.##", "0"},
    };
    // 2.999 rounds to 3.00 with two decimals, and dropping its trailing zeros and then the point
    // gives "3". In the same way, -0.001 rounds to zero and shows no sign.
    for (const FormatCase& c : cases)
        EXPECT_EQ(fw::Format(c.value, c.pattern), c.text) << c.value << " with " << c.pattern;
}

// Every minute or second value from 0 to 59 must give exactly two characters that read back as the
// same number.
TEST(FwText, FormatOfAllClockFieldsHasTwoDigits)
{
    for (int i = 0; i < 60; ++i) {
        const std::string text = fw::Format(double(i), "00");
        ASSERT_EQ(text.size(), 2u) << i;
        EXPECT_EQ(std::stoi(text), i);
    }
}

// NaN, both infinities, and 1e308 with 500 decimals (a text of over 800 characters) must each give
// some text. Only that the text is non-empty is checked, not what it says.
TEST(FwText, FormatOfNonFiniteNumbersDoesNotFail)
{
    EXPECT_FALSE(fw::Format(std::nan(""), "00").empty());
    EXPECT_FALSE(fw::Format(kInf, "00").empty());
    EXPECT_FALSE(fw::Format(-kInf, "00").empty());
    EXPECT_FALSE(fw::Format(1e308, "0." + std::string(500, '0')).empty());
}

TEST(FwText, DoubleToIntegerIsDefinedForEveryDouble)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    const std::pair<double, int32_t> cases[] = {
        {0, 0},
        {-0.0, 0},
        {1, 1},
        {6060, 6060},
        {6060.4, 6060},
        {6060.5, 6061},
        {6060.6, 6061},
        {0.5, 1},
        {1.5, 2},
        {2.5, 3},
        {-0.5, -1},
        {-2.5, -3},
        {-1.4, -1},
        {0.49999999999999994, 0},
        {1024.0, 1024},
        {65535.0, 65535},
        {2147483646.5, kMax},
        {2147483647.0, kMax},
        {2147483647.4, kMax},
        {2147483647.5, kMax},
        {2147483648.0, kMax},
        {1e300, kMax},
        {std::numeric_limits<double>::max(), kMax},
        {kInf, kMax},
        {-2147483648.0, kMin},
        {-2147483648.4, kMin},
        {-2147483648.5, kMin},
        {-2147483649.0, kMin},
        {-1e300, kMin},
        {-kInf, kMin},
        {std::nan(""), 0},
        {-std::nan(""), 0},
        {std::numeric_limits<double>::denorm_min(), 0},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(fw::DoubleToInteger(value), expected) << value;
}

TEST(FwText, PortTextsConvertAsTheProgramNeeds)
{
    // A port text is read with Val and then turned into an integer. So "6060.5" becomes 6061, and
    // a text with no number becomes 0.
    EXPECT_EQ(fw::DoubleToInteger(fw::Val("6060")), 6060);
    EXPECT_EQ(fw::DoubleToInteger(fw::Val("6060.5")), 6061);
    EXPECT_EQ(fw::DoubleToInteger(fw::Val("1024")), 1024);
    EXPECT_EQ(fw::DoubleToInteger(fw::Val("65535")), 65535);
    EXPECT_EQ(fw::DoubleToInteger(fw::Val("abc")), 0);
}

} // namespace
