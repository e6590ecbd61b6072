/*
 * Host is one process-wide PosixHostEnv made on first use; Use swaps in another, with null going
 * back to Host, and answers the one before.
 */
#include "common/host/HostEnv.h"

#include <atomic>

#include "common/host/PosixHostEnv.h"

namespace {
std::atomic<HostEnv*> g_current{nullptr};
}  // namespace

HostEnv& HostEnv::Host()
{
    static PosixHostEnv host;
    return host;
}

HostEnv& HostEnv::Current()
{
    HostEnv* env = g_current.load();
    return env ? *env : Host();
}

HostEnv* HostEnv::Use(HostEnv* env)
{
    HostEnv* previous = g_current.exchange(env);
    return previous ? previous : &Host();
}
