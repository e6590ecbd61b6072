/*
 * Runs the older agent's post-backup step once for each fault the sweep injects. Seed fills the
 * simulated application manager and Oracle information library with one client, one Oracle
 * instance, the conversion global parameter and three scripted answers. PostBackup builds a fresh
 * agent for a third-party data backup, sets up its job object and calls PostBrowse. It returns
 * either the first error text or one line holding the date, level, user, SID, home and first
 * error. The test then names the calls whose failure is tolerated, each with its stated reason,
 * and runs the sweep.
 */
#include <cstring>
#include <sstream>
#include <string>

#include "agent/AgentTestSupport.h"
#include "agent/OraInfoTestSupport.h"
#include "appmgr/KYAppType.h"
#include "legacy/LegacyTestSupport.h"
#include "sim/SimAppManager.h"
#include "sim/SimOraInfo.h"
#include "support/FaultSweep.h"

// Every platform call of the older agent's post-backup information made to
// fail in turn: the instance's records, the Oracle information library's
// set-up and requests, the job manager's global parameter and job client.
namespace {

// Copied into the init arguments' server name with strcpy, so it must fit that buffer.
const char* const c_vhName = "vh.example.com";

class LegacyPostBackupSweepTest : public AgentFixture {
protected:
    void Seed()
    {
        sim::AppMgr().AddClient(c_clientId, "cl1", "cl1.example.com");
        sim::AppMgr().AddInstance(c_instanceId, c_clientId, KY_APPTYPE_ORACLE, "orcl");
        OraInfoFixture::DescribeInstance(InstanceRecord());
        // With this parameter set, a run whose getProperty read is lost differs only in skipping
        // the conversion, and the sweep tolerates that loss.
        sim::AppMgr().SetGlobalParam("JMOracleIsToConvert3rdPartyBkpLevel", "1");
        sim::OraInfo()
            .AnswerRequest("P O", "4711")
            .AnswerRequest("R ", "14-DEC-26,1765706400")
            .AnswerRequest("Q ", "1");
    }

    // Heap copy sized strlen+1 for the terminator, allocated with new[], so whoever owns it must
    // release it with delete[].
    static char* Owned(const char* text)
    {
        char* owned = new char[std::strlen(text) + 1];
        std::strcpy(owned, text);
        return owned;
    }

    // Streaming a null char* is undefined, so a member that a faulted run left unset is printed as
    // "(none)".
    static std::string Text(const char* text) { return text ? text : "(none)"; }

    // An older executable's data backup of a third-party job: the instance's
    // parameters still unknown, its first and last archive files named.
    SweepOutcome PostBackup()
    {
        // A new agent on each call, so every faulted run starts from the same member values rather
        // than from what an earlier run left.
        TestLegacyAgent one;
        one.SetEvent(&event);
        one.m_backup = OraAgentBase::c_roleBackup;
        one.m_initArgs.jobId = 1234;
        one.m_initArgs.instanceId = c_instanceId;
        one.m_initArgs.appType = KY_APPTYPE_ORACLE;
        std::strcpy(one.m_initArgs.serverName, c_vhName);
        one.m_backupLevel = 1;
        one.m_lastArchFName = Owned("arch_9");
        one.m_firstArchFName = Owned("arch_1");
        // Short-circuit: PostBrowse runs only after the job object is set up, and either failure
        // ends the run with the first recorded error as its outcome.
        if (one.JobObjectInitialize(0) != 0 || one.PostBrowse() != 0)
            return SweepOutcome::Failure(one.m_firstErr);
        // Puts every value the step may set into one line, so the outcome shows a changed date,
        // level or instance property as well as the first error.
        std::ostringstream state;
        state << "date=" << (one.m_archFileBkupDate ? one.m_archFileBkupDate : "(none)")
              << " level=" << one.m_backupLevel << " user=" << Text(one.m_oraUser) << " sid=" << Text(one.m_oraSID)
              << " home=" << Text(one.m_oraHome) << " first=" << one.m_firstErr;
        return SweepOutcome::Success(state.str());
    }
};

TEST_F(LegacyPostBackupSweepTest, PostBackupInformation)
{
    // Both lambdas capture this fixture, so the sweep must not outlive the test body.
    FaultSweep sweep([this] { Seed(); }, [this] { return PostBackup(); });
    sweep.TolerateUnanswered({call::KYBkpJobClient::setOraBackupParameters, call::KYBkpJobClient::changeBkpLevelTo,
                              call::KYBkpJobClient::terminateAllSessions});
    sweep.Tolerate(call::KYJobClient::setPendingCause, "a refused pending reason is only logged");
    sweep.TolerateLoss(call::KYGlobalParam::getProperty,
                       "the job manager answers a parameter it cannot read as one that is not set: no conversion");
    sweep.Run();
}

}  // namespace
