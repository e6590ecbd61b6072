/*
 * Checks sim::ParseNumber and sim::ParseUnsigned: text is taken only when all of it is one decimal
 * or 0x-hex number with an optional sign, and a leading zero still reads as decimal. A value that
 * is refused, or that falls out of range, leaves the output untouched. The tests seed that output
 * with c_untouched to prove no write happened.
 */
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "sim/Simulation.h"

namespace {

// This value differs from every value a taken case expects, so a write on a refused case cannot go
// unnoticed.
const long long c_untouched = 12345;

// The whole text is the number or nothing is taken: a zero byte or any other
// character after the digits refuses it, and the value is left alone.
TEST(ParseNumberTest, WholeTextOrNothing)
{
    // "9223372036854775808" is one past LLONG_MAX and is refused, not clamped. The embedded-NUL
    // strings are built with explicit lengths, so the NUL and the bytes after it belong to the
    // text. A parser that stopped at the NUL would wrongly take "4" or 0x1F.
    struct Case {
        std::string text;
        bool taken;
        long long value;
    } cases[] = {
        {"42", true, 42},
        {"-7", true, -7},
        {"+7", true, 7},
        {"010", true, 10},
        {"0x1F", true, 31},
        {"-0x10", true, -16},
        {"9223372036854775807", true, LLONG_MAX},
        {"9223372036854775808", false, 0},
        {"", false, 0},
        {" 4", false, 0},
        {"4 ", false, 0},
        {"0x", false, 0},
        {"4junk", false, 0},
        {std::string("4\0junk", 6), false, 0},
        {std::string("4\0", 2), false, 0},
        {std::string("0x1F\0"
                     "9",
                     6),
         false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        long long value = c_untouched;
        // Both the verdict and the output are checked for each case, so a parse that writes a
        // partial result before refusing also fails.
        EXPECT_EQ(sim::ParseNumber(c.text, value), c.taken);
        EXPECT_EQ(value, c.taken ? c.value : c_untouched);
    }
}

// The overload with bounds takes each bound itself but not one past it. A refusal keeps whatever
// the output held before, here INT32_MIN from the first call.
TEST(ParseNumberTest, BoundsAreInclusive)
{
    long long value = c_untouched;
    EXPECT_TRUE(sim::ParseNumber("-2147483648", value, INT32_MIN, INT32_MAX));
    EXPECT_EQ(value, INT32_MIN);
    EXPECT_FALSE(sim::ParseNumber("2147483648", value, INT32_MIN, INT32_MAX));
    EXPECT_EQ(value, INT32_MIN);
}

TEST(ParseNumberTest, UnsignedTakesTheWholeTextToo)
{
    // "-1" wraps to ULLONG_MAX, yet "-9223372036854775809", below LLONG_MIN, is refused. "7\0" "1"
    // is split into two literals so that \0 and 1 do not merge into the single octal escape \01;
    // its length of 3 counts 7, NUL and 1.
    struct Case {
        std::string text;
        bool taken;
        unsigned long long value;
    } cases[] = {
        {"18446744073709551615", true, ULLONG_MAX},
        {"18446744073709551616", false, 0},
        {"-1", true, ULLONG_MAX},
        {"-9223372036854775809", false, 0},
        {"0xffffffffffffffff", true, ULLONG_MAX},
        {std::string("7\0"
                     "1",
                     3),
         false, 0},
        {std::string("-1\0", 3), false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        unsigned long long value = c_untouched;
        EXPECT_EQ(sim::ParseUnsigned(c.text, value), c.taken);
        EXPECT_EQ(value, c.taken ? c.value : static_cast<unsigned long long>(c_untouched));
    }
}

}  // namespace
