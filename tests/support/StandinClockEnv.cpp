/*
 * Routes the host environment's clock and poll to KyGetTimeMs and KyVirtualClock::Poll, through
 * one function-local instance that Get hands out.
 */
#include "tests/support/StandinClockEnv.h"

#include "util/KyTime.h"
#include "util/standin/KyVirtualClock.h"

int64_t StandinClockEnv::NowMs() { return KyGetTimeMs(); }

int StandinClockEnv::Poll(pollfd* fds, size_t count, int64_t timeoutMs)
{
    return KyVirtualClock::Poll(fds, count, timeoutMs);
}

StandinClockEnv& StandinClockEnv::Get()
{
    static StandinClockEnv env;
    return env;
}
