#include "sim/SimSnapshots.h"

#include <climits>
#include <string>

#include "sim/Simulation.h"

namespace sim {

namespace {

long long Number(const Section& section, const std::string& key, long long min = LLONG_MIN, long long max = LLONG_MAX)
{
    long long value = 0;
    auto it = section.find(key);
    if (it != section.end() && !ParseNumber(it->second, value, min, max))
        Simulation::Get().Log(
            {"Error", -1, "[snapshots]", "scenario value " + key + " is not a number: [" + it->second + "]"});
    return value;
}

void LoadVolumeSnap(const Section& v)
{
    SimSnapshots::Get().SetEngine(Number(v, "job"), static_cast<uint32_t>(Number(v, "engine", 0, UINT32_MAX)));
}

void LoadVsaLink(const Section& v)
{
    SimSnapshots::Get().LinkToVsa(Number(v, "child"), Number(v, "parent"), static_cast<int32_t>(Number(v, "copy")));
}

void LoadSnapMount(const Section& v)
{
    auto it = v.find("path");
    SimSnapshots::Get().SetMountPath(it == v.end() ? std::string() : it->second);
}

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
