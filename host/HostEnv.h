#pragma once

#include <cstddef>
#include <cstdint>

struct pollfd;

// What the core's own waits ask of the host: a clock and a wait on
// descriptors that follows it. The host's (real time, poll) serves unless
// another is put in place: the one clock a test changes. Tests put one that
// runs on the stand-ins' virtual clock, so the core never asks whether it
// runs under test.
class HostEnv {
public:
    virtual ~HostEnv() = default;

    // Milliseconds on the clock the waits follow.
    virtual int64_t NowMs() = 0;
    // Waits as poll() does until one of `fds` is ready or timeoutMs (0: one
    // look) have passed on NowMs's clock: >0 ready, 0 time-out, -1 error
    // (errno set). Without descriptors it only lets the time pass.
    virtual int Poll(pollfd* fds, size_t count, int64_t timeoutMs) = 0;
    // Whether the time limit of a program run (HostProcess) is kept on this
    // clock. A clock that moves only as the code waits, which a running
    // program does not follow, answers false: the runs are then timed on the
    // host's.
    virtual bool TimesPrograms() const { return true; }

    // The environment in place.
    static HostEnv& Current();
    // Puts `env` in place (null: the host's again) and answers the one it
    // replaces; the caller keeps `env` alive while it is in place.
    static HostEnv* Use(HostEnv* env);
    // The host's own.
    static HostEnv& Host();
};
