#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "appmgr/KYAppType.h"
#include "contexts/RacContext.h"
#include "jobmgr/EvRstTask.h"
#include "sim/SimAppManager.h"
#include "sim/SimRac.h"
#include "tests/contexts/InstanceContextTestSupport.h"

// Test access to the state that the base context's initialisation and
// restore lookup set.
class OpenRacContext : public RacContext {
public:
    void SetValidate(bool value) { m_validate = value; }
    void SetDstInstanceIdForTest(long id) { m_dstInstanceId = id; }
    void AddNode(const KyOracleRacInstance& node) { m_racInstances.push_back(node); }
    std::vector<KyOracleRacInstance>& Nodes() { return m_racInstances; }
    void SetSubclientStreams(int32_t data, int32_t log)
    {
        m_dataStreams = data;
        m_logStreams = log;
    }
};

// The RAC database of scenarios/RacThreeNodes.scenario, on this host's node1:
// instance 100 of client 10 with nodes 101 (node1, open), 102 (node2,
// mounted) and 103 (node3, down), subclient 50, and backup job 1234's grant.
class RacContextFixture : public InstanceContextFixture {
protected:
    static constexpr long c_racInstanceId = 100;
    static constexpr long c_racSubclientId = 50;
    static constexpr unsigned long long c_racAppType = KY_APPTYPE_ORACLE_RAC;

    void SetUp() override
    {
        InstanceContextFixture::SetUp();
        LoadRacScenario();
    }

    void LoadRacScenario()
    {
        RegistryStore::Write("Base", "sClientName", "node1");
        std::ifstream in(std::string(ORA_TEST_SOURCE_DIR) + "/contexts/scenarios/RacThreeNodes.scenario");
        ASSERT_TRUE(in.good());
        std::stringstream text;
        text << in.rdbuf();
        Load(text.str());
    }

    // A fresh simulated server for the next case of a table (the registry
    // stays); the faults the case armed must have fired.
    void Fresh()
    {
        ExpectArmedFaultsFired();
        Sim().Reset();
        Load(BaseScenario());
        LoadRacScenario();
    }

    // A RAC context of the scenario's subclient, as the factory leaves it.
    std::unique_ptr<OpenRacContext> Rac(unsigned long long jobMode)
    {
        std::unique_ptr<OpenRacContext> ctx = Make<OpenRacContext>(jobMode, KY_APPTYPE_ORACLE_RAC);
        ctx->SetSubclientId(c_racSubclientId);
        return ctx;
    }

    // The same, initialised.
    std::unique_ptr<OpenRacContext> InitializedRac(unsigned long long jobMode)
    {
        std::unique_ptr<OpenRacContext> ctx = Rac(jobMode);
        TAVError err = ctx->Initialize(eContextInitFull);
        EXPECT_FALSE(err.IsError()) << err.GetErrorStr();
        return ctx;
    }

    // "id:allocated" of each node, in list order.
    static std::string NodeList(const RacContext& ctx)
    {
        std::string out;
        for (const auto& node : ctx.GetRacInstances()) {
            KyOracleRacInstance copy = node;
            out += (out.empty() ? "" : " ") + std::to_string(copy.GetOracleInstanceInfo(true).m_instanceId) + ":" +
                   std::to_string(node.GetAllocatedStream());
        }
        return out;
    }

    // The first argument of every major event raised so far (message ids).
    std::vector<std::string> EventIds() const
    {
        std::vector<std::string> ids;
        for (const auto& c : sim::Simulation::Get().CallsTo(call::EvEvent::MajorEvent))
            ids.push_back(c.args.at(0));
        return ids;
    }
};
