#include <sstream>
#include <string>

#include "agent/AgentTestSupport.h"
#include "appmgr/KYAppType.h"
#include "appmgr/OracleInstance.h"
#include "common/OracleProp_t.h"
#include "sim/SimOraInfo.h"
#include "support/FaultSweep.h"

// Every platform call of the post-backup information made to fail in turn:
// the Oracle information library's set-up and requests, the job manager's
// global parameter and job client, the instance's size.
namespace {

typedef OraBaseContext C;

const char* const c_vhName = "vh.example.com";

class PostBackupSweepTest : public AgentFixture {
protected:
    // Oracle's answers after a backup, and the job manager's wish to have the
    // level of a third-party job read from RMAN.
    void Seed()
    {
        sim::AppMgr().AddClient(c_clientId, "cl1", "cl1.example.com");
        sim::AppMgr().AddInstance(c_instanceId, c_clientId, KY_APPTYPE_ORACLE, "orcl");
        sim::AppMgr().AddSubclient(c_subclientId, c_instanceId);
        sim::AppMgr().SetGlobalParam("JMOracleIsToConvert3rdPartyBkpLevel", "1");
        sim::OraInfo()
            .AnswerRequest("P O", "4711")
            .AnswerRequest("R ", "14-DEC-26,1765706400")
            .AnswerRequest("B H", "c-1234-ctl")
            .AnswerRequest("Q ", "1")
            .AnswerRequest("B G", "1048576,4194304");
        // The customised environment is read once per process: read it here,
        // so that every run of the flow starts alike.
        TestAgent warm;
        GiveContext(warm, C::eJmBackup);
        warm.SetCustomizedEnvironment();
    }

    // The post-backup information of a command-id data backup, then the
    // database size an executable asks for.
    SweepOutcome PostBackup()
    {
        TestAgent agent;
        GiveContext(agent, C::eJmBackup | C::eJmDataPhase);
        TestContext& ctx = Ctx(agent);
        ctx.SetVHName(c_vhName);
        ctx.SetRunStatus(eRunStatusCommandId);
        ctx.SetInstanceForTest(new OracleInstance(c_instanceId));
        ctx.SetBkpLevel(KYBKPLEVEL_FULL);
        ctx.SetLastArchFileName("arch_9");
        ctx.SetFirstArchFileName("arch_1");
        ctx.AllocateOracleProp();
        ctx.GetOracleProp()->m_oraOSUser = "oracle";
        agent.m_pieceStore.AddPiece("p1", ArchiveFileId_t(), 1, 10);
        std::string text;
        if (agent.JobObjectInitialize(0, &text) != 0)
            return SweepOutcome::Failure(text);
        if (agent.DoPostBackupBrowse() != 0 || agent.GetDatabaseSize() != 0)
            return SweepOutcome::Failure(agent.m_firstErr);
        std::ostringstream state;
        state << "date=" << ctx.GetArchFileBkpDate() << " done=" << ctx.GetBackupCompletionTime()
              << " ctl=" << ctx.GetCtrlFileBackupPiece() << " level=" << ctx.GetBkpLevel()
              << " size=" << ctx.GetDataSize() << "/" << ctx.GetMaxSize() << " first=" << agent.m_firstErr;
        return SweepOutcome::Success(state.str());
    }
};

TEST_F(PostBackupSweepTest, PostBackupInformation)
{
    FaultSweep sweep([this] { Seed(); }, [this] { return PostBackup(); });
    sweep.TolerateUnanswered({call::KYBkpJobClient::setOraBackupParameters, call::KYBkpJobClient::changeBkpLevelTo,
                              call::KYBkpJobClient::terminateAllSessions});
    sweep.Tolerate(call::KYJobClient::setPendingCause, "a refused pending reason is only logged");
    sweep.Tolerate(call::KYJobClient::setXmlBlob,
                   "the job-details report is informational; a refusal is not looked at");
    sweep.Tolerate(call::Instance::setLastBackupSize, "the instance's size is a hint; a refusal is only logged");
    sweep.TolerateLoss(call::KYGlobalParam::getProperty,
                       "the job manager answers a parameter it cannot read as one that is not set: no conversion");
    sweep.Run();
}

}  // namespace
