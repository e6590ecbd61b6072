#pragma once

#include "host/HostEnv.h"

// The host's clock (monotonic, so a change of the wall clock moves no
// deadline) and poll().
class PosixHostEnv : public HostEnv {
public:
    int64_t NowMs() override;
    int Poll(pollfd* fds, size_t count, int64_t timeoutMs) override;
};
