#include "sim/SimSnapshots.h"

#include <cstdint>
#include <string>

#include "sim/Simulation.h"

namespace sim {

namespace {

void LoadVolumeSnap(const Section& v)
{
    SimSnapshots::Get().SetEngine(v.Id("job"), static_cast<uint32_t>(v.Unsigned("engine", UINT32_MAX)));
}

void LoadVsaLink(const Section& v) { SimSnapshots::Get().LinkToVsa(v.Id("child"), v.Id("parent"), v.Int32("copy")); }

void LoadSnapMount(const Section& v) { SimSnapshots::Get().SetMountPath(v.Text("path")); }

}  // namespace

SimSnapshots& SimSnapshots::Get()
{
    static SimSnapshots* instance = new SimSnapshots();  // never destroyed, like the simulation
    return *instance;
}

SimSnapshots::SimSnapshots()
{
    Simulation::Get().RegisterModule(
        [this] { Reset(); }, {{"volumesnap", LoadVolumeSnap}, {"vsalink", LoadVsaLink}, {"snapmount", LoadSnapMount}});
}

namespace {
// Registers the reset hook and the scenario sections when the library loads.
const bool g_registered = (SimSnapshots::Get(), true);
}  // namespace

void SimSnapshots::Reset()
{
    m_engines.clear();
    m_vsaLinks.clear();
    m_mountPath.clear();
}

bool SimSnapshots::FindEngine(int64_t snapJobId, uint32_t& engineId) const
{
    auto it = m_engines.find(snapJobId);
    if (it == m_engines.end())
        return false;
    engineId = it->second;
    return true;
}

SimSnapshots& SimSnapshots::LinkToVsa(int64_t childArchFileId, int64_t parentIndexArchFileId, int32_t vsaCopyId)
{
    m_vsaLinks[childArchFileId] = {parentIndexArchFileId, vsaCopyId};
    return *this;
}

const SimVsaLink* SimSnapshots::FindVsaLink(int64_t childArchFileId) const
{
    auto it = m_vsaLinks.find(childArchFileId);
    return it == m_vsaLinks.end() ? nullptr : &it->second;
}

}  // namespace sim
