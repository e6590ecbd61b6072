/*
 * Checks WordNumber64 and WordNumber32 against one table of words. Each case says whether each
 * reader accepts the word, and the 32-bit expectation reuses the 64-bit value narrowed to int.
 * Every output starts at a preset, so a refused word must leave it untouched.
 */
#include <climits>

#include <gtest/gtest.h>

#include "common/WordNumber.h"

namespace {

// Nonzero and within int range, so a refused word that zeroed or overwrote its output would show,
// and the 32-bit copy holds the same preset.
const long long c_wordNumberPreset = 4242;

// A word is a number only when the reader takes it whole and it fits the
// width; anything else leaves the preset as it was.
TEST(WordNumberTest, ReadsOnlyAWholeNumberOfItsWidth)
{
    // value64 serves both widths and is checked only where its flag is true, so refused rows carry
    // 0.
    struct Case {
        const char* word;
        bool is64;
        long long value64;
        // True only where is64 is and the value fits int: "2147483648" passes the 64-bit reader
        // alone.
        bool is32;
    };
    // clang-format off
    const Case cases[] = {
        {"1001",                 true,  1001,      true},
        {"-3",                   true,  -3,        true},
        {"+5",                   true,  5,         true},
        {"  7",                  true,  7,         true},
        {"0",                    true,  0,         true},
        {"2147483647",           true,  INT_MAX,   true},
        {"-2147483648",          true,  INT_MIN,   true},
        {"2147483648",           true,  2147483648LL, false},
        {"-2147483649",          true,  -2147483649LL, false},
        {"9223372036854775807",  true,  LLONG_MAX, false},
        {"99999999999999999999", false, 0,         false},
        {"-99999999999999999999", false, 0,        false},
        {"0x1389",               false, 0,         false},
        {"12abc",                false, 0,         false},
        {"12 ",                  false, 0,         false},
        {"1.5",                  false, 0,         false},
        {"-",                    false, 0,         false},
        {"+",                    false, 0,         false},
        {"",                     false, 0,         false},
        {"   ",                  false, 0,         false},
        {"--5",                  false, 0,         false},
        {nullptr,                false, 0,         false},
    };
    // clang-format on
    for (const Case& c : cases) {
        // A null word gets a printable label for the trace.
        SCOPED_TRACE(c.word ? c.word : "(null)");
        long long value64 = c_wordNumberPreset;
        EXPECT_EQ(WordNumber64(c.word, value64), c.is64);
        EXPECT_EQ(value64, c.is64 ? c.value64 : c_wordNumberPreset);
        int value32 = static_cast<int>(c_wordNumberPreset);
        EXPECT_EQ(WordNumber32(c.word, value32), c.is32);
        // The cast is reached only when is32 holds, so the value fits int.
        EXPECT_EQ(value32, c.is32 ? static_cast<int>(c.value64) : static_cast<int>(c_wordNumberPreset));
    }
}

}  // namespace
