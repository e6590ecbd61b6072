/*
 * Maps a RAC node record's status to the instance-status enum and picks, in list order, the first
 * node whose database is mounted or open.
 */
#include "context/RacNodeStatus.h"

#include "appmgr/OracleRacInstanceInfo.h"

OracleRACInstaneStatus RacInstanceStatusOf(const OracleRacInstanceInfo& info)
{
    return static_cast<OracleRACInstaneStatus>(static_cast<int32_t>(static_cast<uint32_t>(info.m_status)));
}

bool RacNodeCanServe(OracleRACInstaneStatus status)
{
    // Relies on 93..96 being contiguous: mounted and the three open states pass, while 90..92 and
    // any value outside the enum fail.
    return status >= eRacInstMounted && status <= eRacInstReadOnlyWithApply;
}

const OracleRacInstanceInfo* FirstServingRacNode(const std::vector<OracleRacInstanceInfo>& nodes)
{
    for (const OracleRacInstanceInfo& node : nodes)
        if (RacNodeCanServe(RacInstanceStatusOf(node)))
            return &node;
    return nullptr;
}
