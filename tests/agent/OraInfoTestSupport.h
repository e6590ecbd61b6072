#pragma once

#include <string>
#include <vector>

#include "agentshared/OraInfoText.h"
#include "common/OracleProp_t.h"
#include "orainfo/ClOraInfo.h"
#include "sim/SimOraInfo.h"
#include "tests/agent/AgentTestSupport.h"
#include "tests/support/TimeZoneGuard.h"
#include "util/standin/KyVirtualClock.h"

// An agent of a backup job of the fixture's instance, with the instance's
// Oracle properties known, on a host two hours east of UTC.
class OraInfoFixture : public AgentFixture {
public:
    // Two hours east of UTC, no daylight saving: UTC fields read as local
    // time are 7200 s earlier.
    static constexpr const char* c_zone = "XYZ-2";
    static constexpr long long c_zoneOffset = 7200;
    static constexpr int64_t c_nowMs = 1700000000000LL;

    // An instance of home /u01/home, SID ORCL and OS user oracle that connects as "/".
    static void DescribeInstance(sim::SimInstance& record)
    {
        record.Set("oracleHome", "/u01/home")
            .Set("oracleSid", "ORCL")
            .Set("connectUser", "/")
            .Set("connectPassword", "")
            .Set("connectService", "")
            .Set("tnsAdmin", "")
            .Set("walletAuthentication", "0")
            .Set("oracleUser", "oracle");
    }

protected:
    void SetUp() override
    {
        AgentFixture::SetUp();
        KyVirtualClock::Enable(c_nowMs);
        DescribeInstance(InstanceRecord());
    }
    // A context of the given mode whose Oracle properties are loaded.
    void Start(unsigned long long mode, KYAppType appType = KY_APPTYPE_ORACLE, eRunStatus status = eRunStatusJobManager)
    {
        GiveContext(agent, mode, appType);
        Ctx(agent).SetInstanceId(c_instanceId);
        Ctx(agent).SetRunStatus(status);
        Ctx(agent).SetVHName("vh.example.com");
        Ctx(agent).AllocateOracleProp();
        OracleProp_t& prop = *Ctx(agent).GetOracleProp();
        prop.m_oracleHome = "/u01/home";
        prop.m_sid = "ORCL";
        prop.m_connectUser = "/";
        prop.m_oraOSUser = "oracle";
    }
    // The information object the agent's own requests go through, initialised.
    void Connect()
    {
        std::string user = "oracle";
        ASSERT_EQ(agent.BrowseInit(&info, &user[0], env.names, env.values), 0);
    }
    void WithJobObject() { ASSERT_EQ(agent.JobObjectInitialize(0), 0); }

    std::vector<std::string> InfoRequests() { return Requests(call::OraInfoBase::GetInfo); }
    // Pending reasons set from Oracle error codes.
    std::vector<std::string> OraPendingCodes() { return Requests(call::KYJobClient::setPendingCauseAndEvent); }
    std::string FirstErr() const { return agent.m_firstErr; }

    TimeZoneGuard zone{c_zone};
    TestAgent agent;
    ClOraInfo info;
    OraInfoText::EnvLists env;
};
