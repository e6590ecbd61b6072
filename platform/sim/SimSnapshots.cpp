/*
 * Stores the snapshot records that the simulated services answer: the engine per snapshot job, the
 * VSA link per child archive file, and one mount path. Three free loader functions read the
 * [volumesnap], [vsalink] and [snapmount] sections into the singleton through Get. The constructor
 * registers these loaders together with the reset hook, and the namespace-level initializer after
 * it forces that construction when the library loads.
 */
#include "sim/SimSnapshots.h"

#include <cstdint>
#include <string>

#include "sim/Simulation.h"

namespace sim {

namespace {

void LoadVolumeSnap(const Section& v)
{
    const int64_t job = v.Id("job");
    // When the engine key is left out, the record holds UINT32_MAX, and FindEngine still succeeds
    // for the job because only the record's presence is checked.
    const auto engine = static_cast<uint32_t>(v.Unsigned("engine", UINT32_MAX));
    if (!v.Failed() && v.Once("job", std::to_string(job), "the engine of job " + std::to_string(job)))
        SimSnapshots::Get().SetEngine(job, engine);
}

void LoadVsaLink(const Section& v)
{
    const int64_t child = v.Id("child");
    const int64_t parent = v.Id("parent");
    const int32_t copy = v.Int32("copy");
    // There is one link per child archive file within a file; LinkToVsa itself overwrites, so a
    // later file replaces an earlier link.
    if (!v.Failed() && v.Once("child", std::to_string(child), "the link of archive file " + std::to_string(child)))
        SimSnapshots::Get().LinkToVsa(child, parent, copy);
}

// The one mount path of the snapshots.
void LoadSnapMount(const Section& v)
{
    // Every section passes the same empty identity to Once, so only the first [snapmount] of a
    // file sets the path. An empty path means the handler finds no volume.
    if (v.Once("", "", "this section"))
        SimSnapshots::Get().SetMountPath(v.Text("path"));
}

}  // namespace

SimSnapshots& SimSnapshots::Get()
{
    static SimSnapshots* instance = new SimSnapshots();  // never destroyed, like the simulation
    return *instance;
}

SimSnapshots::SimSnapshots()
{
    Simulation::Get().RegisterModule([this] { Reset(); }, {{"volumesnap", {"job", "engine"}, LoadVolumeSnap},
                                                           {"vsalink", {"child", "parent", "copy"}, LoadVsaLink},
                                                           {"snapmount", {"path"}, LoadSnapMount}});
}

namespace {
// Registers the reset hook and the scenario sections when the library loads.
const bool g_registered = (SimSnapshots::Get(), true);
}  // namespace

void SimSnapshots::Reset()
{
    m_engines.clear();
    m_vsaLinks.clear();
    // Clearing the path brings back the answer that no volume can be mounted.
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
    // The pointer stays valid until Reset, because later LinkToVsa inserts into a std::map do not
    // move existing elements.
    return it == m_vsaLinks.end() ? nullptr : &it->second;
}

}  // namespace sim
