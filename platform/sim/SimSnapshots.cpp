#include "sim/SimSnapshots.h"

#include "sim/Simulation.h"

namespace sim {

namespace {

const bool g_registered = (SimSnapshots::Get(), true);

long long Number(const Section& section, const std::string& key)
{
    long long value = 0;
    auto it = section.find(key);
    if (it != section.end() && !ParseNumber(it->second, value))
        Simulation::Get().Log({"Error", -1, "[vsalink]", "scenario value " + key + " is not a number: [" + it->second + "]"});
    return value;
}

}  // namespace

SimSnapshots& SimSnapshots::Get()
{
    static SimSnapshots* instance = new SimSnapshots();
    return *instance;
}

SimSnapshots::SimSnapshots()
{
    Simulation::Get().RegisterModule(
        [this] { Reset(); },
        {{"vsalink",
          [this](const Section& v) {
              LinkToVsa(Number(v, "child"), Number(v, "parent"), static_cast<int32_t>(Number(v, "copy")));
          }},
         {"snapmount", [this](const Section& v) {
              auto it = v.find("path");
              SetMountPath(it == v.end() ? std::string() : it->second);
          }}});
}

void SimSnapshots::Reset()
{
    m_vsaLinks.clear();
    m_mountPath.clear();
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
