/*
 * Sweeps faults through the preparation of each kind of instance context: Oracle with OS-user
 * detection, cloud discovery, SAP for Oracle, a Documentum backup and restore destination, and
 * on-demand jobs. Each test gives FaultSweep two lambdas. The first loads the scenario and builds
 * a fresh context. The second runs the step under test and turns its TAVError into a SweepOutcome
 * holding either the error text or the State text. Tolerate and TolerateLoss name calls whose
 * failure the step may survive, each with its reason as text.
 */
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "common/OracleProp_t.h"
#include "contexts/DctmContext.h"
#include "contexts/OnDemandContext.h"
#include "contexts/OracleContext.h"
#include "contexts/SAPOracleContext.h"
#include "sim/SimAppManager.h"
#include "sim/SimScheduler.h"
#include "tests/contexts/InstanceContextTestSupport.h"
#include "tests/support/FaultSweep.h"

// Each platform call of a context's preparation made to fail in turn: the
// preparation fails, or succeeds where a failed read leaves its preset.
namespace {

class InstanceContextSweepTest : public InstanceContextFixture {
protected:
    // What a prepared context holds, as text.
    static std::string State(OraBaseContext& ctx)
    {
        std::ostringstream out;
        // A null prop leaves out every property and writes only the context-level getters. The
        // password is reduced to "empty" or "set", so its text never enters an outcome.
        const OracleProp_t* prop = ctx.GetOracleProp();
        if (prop)
            out << "home=" << prop->m_oracleHome << " sid=" << prop->m_sid << " osUser=" << prop->m_oraOSUser
                << " user=" << prop->m_connectUser.str() << " service=" << prop->m_connectService
                << " password=" << (prop->m_connectPassword.empty() ? "empty" : "set") << " tns=" << prop->m_tnsAdmin
                << " version=" << prop->m_oraVersion << " unique=" << prop->m_uniqueDbName << " db=" << prop->m_dbName
                << " sbt=" << prop->m_sbtLibName << " archLog=" << prop->m_archLogMode
                << " lightOut=" << prop->m_lightOutParams;
        out << " wallet=" << ctx.GetWalletAuthentication() << " role=" << ctx.GetBackupUserRole()
            << " streams=" << ctx.GetStreams() << " mode=" << ctx.GetJobMode() << " cloud=" << ctx.IsCloudDBInstance();
        return out.str();
    }

    // Context must derive from OraBaseContext, since State takes that type, and must offer
    // PrepareContext.
    template <class Context>
    static SweepOutcome Prepare(Context& ctx)
    {
        TAVError err = ctx.PrepareContext();
        if (err.IsError())
            return SweepOutcome::Failure(err.GetErrorStr());
        return SweepOutcome::Success(State(ctx));
    }

    // An Oracle home under the test folder that belongs, as its bin/oracle does, to "nobody".
    std::string Home()
    {
        // Without a "nobody" user the EXPECT fails, but the home is still built, owned by uid 0.
        const passwd* nobody = Nobody();
        EXPECT_NE(nobody, nullptr);
        return HomeWithServerExecutable(nobody ? nobody->pw_uid : 0);
    }
};

TEST_F(InstanceContextSweepTest, OracleBackupWithOsUserDetection)
{
    // The home is built once, outside the setup lambda, and every run of the sweep reuses it.
    const std::string home = Home();
    std::unique_ptr<OracleContext> ctx;
    FaultSweep sweep(
        [&] {
            Load(BaseScenario());
            // With oracleUser gone from the record, preparation has to find the OS user itself
            // from a home owned by nobody. The tolerated calls below belong to that path.
            sim::AppMgr().FindInstance(c_instanceId)->props.erase("oracleUser");
            sim::AppMgr().FindInstance(c_instanceId)->Set("oracleHome", home);
            ctx = Initialized<OracleContext>(c_dataBackup);
        },
        [&] { return Prepare(*ctx); });
    sweep.Tolerate(call::OracleInstance::setOracleUser, "the job runs as the detected user; the record is not needed")
        .Tolerate(call::KyNamedMutex::lock, "without the mutex the record is not written; the job runs as the user")
        .TolerateLoss(call::TavDBAgentsCommonUtils::GetFileOwner, "an undetectable OS user is a soft error");
    sweep.Run();
}

TEST_F(InstanceContextSweepTest, CloudDatabaseDiscovery)
{
    const std::string proxyHome = Home();
    std::unique_ptr<OracleContext> ctx;
    FaultSweep sweep(
        [&] {
            Load(BaseScenario());
            sim::SimClient& client = *sim::AppMgr().FindClient(c_clientId);
            client.cloudDatabase = true;
            client.proxyOracleHome = proxyHome;
            ctx = Initialized<OracleContext>(c_dataBackup);
            ctx->SetJobId(0);
        },
        [&] {
            // LoadInstanceProp is called directly instead of PrepareContext. The outcome is built
            // the same way as in Prepare.
            TAVError err = ctx->LoadInstanceProp(0);
            return err.IsError() ? SweepOutcome::Failure(err.GetErrorStr()) : SweepOutcome::Success(State(*ctx));
        });
    sweep.TolerateLoss(call::TavDBAgentsCommonUtils::IsCloudDatabaseClient,
                       "an unanswered question counts as no cloud database: the record's home and user are used");
    sweep.Run();
}

TEST_F(InstanceContextSweepTest, SapForOracleBackup)
{
    std::unique_ptr<SAPOracleContext> ctx;
    FaultSweep sweep(
        [&] {
            Load(BaseScenario());
            Load(SapScenario());
            // Subclient 21 and the SAP for Oracle type match instance 20 of SapScenario.
            ctx = Initialized<SAPOracleContext>(c_dataBackup, KY_APPTYPE_SAP_ORACLE, 21);
        },
        [&] {
            SweepOutcome outcome = Prepare(*ctx);
            // The flag is appended after Prepare, so it shows even on a failed outcome's state.
            outcome.state += " secureStore=" + std::to_string(ctx->IsUseSecureStore());
            return outcome;
        });
    sweep.Run();
}

TEST_F(InstanceContextSweepTest, DocumentumBackup)
{
    std::unique_ptr<DctmContext> ctx;
    FaultSweep sweep(
        [&] {
            Load(BaseScenario());
            Load(DctmScenario());
            // Overrides DctmScenario's backupMode 0 for subclient 41 and selects both archive logs
            // and the database before the context reads them.
            sim::AppMgr()
                .FindSubclient(41)
                ->Set("backupMode", std::to_string(C::c_bkpModeOfflineLightOut))
                .Set("backupArchiveLog", "1")
                .Set("backupDB", "1");
            ctx = Initialized<DctmContext>(c_dataBackup, KY_APPTYPE_DOCUMENTUM, 41);
        },
        [&] {
            SweepOutcome outcome = Prepare(*ctx);
            // A failed preparation returns at once, so CheckIfNothingToDo only ever sees a
            // prepared context.
            if (outcome.failed)
                return outcome;
            bool goAhead = false;
            const TAVError err = ctx->CheckIfNothingToDo(goAhead);
            if (err.IsError())
                return SweepOutcome::Failure(err.GetErrorStr());
            outcome.state += " goAhead=" + std::to_string(goAhead);
            return outcome;
        });
    sweep.TolerateLoss(call::DocumentumSubclient::getDataBkpStream, "a raised warning; the backup runs on one stream");
    sweep.Run();
}

TEST_F(InstanceContextSweepTest, DocumentumRestoreDestination)
{
    std::unique_ptr<DctmContext> ctx;
    FaultSweep sweep(
        [&] {
            // The host is renamed cl2 before loading. Client 3 of that name holds instance 60
            // named DCTMDB, the oracleSid of repository 40.
            RegistryStore::Write("Base", "sClientName", "cl2");
            Load(BaseScenario());
            Load(DctmScenario());
            Load(R"(
[client]
id = 3
name = cl2
host = cl2.example.com
[instance]
id = 60
client = 3
appType = 22
name = DCTMDB
)");
            // Built with Make and left uninitialised; the restore task, source instance 40 and
            // destination client 2 are set by hand.
            ctx = Make<DctmContext>(C::eJmRestore | C::eJmDataRestorePhase, KY_APPTYPE_DOCUMENTUM);
            ctx->SetRstTask(new EvRstTask(c_jobId, 0, nullptr, false));
            ctx->SetInstanceId(40);
            ctx->SetDstClientId(2);
        },
        [&] {
            // Every failed read fails the restore where it is found, with a reason.
            const TAVError err = ctx->FindRestoreInstances();
            // An error already sent counts as a reported Failure; one not yet sent becomes a
            // SilentFailure. This lets the sweep tell whether a reason reached the job.
            if (err.IsError())
                return err.IsAlreadySent() ? SweepOutcome::Failure(err.GetErrorStr())
                                           : SweepOutcome::SilentFailure(err.GetErrorStr());
            return SweepOutcome::Success("id=" + std::to_string(ctx->GetDstInstanceId()) +
                                         " client=" + ctx->GetClientName());
        });
    sweep.Run();
}

TEST_F(InstanceContextSweepTest, OnDemandBackup)
{
    std::unique_ptr<OnDemandContext> ctx;
    FaultSweep sweep(
        [&] {
            Load(BaseScenario());
            Load(OnDemandScenario());
            // The job's content line names instance ORCL, and task option 12 is set to "2" before
            // the context is initialised.
            sim::Scheduler().AddContentLine(c_jobId, "ORCL+backup database;").SetTaskOption(c_jobId, 12, "2");
            ctx = Initialized<OnDemandContext>(c_dataBackup, KY_APPTYPE_ORACLE, 15);
        },
        [&] {
            SweepOutcome outcome = Prepare(*ctx);
            // The record count is appended, so a loss of instance records shows in the outcome
            // even when preparation succeeds.
            outcome.state += " records=" + std::to_string(ctx->GetInstanceRecords().size());
            return outcome;
        });
    // The scheduler answers alike for an option it does not hold.
    sweep.TolerateLoss(call::SchedularInterfaceNet::GetTaskOptionString,
                       "a stream count the scheduler cannot give is 1");
    sweep.Run();
}

}  // namespace
