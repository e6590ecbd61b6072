/*
 * Tests how the restore context decides whether a restore runs from a snapshot.
 * SnapshotRestoreTest seeds simulated archive files and job history and sets task options. It then
 * builds a RestoreContext through the fixture and calls CheckForSnapRestore, SnapCheckNeeded or
 * CheckForUserSelectionBasedRestore. Results are read back from the context and from the
 * simulator's recorded calls, above all the by-time archive query, whose count and arguments show
 * how many passes ran and what they asked. Faults armed on simulated calls drive the failure
 * paths, and cases looped inside one test share the simulator, so each calls Reseed first.
 */
#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "appmgr/KYAppType.h"
#include "common/ArchDataTypes.h"
#include "common/TaskOptionIds.h"
#include "msg/JobManager/JobInfo.h"
#include "registry/standin/RegistryStore.h"
#include "sim/CallNames.h"
#include "sim/SimJobMetadata.h"
#include "sim/SimSnapshots.h"
#include "sim/Simulation.h"
#include "snap/KYSnapClientAPI.h"
#include "tests/context/RestoreTestSupport.h"
#include "tests/support/ReadAnswers.h"

namespace orabasecontextsnapshotrestoretest {

using namespace taskopt::restore;
using namespace taskopt::snapshot;

namespace {

// Job-history flag of an ordinary data backup, the kind of job a detection pass stops at. A job
// with only c_ctrlFileOnlyJob is passed over, and under revert so is one with flags 0, as the
// detection table shows.
const int64_t c_dataJob = JobManager::JobInfo::c_flagDataBackup;
const int64_t c_ctrlFileOnlyJob = JobManager::JobInfo::c_flagControlFileOnly;
// Restore point time used by DataRestoreAt; several expectations depend on it, such as the query
// text "1 2000 5 0 0" and the log "not before the restore time 2000".
const int c_restoreTime = 2000;
// The archive query that every detection pass and every logs query records; its call count and
// arguments are what most tests below inspect.
const sim::CallName& c_byTimeQuery = sim::call::ArMgrClientAPI::getArchFileListByTime;

const int32_t c_metadata = 6;  // snapshot metadata archive files

// Adds builders for archive files and a reader of recorded by-time queries to RestoreFixture. Each
// case's files, job history and options must be in place before the context is made and checked.
class SnapshotRestoreTest : public RestoreFixture {
public:
    // A data restore to the point in time c_restoreTime.
    RestoreContext& DataRestoreAt(unsigned long long mode = c_dataRestore)
    {
        // Kind 1 makes the restore point a time; kind 2 is the tag form, which skips detection
        // altogether, as RestorePointGivenAsRmanTagSkipsDetection shows.
        Task().SetOption(c_jobId, c_optRestorePointKind, 1);
        Task().SetOption(c_jobId, c_optRestorePointTime, std::to_string(c_restoreTime));
        Task().SetOption(c_jobId, c_optRestoreData, 1);
        return MakeRestore(mode);
    }

    // A data file of a job; `snapData`, `snapCopy` and `sourceSnap` are its markers.
    sim::SimArchiveFile& DataFile(int64_t id, int64_t job, int64_t time, int32_t snapData = 0, int32_t snapCopy = 0,
                                  int32_t sourceSnap = 0, const std::string& name = "", int32_t type = archtype::c_data)
    {
        // AddFile returns a reference to the simulated entry, so the fields set below reach the
        // file the queries answer with.
        sim::SimArchiveFile& f = AddFile(id, job, type, time);
        // Files take the fixture's copy precedence at creation, so a case that needs another copy
        // must set m_filesCopyPrec before adding its files.
        f.copyPrecedence = m_filesCopyPrec;
        f.snapData = snapData;
        f.snapCopy = snapCopy;
        f.sourceSnapJob = sourceSnap;
        f.name = name;
        // Storage policy 4 and copy 2 are the pair the conversion tests seed with
        // SetCopyPrecedence(4, 2, ...), and the pair the conversion is called with when the
        // snapshot's file supplies them.
        f.storagePolicyId = 4;
        f.copyId = 2;
        return f;
    }
    void LogFile(int64_t id, int64_t job, int64_t time, int32_t snapData = 0)
    {
        // Log files get no copy id and no name; only the snap marker varies. A marked log newer
        // than the chosen snapshot joins its job list, while an unmarked one does not.
        sim::SimArchiveFile& f = AddFile(id, job, archtype::c_logs, time);
        f.copyPrecedence = m_filesCopyPrec;
        f.snapData = snapData;
        f.storagePolicyId = 4;
    }

protected:
    // A fresh server holding only the fixture's records, for the next case of a table.
    void Reseed()
    {
        // Reset clears the simulator, recorded calls included, and SeedBase puts back the
        // fixture's records. Per-case checks such as Count(c_byTimeQuery) therefore count only the
        // current case.
        Sim().Reset();
        SeedBase();
    }

    // The copy the archive files lie on (0: the default copy).
    int32_t m_filesCopyPrec = 0;

public:
protected:
    // The recorded by-time queries, each as "dataType before appId copyPrec kind".
    std::vector<std::string> ByTimeQueries()
    {
        // Joins the argument positions in the order named above. A data query at the default
        // restore time gives "1 2000 5 0 0": data type 1, before 2000, app id 5, copy precedence
        // 0, kind 0.
        std::vector<std::string> out;
        for (const sim::CallRecord& call : Sim().CallsTo(c_byTimeQuery))
            out.push_back(call.args[4] + " " + call.args[5] + " " + call.args[0] + " " + call.args[7] + " " +
                          call.args[8]);
        return out;
    }
};

// One row of the detection table: script adds the files and jobs, revert sets the revert option
// first, and found, kind and jobs are what the context must report. By the rows below, kind 0 is
// none, 1 the snapshot job itself, 2 a snapshot copy and 3 a data job with a source-snapshot
// marker.
struct DetectionCase {
    const char* name;
    void (*script)(SnapshotRestoreTest& t);
    bool revert;
    bool found;
    int kind;
    std::vector<long long> jobs;
};
// gtest calls this printer for a parameter, so failures name the case instead of dumping its
// bytes.
inline void PrintTo(const DetectionCase& c, std::ostream* os) { *os << c.name; }

// Each parameterised test gets its own fixture, so table rows need no Reseed.
class SnapshotDetectionTable : public SnapshotRestoreTest, public ::testing::WithParamInterface<DetectionCase> {};

TEST_P(SnapshotDetectionTable, DecidesTheSnapshotOfTheRestore)
{
    const DetectionCase& c = GetParam();
    // Set on the task before the context is made, so the check and IsRevert see it.
    if (c.revert)
        Task().SetBoolOption(c_jobId, c_optRevert, true);
    c.script(*this);
    RestoreContext& rc = DataRestoreAt();
    // None of these rows may fail; every outcome is read from the context after this single check.
    const TAVError err = rc.CheckForSnapRestore();
    ASSERT_FALSE(err.IsError()) << err.GetErrorStr();
    EXPECT_EQ(rc.SnapRestoreFound(), c.found);
    EXPECT_EQ(rc.GetSnapshotKind(), c.kind);
    EXPECT_EQ(rc.SnapJobIds(), c.jobs);
    // The snapshot bit of the job mode must agree with the found flag: set when a snapshot is
    // found, clear otherwise.
    EXPECT_EQ((rc.GetJobMode() & C::eJmSnapshot) != 0, c.found);
    EXPECT_EQ(rc.IsRevert(), c.revert);
}

// {name, archive files and jobs, revert, found, kind, snapshot jobs}
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Phases, SnapshotDetectionTable,
    ::testing::Values(
        DetectionCase{"NoSnapshot",
                      [](SnapshotRestoreTest& t) {
                          // A plain data file of an ordinary data job before the restore time: the
                          // pass stops at it and reports no snapshot.
                          t.DataFile(10, 50, 1000);
                          sim::JobHistory().AddJob(50, 900, c_dataJob);
                      },
                      false, false, 0, {}},
        // The snapshot job keeps its own snapshot metadata; a log snapshot
        // after it joins the job list.
        DetectionCase{"TheSnapshotItself",
                      [](SnapshotRestoreTest& t) {
                          // The data file and metadata file of job 50 both carry the snapshot
                          // marker. The marked log of job 60 at 1500 is newer and before 2000, so
                          // it joins as the second job.
                          t.DataFile(10, 50, 1000, 1);
                          t.DataFile(11, 50, 1000, 1, 0, 0, "", c_metadata);
                          t.LogFile(20, 60, 1500, 1);
                      },
                      false, true, 1, {50, 60}},
        DetectionCase{"ACopyOfTheSnapshot",
                      [](SnapshotRestoreTest& t) {
                          // A copy marker (snapCopy 1) gives kind 2; the unmarked log of job 60
                          // does not join the list.
                          t.DataFile(10, 50, 1000, 0, 1);
                          t.LogFile(20, 60, 1500);
                      },
                      false, true, 2, {50}},
        DetectionCase{"ACopyBehindAnOrdinaryJobIsStillTheDecisiveFile",
                      [](SnapshotRestoreTest& t) {
                          // The older ordinary file of job 40 comes after the newer copy of job 50
                          // in a newest-first list, so the copy still decides.
                          t.DataFile(10, 50, 1000, 0, 1);
                          t.DataFile(9, 40, 800);
                          t.LogFile(20, 60, 1500);
                      },
                      false, true, 2, {50}},
        DetectionCase{"AFullDataJobWithAMarker",
                      [](SnapshotRestoreTest& t) {
                          // A source-snapshot job id of 44 gives kind 3, yet found stays false and
                          // no job is listed.
                          t.DataFile(10, 50, 1000, 0, 0, 44, "weekly");
                          sim::JobHistory().AddJob(50, 900, c_dataJob);
                      },
                      false, false, 3, {}},
        DetectionCase{"NamedSnapshotIsNoCandidate",
                      [](SnapshotRestoreTest& t) {
                          // A marked data file that carries a name is not taken, so nothing is
                          // found even with a data job behind it.
                          t.DataFile(10, 50, 1000, 1, 0, 0, "monthly");
                          sim::JobHistory().AddJob(50, 900, c_dataJob);
                      },
                      false, false, 0, {}},
        DetectionCase{"NotNamedInAnyCaseIsUnnamed",
                      [](SnapshotRestoreTest& t) {
                          // The name compares without regard to case, so this file counts as
                          // unnamed and its snapshot is taken.
                          t.DataFile(10, 50, 1000, 1, 0, 0, "nOT NaMeD");
                          t.DataFile(11, 50, 1000, 1, 0, 0, "", c_metadata);
                          t.LogFile(20, 60, 1500);
                      },
                      false, true, 1, {50}},
        DetectionCase{"Revert",
                      [](SnapshotRestoreTest& t) {
                          // With revert set, even a named metadata file of job 50 is taken.
                          t.DataFile(11, 50, 1000, 1, 0, 0, "named", c_metadata);
                          sim::JobHistory().AddJob(50, 900, c_dataJob);
                          t.LogFile(20, 60, 1500);
                      },
                      true, true, 1, {50}},
        DetectionCase{"RevertPassesOverANonDataJob",
                      [](SnapshotRestoreTest& t) {
                          t.DataFile(12, 55, 1600, 1, 0, 0, "", c_metadata);
                          // Job 55 has flags 0, not a data backup, so revert passes over it to the
                          // older job 50. The unmarked log at 1400 does not join.
                          sim::JobHistory().AddJob(55, 1500, 0);
                          t.DataFile(11, 50, 1000, 1, 0, 0, "", c_metadata);
                          sim::JobHistory().AddJob(50, 900, c_dataJob);
                          t.LogFile(20, 60, 1400);
                      },
                      true, true, 1, {50}},
        DetectionCase{"ControlFileOnlyJobIsPassedOver",
                      [](SnapshotRestoreTest& t) {
                          t.DataFile(12, 55, 1600);
                          // A control-file-only job is passed over without revert as well; the
                          // next pass reaches the marked files of job 50.
                          sim::JobHistory().AddJob(55, 1500, c_ctrlFileOnlyJob);
                          t.DataFile(10, 50, 1000, 1);
                          t.DataFile(11, 50, 1000, 1, 0, 0, "", c_metadata);
                          t.LogFile(20, 60, 1200);
                      },
                      false, true, 1, {50}}),
    CaseName());
// clang-format on

// A snapshot on a subclient that indexing version 2 serves also tells, from
// its job's metadata on the data mover, whether it was an image copy and
// which RMAN tag restores it, and from the snapshot client whether it sits on
// an NFS object store, whose engine is then told the copy to restore from.
// Metadata that cannot be read fails the detection rather than restore
// without the tag.
TEST_F(SnapshotRestoreTest, IndexingVersion2SnapshotTakesItsImageCopyTagAndObjectStore)
{
    struct Case {
        const char* name;
        bool indexingV2;
        bool objectStore;
        bool readFails;
        const char* tag;  // null: the detection fails
    };
    const Case cases[] = {
        {"indexing version 1", false, true, false, ""},
        {"indexing version 2", true, false, false, "TAG50"},
        {"indexing version 2 on an object store", true, true, false, "TAG50"},
        {"indexing version 2, metadata unreadable", true, false, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reseed resets the simulator, and the registry directory is then deleted to drop values
        // written by the previous case, such as the object-store copy key read below. SeedBase
        // writes the base records again, and the error_code overload reports a missing directory
        // instead of throwing.
        Reseed();
        std::error_code ignored;
        std::filesystem::remove_all(RegistryRoot(), ignored);
        SeedBase();
        // The indexing version decides whether the job's metadata is read at all: below, the
        // reader's call count is nonzero only for version 2.
        Subclient().indexingV2 = c.indexingV2;
        DataFile(10, 50, 1000, 1);
        DataFile(11, 50, 1000, 1, 0, 0, "", c_metadata);
        LogFile(20, 60, 1500);
        // Job 50's metadata holds the tag. Version 1 never reads it, so that row expects an empty
        // tag and no image copy.
        sim::JobMetadata().SetValue(50, "OracleImageCopy", 2, "RmanImageCopyTag", "TAG50");
        if (c.objectStore)
            sim::Snapshots().SetEngine(50, KYSnapClientAPI::c_engineNfsObjectStore);
        if (c.readFails)
            Sim().Fail(sim::call::CJobInfoMetadataReaderManager::GetValueForKey, 0, 5);
        RestoreContext& rc = DataRestoreAt();
        rc.SetBkpIndexMangledQH("qh1*qh1.example.com*7010*7012");
        const TAVError err = rc.CheckForSnapRestore();
        EXPECT_EQ(rc.IsUseIndexingV2(), c.indexingV2);
        if (!c.tag) {
            ASSERT_TRUE(err.IsError());
            // rfind with position 0 tests that the message begins with this text; what follows it
            // is not checked.
            EXPECT_EQ(err.GetErrorStr().rfind("Error reading ImageCopyTag from Index and RFC on Quayhost:", 0), 0u)
                << err.GetErrorStr();
            EXPECT_FALSE(rc.SnapRestoreFound());
            continue;
        }
        ASSERT_FALSE(err.IsError()) << err.GetErrorStr();
        EXPECT_TRUE(rc.SnapRestoreFound());
        EXPECT_EQ(rc.SnapJobIds(), std::vector<long long>{50});
        EXPECT_EQ(rc.GetImageCopyTag(), c.tag);
        // The image-copy flag follows the tag: set only when a non-empty tag was read.
        EXPECT_EQ(rc.IsImageCopyBkp(), *c.tag != '\0');
        EXPECT_EQ(Sim().Count(sim::call::CJobInfoMetadataReaderManager::GetValueForKey) != 0, c.indexingV2);
        // Object-store handling needs both version 2 and the object-store engine; either alone
        // leaves the flag and the registry key unset.
        const bool onObjectStore = c.indexingV2 && c.objectStore;
        EXPECT_EQ(rc.IsObjStoreSnapBackup(), onObjectStore);
        std::string copy;
        // The copy to restore from is stored under a key ending in this restore's job id, and it
        // exists only for object-store snapshots.
        EXPECT_EQ(RegistryStore::Read("Quayhost", "OBJSTORE_RESTORE_COPYID_" + std::to_string(c_jobId), copy),
                  onObjectStore);
    }
}

TEST_F(SnapshotRestoreTest, ControlFileOnlyJobThatStartsAfterTheRestoreTimeEndsThePasses)
{
    // The newest file belongs to a control-file-only job that starts after 2000. Passing over it
    // would not move the time earlier, so detection stops after one query and logs why.
    DataFile(12, 55, 1600);
    sim::JobHistory().AddJob(55, c_restoreTime + 100, c_ctrlFileOnlyJob);
    DataFile(10, 50, 1000, 1);
    RestoreContext& rc = DataRestoreAt();
    ASSERT_FALSE(rc.CheckForSnapRestore().IsError());
    EXPECT_FALSE(rc.SnapRestoreFound());
    EXPECT_EQ(Sim().Count(c_byTimeQuery), 1u);
    EXPECT_TRUE(Sim().HasLog("not before the restore time 2000"));
}

// A skipped job moves the restore time to just before its start: a start one
// second after the restore time gives the same time again and ends the passes.
TEST_F(SnapshotRestoreTest, SkippedJobStartingAtTheRestoreTimeEdge)
{
    const struct {
        int64_t start;
        size_t queries;
    } cases[] = {
        {c_restoreTime + 1, 1},
        {c_restoreTime, 2},
    };
    // Start 2001 moves the time to 2000, the time already queried, so one query is all. Start 2000
    // moves it to 1999, and a second query runs.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        Reseed();
        DataFile(12, 55, 1600);
        sim::JobHistory().AddJob(55, c.start, c_ctrlFileOnlyJob);
        RestoreContext& rc = DataRestoreAt();
        ASSERT_FALSE(rc.CheckForSnapRestore().IsError());
        EXPECT_FALSE(rc.SnapRestoreFound());
        EXPECT_EQ(Sim().Count(c_byTimeQuery), c.queries);
    }
}

// Copies of snapshots that the user selected (selection value 1) are taken
// only as the last file of the list; other selection values are passed over.
TEST_F(SnapshotRestoreTest, SelectedSnapshotCopies)
{
    // Job 50 is the newer copy and job 40 the older, last one in the newest-first list. Selection
    // 1 on the older file picks job 40, while selection 2 or 0 counts as not selected and leaves
    // the newest, job 50.
    const struct {
        const char* name;
        int32_t newerSelection;
        int32_t olderSelection;
        std::vector<long long> jobs;
    } cases[] = {
        // clang-format off
        {"both selected: the older, last one",  1, 1, {40}},
        {"only the older selected",             2, 1, {40}},
        {"other selections: the newest",        2, 2, {50}},
        {"none selected: the newest",           0, 0, {50}},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reseed();
        // selection is set through the reference DataFile returns, so it reaches the simulated
        // file.
        DataFile(10, 50, 1000, 0, 1).selection = c.newerSelection;
        DataFile(9, 40, 800, 0, 1).selection = c.olderSelection;
        LogFile(20, 60, 1500);
        RestoreContext& rc = DataRestoreAt();
        ASSERT_FALSE(rc.CheckForSnapRestore().IsError());
        EXPECT_TRUE(rc.SnapRestoreFound());
        EXPECT_EQ(rc.GetSnapshotKind(), 2);
        EXPECT_EQ(rc.SnapJobIds(), c.jobs);
    }
}

// A log file of the same second as the chosen snapshot belongs to it; one a
// second older does not.
TEST_F(SnapshotRestoreTest, LogSnapshotOfTheSnapshotsSecond)
{
    const struct {
        int64_t logTime;
        std::vector<long long> jobs;
    } cases[] = {
        {1000, {50, 60}},
        {999, {50}},
    };
    // A log at 1000 shares the snapshot's second and joins as job 60; at 999 it is older and left
    // out. SnapDataJobTime stays 1000 either way.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logTime);
        Reseed();
        DataFile(10, 50, 1000, 1);
        DataFile(11, 50, 1000, 1, 0, 0, "", c_metadata);
        LogFile(20, 60, c.logTime, 1);
        RestoreContext& rc = DataRestoreAt();
        ASSERT_FALSE(rc.CheckForSnapRestore().IsError());
        EXPECT_TRUE(rc.SnapRestoreFound());
        EXPECT_EQ(rc.SnapJobIds(), c.jobs);
        EXPECT_EQ(rc.SnapDataJobTime(), 1000);
    }
}

TEST_F(SnapshotRestoreTest, PassesOverControlFileOnlyJobsAreCapped)
{
    // 150 control-file-only jobs, each starting five seconds before its own file and each passed
    // over in turn. The expected count shows detection stopping at 100 by-time queries without
    // finding anything.
    const int jobs = 150;
    for (int i = 0; i < jobs; ++i) {
        const int64_t job = 1000 + i;
        DataFile(100 + i, job, 500 + 10 * i);
        sim::JobHistory().AddJob(job, 495 + 10 * i, c_ctrlFileOnlyJob);
    }
    // 500 + 10 * 150 = 2000 lies after every file (the last at 1990), so the query cap and not the
    // end of the list ends the passes.
    Task().SetOption(c_jobId, c_optRestorePointTime, std::to_string(500 + 10 * jobs));
    Task().SetOption(c_jobId, c_optRestorePointKind, 1);
    Task().SetOption(c_jobId, c_optRestoreData, 1);
    RestoreContext& rc = MakeRestore();
    ASSERT_FALSE(rc.CheckForSnapRestore().IsError());
    EXPECT_FALSE(rc.SnapRestoreFound());
    EXPECT_EQ(Sim().Count(c_byTimeQuery), 100u);
}

TEST_F(SnapshotRestoreTest, RestoreWithDataAndNoSnapshotRunsNoLogsQuery)
{
    DataFile(10, 50, 1000);
    sim::JobHistory().AddJob(50, 900, c_dataJob);
    RestoreContext& rc = DataRestoreAt();
    ASSERT_FALSE(rc.CheckForSnapRestore().IsError());
    // A single data query (type 1 before 2000). With no snapshot found, no logs query follows.
    EXPECT_EQ(ByTimeQueries(), (std::vector<std::string>{"1 2000 5 0 0"}));
    EXPECT_TRUE(rc.RestoreDataAsked());
}

TEST_F(SnapshotRestoreTest, RestoreWithoutDataRunsNoDataQuery)
{
    // A marked log alone; setting the archive-log option and no data option makes this a logs-only
    // restore.
    LogFile(20, 60, 1500, 1);
    Task().SetOption(c_jobId, c_optArchiveLog, "1");
    RestoreContext& rc = MakeRestore();
    ASSERT_FALSE(rc.CheckForSnapRestore().IsError());
    const std::vector<std::string> queries = ByTimeQueries();
    ASSERT_EQ(queries.size(), 1u);
    // Data type 4 is the logs query; the data query, type 1, does not run.
    EXPECT_EQ(queries[0].substr(0, 2), "4 ");
    // A logs-only restore finds its snapshot among the logs.
    EXPECT_TRUE(rc.SnapRestoreFound());
    EXPECT_EQ(rc.SnapJobIds(), (std::vector<long long>{60}));
}

TEST_F(SnapshotRestoreTest, RestorePointGivenAsTimeTextOrNow)
{
    // No restore point time is set, so the before argument must exceed the bound below; neither 0
    // nor c_restoreTime would pass.
    DataFile(10, 50, 1000);
    sim::JobHistory().AddJob(50, 900, c_dataJob);
    Task().SetOption(c_jobId, c_optRestorePointKind, 1);
    Task().SetOption(c_jobId, c_optRestoreData, 1);
    MakeRestore().CheckForSnapRestore();
    const std::vector<sim::CallRecord> calls = Sim().CallsTo(c_byTimeQuery);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_GT(std::stoll(calls[0].args[5]), 1700000000LL);
}

TEST_F(SnapshotRestoreTest, RestorePointGivenAsRmanTagSkipsDetection)
{
    DataFile(10, 50, 1000, 1);
    // Kind 2 is the tag form: no by-time query runs, and the log says why.
    Task().SetOption(c_jobId, c_optRestorePointKind, 2);
    Task().SetOption(c_jobId, c_optRestoreData, 1);
    ASSERT_FALSE(MakeRestore().CheckForSnapRestore().IsError());
    EXPECT_EQ(Sim().Count(c_byTimeQuery), 0u);
    EXPECT_TRUE(Sim().HasLog("restore RMAN Tag is not supported for snap based restore"));
}

// extraMode is joined to c_dataRestore in the job mode, and snapRestoreKey, null for none, is
// written to configuration. options go to the job manager before the context is made.
struct NeededCase {
    const char* name;
    unsigned long long extraMode;
    int appType;
    const char* snapRestoreKey;
    std::vector<std::pair<uint32_t, std::string>> options;
    bool needed;
};
inline void PrintTo(const NeededCase& c, std::ostream* os) { *os << c.name; }

class SnapCheckNeededTable : public RestoreFixture, public ::testing::WithParamInterface<NeededCase> {};

TEST_P(SnapCheckNeededTable, Decides)
{
    const NeededCase& c = GetParam();
    // Only non-null keys are written, so null rows test the key's absence.
    if (c.snapRestoreKey)
        RegistryStore::Write("OracleAgent", "sSNAPRESTORE", c.snapRestoreKey);
    for (const auto& option : c.options)
        sim::JobManager().SetOption(c_jobId, option.first, option.second);
    RestoreContext& rc = MakeRestore(c_dataRestore | c.extraMode);
    // The app type is set after the context is made; the rows for the two other app types rely on
    // it.
    rc.SetAppType(static_cast<KYAppType>(c.appType));
    EXPECT_EQ(rc.SnapCheckNeeded(), c.needed);
}

// Command-line tool jobs, the two non-default app types, a "no" key, a duplicate and a tag restore
// switch the check off. A "yes" key, an archive-log or data restore, or recover together with
// restore-from-snapshot turn it on; recover alone or no option does not.
INSTANTIATE_TEST_SUITE_P(
    Rules, SnapCheckNeededTable,
    ::testing::Values(
        NeededCase{
            "CommandLineToolJob", C::eJmCommandTool, KY_APPTYPE_ORACLE, nullptr, {{c_optArchiveLog, "1"}}, false},
        NeededCase{"SapForOracle", 0, KY_APPTYPE_SAP_ORACLE, nullptr, {{c_optArchiveLog, "1"}}, false},
        NeededCase{"SapHana", 0, KY_APPTYPE_SAP_HANA, nullptr, {{c_optArchiveLog, "1"}}, false},
        NeededCase{"SwitchedOffInConfiguration", 0, KY_APPTYPE_ORACLE, "no", {{c_optArchiveLog, "1"}}, false},
        NeededCase{"SwitchOnlyByItsFirstLetter", 0, KY_APPTYPE_ORACLE, "yes", {{c_optArchiveLog, "1"}}, true},
        NeededCase{"Duplicate", 0, KY_APPTYPE_ORACLE, nullptr, {{c_optDuplicate, "1"}, {c_optArchiveLog, "1"}}, false},
        NeededCase{"RmanRestoreTag",
                   0,
                   KY_APPTYPE_ORACLE,
                   nullptr,
                   {{c_optRmanRestoreTag, "TAG1"}, {c_optArchiveLog, "1"}},
                   false},
        NeededCase{"ArchiveLogRestore", 0, KY_APPTYPE_ORACLE, nullptr, {{c_optArchiveLog, "1"}}, true},
        NeededCase{"DataRestore", 0, KY_APPTYPE_ORACLE, nullptr, {{c_optRestoreData, "1"}}, true},
        NeededCase{"NothingAsked", 0, KY_APPTYPE_ORACLE, nullptr, {}, false},
        NeededCase{"RecoverAlone", 0, KY_APPTYPE_ORACLE, nullptr, {{c_optRecover, "1"}}, false},
        NeededCase{"RecoverFromSnapshot",
                   0,
                   KY_APPTYPE_ORACLE,
                   nullptr,
                   {{c_optRecover, "1"}, {c_optRestoreFromSnap, "true"}},
                   true}),
    CaseName());

// A decision that could not read one of its options fails; asked for the
// answer alone, it answers "needed", so that the detection runs and meets
// the read, rather than a restore going on without it.
TEST_F(SnapshotRestoreTest, ADecisionThatCouldNotReadItsOptionsAsksForDetection)
{
    const struct {
        const char* name;
        const sim::CallName& read;
        int nth;  // among the decision's reads of that kind
        uint32_t option;
        const char* value;
        const char* failure;
    } cases[] = {
        {"duplicate", sim::call::EvRstTask::getIntOption, 1, 0, "", "Query of restore option [duplicate] failed."},
        {"RMAN restore tag", sim::call::EvRstTask::getStringOption, 1, 0, "",
         "Query of restore option [RMAN restore tag] failed."},
        {"control file", sim::call::EvRstTask::getStringOption, 2, 0, "",
         "Query of restore option [restore the control file] failed."},
        {"restore from a snapshot", sim::call::EvRstTask::getBoolOption, 1, c_optRecover, "1",
         "Query of restore option [restore from a snapshot] failed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reseed();
        // Only the row failing the boolean read sets an option first, recover 1, matching the
        // table where restore-from-snapshot counts only together with recover.
        if (c.option != 0)
            Task().SetOption(c_jobId, c.option, c.value);
        RestoreContext& rc = MakeRestore();
        // Arms the nth call of that kind after those already recorded, so reads made while the
        // context was built are not counted.
        Sim().Fail(c.read, static_cast<int>(Sim().Count(c.read)) + c.nth);
        bool needed = false;
        // CheckSnapCheckNeeded returns the failure and gives its answer through the out parameter;
        // the error must name the option and count as already sent.
        const TAVError err = rc.CheckSnapCheckNeeded(needed);
        ASSERT_TRUE(err.IsError());
        EXPECT_EQ(err.GetErrorStr(), c.failure);
        EXPECT_TRUE(err.IsAlreadySent());

        // The count is taken again, so the fault lands on the same read in SnapCheckNeeded's own
        // run of the decision.
        Sim().Fail(c.read, static_cast<int>(Sim().Count(c.read)) + c.nth);
        EXPECT_TRUE(rc.SnapCheckNeeded());
    }
}

TEST_F(SnapshotRestoreTest, DuplicateIsMarkedWhenDetectionIsSkippedForIt)
{
    // A duplicate restore switches the check off, and the context still records that it is a
    // duplicate.
    Task().SetOption(c_jobId, c_optDuplicate, 1);
    RestoreContext& rc = MakeRestore();
    EXPECT_FALSE(rc.SnapCheckNeeded());
    EXPECT_TRUE(rc.IsDuplicate());
}

TEST_F(SnapshotRestoreTest, MissingSubclientOfTheSnapshotIsAReportedFailure)
{
    DataFile(10, 50, 1000, 1);
    // The first subclient lookup fails. Detection returns that error, marked as already sent, and
    // leaves found false.
    Sim().Fail(sim::call::ApplicationId::getSubclient, 1);
    RestoreContext& rc = DataRestoreAt();
    const TAVError err = rc.CheckForSnapRestore();
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(err.GetErrorStr(),
              "Unable to get Backpack object from AppMgr on Varnhub to check if block level was enabled.");
    EXPECT_TRUE(err.IsAlreadySent());
    EXPECT_FALSE(rc.SnapRestoreFound());
}

TEST_F(SnapshotRestoreTest, LogEntriesOlderThanTheSnapshotAreSkipped)
{
    // Job 40's log at 900 predates the snapshot at 1000 and is left out. Job 60's two entries give
    // one job, so SnapFendralIds holds one entry per listed job.
    DataFile(10, 50, 1000, 1);
    DataFile(11, 50, 1000, 1, 0, 0, "", c_metadata);
    LogFile(20, 40, 900, 1);   // older than the snapshot
    LogFile(21, 60, 1500, 1);  // two entries of one job: added once
    LogFile(22, 60, 1510, 1);
    RestoreContext& rc = DataRestoreAt();
    ASSERT_FALSE(rc.CheckForSnapRestore().IsError());
    EXPECT_EQ(rc.SnapJobIds(), (std::vector<long long>{50, 60}));
    EXPECT_EQ(rc.SnapFendralIds(), (std::vector<long long>{1, 1}));
    EXPECT_EQ(rc.SnapDataJobTime(), 1000);
}

// One parameterised fixture per case struct, so each table below is a plain alias of it.
template <typename Case>
class SnapCaseTable : public SnapshotRestoreTest, public ::testing::WithParamInterface<Case> {};

// Nothing matched fails quietly (initialisation goes on without a snapshot);
// a query that failed is raised, as the restore must not go on without it.
struct QueryFailureCase {
    const char* name;
    int failingQuery;  // 1 the data query, 2 the logs query
    // Simulated return code of the failing query: 1 gives "nothing matched", while 5 and 7 give a
    // failure.
    long long answer;
    const char* text;
    // A snapshot found by the data query stays found when only the logs query matched nothing.
    bool foundAfter;
    // Whether the error counts as already sent: true for real failures, false for nothing matched.
    bool raised;
};
inline void PrintTo(const QueryFailureCase& c, std::ostream* os) { *os << c.name; }
using QueryFailureTable = SnapCaseTable<QueryFailureCase>;

TEST_P(QueryFailureTable, FailsAndLeavesTheFoundFlag)
{
    const QueryFailureCase& c = GetParam();
    DataFile(10, 50, 1000, 1);
    DataFile(11, 50, 1000, 1, 0, 0, "", c_metadata);
    // Fails only the failingQuery-th by-time call with the given answer, so the second row lets
    // the data query succeed first.
    Sim().Fail(c_byTimeQuery, c.failingQuery, c.answer);
    RestoreContext& rc = DataRestoreAt();
    const TAVError err = rc.CheckForSnapRestore();
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(err.GetErrorStr(), c.text);
    EXPECT_EQ(err.IsAlreadySent(), c.raised);
    EXPECT_EQ(rc.SnapRestoreFound(), c.foundAfter);
    // Even with found left true, no row sets the snapshot bit in the job mode.
    EXPECT_EQ(rc.GetJobMode() & C::eJmSnapshot, 0u);
    // The count equals the failing query's position, so no query runs after the failed one.
    EXPECT_EQ(Sim().Count(c_byTimeQuery), static_cast<size_t>(c.failingQuery));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, QueryFailureTable,
    ::testing::Values(
        QueryFailureCase{"DataNothingMatched", 1, 1, "No arch files found for given criteria.", false, false},
        QueryFailureCase{"DataFailed", 1, 5, "getArchFileListByTime failed.", false, true},
        QueryFailureCase{"LogsNothingMatched", 2, 1, "No arch files found for given criteria.", true, false},
        QueryFailureCase{"LogsFailed", 2, 7, "getArchFileListByTime failed.", false, true}),
    CaseName());

// start is the log range start text; before is the before argument the logs query must carry.
struct LogRangeCase {
    const char* name;
    const char* start;
    const char* before;
};
inline void PrintTo(const LogRangeCase& c, std::ostream* os) { *os << c.name; }
using LogRangeTable = SnapCaseTable<LogRangeCase>;

TEST_P(LogRangeTable, LogsOnlyRestoreQueriesBeforeTheEndOfItsRange)
{
    const LogRangeCase& c = GetParam();
    LogFile(20, 60, 1400);
    Task().SetOption(c_jobId, c_optArchiveLog, "1");
    // With range kind 2, a start of "100" gives the end, 1500, as the before time, while an empty
    // start gives 0, as the NoStart row expects.
    Task().SetOption(c_jobId, c_optLogRangeKind, "2");
    Task().SetOption(c_jobId, c_optLogRangeStart, c.start);
    Task().SetOption(c_jobId, c_optLogRangeEnd, "1500");
    MakeRestore().CheckForSnapRestore();
    const std::vector<sim::CallRecord> calls = Sim().CallsTo(c_byTimeQuery);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[5], c.before);
    // A logs-only range query carries app id -1 and data type 4.
    EXPECT_EQ(calls[0].args[0], "-1");
    EXPECT_EQ(calls[0].args[4], "4");
}

INSTANTIATE_TEST_SUITE_P(Ranges, LogRangeTable,
                         ::testing::Values(LogRangeCase{"StartAndEnd", "100", "1500"},
                                           LogRangeCase{"NoStart", "", "0"}),
                         CaseName());

// The options a restore without data reads before its logs query, failed and
// not set. A failed read ends detection naming the option; one not set keeps
// what the text held before it (the previous option's answer), and the query
// or the check after it shows what that chose.
TEST_F(SnapshotRestoreTest, LogsPhaseOptionsFailedOrNotSet)
{
    using readanswer::c_failed;
    using readanswer::c_notSet;
    // The three option paths the logs phase can take: a log range, a recovery to a point in time,
    // and a control-file or SP-file restore.
    enum Flow { eLogRange, eRecover, eControlFile };
    struct Case {
        const char* name;
        Flow flow;
        uint32_t option;
        int which;  // the detection's check reads some options before the logs phase does
        long long answer;
        const char* outcome;  // the failure, or "ok" and the query's data type and before time
    };
    // clang-format off
    const Case cases[] = {
        {"log range start failed",     eLogRange,    c_optLogRangeStart,    1, c_failed, "Query of restore option [log range start] failed."},
        // The kind's text ("2") stands: not empty, so the end is read.
        {"log range start not set",    eLogRange,    c_optLogRangeStart,    1, c_notSet, "ok: 4 1500"},
        {"log range end failed",       eLogRange,    c_optLogRangeEnd,      1, c_failed, "Query of restore option [log range end] failed."},
        // The start's text stands as the end.
        {"log range end not set",      eLogRange,    c_optLogRangeEnd,      1, c_notSet, "ok: 4 100"},
        {"recover failed",             eRecover,     c_optRecover,          2, c_failed, "Query of restore option [ORACLERSTOPTION_RECOVER] failed."},
        // The archive-log text ("0") stands: no recovery, a control-file check.
        {"recover not set",            eRecover,     c_optRecover,          2, c_notSet, "ok: 4 0"},
        {"recover point time failed",  eRecover,     c_optRecoverPointTime, 1, c_failed, "Query of restore option [recover point time] failed."},
        // The kind's text ("1") stands as the time.
        {"recover point time not set", eRecover,     c_optRecoverPointTime, 1, c_notSet, "ok: 4 1"},
        {"control file failed",        eControlFile, c_optCtrlFile,         2, c_failed, "Query of restore option [restore the control file] failed."},
        // The recover text ("0") stands: the SP file is asked, and it is the one restored.
        {"control file not set",       eControlFile, c_optCtrlFile,         2, c_notSet, "No arch files found for given criteria."},
        {"SP file failed",             eControlFile, c_optSpFile,           2, c_failed, "Query of restore option [restore the SP file] failed."},
        // The control file's text ("0") stands: neither file alone, so nothing found is no failure of its own.
        {"SP file not set",            eControlFile, c_optSpFile,           2, c_notSet, "getArchFileListByTime failed."},
    };
    // clang-format on
    const auto prepare = [this](Flow flow) -> RestoreContext& {
        Reseed();
        switch (flow) {
        case eLogRange:
            LogFile(20, 60, 1400);
            // Job 59's log at 50 lies before the range start 100.
            LogFile(21, 59, 50);
            Task().SetOption(c_jobId, c_optArchiveLog, "1");
            Task().SetOption(c_jobId, c_optLogRangeKind, "2");
            Task().SetOption(c_jobId, c_optLogRangeStart, "100");
            Task().SetOption(c_jobId, c_optLogRangeEnd, "1500");
            break;
        case eRecover:
            LogFile(20, 60, 1200);
            LogFile(21, 59, 0);
            Task().SetOption(c_jobId, c_optArchiveLog, "0");
            Task().SetOption(c_jobId, c_optRecover, "1");
            Task().SetOption(c_jobId, c_optRecoverPointKind, "1");
            Task().SetOption(c_jobId, c_optRecoverPointTime, "1300");
            Task().SetBoolOption(c_jobId, c_optRestoreFromSnap, true);
            break;
        case eControlFile:
            // No log files: only a restore of one of the files alone must find some.
            Task().SetOption(c_jobId, c_optArchiveLog, "0");
            Task().SetOption(c_jobId, c_optRecover, "0");
            Task().SetOption(c_jobId, c_optCtrlFile, "0");
            Task().SetOption(c_jobId, c_optSpFile, "1");
            break;
        }
        return MakeRestore();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A first run, without faults, records the calls this flow makes.
        prepare(c.flow).CheckForSnapRestore();
        // The recording is copied out before the next prepare reseeds the simulator.
        const std::vector<sim::CallRecord> clean = Sim().Calls();
        RestoreContext& rc = prepare(c.flow);
        ASSERT_TRUE(
            readanswer::Arm(clean, sim::call::EvRstTask::getStringOption, sim::Hex(c.option), c.answer, c.which));
        const TAVError err = rc.CheckForSnapRestore();
        // Confirms that the armed read actually happened, so a case cannot pass by never reaching
        // it.
        SimFixture::ExpectArmedFaultsFired();
        std::string outcome = err.IsError() ? err.GetErrorStr() : "ok";
        if (!err.IsError()) {
            const std::vector<std::string> queries = ByTimeQueries();
            ASSERT_EQ(queries.size(), 1u);
            // Keeps the data type and before time. For "4 1500 -1 0 0" the space found from index
            // 2 ends the time, giving "4 1500".
            outcome += ": " + queries[0].substr(0, queries[0].find(' ', 2));
        }
        EXPECT_EQ(outcome, c.outcome);
    }
}

// key is the clone copy-precedence configuration value, null for none; copyPrec is the copy
// precedence the logs query must carry.
struct CloneCopyCase {
    const char* name;
    const char* key;
    bool blockLevel;
    const char* copyPrec;
};
inline void PrintTo(const CloneCopyCase& c, std::ostream* os) { *os << c.name; }
using CloneCopyTable = SnapCaseTable<CloneCopyCase>;

TEST_P(CloneCopyTable, CloneLogsQueryCopyPrecedence)
{
    const CloneCopyCase& c = GetParam();
    if (c.key)
        RegistryStore::Write("OracleAgent", "sUSE_COPYPREC_CLONE_RECOVERY", c.key);
    LogFile(20, 60, 1400, 1);
    Task().SetOption(c_jobId, c_optArchiveLog, "1");
    Task().SetBoolOption(c_jobId, c_optSnapCloneEnv, true);
    // The task's copy precedence is 3, the value the query carries when it is taken.
    sim::JobManager().SetId(c_jobId, "copyPrecedence", 3);
    RestoreContext& rc = MakeRestore();
    // Set directly on the context before the check, without a backup that would report it.
    rc.SetBlockLevelBackup(c.blockLevel);
    rc.CheckForSnapRestore();
    const std::vector<sim::CallRecord> calls = Sim().CallsTo(c_byTimeQuery);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[7], c.copyPrec);
    EXPECT_EQ(calls[0].args[8], "5");  // the clone's logs query
}

// Key "Yes" takes the task's 3, and "n" or no key gives 0. A block-level backup with no key also
// takes 3, but "n" still gives 0.
INSTANTIATE_TEST_SUITE_P(Settings, CloneCopyTable,
                         ::testing::Values(CloneCopyCase{"KeyYes", "Yes", false, "3"},
                                           CloneCopyCase{"KeyOther", "n", false, "0"},
                                           CloneCopyCase{"NoKey", nullptr, false, "0"},
                                           CloneCopyCase{"BlockLevelBackup", nullptr, true, "3"},
                                           CloneCopyCase{"BlockLevelBackupKeyOther", "n", true, "0"}),
                         CaseName());

struct OrdinaryLogCase {
    const char* name;
    bool restoreArchiveLogs;
};
inline void PrintTo(const OrdinaryLogCase& c, std::ostream* os) { *os << c.name; }
using OrdinaryLogTable = SnapCaseTable<OrdinaryLogCase>;

TEST_P(OrdinaryLogTable, OrdinaryLogTurnsASnapshotRestoreOfArchiveLogsBackIntoAnOrdinaryOne)
{
    // An unmarked log at 1500, after the snapshot at 1000, is an ordinary log in the snapshot
    // cycle. Restoring archive logs then drops the snapshot (found false, kind 0); otherwise the
    // snapshot stays with kind 1.
    const bool archiveLogs = GetParam().restoreArchiveLogs;
    DataFile(10, 50, 1000, 1);
    DataFile(11, 50, 1000, 1, 0, 0, "", c_metadata);
    LogFile(20, 60, 1500);
    if (archiveLogs)
        Task().SetOption(c_jobId, c_optArchiveLog, "1");
    RestoreContext& rc = DataRestoreAt();
    ASSERT_FALSE(rc.CheckForSnapRestore().IsError());
    EXPECT_TRUE(rc.TraditionalLogInSnapCycle());
    EXPECT_EQ(rc.SnapRestoreFound(), !archiveLogs);
    EXPECT_EQ(rc.GetSnapshotKind(), archiveLogs ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(ArchiveLogs, OrdinaryLogTable,
                         ::testing::Values(OrdinaryLogCase{"Restored", true}, OrdinaryLogCase{"NotRestored", false}),
                         CaseName());

struct ConversionCase {
    const char* name;
    long long taskCopyPrec;
    int expected;  // -1: not converted
};
inline void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }
using ConversionTable = SnapCaseTable<ConversionCase>;

TEST_P(ConversionTable, CopyIdIsConvertedOnlyWhereTheCloneHasNoCopyPrecedence)
{
    const ConversionCase& c = GetParam();
    // Storage policy 4, copy 2 converts to copy precedence 7.
    sim::ArchiveManager().SetCopyPrecedence(4, 2, 7);
    // The files are placed on the same copy precedence the task is given below.
    m_filesCopyPrec = static_cast<int32_t>(c.taskCopyPrec);
    DataFile(10, 50, 1000, 1);
    DataFile(11, 50, 1000, 1, 0, 0, "", c_metadata);
    LogFile(20, 60, 1500, 1);
    sim::JobManager().SetId(c_jobId, "copyPrecedence", c.taskCopyPrec);
    Task().SetBoolOption(c_jobId, c_optSnapCloneEnv, true);
    RestoreContext& rc = DataRestoreAt();
    ASSERT_FALSE(rc.CheckForSnapRestore().IsError());
    EXPECT_TRUE(rc.SnapRestoreFound());
    EXPECT_EQ(rc.GetSnapshotCopyPrecToUse(), c.expected);
    // The conversion runs once for the default copy 0, giving 7, and not at all when the task
    // names copy 5, which leaves -1.
    EXPECT_EQ(Sim().Count(sim::call::ArMgrClientAPI::convertCopyIdToCopyPrecedence), c.expected == -1 ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(CopyPrecedence, ConversionTable,
                         ::testing::Values(ConversionCase{"DefaultCopy", 0, 7}, ConversionCase{"CopyFive", 5, -1}),
                         CaseName());

TEST_F(SnapshotRestoreTest, ConversionWithAnEmptyLogsAnswerTakesTheSnapshotsStoragePolicy)
{
    sim::ArchiveManager().SetCopyPrecedence(4, 2, 9);
    DataFile(11, 50, 1000, 1, 0, 0, "", c_metadata);
    sim::JobHistory().AddJob(50, 900, c_dataJob);
    // The logs query answers 0 with nothing in the list.
    Sim().Fail(c_byTimeQuery, 2, 0);
    Task().SetBoolOption(c_jobId, c_optRevert, true);
    RestoreContext& rc = DataRestoreAt();
    ASSERT_FALSE(rc.CheckForSnapRestore().IsError());
    ASSERT_TRUE(rc.SnapRestoreFound());
    // With the logs list empty, the snapshot's own metadata file supplies storage policy 4 and
    // copy 2, which convert to 9.
    const std::vector<sim::CallRecord> calls = Sim().CallsTo(sim::call::ArMgrClientAPI::convertCopyIdToCopyPrecedence);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"4", "2"}));
    EXPECT_EQ(rc.GetSnapshotCopyPrecToUse(), 9);
}

TEST_F(SnapshotRestoreTest, ReverseAFileListByJobOrdersNewestJobFirstAndKeepsTies)
{
    // A context must exist before ctx is used for the sorting calls.
    MakeRestore();
    GetArchFileListByTimeRet_t list;
    for (const auto& entry : std::vector<std::pair<int, int>>{{1, 5}, {2, 9}, {3, 7}, {4, 9}, {5, 5}}) {
        ArchFileListByTimeElement_t e;
        e.m_archFileId = entry.first;
        e.m_jobId = entry.second;
        list.m_files.push_back(e);
    }
    // Job ids 5, 9, 7, 9, 5 sorted newest job first, with ties kept in input order, give files 2,
    // 4, 3, 1, 5; the return is 0, also for an empty list.
    EXPECT_EQ(ctx->ReverseAFileListByJob(list), 0);
    std::vector<int> order;
    for (const auto& e : list.m_files)
        order.push_back(e.m_archFileId);
    EXPECT_EQ(order, (std::vector<int>{2, 4, 3, 1, 5}));
    GetArchFileListByTimeRet_t empty;
    EXPECT_EQ(ctx->ReverseAFileListByJob(empty), 0);
    EXPECT_TRUE(empty.m_files.empty());
}

// Job ids over the whole signed range (negative, beyond one byte, ties far
// apart): the order matches a stable sort, and every entry arrives whole.
TEST_F(SnapshotRestoreTest, ReverseAFileListByJobMatchesAStableSortOnLongLists)
{
    MakeRestore();
    // Extremes and values beyond one and two bytes check that the order compares the whole signed
    // id.
    const std::vector<int32_t> jobs = {5, -3, 70000, 256, INT32_MIN, INT32_MAX, 0, 255, -70000, 65536};
    GetArchFileListByTimeRet_t list;
    uint32_t mix = 12345;
    for (int i = 0; i < 2000; ++i) {
        // A linear congruential step gives a repeatable spread; its high bits pick the job id.
        mix = mix * 1103515245u + 12345u;
        ArchFileListByTimeElement_t e;
        e.m_archFileId = i;
        e.m_jobId = jobs[(mix >> 16) % jobs.size()];
        // Names too long for a short-string buffer check that each entry's heap data moves with
        // it.
        e.m_name = "a file name long enough to live on the heap " + std::to_string(i);
        e.m_copyId = i * 3;
        list.m_files.push_back(e);
    }
    std::vector<ArchFileListByTimeElement_t> expected = list.m_files;
    // std::stable_sort by job id, descending, is the reference order.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const ArchFileListByTimeElement_t& a, const ArchFileListByTimeElement_t& b) {
                         return a.m_jobId > b.m_jobId;
                     });
    EXPECT_EQ(ctx->ReverseAFileListByJob(list), 0);
    ASSERT_EQ(list.m_files.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const ArchFileListByTimeElement_t& got = list.m_files[i];
        ASSERT_EQ(got.m_archFileId, expected[i].m_archFileId) << "at " << i;
        EXPECT_EQ(got.m_jobId, expected[i].m_jobId);
        EXPECT_EQ(got.m_name, expected[i].m_name);
        // copyId was set to three times the file id, so any mismatch shows fields of different
        // entries mixed.
        EXPECT_EQ(got.m_copyId, got.m_archFileId * 3);
    }
}

struct SelectionCase {
    const char* name;
    bool clone;
    bool fromSnapOption;
    int kind;
    const char* error;  // null: success
    // The event message id expected with the error; the two clone rows expect 0.
    int32_t messageId;
};
inline void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }

class UserSelectionTable : public RestoreFixture, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(UserSelectionTable, RefusesASnapshotRestoreWithoutItsSnapshot)
{
    const SelectionCase& c = GetParam();
    if (c.fromSnapOption)
        sim::JobManager().SetBoolOption(c_jobId, c_optRestoreFromSnap, true);
    // Clone rows add the snap-clone bit to the job mode.
    RestoreContext& rc = MakeRestore(c.clone ? c_dataRestore | C::eJmSnapClone : c_dataRestore);
    // The kind is set directly, without running detection, so each row tests only the selection
    // check.
    rc.SetSnapshotKind(c.kind);
    const TAVError err = rc.CheckForUserSelectionBasedRestore();
    if (!c.error) {
        EXPECT_FALSE(err.IsError());
    } else {
        ASSERT_TRUE(err.IsError());
        EXPECT_EQ(err.GetErrorStr(), c.error);
        EXPECT_TRUE(err.IsAlreadySent());
        EXPECT_EQ(err.GetMessage().GetMessageID(), c.messageId);
    }
}

// Kind 0 fails for a clone and for restore-from-snapshot, and kind 2 fails for a clone. Kinds 1
// and 3 with restore-from-snapshot, and a plain restore, pass.
INSTANTIATE_TEST_SUITE_P(
    Kinds, UserSelectionTable,
    ::testing::Values(
        SelectionCase{"PlainRestore", false, false, 0, nullptr, 0},
        SelectionCase{"CloneWithoutSnapshot", true, false, 0,
                      "Failed to find snap backup job for the time specified. Please select a different time or browse "
                      "from a snap job..",
                      0},
        SelectionCase{"ChosenSnapshotNotFound", false, true, 0, "Snap backup job not found for the timestamp specified",
                      C::c_evSnapJobNotFound},
        SelectionCase{"SnapshotItself", false, true, 1, nullptr, 0},
        SelectionCase{"CloneFromACopy", true, false, 2,
                      "Failed to find snap backup job for the time specified to do clone. Please select appropriate "
                      "time & copy for clone..",
                      0},
        SelectionCase{"RestoreFromACopy", false, true, 3, nullptr, 0}),
    CaseName());

TEST_F(SnapshotRestoreTest, RestoreFromASnapshotCopyIsAnnounced)
{
    // Restore-from-snapshot with kind 2 passes and sends exactly one info event, whose first
    // argument is the copy-restore event id in hex.
    sim::JobManager().SetBoolOption(c_jobId, c_optRestoreFromSnap, true);
    RestoreContext& rc = MakeRestore();
    rc.SetSnapshotKind(2);
    ASSERT_FALSE(rc.CheckForUserSelectionBasedRestore().IsError());
    const std::vector<sim::CallRecord> events = Sim().CallsTo(sim::call::EvEvent::InfoEvent);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].args[0], sim::Hex(C::c_evRestoreFromSnapCopy));
    EXPECT_NE(events[0].ToString().find("Performing restore from Snap backup copy."), std::string::npos)
        << events[0].ToString();
}

}  // namespace

}  // namespace orabasecontextsnapshotrestoretest
