/*
 * Tests how a restore context decides whether its data comes from a snapshot on the NFS
 * object-store engine, and what it then does with the copy precedence. The fixture turns the
 * registry switch on and builds a restore context. Add seeds the simulated archive manager with
 * files built from ProbeFile rows, and the snapshot simulator maps each job id to an engine.
 * UpdateCopyPrecIfNFSObjStore sends one by-time probe and hands its list to
 * CheckIfObjStoreSnapJob, which asks the snapshot client about a job and sets the flag that
 * IsObjStoreSnapBackup reports. SetCopyForNFSObjStoreEngine stores the precedence under a key
 * named after the job id.
 */
#include <string>
#include <vector>

#include "common/ArchDataTypes.h"
#include "sim/SimArchiveManager.h"
#include "sim/SimSnapshots.h"
#include "sim/Simulation.h"
#include "snap/KYSnapClientAPI.h"
#include "tests/context/ContextTestSupport.h"

namespace {

// A plain data-restore job: every context in these tests is built with this mask.
const unsigned long long c_objStoreRestore = C::eJmRestore | C::eJmDataRestorePhase;
const sim::CallName c_byTimeProbe = sim::call::ArMgrClientAPI::getArchFileListByTime;
const sim::CallName c_snaps = sim::call::KYSnapClientAPI::getVolumeSnaps;
const uint32_t c_nfsObjectStore = KYSnapClientAPI::c_engineNfsObjectStore;
// An engine id the tests use to stand for "not the object store"; its value matters only in that
// it differs.
const uint32_t c_otherEngine = 3;
const int32_t c_blockLevelCopyFlag = archtype::c_flagBlockLevelCopy;

// One archive file to seed, in the order the case tables list it. For example, {110, 1, 1, 0, 0}
// is job 110, selected, with snapshot data, not a snapshot copy and with no flags.
struct ProbeFile {
    int64_t jobId;
    int32_t selection;
    int32_t snapData;
    int32_t snapCopy;
    int32_t flags;
};

class ObjStoreTest : public ContextFixture {
protected:
    void SetUp() override
    {
        ContextFixture::SetUp();
        // The switch starts on, so a test that wants it off must overwrite or delete it.
        RegistryStore::Write("OracleAgent", "nORACLE_NFSOBJSTORE_SNAP_RESTORE", "1");
        MakeContext(c_objStoreRestore);
    }
    void Add(const std::vector<ProbeFile>& files)
    {
        for (const ProbeFile& f : files) {
            sim::SimArchiveFile file;
            // The file id is derived from the job id so that each seeded job gets its own file,
            // e.g. job 110 gives file 1100.
            file.id = f.jobId * 10;
            file.jobId = f.jobId;
            file.appId = c_subclientId;
            file.selection = f.selection;
            file.snapData = f.snapData;
            file.snapCopy = f.snapCopy;
            file.flags = f.flags;
            sim::ArchiveManager().AddFile(file);
        }
    }
    // The query starts from a caller-given precedence; the tests pass 2, so a change to 0 is
    // visible.
    static GetArchFileListByTimeArgs_t Query(int32_t copyPrec)
    {
        GetArchFileListByTimeArgs_t query;
        query.m_appId = c_subclientId;
        query.m_dataType = archtype::c_data;
        query.m_copyPrecedence = copyPrec;
        return query;
    }
};

// A precedence already at 0 and a switch that is off or missing both leave the query untouched
// without probing.
TEST_F(ObjStoreTest, ProbeRunsOnlyWithACopyAndTheSwitch)
{
    Add({{110, 1, 1, 0, 0}});
    sim::Snapshots().SetEngine(110, c_nfsObjectStore);
    GetArchFileListByTimeArgs_t query = Query(0);
    ctx->UpdateCopyPrecIfNFSObjStore(query);
    EXPECT_EQ(query.m_copyPrecedence, 0);

    // "0" writes the switch off and nullptr deletes it, so the loop checks both an off value and a
    // missing one.
    for (const char* value : {static_cast<const char*>("0"), static_cast<const char*>(nullptr)}) {
        if (value)
            RegistryStore::Write("OracleAgent", "nORACLE_NFSOBJSTORE_SNAP_RESTORE", value);
        else
            RegistryStore::Delete("OracleAgent", "nORACLE_NFSOBJSTORE_SNAP_RESTORE");
        query = Query(2);
        ctx->UpdateCopyPrecIfNFSObjStore(query);
        EXPECT_EQ(query.m_copyPrecedence, 2);
    }
    EXPECT_EQ(Sim().Count(c_byTimeProbe), 0u);
    EXPECT_FALSE(ctx->IsObjStoreSnapBackup());
}

TEST_F(ObjStoreTest, ProbeDecidesTheCopyPrecedence)
{
    // Worked example, "snapshot behind a copy of it": the newest job, 120, is a snapshot copy, so
    // the probe looks back to job 110. It asks the snapshot client about 110 only, finds the
    // object-store engine and lowers the precedence from 2 to 0. A lone copy with no snapshot job
    // behind it asks nothing and keeps 2.
    const struct {
        const char* name;
        std::vector<ProbeFile> files;
        uint32_t engine;  // of every snapshot job
        long long armed;  // fault of the probe query, 0 none
        int32_t copyPrec;
        bool objStore;
        std::vector<std::string> snapJobsAsked;
        const char* log;
    } cases[] = {
        // clang-format off
        {"nothing found",                {},                                                        c_nfsObjectStore, 0, 2, false, {},      "ArchMgr retCode=[E_ARCH_NO_AFILE]"},
        {"probe fails",                  {{110, 1, 1, 0, 0}},                                       c_nfsObjectStore, 9, 2, false, {},      "ArchMgr retCode=[FAILED]"},
        {"newest is an ordinary backup", {{100, 1, 1, 0, 0}, {120, 1, 0, 0, 0}},                    c_nfsObjectStore, 0, 2, false, {},      "Non Snap JobId:120"},
        {"snapshot behind a copy of it", {{110, 1, 1, 0, 0}, {120, 1, 0, 1, 0}},                    c_nfsObjectStore, 0, 0, true,  {"110"}, "Snap JobId:110"},
        {"snapshot of another engine",   {{110, 1, 1, 0, 0}, {120, 1, 0, 1, 0}},                    c_otherEngine,    0, 2, false, {"110"}, "Snap JobId:110"},
        {"block-level copy passed over", {{110, 1, 1, 0, 0}, {120, 1, 0, 0, c_blockLevelCopyFlag}}, c_nfsObjectStore, 0, 0, true,  {"110"}, "Snap JobId:110"},
        {"lone copy at the end",         {{90, 1, 0, 1, 0}, {120, 0, 0, 0, 0}},                     c_nfsObjectStore, 0, 2, false, {},      "Snap JobId :90"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The object-store flag stays set once raised, so each case starts from a fresh simulation
        // and a new context.
        Sim().Reset();
        RegistryStore::Write("OracleAgent", "nORACLE_NFSOBJSTORE_SNAP_RESTORE", "1");
        MakeContext(c_objStoreRestore);
        Add(c.files);
        for (const ProbeFile& f : c.files)
            sim::Snapshots().SetEngine(f.jobId, c.engine);
        // Arms the first probe call to fail with this code; a failed probe keeps the precedence at
        // 2.
        if (c.armed)
            Sim().Fail(c_byTimeProbe, 1, c.armed);
        GetArchFileListByTimeArgs_t query = Query(2);
        ctx->UpdateCopyPrecIfNFSObjStore(query);
        EXPECT_EQ(query.m_copyPrecedence, c.copyPrec);
        EXPECT_EQ(ctx->IsObjStoreSnapBackup(), c.objStore);
        std::vector<std::string> asked;
        for (const auto& call : Sim().CallsTo(c_snaps))
            asked.push_back(call.args[1]);
        EXPECT_EQ(asked, c.snapJobsAsked);
        EXPECT_TRUE(Sim().HasLog(c.log));
        // The probe itself asks without a copy precedence.
        const auto probes = Sim().CallsTo(c_byTimeProbe);
        ASSERT_EQ(probes.size(), 1u);
        EXPECT_EQ(probes[0].args[7], "0");
    }
}

TEST_F(ObjStoreTest, SnapshotJobCheck)
{
    GetArchFileListByTimeRet_t list;
    // On an empty list and on a newest file without snapshot data, the method returns 0 and makes
    // no snapshot query.
    EXPECT_EQ(ctx->CheckIfObjStoreSnapJob(list), 0);  // nothing to look at
    ArchFileListByTimeElement_t head;
    head.m_jobId = 110;
    list.m_files.push_back(head);
    EXPECT_EQ(ctx->CheckIfObjStoreSnapJob(list), 0);  // no snapshot data: not asked
    EXPECT_EQ(Sim().Count(c_snaps), 0u);

    list.m_files[0].m_snapData = 1;
    // A job the snapshot client does not know is only logged: the result is still 0 and the flag
    // stays off.
    EXPECT_EQ(ctx->CheckIfObjStoreSnapJob(list), 0);  // the snapshot client knows no such job
    EXPECT_TRUE(Sim().HasLog("getVolumeSnap failed for jobId [110]"));
    EXPECT_FALSE(ctx->IsObjStoreSnapBackup());

    sim::Snapshots().SetEngine(110, c_nfsObjectStore);
    EXPECT_EQ(ctx->CheckIfObjStoreSnapJob(list), 0);
    EXPECT_TRUE(ctx->IsObjStoreSnapBackup());
    const auto asked = Sim().CallsTo(c_snaps);
    // Two queries are expected, the failed one above and this one.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].args, (std::vector<std::string>{"1234", "110", "1", "2", "37"}));

    // Once set, another engine does not clear it.
    sim::Snapshots().SetEngine(110, c_otherEngine);
    EXPECT_EQ(ctx->CheckIfObjStoreSnapJob(list), 0);
    EXPECT_TRUE(ctx->IsObjStoreSnapBackup());
}

TEST_F(ObjStoreTest, CopyForTheObjectStoreEngine)
{
    ctx->SetJobId(5001);
    ctx->SetCopyPrec(3);
    // The precedence is written under a key that carries the job id: job 5001 with precedence 3
    // stores "3".
    EXPECT_EQ(ctx->SetCopyForNFSObjStoreEngine(), 0);
    std::string value;
    ASSERT_TRUE(RegistryStore::Read("Quayhost", "OBJSTORE_RESTORE_COPYID_5001", value));
    EXPECT_EQ(value, "3");
    EXPECT_TRUE(Sim().HasLog("<OBJSTORE_RESTORE_COPYID_5001>:<3> set for ObjStoreEngine"));

    // When the registry write fails, the method returns -1, logs the attempted value, and the
    // earlier value 3 is left in place.
    Sim().Fail(sim::call::KYPlatformInfo::setNumber);
    ctx->SetCopyPrec(4);
    EXPECT_EQ(ctx->SetCopyForNFSObjStoreEngine(), -1);
    EXPECT_TRUE(Sim().HasLog("Setting [OBJSTORE_RESTORE_COPYID_5001]=[4] key in Quayhost registry failed"));
    ASSERT_TRUE(RegistryStore::Read("Quayhost", "OBJSTORE_RESTORE_COPYID_5001", value));
    EXPECT_EQ(value, "3");
}

}  // namespace
