#include "host/HostEnv.h"

#include <atomic>

#include "host/PosixHostEnv.h"

namespace {
std::atomic<HostEnv*> g_current{nullptr};
}  // namespace

HostEnv& HostEnv::Host()
{
    static PosixHostEnv host;
    return host;
}

namespace {

// Made while the library loads, before any thread can fork: a child forked
// while another thread is still making it would wait for it forever.
[[maybe_unused]] const bool g_hostMadeAtLoad = (HostEnv::Host(), true);

}  // namespace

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
