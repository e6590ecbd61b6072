// Every platform call of either agent's post-backup information made to fail
// in turn: the Oracle information library's set-up and requests, the job
// manager's global parameter and job client, and what each agent adds.
#include <cstring>
#include <sstream>
#include <string>

#include "agent/OraInfoTestSupport.h"
#include "agentshared/BothAgents.h"
#include "appmgr/KYAppType.h"
#include "appmgr/OracleInstance.h"
#include "common/OracleProp_t.h"
#include "sim/SimAppManager.h"
#include "sim/SimOraInfo.h"
#include "support/FaultSweep.h"

namespace {

namespace call = sim::call;

const char* const c_vhName = "vh.example.com";

template <class Kind>
struct PostBackupSweepOf;

// The newer agent: a command-id data backup whose instance's properties are
// known, with the control-file piece and the database size an executable asks
// for; it reports the job's details and the instance's size too.
template <>
struct PostBackupSweepOf<NewerAgent> {
    static void Records(EvEvent& event)
    {
        sim::AppMgr().AddSubclient(ctxtest::c_subclientId, ctxtest::c_instanceId);
        sim::OraInfo().AnswerRequest("B H", "c-1234-ctl").AnswerRequest("B G", "1048576,4194304");
        // The customised environment is read once per process: read it here,
        // so that every run of the flow starts alike.
        TestAgent warm;
        auto* ctx = new TestContext();
        ctxtest::DescribeJob(*ctx, event, C::eJmBackup);
        warm.m_context.reset(ctx);
        warm.SetCustomizedEnvironment();
    }
    static SweepOutcome PostBackup(EvEvent& event)
    {
        TestAgent agent;
        auto* made = new TestContext();
        ctxtest::DescribeJob(*made, event, C::eJmBackup | C::eJmDataPhase);
        agent.m_context.reset(made);
        TestContext& ctx = *made;
        ctx.SetVHName(c_vhName);
        ctx.SetRunStatus(eRunStatusCommandId);
        ctx.SetInstanceForTest(new OracleInstance(ctxtest::c_instanceId));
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
    static void Tolerate(FaultSweep& sweep)
    {
        sweep.Tolerate(call::KYJobClient::setXmlBlob,
                       "the job-details report is informational; a refusal is not looked at");
        sweep.Tolerate(call::Instance::setLastBackupSize, "the instance's size is a hint; a refusal is only logged");
    }
};

// The older agent: a data backup of a third-party job whose instance's
// parameters are still unknown, all on its own members.
template <>
struct PostBackupSweepOf<OlderAgent> {
    static void Records(EvEvent&)
    {
        OraInfoFixture::DescribeInstance(*sim::AppMgr().FindInstance(ctxtest::c_instanceId));
    }
    static SweepOutcome PostBackup(EvEvent& event)
    {
        TestLegacyAgent one;
        one.SetEvent(&event);
        one.m_backup = OraAgentBase::c_roleBackup;
        one.m_initArgs.jobId = ctxtest::c_jobId;
        one.m_initArgs.instanceId = ctxtest::c_instanceId;
        one.m_initArgs.appType = KY_APPTYPE_ORACLE;
        std::strcpy(one.m_initArgs.serverName, c_vhName);
        one.m_backupLevel = KYBKPLEVEL_FULL;
        one.m_lastArchFName = Owned("arch_9");
        one.m_firstArchFName = Owned("arch_1");
        if (one.JobObjectInitialize(0) != 0 || one.PostBrowse() != 0)
            return SweepOutcome::Failure(one.m_firstErr);
        std::ostringstream state;
        state << "date=" << Text(one.m_archFileBkupDate) << " level=" << one.m_backupLevel
              << " user=" << Text(one.m_oraUser) << " sid=" << Text(one.m_oraSID) << " home=" << Text(one.m_oraHome)
              << " first=" << one.m_firstErr;
        return SweepOutcome::Success(state.str());
    }
    static void Tolerate(FaultSweep&) {}

private:
    static char* Owned(const char* text)
    {
        char* owned = new char[std::strlen(text) + 1];
        std::strcpy(owned, text);
        return owned;
    }
    static std::string Text(const char* text) { return text ? text : "(none)"; }
};

template <class Kind>
class PostBackupSweepTest : public BothAgentsFixture<Kind> {};

TYPED_TEST_SUITE(PostBackupSweepTest, BothAgents, AgentKindName);

TYPED_TEST(PostBackupSweepTest, PostBackupInformation)
{
    using Of = PostBackupSweepOf<TypeParam>;
    FaultSweep sweep(
        [this] {
            // Oracle's answers after a backup, and the job manager's wish to
            // have the level of a third-party job read from RMAN.
            sim::AppMgr().AddClient(ctxtest::c_clientId, "cl1", "cl1.example.com");
            sim::AppMgr().AddInstance(ctxtest::c_instanceId, ctxtest::c_clientId, KY_APPTYPE_ORACLE, "orcl");
            sim::AppMgr().SetGlobalParam("JMOracleIsToConvert3rdPartyBkpLevel", "1");
            sim::OraInfo()
                .AnswerRequest("P O", "4711")
                .AnswerRequest("R ", "14-DEC-26,1765706400")
                .AnswerRequest("Q ", "1");
            Of::Records(this->event);
        },
        [this] { return Of::PostBackup(this->event); });
    sweep.TolerateUnanswered({call::KYBkpJobClient::setOraBackupParameters, call::KYBkpJobClient::changeBkpLevelTo,
                              call::KYBkpJobClient::terminateAllSessions});
    sweep.Tolerate(call::KYJobClient::setPendingCause, "a refused pending reason is only logged");
    sweep.TolerateLoss(call::KYGlobalParam::getProperty,
                       "the job manager answers a parameter it cannot read as one that is not set: no conversion");
    Of::Tolerate(sweep);
    sweep.Run();
}

}  // namespace
