/*
 * Tests CheckIfNothingToDo, which tells the caller through an in/out bool whether a backup or
 * restore phase has any work. The fixture's helpers build a context for a mode. Backup starts the
 * bool true so that a skip shows. Restore installs a restore task on the job id and starts from a
 * chosen value, so that either a set or a cleared bool shows. Backup rows cover the preview
 * phase-skip query and the archive-manager file checks by application type. Restore rows set job
 * options in the simulated job manager, and the check reads them to decide the control-file and
 * data phases. Rows that loop reset the simulation so that call counts and logs are per row.
 */
#include "appmgr/KYAppType.h"
#include "common/ArchDataTypes.h"
#include "common/TaskOptionIds.h"
#include "sim/SimArchiveManager.h"
#include "sim/Simulation.h"
#include "tests/context/ContextTestSupport.h"
#include "tests/support/ReadAnswers.h"

namespace orabasecontextnothingtodotest {

using namespace taskopt::snapshot;
using namespace taskopt::restore;

namespace {

class NothingToDoTest : public ContextFixture {
protected:
    // Each file belongs to c_jobId under fendral id 1. The data type and snapped flag decide what
    // the archive-file checks find, and the log lines echo FDID=1 and jobId=1234.
    void AddJobFile(int64_t id, int32_t dataType, bool snapData)
    {
        sim::SimArchiveFile file;
        file.id = id;
        file.jobId = c_jobId;
        file.fendralId = 1;
        file.dataType = dataType;
        file.snapData = snapData ? 1 : 0;
        sim::ArchiveManager().AddFile(file);
    }

    // Backup decision for a mode on an application type; the caller's value
    // starts true so that a decision to skip shows.
    bool Backup(unsigned long long mode, int appType = KY_APPTYPE_ORACLE, long subclientId = c_subclientId)
    {
        // The instance and subclient ids are set on every context because the preview phase-skip
        // query sends them.
        MakeContext(mode, appType);
        ctx->SetInstanceId(c_instanceId);
        ctx->SetSubclientId(subclientId);
        bool goAhead = true;
        EXPECT_FALSE(ctx->CheckIfNothingToDo(goAhead).IsError());
        return goAhead;
    }

    // The context is rebuilt only when none exists or its mode differs. This lets a test set the
    // snapshot kind, job client or mirrorlane flag on a context first and have Restore keep it.
    bool Restore(unsigned long long mode, bool initial = false)
    {
        if (!ctx || ctx->GetJobMode() != mode)
            MakeContext(mode);
        // The restore checks read job options through this task, so each call installs one on
        // c_jobId.
        ctx->SetRstTask(new EvRstTask(c_jobId, 0, nullptr, false));
        // Defaults to false, so a true result means the check set the value itself.
        bool goAhead = initial;
        EXPECT_FALSE(ctx->CheckIfNothingToDo(goAhead).IsError());
        return goAhead;
    }
};

// A discovery job is neither backup nor restore, so both true and false come back as they went in,
// with no error.
TEST_F(NothingToDoTest, NeitherBackupNorRestoreLeavesTheCallersValue)
{
    for (bool initial : {true, false}) {
        MakeContext(C::eJmDiscover);
        bool goAhead = initial;
        EXPECT_FALSE(ctx->CheckIfNothingToDo(goAhead).IsError());
        EXPECT_EQ(goAhead, initial);
    }
}

// Without preview or snapshot, data and logs phases go ahead. Neither the phase-skip query nor the
// archive manager is asked, and only the "Continue" lines are logged.
TEST_F(NothingToDoTest, PlainBackupGoesAheadWithoutAsking)
{
    EXPECT_TRUE(Backup(C::eJmBackup | C::eJmDataPhase));
    EXPECT_TRUE(Backup(C::eJmBackup | C::eJmLogsPhase));
    EXPECT_EQ(Sim().Count(call::TavBackup::checkOraPhaseSkip), 0u);
    EXPECT_EQ(Sim().Count(call::ArMgrClientAPI::getArchFileListForJob), 0u);
    EXPECT_TRUE(Sim().HasLog("Continue to backup for phase DATA"));
    EXPECT_TRUE(Sim().HasLog("Continue to backup for phase LOGS"));
}

// A backup or restore with no phase bit returns an error marked as already sent and raises exactly
// one major event.
TEST_F(NothingToDoTest, JobWithoutPhaseFailsReported)
{
    const struct {
        const char* name;
        unsigned long long mode;
        const char* error;
    } cases[] = {
        {"backup", C::eJmBackup, "Invalid job phase type received."},
        {"restore", C::eJmRestore, "Did not get either CTRL OR DATA PHASE for phase value."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The simulation is not reset in this loop, so the raised-event count is measured as an
        // increase over its value before the row.
        const size_t raisedBefore = Sim().Count(call::EvEvent::MajorEvent);
        MakeContext(c.mode);
        bool goAhead = true;
        TAVError err = ctx->CheckIfNothingToDo(goAhead);
        ASSERT_TRUE(err.IsError());
        EXPECT_EQ(err.GetErrorStr(), c.error);
        EXPECT_TRUE(err.IsAlreadySent());
        EXPECT_EQ(Sim().Count(call::EvEvent::MajorEvent), raisedBefore + 1);
        if (c.mode == C::eJmBackup) {
            EXPECT_FALSE(goAhead);  // a backup clears the caller's value first
        }
    }
}

// A preview backup sends one phase-skip query. An answer of 1 skips the phase, and 0 or a failed
// query goes ahead, the failure being logged. The snapshot row sends kind 3 instead of 1. A
// subclient of 0x1FFFFFFFF keeps its low 32 bits 0xFFFFFFFF, which read as a signed 32-bit value
// is −1.
TEST_F(NothingToDoTest, PreviewAsksThePhaseCheck)
{
    // The message carries phase, subclient (low 32 bits, sign-extended), job id,
    // instance id and kind; the sim records them after the call's own arguments.
    const struct {
        const char* name;
        unsigned long long mode;
        long subclientId;
        int phase;
        int64_t skip;
        bool fail;
        bool goAhead;
        const char* subclientSent;
        const char* kind;
        const char* closingLine;
    } cases[] = {
        {"data phase skipped", C::eJmBackup | C::eJmDataPhase | C::eJmPreview, c_subclientId, 4, 1, false, false, "5",
         "1", "Nothing to backup for phase DATA"},
        {"data phase goes ahead", C::eJmBackup | C::eJmDataPhase | C::eJmPreview, c_subclientId, 4, 0, false, true, "5",
         "1", "Continue to backup for phase DATA"},
        {"snapshot logs phase skipped", C::eJmBackup | C::eJmLogsPhase | C::eJmPreview | C::eJmSnapshot, c_subclientId,
         5, 1, false, false, "5", "3", "Nothing to backup for phase LOGS"},
        {"failed check goes ahead", C::eJmBackup | C::eJmLogsPhase | C::eJmPreview, c_subclientId, 5, 1, true, true,
         "5", "1", "Continue to backup for phase LOGS"},
        {"subclient id beyond 32 bits", C::eJmBackup | C::eJmDataPhase | C::eJmPreview, 0x1FFFFFFFFL, 4, 0, false, true,
         "-1", "1", "Continue to backup for phase DATA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        // Sets the answer the simulated check returns for that phase number, 4 in the data rows
        // and 5 in the logs rows.
        sim::AppMgr().SetPhaseSkip(c.phase, c.skip);
        if (c.fail)
            Sim().Fail(call::TavBackup::checkOraPhaseSkip);
        EXPECT_EQ(Backup(c.mode, KY_APPTYPE_ORACLE, c.subclientId), c.goAhead);
        auto calls = Sim().CallsTo(call::TavBackup::checkOraPhaseSkip);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].args, (std::vector<std::string>{"22", "1234", std::to_string(c.phase), c.subclientSent,
                                                           "1234", "7", c.kind}));
        // A preview never asks the archive manager, even in the snapshot logs row.
        EXPECT_EQ(Sim().Count(call::ArMgrClientAPI::getArchFileListForJob), 0u);
        EXPECT_EQ(Sim().HasLog("Checking if phase to be skiped failed"), c.fail);
        EXPECT_TRUE(Sim().HasLog(c.closingLine));
    }
}

// Three log files are seeded with only the second snapped. The scan logs an "AFileId=" line for
// files 11 and 12, then stops at the snapped one and skips the logs phase. File 13 is never
// logged.
TEST_F(NothingToDoTest, SnapshotLogsPhaseStopsAtTheFirstSnappedLogFile)
{
    AddJobFile(11, archtype::c_logs, false);
    AddJobFile(12, archtype::c_logs, true);
    AddJobFile(13, archtype::c_logs, false);
    EXPECT_FALSE(Backup(C::eJmBackup | C::eJmLogsPhase | C::eJmSnapshot));
    size_t fileLines = 0;
    for (const auto& line : Sim().Logs())
        fileLines += line.text.rfind("AFileId=", 0) == 0;
    EXPECT_EQ(fileLines, 2u);
    EXPECT_TRUE(Sim().HasLog("Log destination already snapped Therefore skipping RMAN log phase"));
    EXPECT_TRUE(Sim().HasLog("Nothing to backup for phase LOGS"));
}

// A RAC data phase queries the archive manager whether or not it is a snapshot, while plain Oracle
// queries only in a snapshot. A snap-metadata file means the index is done and the phase is
// skipped, and a log file alone lets it go ahead. A query failure counts as no files and goes
// ahead. A logs phase queries only with the snapshot bit. Other application types never query.
TEST_F(NothingToDoTest, ArchiveFileChecks)
{
    struct {
        const char* name;
        unsigned long long mode;
        int appType;
        int fileType;
        bool snapData;
        bool fail;
        bool goAhead;
        size_t queries;
        const char* line;
    } cases[] = {
        {"RAC data phase with index file", C::eJmBackup | C::eJmDataPhase, KY_APPTYPE_ORACLE_RAC,
         archtype::c_snapMetadata, false, false, false, 1, "ArchiveIndex already done. Nothing to backup"},
        {"RAC snapshot data phase with index file", C::eJmBackup | C::eJmDataPhase | C::eJmSnapshot,
         KY_APPTYPE_ORACLE_RAC, archtype::c_snapMetadata, false, false, false, 1,
         "ArchiveIndex already done. Nothing to backup"},
        {"RAC data phase with a log file only", C::eJmBackup | C::eJmDataPhase, KY_APPTYPE_ORACLE_RAC, archtype::c_logs,
         false, false, true, 1, "getArchFileListForJob() FDID=1 jobId=1234 fileType=6"},
        {"Oracle data phase not snapshot", C::eJmBackup | C::eJmDataPhase, KY_APPTYPE_ORACLE, archtype::c_snapMetadata,
         false, false, true, 0, "Continue to backup for phase DATA"},
        {"Oracle snapshot data phase with index file", C::eJmBackup | C::eJmDataPhase | C::eJmSnapshot,
         KY_APPTYPE_ORACLE, archtype::c_snapMetadata, false, false, false, 1,
         "ArchiveIndex already done. Nothing to backup"},
        {"archive manager failure counts as empty", C::eJmBackup | C::eJmDataPhase | C::eJmSnapshot, KY_APPTYPE_ORACLE,
         archtype::c_snapMetadata, false, true, true, 1,
         "getArchFileListForJob failed with error 7. Therefor continuing log backup"},
        {"RAC logs phase needs the snapshot bit", C::eJmBackup | C::eJmLogsPhase, KY_APPTYPE_ORACLE_RAC,
         archtype::c_logs, true, false, true, 0, "Continue to backup for phase LOGS"},
        {"snapshot logs phase without snapped file", C::eJmBackup | C::eJmLogsPhase | C::eJmSnapshot, KY_APPTYPE_ORACLE,
         archtype::c_logs, false, false, true, 1, "getArchFileListForJob FDID=1 , jobId=1234 fileType 4"},
        {"logs phase failure continues", C::eJmBackup | C::eJmLogsPhase | C::eJmSnapshot, KY_APPTYPE_ORACLE_RAC,
         archtype::c_logs, true, true, true, 1, "therefore continuing with log backup"},
        {"other application type", C::eJmBackup | C::eJmLogsPhase | C::eJmSnapshot, KY_APPTYPE_MYSQL, archtype::c_logs,
         true, false, true, 0, "Continue to backup for phase LOGS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        AddJobFile(21, c.fileType, c.snapData);
        if (c.fail)
            Sim().Fail(call::ArMgrClientAPI::getArchFileListForJob, 0, 7);
        EXPECT_EQ(Backup(c.mode, c.appType), c.goAhead);
        EXPECT_EQ(Sim().Count(call::ArMgrClientAPI::getArchFileListForJob), c.queries);
        EXPECT_TRUE(Sim().HasLog(c.line));
    }
}

// With snapshot-validate set, a snapshot control-file restore that has a job client clears a true
// value and raises one pending cause and event. A preview context, or one without a job client,
// also returns false but raises nothing, so the count stays at 1.
TEST_F(NothingToDoTest, SnapshotRestoreValidateRaisesPendingReasonOnce)
{
    KYJobClient client;
    sim::JobManager().SetOption(c_jobId, c_optSnapValidate, int64_t(1));
    MakeContext(C::eJmRestore | C::eJmCtrlRestorePhase | C::eJmSnapshot);
    ctx->SetJobObjectForTest(&client);
    // The mode matches the context just made, so Restore keeps it and the attached client.
    EXPECT_FALSE(Restore(C::eJmRestore | C::eJmCtrlRestorePhase | C::eJmSnapshot, true));
    auto calls = Sim().CallsTo(call::KYJobClient::setPendingCauseAndEvent);
    ASSERT_EQ(calls.size(), 1u);
    // Only the first, second and fifth recorded arguments are pinned.
    EXPECT_EQ(calls[0].args[0], sim::Hex(C::c_evSnapValidateNotApplicable));
    EXPECT_EQ(calls[0].args[1], "6");
    EXPECT_EQ(calls[0].args[4], "300");

    // A preview, or a context without a job client, raises nothing.
    MakeContext(C::eJmRestore | C::eJmCtrlRestorePhase | C::eJmSnapshot | C::eJmPreview);
    ctx->SetJobObjectForTest(&client);
    EXPECT_FALSE(Restore(C::eJmRestore | C::eJmCtrlRestorePhase | C::eJmSnapshot | C::eJmPreview, true));
    MakeContext(C::eJmRestore | C::eJmCtrlRestorePhase | C::eJmSnapshot);
    EXPECT_FALSE(Restore(C::eJmRestore | C::eJmCtrlRestorePhase | C::eJmSnapshot, true));
    EXPECT_EQ(Sim().Count(call::KYJobClient::setPendingCauseAndEvent), 1u);
}

// A command-tool snapshot restore goes ahead without reading any integer option, so
// snapshot-validate is never seen.
TEST_F(NothingToDoTest, SnapshotRestoreOfCommandToolGoesAheadUnread)
{
    sim::JobManager().SetOption(c_jobId, c_optSnapValidate, int64_t(1));
    EXPECT_TRUE(Restore(C::eJmRestore | C::eJmCtrlRestorePhase | C::eJmSnapshot | C::eJmCommandTool));
    EXPECT_EQ(Sim().Count(call::EvRstTask::getIntOption), 0u);
}

// The control-file or sp-file option at 1 lets the phase go ahead, while option value 2 does not.
// In a snapshot, the data or archive-log options or a PDB clone also mark snapshot data as asked.
// Recover alone with snapshot kind 1 marks recovery as asked but has nothing to restore. Recovery
// through the file system, or snapshot kind 2, goes ahead. Outside a snapshot the data and
// PDB-clone inputs are ignored.
TEST_F(NothingToDoTest, ControlFilePhase)
{
    struct {
        const char* name;
        unsigned long long extra;
        std::map<uint32_t, int64_t> ints;
        bool recoverByOracle;
        int snapshotKind;
        unsigned long long extendedOptions;
        bool goAhead;
        bool dataAsked;
        bool recoverAsked;
    } cases[] = {
        {"nothing asked", 0, {}, true, 0, 0, false, false, false},
        {"control file", 0, {{c_optCtrlFile, 1}}, true, 0, 0, true, false, false},
        {"sp file", 0, {{c_optSpFile, 1}}, true, 0, 0, true, false, false},
        {"control file option 2 is no", 0, {{c_optCtrlFile, 2}}, true, 0, 0, false, false, false},
        {"snapshot asking data", C::eJmSnapshot, {{c_optRestoreData, 1}}, true, 0, 0, true, true, false},
        {"snapshot asking archive logs", C::eJmSnapshot, {{c_optArchiveLog, 1}}, true, 0, 0, true, true, false},
        {"snapshot PDB clone", C::eJmSnapshot, {}, true, 0, 1, true, true, false},
        {"snapshot recover alone", C::eJmSnapshot, {{c_optRecover, 1}}, true, 1, 0, false, false, true},
        {"snapshot recovery by file system", C::eJmSnapshot, {}, false, 0, 0, true, false, false},
        {"snapshot copy kind 2", C::eJmSnapshot, {}, true, 2, 0, true, false, false},
        {"snapshot nothing", C::eJmSnapshot, {}, true, 1, 0, false, false, false},
        {"not snapshot: data option ignored", 0, {{c_optRestoreData, 1}}, true, 0, 0, false, false, false},
        {"not snapshot: PDB clone ignored", 0, {}, true, 0, 1, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        for (const auto& o : c.ints)
            sim::JobManager().SetOption(c_jobId, o.first, o.second);
        sim::JobManager().SetBoolOption(c_jobId, c_optRecoverByOracle, c.recoverByOracle);
        // Rebuilt before Restore so that the snapshot kind and extended options set next belong to
        // this row; Restore keeps the context because its mode matches.
        MakeContext(C::eJmRestore | C::eJmCtrlRestorePhase | c.extra);
        ctx->SetSnapshotKind(c.snapshotKind);
        ctx->SetExtendedRestoreOptions(c.extendedOptions);
        EXPECT_EQ(Restore(C::eJmRestore | C::eJmCtrlRestorePhase | c.extra), c.goAhead);
        EXPECT_EQ(ctx->IsSnapDataRestoreAsked(), c.dataAsked);
        EXPECT_EQ(ctx->IsSnapRecoverAsked(), c.recoverAsked);
        EXPECT_TRUE(Sim().HasLog(c.goAhead ? "restore goes ahead" : "Nothing To Restore for phase CTRL."));
    }
}

// A snapshot's control-file phase asks whether the recovery runs through the
// file-system agent: a failed read is reported naming the option; not set,
// the recovery runs through Oracle and the phase has nothing to restore.
TEST_F(NothingToDoTest, RecoveryThroughTheFileSystemFailedOrNotSet)
{
    const unsigned long long phase = C::eJmRestore | C::eJmCtrlRestorePhase | C::eJmSnapshot;
    // Each pass arms one outcome for the file-system-recovery read: 0 reads false, and the other
    // two arm a failed read and a not-set answer.
    for (const long long answer : {0LL, readanswer::c_failed, readanswer::c_notSet}) {
        SCOPED_TRACE(answer);
        Sim().Reset();
        sim::JobManager().SetBoolOption(c_jobId, c_optRecoverByOracle, false);
        if (answer != 0)
            Sim().Fail(sim::call::EvRstTask::getBoolOption, 1, answer);
        MakeContext(phase);
        // Snapshot kind 1 with no restore options is the case where only this read can decide the
        // phase.
        ctx->SetSnapshotKind(1);
        ctx->SetRstTask(new EvRstTask(c_jobId, 0, nullptr, false));
        bool goAhead = false;
        const TAVError err = ctx->CheckIfNothingToDo(goAhead);
        SimFixture::ExpectArmedFaultsFired();
        const char* failure = "Query of restore option [restore through the file-system agent] failed.";
        // Only the failed read must end with the message naming the option; the other two end
        // without one.
        ASSERT_TRUE(readanswer::EndedAsArmed(err, answer == readanswer::c_failed ? failure : nullptr));
        if (answer == readanswer::c_failed) {
            // The failed read's error also has its JPR flag set, and the row ends here.
            EXPECT_TRUE(err.IsSetJPR());
            continue;
        }
        // Read (false): the file-system agent restores the logs, so the phase goes ahead.
        EXPECT_EQ(goAhead, answer == 0);
    }
}

// In a mirrorlane context with a nonzero last sync time, the control file is never restored even
// with its option at 1, and a true value is cleared. With the sync time left at 0, the same option
// lets the phase go ahead.
TEST_F(NothingToDoTest, MirrorlaneIncrementalNeverRestoresTheControlFile)
{
    sim::JobManager().SetOption(c_jobId, c_optCtrlFile, int64_t(1));
    MakeContext(C::eJmRestore | C::eJmCtrlRestorePhase);
    ctx->SetMirrorlaneFlag(true);
    ctx->SetLastSyncJobTime(1700000000);
    EXPECT_FALSE(Restore(C::eJmRestore | C::eJmCtrlRestorePhase, true));
    // Rebuilt because Restore would otherwise reuse the previous context with the same mode and
    // its sync time.
    MakeContext(C::eJmRestore | C::eJmCtrlRestorePhase);
    ctx->SetMirrorlaneFlag(true);  // baseline: time 0
    EXPECT_TRUE(Restore(C::eJmRestore | C::eJmCtrlRestorePhase));
}

// Duplicate, restore-data, archive-log and recover options set data go-ahead, and duplicate is
// also flagged. Another option, a PDB clone or a snapshot recover goes ahead without data. A
// snapshot without recover ignores restore data and has nothing to do. A command-tool job goes
// ahead with no options.
TEST_F(NothingToDoTest, DataPhase)
{
    struct {
        const char* name;
        unsigned long long extra;
        std::map<uint32_t, int64_t> ints;
        bool goAhead;
        bool dataGoAhead;
        bool duplicate;
        bool closingLine;
    } cases[] = {
        {"nothing asked", 0, {}, false, false, false, true},
        {"duplicate", 0, {{c_optDuplicate, 1}}, true, true, true, false},
        {"restore data", 0, {{c_optRestoreData, 1}}, true, true, false, true},
        {"archive logs", 0, {{c_optArchiveLog, 1}}, true, true, false, true},
        {"recover", 0, {{c_optRecover, 1}}, true, true, false, true},
        {"other option", 0, {{c_optRestoreOther, 1}}, true, false, false, true},
        {"PDB clone", 0, {{c_optExtendedOptions, 1}}, true, false, false, false},
        {"snapshot recover", C::eJmSnapshot, {{c_optRecover, 1}}, true, false, false, false},
        {"snapshot without recover ignores restore data",
         C::eJmSnapshot,
         {{c_optRestoreData, 1}},
         false,
         false,
         false,
         false},
        {"command tool with nothing", C::eJmCommandTool, {}, true, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        for (const auto& o : c.ints)
            sim::JobManager().SetOption(c_jobId, o.first, o.second);
        // Rows share the same mode, so without this rebuild Restore would reuse the previous row's
        // context and flags.
        MakeContext(C::eJmRestore | C::eJmDataRestorePhase | c.extra);
        EXPECT_EQ(Restore(C::eJmRestore | C::eJmDataRestorePhase | c.extra), c.goAhead) << c.name;
        EXPECT_EQ(ctx->IsDataRestoreGoAhead(), c.dataGoAhead) << c.name;
        EXPECT_EQ(ctx->IsDuplicate(), c.duplicate) << c.name;
        // Duplicate, PDB-clone and snapshot rows return without either closing line.
        EXPECT_EQ(Sim().HasLog("restore goes ahead") || Sim().HasLog("Nothing To Restore for phase DATA."),
                  c.closingLine)
            << c.name;
    }
}

}  // namespace

}  // namespace orabasecontextnothingtodotest
