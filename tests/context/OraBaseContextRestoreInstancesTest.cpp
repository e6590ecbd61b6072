/*
 * Checks how a restore context picks its destination instance and decides whether a restore is
 * cross-instance. FindRestoreInstances takes the destination from the task, from the source's name
 * on the destination client, or leaves it to a loader for snap clones and duplicates. It then
 * applies the cross-instance rule; a match adds the listing bit to the job mode and clears the
 * restore-option bit. The fixture reseeds the simulated instances per case. Loaded builds a fully
 * initialised data-phase restore with recovery options, so each case varies only task options,
 * instance records or application type. Further tests cover failed or unset reads, PDB clones,
 * PrepareContext and the new-DBID option.
 */
#include <string>

#include "appmgr/KYAppType.h"
#include "appmgr/OracleInstance.h"
#include "common/TaskOptionIds.h"
#include "sim/CallNames.h"
#include "sim/Simulation.h"
#include "tests/context/RestoreLoadTestSupport.h"
#include "tests/support/ReadAnswers.h"

namespace orabasecontextrestoreinstancestest {

using namespace taskopt::mirrorlane;

namespace {

const unsigned long long c_listing = OraBaseContext::eJmListing;
const unsigned long long c_listObjects = OraBaseContext::eJmListObjects;
// SetOptions sets this bit before the rule runs; a cross-instance decision clears it, which Cross
// checks.
const unsigned long c_restoreOptionBit = OraBaseContext::eOptRestoreOption;

class RestoreInstancesTest : public RestoreLoadFixture {
protected:
    // A data-phase restore of the application type, loaded, with the task's
    // destination instance `dst` (0: none) and the options of a full recovery.
    void Loaded(long dst, KYAppType appType = KY_APPTYPE_ORACLE, unsigned long long extra = 0)
    {
        // With 0 no destination id is set on the task, leaving the choice to the source's name.
        if (dst)
            Task().SetId(c_jobId, "destInstanceId", dst);
        RecoverOptions();
        MakeContext(c_restore | c_dataPhase | extra, appType);
        ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
        ctx->SetOptions(c_restoreOptionBit);
    }
    // True only when the rule both marked the restore and changed its state: listing set,
    // list-objects unset, restore-option bit cleared.
    bool Cross() const
    {
        return ctx->IsCrossInstanceRestore() && (ctx->GetJobMode() & c_listing) &&
               !(ctx->GetJobMode() & c_listObjects) && (ctx->GetOptions() & c_restoreOptionBit) == 0;
    }
};

TEST_F(RestoreInstancesTest, CrossInstanceRule)
{
    // Cross-instance needs data restored and recovered without archive logs or a partial restore,
    // to an instance other than the source. That instance must have a different name, or the same
    // name compared without case together with a new DBID or data masking. Mirrorlane and SAP for
    // Oracle never qualify; RAC does.
    const struct {
        const char* name;
        long dst;
        const char* dstName;  // renames the destination instance; null: as seeded
        KYAppType appType;
        int64_t partial;
        int64_t archiveLog;
        int64_t recover;
        bool nid;
        int64_t masking;
        bool mirrorlane;
        bool cross;
    } cases[] = {
        {"another name", c_otherInstanceId, nullptr, KY_APPTYPE_ORACLE, 0, 0, 1, false, 0, false, true},
        {"same name in other case", c_sameNameInstanceId, nullptr, KY_APPTYPE_ORACLE, 0, 0, 1, false, 0, false, false},
        {"same name, new DBID asked", c_sameNameInstanceId, nullptr, KY_APPTYPE_ORACLE, 0, 0, 1, true, 0, false, true},
        {"same name, data masking", c_sameNameInstanceId, nullptr, KY_APPTYPE_ORACLE, 0, 0, 1, false, 1, false, true},
        {"archive logs restored", c_otherInstanceId, nullptr, KY_APPTYPE_ORACLE, 0, 1, 1, false, 0, false, false},
        {"partial restore", c_otherInstanceId, nullptr, KY_APPTYPE_ORACLE, 1, 0, 1, false, 0, false, false},
        {"no recovery", c_otherInstanceId, nullptr, KY_APPTYPE_ORACLE, 0, 0, 0, false, 0, false, false},
        {"the source itself", c_instanceId, nullptr, KY_APPTYPE_ORACLE, 0, 0, 1, false, 1, false, false},
        {"Mirrorlane", c_otherInstanceId, nullptr, KY_APPTYPE_ORACLE, 0, 0, 1, false, 0, true, false},
        {"RAC", c_otherInstanceId, nullptr, KY_APPTYPE_ORACLE_RAC, 0, 0, 1, false, 0, false, true},
        {"SAP for Oracle", c_otherInstanceId, nullptr, KY_APPTYPE_SAP_ORACLE, 0, 0, 1, false, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reseed();
        Task()
            .SetOption(c_jobId, c_optPartial, c.partial)
            .SetOption(c_jobId, c_optDataMasking, c.masking)
            .SetBoolOption(c_jobId, c_optNid, c.nid)
            .SetBoolOption(c_jobId, c_optMirrorlane, c.mirrorlane);
        Task().SetId(c_jobId, "destInstanceId", c.dst);
        if (c.appType != KY_APPTYPE_ORACLE)  // records of the same instances, of the asked type
            for (long id : {c_instanceId, c_sameNameInstanceId, c_otherInstanceId})
                sim::AppMgr().FindInstance(id)->appType = c.appType;
        Task()
            .SetOption(c_jobId, c_optRestoreData, int64_t(1))
            .SetOption(c_jobId, c_optArchiveLog, c.archiveLog)
            .SetOption(c_jobId, c_optRecover, c.recover);
        MakeContext(c_restore | c_dataPhase, c.appType);
        ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
        ctx->SetOptions(c_restoreOptionBit);
        // Kept to prove that a non-cross decision leaves the job mode as it was.
        const unsigned long long before = ctx->GetJobMode();
        TAVError err = ctx->FindRestoreInstances();
        ASSERT_FALSE(err.IsError()) << err.GetErrorStr();
        EXPECT_EQ(ctx->GetDstInstanceId(), c.dst);
        EXPECT_EQ(ctx->IsCrossInstanceRestore(), c.cross);
        if (c.cross) {
            EXPECT_TRUE(Cross());
        } else {
            EXPECT_EQ(ctx->GetJobMode(), before);
            EXPECT_EQ(ctx->GetOptions(), c_restoreOptionBit);
        }
        // Only an Oracle restore to another instance gets an object for it.
        const bool dstObject =
            (c.appType == KY_APPTYPE_ORACLE || c.appType == KY_APPTYPE_ORACLE_RAC) && c.dst != c_instanceId;
        EXPECT_EQ(ctx->GetDstInstance() != nullptr, dstObject);
    }
}

// The instance reads of the destination's checks, failed and not set. A
// failed read is reported naming the property; a name not set compares as
// empty (another instance: a cross-instance restore), a container flag not
// set keeps its preset (no container database).
TEST_F(RestoreInstancesTest, InstanceReadsFailedOrNotSet)
{
    using readanswer::c_failed;
    using readanswer::c_notSet;
    // `owner` is the instance whose read is armed, `answer` is readanswer's failed or not-set
    // marker, and `failure` is the error text expected.
    struct Case {
        const char* name;
        bool pdbClone;
        const sim::CallName& call;
        long owner;
        long long answer;
        const char* failure;  // null: the choice is made
        bool cross;
    };
    // clang-format off
    const Case cases[] = {
        {"source name failed",          false, call::Instance::getInstanceName,       c_instanceId,        c_failed, "Query of instance property [getInstanceName] failed.", false},
        {"source name not set",         false, call::Instance::getInstanceName,       c_instanceId,        c_notSet, nullptr, true},
        {"destination name failed",     false, call::Instance::getInstanceName,       c_sameNameInstanceId, c_failed, "Query of instance property [getInstanceName] failed.", false},
        {"destination name not set",    false, call::Instance::getInstanceName,       c_sameNameInstanceId, c_notSet, nullptr, true},
        {"container flag failed",       true,  call::OracleInstance::getCDBInstance,  c_sameNameInstanceId, c_failed, "Query of instance property [getCDBInstance] failed.", false},
        {"container flag not set",      true,  call::OracleInstance::getCDBInstance,  c_sameNameInstanceId, c_notSet,
         "PDB Clone is not possible for non CDB. If the destination instance is a CDB,please do a refresh once so that instance property is updated.", false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A restore to the instance of the source's name on the destination
        // client: no cross-instance restore, unless a name is not known.
        const auto prepare = [&] {
            Reseed();
            if (c.pdbClone) {
                Task().SetOption(c_jobId, c_optExtended, c_pdbClone);
                sim::AppMgr().FindInstance(c_sameNameInstanceId)->Set("cdbInstance", "1");
            }
            Loaded(c_sameNameInstanceId);
        };
        prepare();
        ASSERT_FALSE(ctx->FindRestoreInstances().IsError());
        EXPECT_FALSE(ctx->IsCrossInstanceRestore());
        // The calls of an unarmed run, used to find how often the property is read for this owner.
        const std::vector<sim::CallRecord> clean = Sim().Calls();
        const std::string owner = std::to_string(c.owner);
        int reads = 0;
        // Counts the owner's reads of the property: if the clean run made three, the third is the
        // one armed.
        while (readanswer::Occurrence(clean, c.call, owner, reads + 1) != 0)
            ++reads;
        // A second identical run, so the armed read lands on the same occurrence as in the clean
        // run.
        prepare();
        // The last read of the record: the one the checks make.
        ASSERT_TRUE(readanswer::Arm(clean, c.call, owner, c.answer, reads));
        const TAVError err = ctx->FindRestoreInstances();
        // Fails the test if the armed answer was never consumed, which would make the case prove
        // nothing.
        SimFixture::ExpectArmedFaultsFired();
        ASSERT_TRUE(readanswer::EndedAsArmed(err, c.failure));
        // A failed read ends the choice with that error, so there is no cross decision to check.
        if (c.failure)
            continue;
        EXPECT_EQ(ctx->IsCrossInstanceRestore(), c.cross);
    }
}

TEST_F(RestoreInstancesTest, UnreadableRuleOptionSkipsTheRule)
{
    const struct {
        const char* name;
        uint32_t missing;
        const char* line;
    } cases[] = {
        {"restore data", c_optRestoreData, "Failed to retrieve option ORACLEOPT_RESTORE_DATA from VH DB"},
        {"partial restore", c_optPartial, "Failed to get the options ORACLEOPT_PARTIAL_RESTORE from VH DB"},
        {"archive log", c_optArchiveLog, "Failed to get the options ORACLERSTOPTION_ARCHIVE_LOG from VH DB"},
        {"recover", c_optRecover, "Failed to get the options ORACLERSTOPTION_RECOVER from VH DB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reseed();
        Loaded(c_otherInstanceId);
        // Removing the option makes its read fail; the rule is skipped with a log line and the
        // restore stays not cross-instance, without failing the step.
        sim::JobManager().Task(c_jobId).options.erase(c.missing);
        ASSERT_FALSE(ctx->FindRestoreInstances().IsError());
        EXPECT_FALSE(ctx->IsCrossInstanceRestore());
        EXPECT_TRUE(Sim().HasLog(c.line));
        EXPECT_TRUE(Sim().HasLog("Skipping check for Cross-instance restore"));
    }
}

TEST_F(RestoreInstancesTest, DestinationByTheSourceName)
{
    // No destination instance named anywhere: the destination client's instance
    // of the source's name, which differs only in case here, so it is not found.
    Loaded(0);
    TAVError err = ctx->FindRestoreInstances();
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(err.GetErrorStr(), "Error getting instance Id for selected instance name on destination client.");
    EXPECT_EQ(Sim().Count(call::EvEvent::MajorEvent), 1u);
    EXPECT_TRUE(Sim().HasLog("Unable to get Instance Id for orcl instance with clientId=3"));

    // An instance with the exact name on the destination client is found; the same name means no
    // cross-instance restore.
    sim::AppMgr().AddInstance(12, c_dstClientId, KY_APPTYPE_ORACLE, "orcl");
    ASSERT_FALSE(ctx->FindRestoreInstances().IsError());
    EXPECT_EQ(ctx->GetDstInstanceId(), 12);
    EXPECT_FALSE(ctx->IsCrossInstanceRestore());

    Reseed();
    Loaded(0);
    // A failed name read is its own error, distinct from a name that is not found.
    Sim().Fail(call::Instance::getInstanceName);
    err = ctx->FindRestoreInstances();
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(err.GetErrorStr(), "Error getting instance name from Varnhub.");
}

TEST_F(RestoreInstancesTest, CandidateByJobKind)
{
    // Neither phase: the source instance; a control-file phase: the task's.
    Task().SetId(c_jobId, "destInstanceId", c_otherInstanceId);
    RecoverOptions();
    MakeContext(c_restore);
    ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
    ASSERT_FALSE(ctx->FindRestoreInstances().IsError());
    // Without a phase the source instance is chosen even though the task names another one.
    EXPECT_EQ(ctx->GetDstInstanceId(), c_instanceId);
    EXPECT_FALSE(ctx->IsCrossInstanceRestore());

    MakeContext(c_restore | c_ctrlPhase);
    ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
    ASSERT_FALSE(ctx->FindRestoreInstances().IsError());
    EXPECT_EQ(ctx->GetDstInstanceId(), c_otherInstanceId);
}

TEST_F(RestoreInstancesTest, LoadersEndTheChoice)
{
    // A snap clone returns with its loader's result: no destination, no rule.
    Loaded(c_otherInstanceId, KY_APPTYPE_ORACLE, c_snapClone);
    ctx->FindRestoreInstances();
    EXPECT_EQ(ctx->GetDstInstanceId(), 0);
    EXPECT_FALSE(ctx->IsCrossInstanceRestore());
    // The task's destination id is never asked for, so the rule has nothing to compare.
    EXPECT_EQ(Sim().Count(call::EvRstTask::getDestInstanceId), 0u);

    // A duplicate's loader names the destination; its failure ends the step.
    Reseed();
    Task().SetOption(c_jobId, c_optDuplicate, int64_t(1));
    Loaded(c_otherInstanceId);
    TAVError err = ctx->FindRestoreInstances();
    EXPECT_TRUE(ctx->IsDuplicate());
    // Either result is accepted here; on failure the destination stays 0.
    if (err.IsError()) {
        EXPECT_EQ(ctx->GetDstInstanceId(), 0);
    }
    EXPECT_FALSE(ctx->IsCrossInstanceRestore());
}

TEST_F(RestoreInstancesTest, PdbCloneNeedsAContainerDatabase)
{
    for (const char* cdb : {"0", "1"}) {
        SCOPED_TRACE(cdb);
        Reseed();
        Task().SetOption(c_jobId, c_optExtended, c_pdbClone);
        sim::AppMgr().FindInstance(c_otherInstanceId)->Set("cdbInstance", cdb);
        // Data masking is set, which elsewhere makes a restore cross-instance, yet a PDB clone is
        // never marked and gets no destination object.
        Task().SetOption(c_jobId, c_optDataMasking, int64_t(1));
        Loaded(c_otherInstanceId);
        TAVError err = ctx->FindRestoreInstances();
        EXPECT_EQ(ctx->IsContainerDatabase(), cdb[0] == '1');
        EXPECT_FALSE(ctx->IsCrossInstanceRestore());  // never for a PDB clone
        EXPECT_EQ(ctx->GetDstInstance(), nullptr);
        if (cdb[0] == '1') {
            EXPECT_FALSE(err.IsError()) << err.GetErrorStr();
        } else {
            ASSERT_TRUE(err.IsError());
            EXPECT_EQ(err.GetErrorStr(),
                      "PDB Clone is not possible for non CDB. If the destination instance is a CDB,please do a refresh "
                      "once so that instance property is updated.");
            EXPECT_FALSE(err.IsSetJPR());
        }
    }
}

// A restore's preparation runs through the user's snapshot choice, the restore
// instances, the destination instance's loading and the restore options; a
// revert asked for without a snapshot of its own is refused at the end.
TEST_F(RestoreInstancesTest, PreparationRunsThroughToTheRestoreOptions)
{
    const char* const c_revertRefused = "Could not find SNAP job for revert restore operation.";
    const struct {
        const char* name;
        bool revert;
        bool ok;
    } cases[] = {{"data restore", false, true}, {"revert without a snapshot", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reseed();
        Task().SetBoolOption(c_jobId, taskopt::snapshot::c_optRevert, c.revert);
        Loaded(c_otherInstanceId);
        EXPECT_EQ(ctx->IsRevert(), c.revert);
        // Preparation loads the destination instance exactly once and marks the cross-instance
        // restore even when the revert check then fails.
        TAVError err = ctx->PrepareContext();
        EXPECT_EQ(ctx->loadInstanceCalls, 1);
        EXPECT_EQ(ctx->GetDstInstanceId(), c_otherInstanceId);
        EXPECT_TRUE(ctx->IsCrossInstanceRestore());
        if (c.ok) {
            EXPECT_FALSE(err.IsError()) << err.GetErrorStr();
        } else {
            ASSERT_TRUE(err.IsError());
            EXPECT_EQ(err.GetErrorStr(), c_revertRefused);
        }
    }
}

TEST_F(RestoreInstancesTest, NewDbIdForCrossMachine)
{
    Loaded(c_sameNameInstanceId);
    // With the option absent, the check reads false and logs the failed read.
    EXPECT_FALSE(ctx->IsNidChangeSetForCrossMachineRestore());
    EXPECT_TRUE(Sim().HasLog("Failed to get the option ORACLECROSSMACHINERSTOPTIONS_DO_NID_FOR_CROSS_MACHINE_RESTORE"));
    Task().SetBoolOption(c_jobId, c_optNid, true);
    EXPECT_TRUE(ctx->IsNidChangeSetForCrossMachineRestore());
    EXPECT_TRUE(ctx->NewDbIdForCrossMachine());

    // A fresh context with its own restore task, marked cross-instance directly: the check answers
    // true although the option is false.
    MakeContext(c_restore | c_dataPhase);
    ctx->SetRstTask(new EvRstTask(c_jobId, 0, nullptr, false));
    Task().SetBoolOption(c_jobId, c_optNid, false);
    ctx->SetCrossInstanceRestore(true);
    EXPECT_TRUE(ctx->IsNidChangeSetForCrossMachineRestore());
}

// An option that could not be read fails the check; asked for the answer
// alone, it is "a new id", rather than a clone under the source's id.
TEST_F(RestoreInstancesTest, NewDbIdWhenItsOptionCouldNotBeRead)
{
    Loaded(c_sameNameInstanceId);
    Task().SetBoolOption(c_jobId, c_optNid, false);
    // Arms the very next getBoolOption read, the one the check makes, by counting the reads made
    // so far.
    Sim().Fail(sim::call::EvRstTask::getBoolOption,
               static_cast<int>(Sim().Count(sim::call::EvRstTask::getBoolOption)) + 1);
    bool nid = true;
    const TAVError err = ctx->CheckNidChangeForCrossMachineRestore(nid);
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(err.GetErrorStr(),
              "Failed to get the option ORACLECROSSMACHINERSTOPTIONS_DO_NID_FOR_CROSS_MACHINE_RESTORE.");
    EXPECT_TRUE(err.IsAlreadySent());

    // The same fault again, through the boolean form: a failed read counts as a new id.
    Sim().Fail(sim::call::EvRstTask::getBoolOption,
               static_cast<int>(Sim().Count(sim::call::EvRstTask::getBoolOption)) + 1);
    EXPECT_TRUE(ctx->IsNidChangeSetForCrossMachineRestore());
}

}  // namespace

}  // namespace orabasecontextrestoreinstancestest
