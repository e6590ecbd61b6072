/*
 * Checks the time functions under KyVirtualClock, where a sleep or a poll time-out moves a
 * millisecond clock at once and each is tallied apart. Also checks the text of CXqError values
 * built by FXErrorUtil::ErrorErrNo.
 */
#include "util/KyTime.h"

#include <poll.h>
#include <unistd.h>

#include "tests/support/SimFixture.h"
#include "util/CXqError.h"
#include "util/FXErrorUtil.h"
#include "util/standin/KyVirtualClock.h"

class UtilCoreTest : public SimFixture {};

TEST_F(UtilCoreTest, VirtualSleepAdvancesTheClockAtOnce)
{
    KyVirtualClock::Enable(1000000);
    const int64_t before = KyGetTimeMs();
    KyMilliSleep(120000);
    EXPECT_EQ(KyGetTimeMs() - before, 120000);
    // KyGetTime is in whole seconds: 1120000 ms gives 1120.
    EXPECT_EQ(KyGetTime(), (1000000 + 120000) / 1000);
    EXPECT_EQ(KyVirtualClock::SleptMs(), 120000);
    EXPECT_EQ(KyVirtualClock::PolledMs(), 0);
}

// A wait for a peer moves the virtual clock by its time-out, to the
// millisecond (one under a second, one across whole seconds), but is no sleep
// of the code's: however long the real wait took, the slept total stays exact.
TEST_F(UtilCoreTest, VirtualPollMovesTheClockApartFromTheSleeps)
{
    int quiet[2];
    ASSERT_EQ(::pipe(quiet), 0);
    // The values 999, 1000 and 1001 straddle a second. For example, 1000000 + 250 + 999 = 1001249
    // ms, which is 1001 seconds.
    for (const int64_t timeoutMs : {1, 300, 999, 1000, 1001, 2500, 10000}) {
        SCOPED_TRACE(timeoutMs);
        KyVirtualClock::Enable(1000000);
        KyMilliSleep(250);
        // The write end stays open and nothing is written, so the read end never becomes ready and
        // the poll ends with 0 by its time-out.
        pollfd nothing{quiet[0], POLLIN, 0};
        EXPECT_EQ(KyVirtualClock::Poll(&nothing, 1, timeoutMs), 0);
        EXPECT_EQ(KyGetTimeMs(), 1000000 + 250 + timeoutMs);
        EXPECT_EQ(KyGetTime(), (1000000 + 250 + timeoutMs) / 1000);
        EXPECT_EQ(KyVirtualClock::SleptMs(), 250);
        EXPECT_EQ(KyVirtualClock::PolledMs(), timeoutMs);
    }
    ::close(quiet[0]);
    ::close(quiet[1]);
}

TEST_F(UtilCoreTest, ErrorErrNoKeepsLocationAndMessage)
{
    // The message goes through "%s", so the "%" in "100% done." is printed and not read as a
    // format.
    const CXqError error = FXErrorUtil::ErrorErrNo(FXCodeLocation("F.cpp", "int F()", 42), 1627, "%s", "100% done.");
    EXPECT_TRUE(error.IsError());
    ASSERT_NE(error.Detail(), nullptr);
    EXPECT_EQ(error.Detail()->message, "100% done.");
    EXPECT_EQ(error.Detail()->line, 42);
    EXPECT_NE(error.AsString().find("1627"), std::string::npos);
    CXqError copy;
    copy = error;
    // The assigned copy points at the same detail as the original; no second one is made.
    EXPECT_EQ(copy.Detail(), error.Detail());
    EXPECT_FALSE(CXqError::Success().IsError());
    EXPECT_EQ(CXqError::Success().AsString(), "");
}

TEST_F(UtilCoreTest, ErrorTextNamesNumberLocationAndMessage)
{
    struct Case {
        CXqError error;
        std::string text;
    };
    // Null file and function names print as empty text, and the least int prints in full. An error
    // with no location prints only its number.
    const Case cases[] = {
        {FXErrorUtil::ErrorErrNo(FXCodeLocation("F.cpp", "int F()", 42), 1627, "%s", "100% done."),
         "error 1627 at int F() (F.cpp:42): 100% done."},
        {FXErrorUtil::ErrorErrNo(FXCodeLocation(nullptr, nullptr, -1), -2147483647 - 1, nullptr),
         "error -2147483648 at  (:-1): "},
        {CXqError(-3, nullptr), "error -3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.error.AsString(), c.text);
}
