#include "sim/SimSnapshots.h"

#include <string>

#include "sim/SimSections.h"
#include "sim/Simulation.h"

namespace sim {

namespace {

void LoadVolumeSnap(const Section& v)
{
    SimSnapshots::Get().SetEngine(SectionNumber(v, "job"), static_cast<uint32_t>(SectionNumber(v, "engine")));
}

}  // namespace

SimSnapshots& SimSnapshots::Get()
{
    static SimSnapshots* instance = new SimSnapshots();  // never destroyed, like the simulation
    return *instance;
}

SimSnapshots::SimSnapshots()
{
    Simulation::Get().RegisterModule([this] { Reset(); }, {{"volumesnap", LoadVolumeSnap}});
}

namespace {
// Registers the reset hook and the scenario section when the library loads.
const bool g_registered = (SimSnapshots::Get(), true);
}  // namespace

bool SimSnapshots::FindEngine(int64_t snapJobId, uint32_t& engineId) const
{
    auto it = m_engines.find(snapJobId);
    if (it == m_engines.end())
        return false;
    engineId = it->second;
    return true;
}

}  // namespace sim
