/*
 * Runs the older agent's instance-parameter read and its Unix environment fill under a fault
 * sweep, once for a plain Oracle instance and once for a RAC database. Records seeds the simulated
 * registry, the instance record and the RAC nodes before each run. Start points a fresh agent at
 * the event and at the instance that matches the application type. The run body then calls
 * InitParameters and FillUnixEnv in that order, because FillUnixEnv, given no texts, uses the
 * members InitParameters filled. A run ends in a failure, carrying the first error when the fill
 * fails, or in a success holding the joined SID, connect, home and library-path texts.
 */
#include <cstdlib>
#include <string>

#include "appmgr/KYAppType.h"
#include "appmgr/OracleRacInstanceInfo.h"
#include "sim/CallNames.h"
#include "tav/standin/PasswordCodec.h"
#include "tests/agent/AgentTestSupport.h"
#include "tests/legacy/LegacyTestSupport.h"
#include "tests/support/FaultSweep.h"

namespace {

const uint32_t c_appTypeOracle = KY_APPTYPE_ORACLE;
const uint32_t c_appTypeRac = KY_APPTYPE_ORACLE_RAC;
const long c_racInstanceId = 8;
const unsigned c_otherClientId = 3;
const uint32_t c_fendralId = 1;
const uint32_t c_appId = 5;
const int c_envEntries = 10;

// Each platform call of the older agent's environment and instance-parameter
// flow made to fail in turn: the older agent reads them into its own members,
// where the newer one leaves them to its contexts. The naming, restart and
// channel flows both agents share are swept over both.
class LegacyEnvSweepTest : public AgentFixture {
protected:
    void Records()
    {
        SeedBase();
        // A configured password key is needed for InitParameters to decrypt the connect password;
        // with none, decryption fails, as PasswordNeedsTheConfiguredKey shows.
        RegistryStore::Write("Base", "sPasswordKey", "sweep-key");
        const std::string stored = PasswordCodec::Encipher("pw");
        sim::SimInstance& instance = InstanceRecord();
        instance.Set("oracleUser", "oracle");
        instance.Set("oracleSid", "ORCL");
        instance.Set("oracleHome", "/u01/db");
        instance.Set("connectUser", "sys");
        instance.Set("connectPassword", stored);
        sim::AppMgr().AddClient(c_otherClientId, "cl2", "cl2.example.com");
        // One RAC database on the local client, given two nodes: one on another client and one on
        // c_clientId. The older agent takes the node on its own client, so that node's name
        // becomes the SID in a RAC run.
        sim::AppMgr().AddInstance(c_racInstanceId, c_clientId, c_appTypeRac, "racdb");
        for (unsigned clientId : {c_otherClientId, c_clientId}) {
            OracleRacInstanceInfo node;
            node.m_clientId = clientId;
            node.m_instanceName = "racdb" + std::to_string(clientId);
            node.m_oracleHome = "/u01/rac";
            node.m_connectUser = "sys";
            node.m_connectPassword = stored;
            sim::AppMgr().FindInstance(c_racInstanceId)->AddRacNode(node);
        }
    }
    static void Start(TestLegacyAgent& agent, EvEvent& event, uint32_t appType)
    {
        agent.SetEvent(&event);
        agent.m_initArgs.jobId = c_jobId;
        agent.m_initArgs.fdId = c_fendralId;
        agent.m_initArgs.appId = c_appId;
        agent.m_initArgs.appType = appType;
        // The RAC type selects the RAC database's id; any other type selects the fixture's plain
        // instance.
        agent.m_initArgs.instanceId = appType == c_appTypeRac ? c_racInstanceId : c_instanceId;
        agent.m_dataBackup = true;
    }
    // Maps a null member to "(null)", so an unset member still gives a fixed piece of the outcome
    // text.
    static std::string Text(const char* text) { return text ? text : "(null)"; }
};

TEST_F(LegacyEnvSweepTest, InstanceParametersAndEnvironment)
{
    for (const uint32_t appType : {c_appTypeOracle, c_appTypeRac}) {
        SCOPED_TRACE(appType);
        FaultSweep sweep([&] { Records(); },
                         [&] {
                             TestLegacyAgent agent;
                             Start(agent, event, appType);
                             if (agent.InitParameters() != 0)
                                 return SweepOutcome::Failure();
                             // Zeroed, so entries the fill leaves unset stay null and freeing them
                             // below does nothing.
                             char* names[c_envEntries] = {};
                             char* values[c_envEntries] = {};
                             const int filled = agent.FillUnixEnv(names, values, nullptr, nullptr, nullptr);
                             // Built before the loop frees the entries, since values[2], the
                             // library path, is one of them.
                             std::string state = Text(agent.m_oraSID) + "|" + Text(agent.m_oraConnect) + "|" +
                                                 Text(agent.m_oraHome) + "|" + Text(values[2]);
                             for (int i = 0; i < c_envEntries; ++i) {
                                 std::free(names[i]);
                                 std::free(values[i]);
                             }
                             // Checked only after the entries are freed, so a failing fill still
                             // releases what it allocated.
                             if (filled != 0)
                                 return SweepOutcome::Failure(agent.m_firstErr);
                             return SweepOutcome::Success(state);
                         });
        sweep.Run();
    }
}

}  // namespace
