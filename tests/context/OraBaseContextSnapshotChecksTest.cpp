/*
 * Tests the restore context's checks on the archive file list from a by-time query. These cover
 * whether the head file marks a block-level snapshot backup, whether the job was an
 * application-aware VSA backup, whether a prepared foreign job replaces the head job, and how OSC
 * backup pieces join the sync list. Each test builds entries with Entry and a query with Query,
 * and seeds simulated snapshot links or index pieces. It then calls one check on a fresh
 * RestoreContext and inspects the flag, list or calls it leaves.
 */
#include <ostream>
#include <string>
#include <vector>

#include "appmgr/KYAppType.h"
#include "common/ArchDataTypes.h"
#include "sim/CallNames.h"
#include "sim/SimIndex.h"
#include "sim/SimSnapshots.h"
#include "sim/Simulation.h"
#include "tests/context/RestoreTestSupport.h"

namespace {

const int32_t c_blockLevelCopy = archtype::c_flagBlockLevelCopy;
// This id serves as the pieces' subclient and appId, and is passed to SetOscSubclientId.
const uint64_t c_oscSubclientId = 44;

class SnapshotChecksTest : public RestoreFixture {
protected:
    // Fendral id 1 and copy id 2 are fixed. snapData and snapCopy tell the checks whether the file
    // lies on snapshot data or on a snapshot copy.
    static ArchFileListByTimeElement_t Entry(int32_t archFileId, int32_t job, int32_t snapData, int32_t snapCopy,
                                             int32_t flags = 0, int32_t time = 1000)
    {
        ArchFileListByTimeElement_t e;
        e.m_archFileId = archFileId;
        e.m_jobId = job;
        e.m_fendralId = 1;
        e.m_snapData = snapData;
        e.m_snapCopy = snapCopy;
        e.m_flags = flags;
        e.m_createTime = time;
        e.m_copyId = 2;
        return e;
    }

    GetArchFileListByTimeArgs_t Query()
    {
        GetArchFileListByTimeArgs_t q;
        q.m_appId = static_cast<int32_t>(c_subclientId);
        q.m_instanceId = static_cast<int32_t>(c_instanceId);
        q.m_clientId = static_cast<int32_t>(c_clientId);
        q.m_appType = KY_APPTYPE_ORACLE;
        q.m_dataType = archtype::c_data;
        // 2000 is later than the default create time 1000 of every Entry.
        q.m_beforeTime = 2000;
        return q;
    }

    // Adds a piece to the simulated index under the OSC subclient, with storage policy 4 and
    // value1 77, which the sync-list test reads back.
    void OscPiece(const std::string& name, int64_t archFileId, int64_t job, int64_t time)
    {
        sim::SimOscPiece p;
        p.subclientId = static_cast<int64_t>(c_oscSubclientId);
        p.name = name;
        p.archFileId = archFileId;
        p.jobId = job;
        p.createTime = time;
        p.storagePolicyId = 4;
        p.fendralId = 1;
        p.appId = static_cast<int64_t>(c_oscSubclientId);
        p.value1 = 77;
        sim::Index().AddOscPiece(p);
    }
};

TEST_F(SnapshotChecksTest, BlockLevelCopyIsFoundOnlyBesideTheSnapshotItself)
{
    struct {
        const char* name;
        std::vector<ArchFileListByTimeElement_t> files;
        bool blockLevel;
    } cases[] = {
        {"head lies on a snapshot copy", {Entry(1, 50, 0, 1), Entry(2, 50, 0, 0, c_blockLevelCopy)}, false},
        {"block-level file of the same job", {Entry(1, 50, 1, 0), Entry(2, 50, 0, 0, c_blockLevelCopy)}, true},
        {"block-level file of another job", {Entry(1, 50, 1, 0), Entry(2, 49, 0, 0, c_blockLevelCopy)}, false},
        {"same job, no block-level flag", {Entry(1, 50, 1, 0), Entry(2, 50, 0, 0, 0x100)}, false},
    };
    // The head entry must lie on snapshot data. Only then does a later file of the same job
    // carrying c_blockLevelCopy set the flag; the check returns no error in every row.
    for (const auto& c : cases) {
        RestoreContext& rc = MakeRestore();
        GetArchFileListByTimeArgs_t query = Query();
        GetArchFileListByTimeRet_t list;
        list.m_files = c.files;
        EXPECT_FALSE(rc.CheckIfBlockLevelSnapRestore(query, list).IsError()) << c.name;
        EXPECT_EQ(rc.IsBlockLevelBackup(), c.blockLevel) << c.name;
    }
}

TEST_F(SnapshotChecksTest, AppAwareBackupStopsAtTheFirstLinkedFile)
{
    // Files 3 and 4 are both linked, but the walk stops at file 3. That makes two link queries,
    // for files 2 and 3, and the log shows file 3's index file 900 and copy 5.
    sim::Snapshots().LinkToVsa(3, 900, 5).LinkToVsa(4, 901, 6);
    RestoreContext& rc = MakeRestore();
    GetArchFileListByTimeArgs_t query = Query();
    GetArchFileListByTimeRet_t list;
    list.m_files = {Entry(2, 50, 1, 0), Entry(3, 50, 1, 0), Entry(4, 50, 1, 0)};
    EXPECT_FALSE(rc.CheckIfAppAwareBackup(query, list).IsError());
    EXPECT_TRUE(rc.IsVSAAppAwareBackup());
    EXPECT_EQ(Sim().Count(sim::call::App_ArchVsaAFLink::getParentIndexAfidForChildAFid), 2u);
    EXPECT_TRUE(Sim().HasLog("Detected AppAware backup job=50 vsa backup indexAfileId=900 vsaCopyId=5"));

    RestoreContext& plain = MakeRestore();
    // A file with no VSA link leaves the flag off without error.
    list.m_files = {Entry(7, 50, 1, 0)};
    EXPECT_FALSE(plain.CheckIfAppAwareBackup(query, list).IsError());
    EXPECT_FALSE(plain.IsVSAAppAwareBackup());
}

// A file of no VSA backup answers so and the walk goes on; a link query
// that failed stops it, raised: an application-aware backup would be
// restored as another kind.
TEST_F(SnapshotChecksTest, FailedAppAwareLinkQueryIsRaised)
{
    sim::Snapshots().LinkToVsa(3, 900, 5);
    // The first link query, for file 2, fails, so file 3 is never asked and the error names file
    // 2.
    Sim().Fail(sim::call::App_ArchVsaAFLink::getParentIndexAfidForChildAFid, 1);
    RestoreContext& rc = MakeRestore();
    GetArchFileListByTimeArgs_t query = Query();
    GetArchFileListByTimeRet_t list;
    list.m_files = {Entry(2, 50, 1, 0), Entry(3, 50, 1, 0)};
    const TAVError err = rc.CheckIfAppAwareBackup(query, list);
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(err.GetErrorStr(), "Query of VSA backup of archive file [2] failed.");
    EXPECT_TRUE(err.IsAlreadySent());
    EXPECT_FALSE(rc.IsVSAAppAwareBackup());
    EXPECT_EQ(Sim().Count(sim::call::App_ArchVsaAFLink::getParentIndexAfidForChildAFid), 1u);
}

TEST_F(SnapshotChecksTest, ForeignJobWithoutSnapshotDataAsksNothing)
{
    RestoreContext& rc = MakeRestore();
    GetArchFileListByTimeArgs_t query = Query();
    GetArchFileListByTimeRet_t list;
    // A head on a snapshot copy makes the check return without any archive manager query.
    list.m_files = {Entry(1, 50, 0, 1)};
    EXPECT_FALSE(rc.CheckIfForeignJobPrepared(query, list).IsError());
    EXPECT_EQ(Sim().Count(sim::call::ArMgrClientAPI::getArchFileListForJob), 0u);
    EXPECT_EQ(Sim().Count(sim::call::ArMgrClientAPI::getArchFileListByTime), 0u);
}

class ForeignJobTable;

struct ForeignCase {
    const char* name;
    void (*script)(ForeignJobTable& t);
    const char* error;     // null: success
    int32_t headJobAfter;  // the job of entry 0 afterwards
    bool raised = false;   // a query that failed is raised; finding nothing is not
};
// Lets gtest show a parameter by its case name in failure output.
inline void PrintTo(const ForeignCase& c, std::ostream* os) { *os << c.name; }

// Re-exports AddFile so the case scripts, which receive the fixture by reference, can seed archive
// files.
class ForeignJobTable : public SnapshotChecksTest, public ::testing::WithParamInterface<ForeignCase> {
public:
    using RestoreFixture::AddFile;
};

TEST_P(ForeignJobTable, FindsThePreparedJob)
{
    const ForeignCase& c = GetParam();
    c.script(*this);
    RestoreContext& rc = MakeRestore();
    GetArchFileListByTimeArgs_t query = Query();
    GetArchFileListByTimeRet_t list;
    // The head is job 50 on snapshot data at time 1000; the case script decides what the by-time
    // query then finds.
    list.m_files = {Entry(1, 50, 1, 0, 0, 1000)};
    const TAVError err = rc.CheckIfForeignJobPrepared(query, list);
    if (c.error) {
        ASSERT_TRUE(err.IsError());
        EXPECT_EQ(err.GetErrorStr(), c.error);
        EXPECT_EQ(err.IsAlreadySent(), c.raised);
    } else {
        EXPECT_FALSE(err.IsError()) << err.GetErrorStr();
        ASSERT_FALSE(list.m_files.empty());
        EXPECT_EQ(list.m_files[0].m_jobId, c.headJobAfter);
    }
}

// A file of job 50 itself keeps the head job, and one of job 51 at the same time makes 51 the
// head. At time 1200 no job is accepted. Finding nothing is an unraised error, while a failed
// by-time query is raised.
INSTANTIATE_TEST_SUITE_P(
    Answers, ForeignJobTable,
    ::testing::Values(
        ForeignCase{"OwnMetadata", [](ForeignJobTable& t) { t.AddFile(5, 50, 6, 1000); }, nullptr, 50},
        ForeignCase{"PreparedJobOfTheSameTime", [](ForeignJobTable& t) { t.AddFile(6, 51, 6, 1000); }, nullptr, 51},
        ForeignCase{"PreparedJobOfAnotherTime", [](ForeignJobTable& t) { t.AddFile(6, 51, 6, 1200); },
                    "Did not find a restorable snap job for the timestamp.", 0},
        ForeignCase{"NoMetadataAtAll", [](ForeignJobTable&) {}, "No index arch files found.", 0},
        ForeignCase{"EmptyAnswer",
                    [](ForeignJobTable&) {
                        sim::Simulation::Get().Fail(sim::call::ArMgrClientAPI::getArchFileListByTime, 1, 0);
                    },
                    "No index arch files found.", 0},
        ForeignCase{"ByTimeQueryFails",
                    [](ForeignJobTable&) {
                        sim::Simulation::Get().Fail(sim::call::ArMgrClientAPI::getArchFileListByTime, 1, 9);
                    },
                    "getArchFileListByTime failed.", 0, true}),
    CaseName());

TEST_F(SnapshotChecksTest, OscBackupPiecesNeedTheOscSubclient)
{
    RestoreContext& rc = MakeRestore();
    // Without SetOscSubclientId, no index lookup runs and the sync list stays empty, yet the call
    // succeeds.
    EXPECT_FALSE(rc.GetOscBackupPieces(2000).IsError());
    EXPECT_EQ(Sim().Count(sim::call::OscLogBackupUtility::LookupIndexForBackupPiece), 0u);
    EXPECT_TRUE(rc.GetArchFileListForSync().empty());
}

TEST_F(SnapshotChecksTest, OscBackupPiecesJoinTheSyncListOnceWithTheirLastNameComponent)
{
    // The OSC subclient's last log archive is at 1200, so the piece at 1100 is left out. Each kept
    // piece enters the list under the part after its last / or backslash, so "/arch/dir/1_10.arc"
    // becomes "1_10.arc", and "plainname", having neither separator, gets an empty name.
    AddFile(90, 700, archtype::c_logs, 1200).appId = static_cast<int64_t>(c_oscSubclientId);
    OscPiece("/arch/dir/1_10.arc", 301, 800, 1300);
    OscPiece("C:\\arch\\1_11.arc", 302, 800, 1310);
    OscPiece("plainname", 303, 801, 1320);
    OscPiece("/arch/old.arc", 299, 600, 1100);  // before the last archive time
    RestoreContext& rc = MakeRestore();
    rc.SetOscSubclientId(c_oscSubclientId);
    EXPECT_FALSE(rc.GetOscBackupPieces(2000).IsError());
    EXPECT_EQ(rc.GetOscLogBackupSweepObj().m_lastArchTime, 1200);
    // Asked again on the next pass: nothing is added twice.
    EXPECT_FALSE(rc.GetOscBackupPieces(2000).IsError());
    const std::vector<ArchFileListByTimeElement_t>& sync = rc.GetArchFileListForSync();
    // Three entries after two passes: the second pass adds no duplicates.
    ASSERT_EQ(sync.size(), 3u);
    EXPECT_EQ(sync[0].m_name, "1_10.arc");
    EXPECT_EQ(sync[1].m_name, "1_11.arc");
    EXPECT_EQ(sync[2].m_name, "");
    EXPECT_EQ(sync[0].m_archFileId, 301);
    EXPECT_EQ(sync[0].m_jobId, 800);
    EXPECT_EQ(sync[0].m_dataType, archtype::c_logs);
    EXPECT_EQ(sync[0].m_storagePolicyId, 4);
    EXPECT_EQ(sync[0].m_createTime, 1300);
    EXPECT_EQ(sync[0].m_value1, 77);
    const std::vector<sim::CallRecord> lastQueries = Sim().CallsTo(sim::call::ArMgrClientAPI::getLastArchFileByApp);
    // One last-archive query runs per pass; the first carries subclient 44 and the before-time
    // 2000 among its arguments.
    ASSERT_EQ(lastQueries.size(), 2u);
    EXPECT_EQ(lastQueries[0].args, (std::vector<std::string>{"44", "1", "2000", "2", "1", "0"}));
}

TEST_F(SnapshotChecksTest, OscBackupPiecesLookupStillRunsWhenTheLastArchiveFileIsUnknown)
{
    OscPiece("/arch/1_10.arc", 301, 800, 1300);
    // The failed last-archive query is tolerated: the piece is still looked up and enters the
    // list.
    Sim().Fail(sim::call::ArMgrClientAPI::getLastArchFileByApp, 1, 5);
    RestoreContext& rc = MakeRestore();
    rc.SetOscSubclientId(c_oscSubclientId);
    EXPECT_FALSE(rc.GetOscBackupPieces(2000).IsError());
    EXPECT_EQ(rc.GetArchFileListForSync().size(), 1u);

    // A lookup that failed would leave the logs out of the restore: reported.
    Sim().Fail(sim::call::OscLogBackupUtility::LookupIndexForBackupPiece, 0, 3);
    // On this second pass, the failed index lookup becomes an already-sent error with a fixed
    // message.
    const TAVError failed = rc.GetOscBackupPieces(2000);
    EXPECT_TRUE(failed.IsError());
    EXPECT_TRUE(failed.IsAlreadySent());
    EXPECT_EQ(failed.GetErrorStr(), "Failed to browse Index, please check the browse logs.");
}

}  // namespace
