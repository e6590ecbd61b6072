/*
 * Tracks which environment variable names a test has refused. The set is created at library load
 * with a reset hook that empties it, and it registers no scenario sections.
 */
#include "sim/SimEnvironment.h"

#include "sim/Simulation.h"

namespace sim {

namespace {

const bool g_registered = (SimEnvironment::Get(), true);

}  // namespace

SimEnvironment& SimEnvironment::Get()
{
    static SimEnvironment* instance = new SimEnvironment();  // never destroyed: its hook stays registered
    return *instance;
}

SimEnvironment::SimEnvironment()
{
    Simulation::Get().RegisterModule([this] { Reset(); }, {});
}

SimEnvironment& SimEnvironment::Refuse(const std::string& name)
{
    m_refused.insert(name);
    return *this;
}

// A null name is never refused, and the check comes first so it is never turned into a string.
bool SimEnvironment::Refuses(const char* name) const { return name && m_refused.count(name) != 0; }

void SimEnvironment::Reset() { m_refused.clear(); }

}  // namespace sim
