/*
 * Sets up a RAC context's defaults and finds its nodes by instance id. Both stream counts start at
 * -1 and the object types at c_racObjectTypes. Either the RAC One Node switch or the
 * policy-managed switch turns off validation of database properties, and nothing here turns it
 * back on.
 */
#include "contexts/RacContext.h"

RacContext::RacContext()
    : m_racOneNode(false), m_policyManagedRAC(false), m_validateDBProps(false), m_dataStreams(-1), m_logStreams(-1),
      m_instancesLoaded(false), m_objectTypes(c_racObjectTypes)
{
    SetRacInstanceId(1);
}

RacContext::~RacContext()
{
    // The allocator finishes its job control before the nodes go.
    m_resourceUtil.reset();
}

void RacContext::SetRacOneNode()
{
    m_racOneNode = true;
    m_validateDBProps = false;
}

void RacContext::SetPolicyManagedRac()
{
    m_policyManagedRAC = true;
    m_validateDBProps = false;
}

TAVError RacContext::Initialize(ContextInitType_t initType)
{
    TAVError err = OraBaseContext::Initialize(initType);
    if (err.IsError())
        return TAVError(err, false);
    return TAVError::Success();
}

bool RacContext::GetKyOracleInstance(unsigned long long instanceId, KyOracleRacInstance** node)
{
    for (KyOracleRacInstance& candidate : m_racInstances) {
        // The scan is linear and stops at the first node whose id matches, so with duplicate ids
        // the later nodes are never found.
        if (candidate.GetOracleInstanceInfo(false).m_instanceId == instanceId) {
            *node = &candidate;
            return true;
        }
    }
    return false;
}
