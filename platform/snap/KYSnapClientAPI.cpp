/*
 * Answers a volume-snapshot query: the query's fields go to sim::Hit, then the engine recorded for
 * the snapshot job in sim::Snapshots() fills m_snapEngineId.
 */
#include "snap/KYSnapClientAPI.h"

#include <string>

#include "sim/SimSnapshots.h"
#include "sim/Simulation.h"

bool KYSnapClientAPI::getVolumeSnaps(SMVolSnapInfo& info)
{
    if (sim::Hit(sim::call::KYSnapClientAPI::getVolumeSnaps,
                 {std::to_string(info.m_jobId), std::to_string(info.m_snapJobId), std::to_string(info.m_fendralId),
                  std::to_string(info.m_snapActionFlags), std::to_string(info.m_retrieveValidFlags)}))
        return false;
    uint32_t engine = 0;
    // An unknown snapshot job returns false and leaves m_snapEngineId as it was.
    if (!sim::Snapshots().FindEngine(static_cast<int64_t>(info.m_snapJobId), engine))
        return false;
    info.m_snapEngineId = engine;
    return true;
}
