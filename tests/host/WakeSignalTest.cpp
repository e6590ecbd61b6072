#include <cstdint>
#include <thread>
#include <vector>

#include "host/WakeSignal.h"
#include "tests/support/SimFixture.h"
#include "util/KyTime.h"
#include "util/standin/KyVirtualClock.h"

namespace {

class WakeSignalTest : public SimFixture {};

// Nothing raised, a wait lasts its time on the clock the core's waits follow;
// a raise, before the wait or during it, ends it at once and is used up.
TEST_F(WakeSignalTest, AWaitEndsWithARaiseOrItsTime)
{
    KyVirtualClock::Enable();
    WakeSignal wake;
    int64_t before = KyGetTimeMs();
    EXPECT_FALSE(wake.Wait(3000));
    EXPECT_EQ(KyGetTimeMs() - before, 3000);

    wake.Raise();
    wake.Raise();
    before = KyGetTimeMs();
    EXPECT_TRUE(wake.Wait(3000));
    EXPECT_EQ(KyGetTimeMs(), before);
    EXPECT_FALSE(wake.Wait(0));

    KyVirtualClock::Disable();
    std::thread raiser([&] { wake.Raise(); });
    EXPECT_TRUE(wake.Wait(60000));
    raiser.join();
}

// A wait that also looks for something ends with what comes first: the find,
// a raise, or its time; it looks at once and then every lookEveryMs.
TEST_F(WakeSignalTest, WaitOrFindEndsWithTheFindARaiseOrItsTime)
{
    const int64_t c_waitMs = 30;
    const int64_t c_lookEveryMs = 2;
    struct Case {
        const char* name;
        int foundOnLook;  // 0: never
        bool raised;
        WakeSignal::Outcome outcome;
        int looks;
        int64_t elapsedMs;
    } cases[] = {
        {"found at once", 1, false, WakeSignal::eFound, 1, 0},
        {"found on the third look", 3, false, WakeSignal::eFound, 3, 2 * c_lookEveryMs},
        {"raised", 0, true, WakeSignal::eRaised, 1, 0},
        {"nothing", 0, false, WakeSignal::eTimedOut, c_waitMs / c_lookEveryMs + 1, c_waitMs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KyVirtualClock::Enable();
        WakeSignal wake;
        if (c.raised)
            wake.Raise();
        int looks = 0;
        const int64_t before = KyGetTimeMs();
        EXPECT_EQ(wake.WaitOrFind(c_waitMs, c_lookEveryMs, [&] { return ++looks == c.foundOnLook; }), c.outcome);
        EXPECT_EQ(looks, c.looks);
        EXPECT_EQ(KyGetTimeMs() - before, c.elapsedMs);
    }
}

}  // namespace
