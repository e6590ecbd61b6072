/*
 * Checks the procstat parsers for a process status line and for the system statistics' btime line.
 * It also checks StartMinute, which adds boot time to start ticks divided by the tick rate, rounds
 * down to a minute and falls back to the current minute. c_none (-1) stands for a value that could
 * not be read.
 */
#include <climits>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "util/KyProcessTime.h"
#include "util/standin/ProcessStat.h"

namespace {

const long long c_none = -1;
const long c_ticksPerSecond = 100;
const long long c_now = 1700000123;
// This is c_now rounded down to a minute: 1700000123 leaves 23 over 60.
const long long c_nowMinute = 1700000100;

// A status line whose 22nd field is `start`, with a command that holds what a
// command may: blanks and parentheses.
std::string SelfStat(const std::string& start)
{
    // The command "a) b (c)" holds ") " and blanks, so the parser must close the command at its
    // last ")". The loop then supplies fields 4 to 21.
    std::string line = "4242 (a) b (c)) S";
    for (int field = 4; field < 22; ++field)
        line += " " + std::to_string(field);
    return line + " " + start + " 23 24\n";
}

}  // namespace

TEST(ProcessStatTest, StartTicksAreTheWholeTwentySecondField)
{
    const struct {
        const char* what;
        std::string line;
        long long ticks;
    } cases[] = {
        {"ticks", SelfStat("12345"), 12345},
        {"zero", SelfStat("0"), 0},
        {"the largest", SelfStat("9223372036854775807"), LLONG_MAX},
        {"beyond a long long", SelfStat("9223372036854775808"), c_none},
        {"negative", SelfStat("-5"), c_none},
        {"digits and more", SelfStat("12abc"), c_none},
        {"no command", "1 2 3", c_none},
        {"too few fields", "1 (a) S 4 5", c_none},
        {"empty", "", c_none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(procstat::StartTicks(c.line), c.ticks);
    }
}

TEST(ProcessStatTest, BootTimeIsTheWholeBtimeValue)
{
    const struct {
        const char* what;
        const char* text;
        long long boot;
    } cases[] = {
        {"among other lines", "cpu 1 2 3\nbtime 1699990000\nprocesses 7\n", 1699990000},
        {"last line without newline", "cpu 1\nbtime 5", 5},
        {"negative", "btime -5\n", c_none},
        {"digits and more", "btime 5x\n", c_none},
        {"a second word", "btime 5 6\n", c_none},
        {"beyond a long long", "btime 99999999999999999999\n", c_none},
        {"a longer key", "btimex 5\n", c_none},
        {"missing", "cpu 1 2 3\n", c_none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(procstat::BootTime(c.text), c.boot);
    }
}

// A start no clock can tell (beyond any time, or from values that are none)
// gives the current minute, never a number that overflowed.
TEST(ProcessStatTest, StartMinuteFallsBackToNow)
{
    const struct {
        const char* what;
        long long boot;
        long long ticks;
        long ticksPerSecond;
        long long minute;
    } cases[] = {
        {"boot and ticks", 1699990000, 6050, c_ticksPerSecond, 1699990020},
        {"no boot time", c_none, 6050, c_ticksPerSecond, c_nowMinute},
        {"boot time 0", 0, 6050, c_ticksPerSecond, c_nowMinute},
        {"no ticks", 1699990000, c_none, c_ticksPerSecond, c_nowMinute},
        {"no tick rate", 1699990000, 6050, 0, c_nowMinute},
        {"a sum beyond any time", LLONG_MAX - 10, LLONG_MAX, c_ticksPerSecond, c_nowMinute},
        {"the largest sum", LLONG_MAX - 100, 100 * c_ticksPerSecond, c_ticksPerSecond, LLONG_MAX - LLONG_MAX % 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(procstat::StartMinute(c.boot, c.ticks, c.ticksPerSecond, c_now), c.minute);
    }
}

TEST(ProcessStatTest, ThisProcessStartedOnAWholeMinuteNotAfterNow)
{
    const long long start = GetProcessTimeRoundedOffInMinutes();
    EXPECT_EQ(start % 60, 0);
    EXPECT_GT(start, 0);
    // The start can be no later than the wall clock read after it.
    EXPECT_LE(start, static_cast<long long>(std::time(nullptr)));
}
