/*
 * Runs a backup context's loading and preparation under FaultSweep: Initialize, the base
 * FetchBackupOptions, PrepareContext and CheckIfNothingToDo. For each run the sweep calls a setup
 * callback and then a body callback, and the body turns the result into a SweepOutcome. That
 * outcome is the error string on failure, or on success a text of everything the context loaded.
 * Seed writes the registry, application-manager and job-manager records and stores the job mode,
 * and Make then builds a fresh context in that mode, so Seed must come before Make. Each sweep
 * must return a nonzero count from Run.
 */
#include <filesystem>
#include <sstream>

#include "appmgr/KYAppType.h"
#include "common/OracleProp_t.h"
#include "common/TaskOptionIds.h"
#include "sim/SimArchiveManager.h"
#include "tests/context/ContextTestSupport.h"
#include "tests/support/FaultSweep.h"

// Every platform call of a backup context's loading and preparation made to
// fail in turn.
namespace orabasecontextsweeptest {

using namespace taskopt::backup;

namespace {

// The two swept job modes, a backup in its data phase and in its logs phase, each run as its own
// sweep.
const unsigned long long c_sweptDataBackup = OraBaseContext::eJmBackup | OraBaseContext::eJmDataPhase;
const unsigned long long c_sweptLogsBackup = OraBaseContext::eJmBackup | OraBaseContext::eJmLogsPhase;

// A context whose Initialize leaves its backup options for the test to fetch.
class DeferredOptionsContext : public TestContext {
public:
    // With defer set, the override returns success without reading anything, so Initialize goes on
    // and the options are left unfetched.
    TAVError FetchBackupOptions() override { return defer ? TAVError::Success() : TestContext::FetchBackupOptions(); }
    bool defer = false;
};

class ContextSweepTest : public ContextFixture {
protected:
    void SetUp() override
    {
        ContextFixture::SetUp();
        // Points ORA_LOCK_DIR at a locks folder before any context is made.
        UseFolder("ORA_LOCK_DIR", "locks");
    }

    // The records a light-out data backup starts from, every option away from
    // its preset so that a value lost to a failed read shows.
    void Seed(unsigned long long mode)
    {
        // The error_code overload of remove_all does not throw, so a missing root is ignored;
        // wiping the root keeps records left by an earlier faulted run out of the next one.
        std::error_code ignored;
        std::filesystem::remove_all(RegistryRoot(), ignored);
        RegistryStore::Write("Base", "sClientName", "cl1");
        RegistryStore::Write("Varnhub", "sSyncOracleRegKeysFromVarnhub", "N");
        sim::AppMgr().AddClient(c_clientId, "cl1", "cl1.example.com");
        sim::AppMgr()
            .AddInstance(c_instanceId, c_clientId, KY_APPTYPE_ORACLE, "orcl")
            .Set("backupSetting", "5")
            .Set("cdbInstance", "1");
        ctxtest::SetLightOutSettings(sim::AppMgr().AddSubclient(c_subclientId, c_instanceId))
            .Set("backupControlFiles", "1")
            .Set("backupSPFile", "1")
            .Set("protectBkupRecoveryArea", "1")
            .Set("disableSwitch", "1")
            .Set("validate", "1")
            .Set("backupMode", std::to_string(C::c_bkpMode3))
            .Set("enableTableBrowse", "1")
            .Set("useBackupArchiveLogDests", "1")
            .Set("lightOutScript", "1")
            .Set("useSQLConnect", "1")
            .Set("mergeIncrementalsImageCopy", "1");
        sim::JobManager().SetOption(c_jobId, taskopt::backup::c_optCustomScript, int64_t(1));
        sim::JobManager().SetOption(c_jobId, c_optLogsToBackup, int64_t(3));
        // Make reads this mode, so Seed must run first.
        m_mode = mode;
    }

    void Make(bool deferOptions = false)
    {
        // A new context on every call, handed to ctx in place of the previous run's context, so no
        // state from a faulted run carries over.
        auto* deferred = new DeferredOptionsContext();
        deferred->defer = deferOptions;
        deferred->SetEvent(&event);
        deferred->AllocateContextPrivate();
        deferred->SetJobId(c_jobId);
        deferred->SetSubclientId(c_subclientId);
        deferred->SetFendralId(1);
        deferred->SetAppType(KY_APPTYPE_ORACLE);
        deferred->SetJobMode(m_mode);
        ctx.reset(deferred);
    }

    // What loading and preparing gave the context, to compare runs by.
    std::string State()
    {
        const OracleProp_t* prop = ctx->GetOracleProp();
        std::ostringstream out;
        // Mode and options are bit masks, so they print in hex, and std::dec restores decimal for
        // the rest; pfile prints "-" when the context has no Oracle properties.
        out << std::hex << "mode=" << ctx->GetJobMode() << " options=" << ctx->GetOptions() << std::dec
            << " bkpMode=" << ctx->GetOraBkpMode() << " ctrl=" << ctx->IsBackupCtrlFiles()
            << " spfile=" << ctx->IsBackupSPFile() << " validate=" << ctx->IsValidate()
            << " noSwitch=" << ctx->IsDisableLogSwitch() << " fra=" << ctx->IsBkpRecoveryArea()
            << " custom=" << ctx->IsCustomScript() << " lightOut=" << ctx->IsLightOutBackup() << " ["
            << ctx->GetLightOutArguments() << "] pfile=" << (prop ? prop->m_pfilePath : "-")
            << " merge=" << ctx->IsMergeIncrementals() << " instValue=" << ctx->GetInstanceBackupValue() << " objects=["
            << ctx->GetOraObjNameList() << "] client=" << ctx->GetClientName() << " instance=" << ctx->GetInstanceId()
            << " section=" << ctx->GetRegSectionName() << " initialized=" << ctx->IsInitialized()
            << " locked=" << ctx->IsLightOutMutexHeld() << " loads=" << ctx->loadInstanceCalls
            << " cdb=" << ctx->IsContainerDatabase() << " sessionServer=" << ctx->IsUseKySessionServerMode();
        return out.str();
    }

    SweepOutcome Outcome(const TAVError& err)
    {
        // Failed runs compare by error text alone; successful runs compare by the full State text.
        return err.IsError() ? SweepOutcome::Failure(err.GetErrorStr()) : SweepOutcome::Success(State());
    }

    unsigned long long m_mode = 0;
};

TEST_F(ContextSweepTest, Initialize)
{
    for (const unsigned long long mode : {c_sweptDataBackup, c_sweptLogsBackup}) {
        SCOPED_TRACE(mode == c_sweptDataBackup ? "data phase" : "logs phase");
        FaultSweep sweep([&] { Seed(mode); },
                         [&] {
                             Make();
                             // The context is built inside the body, so each faulted run starts
                             // from an untouched object.
                             return Outcome(ctx->Initialize(eContextInitFull));
                         });
        sweep.Tolerate(call::EvBkpTask::EvBkpTask, "constructing the task object answers nothing");
        EXPECT_GT(sweep.Run(), 0u);
    }
}

TEST_F(ContextSweepTest, FetchBackupOptions)
{
    for (const unsigned long long mode : {c_sweptDataBackup, c_sweptLogsBackup}) {
        SCOPED_TRACE(mode == c_sweptDataBackup ? "data phase" : "logs phase");
        FaultSweep sweep(
            [&] {
                Seed(mode);
                // Deferring lets the setup's Initialize succeed without fetching, so every fault
                // in the body lands in the fetch itself; an ASSERT failure here leaves only the
                // lambda and records a test failure.
                Make(true);
                ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
            },
            [&] { return Outcome(ctx->OraBaseContext::FetchBackupOptions()); });
        EXPECT_GT(sweep.Run(), 0u);
    }
}

TEST_F(ContextSweepTest, PrepareBaseContext)
{
    FaultSweep sweep(
        [&] {
            Seed(c_sweptDataBackup);
            Make();
            // Initialize happens in setup, so the sweep fails only calls made by PrepareContext.
            ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
        },
        [&] { return Outcome(ctx->PrepareContext()); });
    EXPECT_GT(sweep.Run(), 0u);
}

TEST_F(ContextSweepTest, CheckIfNothingToDo)
{
    struct Case {
        const char* name;
        unsigned long long mode;
        int32_t fileType;  // of the job's archive file
        bool snapData;
    };
    const Case cases[] = {
        {"preview asks the phase check", c_sweptDataBackup | OraBaseContext::eJmPreview, 1, false},
        {"snapshot data phase with its index file", c_sweptDataBackup | OraBaseContext::eJmSnapshot, 6, false},
        {"snapshot logs phase with snapped logs", c_sweptLogsBackup | OraBaseContext::eJmSnapshot, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Shared by setup and body; setup puts it back to true each run so a false from an earlier
        // run cannot show up as this run's answer.
        bool goAhead = true;
        FaultSweep sweep(
            [&] {
                Seed(c.mode);
                sim::AppMgr().SetPhaseSkip(4, 1);
                sim::SimArchiveFile file;
                file.id = 21;
                file.jobId = c_jobId;
                file.fendralId = 1;
                file.dataType = c.fileType;
                file.snapData = c.snapData ? 1 : 0;
                sim::ArchiveManager().AddFile(file);
                Make();
                ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
                goAhead = true;
            },
            [&] {
                const TAVError err = ctx->CheckIfNothingToDo(goAhead);
                // A successful run is judged only by the goAhead it leaves.
                return err.IsError() ? SweepOutcome::Failure(err.GetErrorStr())
                                     : SweepOutcome::Success(std::string("goAhead=") + (goAhead ? "1" : "0"));
            });
        // These two calls are registered with TolerateLoss, each with its stated reason; all other
        // failures must produce their own outcome.
        sweep.TolerateLoss(call::TavBackup::checkOraPhaseSkip,
                           "a phase that cannot be checked is backed up: one backup too many loses nothing");
        sweep.TolerateLoss(call::ArMgrClientAPI::getArchFileListForJob,
                           "a phase whose earlier files cannot be listed is backed up: one backup too many loses "
                           "nothing");
        EXPECT_GT(sweep.Run(), 0u);
    }
}

}  // namespace

}  // namespace orabasecontextsweeptest
