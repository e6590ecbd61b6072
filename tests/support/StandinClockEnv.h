#pragma once

#include "host/HostEnv.h"

// The host environment the tests put in place of the host's: the core's own
// waits follow the stand-ins' clock, so that with the virtual clock on a pause
// costs no real time and its length is checked exactly. SimFixture puts it in
// place for every test.
class StandinClockEnv : public HostEnv {
public:
    int64_t NowMs() override;
    int Poll(pollfd* fds, size_t count, int64_t timeoutMs) override;
    // A program runs on real time, not on the virtual clock.
    bool TimesPrograms() const override { return false; }

    static StandinClockEnv& Get();
};
