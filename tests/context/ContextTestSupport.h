#pragma once

#include <cctype>
#include <string>
#include <vector>

#include "appmgr/Instance.h"
#include "appmgr/KYAppType.h"
#include "appmgr/Subclient.h"
#include "context/DuplicateTargetProp_t.h"
#include "context/OraBaseContext.h"
#include "event/EvEvent.h"
#include "jobmgr/EvBkpTask.h"
#include "jobmgr/EvRstTask.h"
#include "jobmgr/KYJobClient.h"
#include "registry/standin/RegistryStore.h"
#include "sim/SimAppManager.h"
#include "sim/SimArchiveManager.h"
#include "sim/SimJobManager.h"
#include "tests/support/CaseName.h"
#include "tests/support/RegistryFixture.h"

// Tables name job-mode bits through it: C::eJmBackup.
typedef OraBaseContext C;

// A concrete context for tests: it answers the pure operations the way the
// single-instance context does, with counts and failures that a test sets.
class TestContext : public OraBaseContext {
public:
    TAVError PrepareContext() override { return PrepareBaseContext(); }
    TAVError GetTotalDataStreams(int& streams) override { return AnswerStreams(dataStreamCalls, dataStreams, streams); }
    TAVError GetTotalLogStreams(int& streams) override { return AnswerStreams(logStreamCalls, logStreams, streams); }
    TAVError GetRestoreStreams() override { return TAVError::Success(); }
    // A list no fixed row gives, so a test sees where the object list came from.
    std::string GetObjectListToBrowse() override { return "B I"; }
    TAVError LoadInstance() override
    {
        ++loadInstanceCalls;
        return failLoadInstance ? TAVError(true) : TAVError::Success();
    }

    // Test access to the state that only preparation reads.
    void SetLightOutBackup(bool value) { m_lightOutBackup = value; }
    void MarkInitialized() { m_initialized = true; }
    void MarkRestoreObjectsLoaded() { m_restoreObjectsLoaded = true; }
    void SetRevert(bool revert, int snapshotKind)
    {
        m_revert = revert;
        m_snapshotKind = snapshotKind;
    }
    // A duplicate restore whose target connects through the OS, as the
    // restore's preparation marks it.
    void MarkDuplicateOf(const std::string& targetSid)
    {
        m_duplicate = true;
        m_dupTargetProp.reset(new DuplicateTargetProp_t());
        m_dupTargetProp->m_connectUser = "/";
        m_dupTargetProp->m_sid = targetSid;
    }
    void SetJobObjectForTest(KYJobClient* client) { m_jobObject = client; }
    void SetInstanceForTest(Instance* instance)
    {
        delete m_instance;
        m_instance = instance;
    }
    KYClient* ClientObject() { return m_client; }
    void SetCustomScript(bool value) { m_customScript = value; }
    void SetSnapshotKind(int kind) { m_snapshotKind = kind; }
    void SetExtendedRestoreOptions(unsigned long long value) { Priv().m_extendedRestoreOptions = value; }

    // Client command line and cached OSC script.
    void SetDatafileRestore(bool value) { m_datafileRestore = value; }
    void SetRmanNoCatalog(bool value) { m_rmanNoCatalog = value; }
    void SetRegSectionName(const std::string& section) { m_regSectionName = section; }
    void SetSubclientForTest(Subclient* subclient) { m_subclient.reset(subclient); }

    // Restore-side loading.
    void SetSnapshotFound(bool found, const std::vector<long long>& jobIds)
    {
        m_snapRestoreFound = found;
        m_snapJobIds = jobIds;
    }
    bool RestoreObjectsLoaded() const { return m_restoreObjectsLoaded; }
    long DstClientId() const { return m_dstClientId; }
    KYClient* DstClientObject() { return m_dstClient.get(); }
    const std::string& RollbackSegments() const { return m_rollbackSegments; }
    bool NewDbIdForCrossMachine() const { return Priv().m_newDbIdForCrossMachine; }
    int CopyPrec() const { return m_copyPrec; }

    int dataStreams = 0;
    int logStreams = 0;
    bool failStreams = false;
    bool failLoadInstance = false;
    int dataStreamCalls = 0;
    int logStreamCalls = 0;
    int loadInstanceCalls = 0;

private:
    // One more call counted; the count set for the test, or a failure.
    TAVError AnswerStreams(int& calls, int count, int& streams) const
    {
        ++calls;
        if (failStreams)
            return TAVError(true);
        streams = count;
        return TAVError::Success();
    }
};

// The small Varnhub server of the context tests (and of the benchmark): client
// 2 "cl1", Oracle instance 7 "orcl" on it, subclient 5 of the instance, job 1234.
namespace ctxtest {

constexpr long long c_jobId = 1234;
constexpr long c_subclientId = 5;
constexpr long c_instanceId = 7;
constexpr unsigned c_clientId = 2;

// The server records above, added to the simulation.
inline void AddServerRecords()
{
    sim::AppMgr().AddClient(c_clientId, "cl1", "cl1.example.com");
    sim::AppMgr().AddInstance(c_instanceId, c_clientId, KY_APPTYPE_ORACLE, "orcl");
    sim::AppMgr().AddSubclient(c_subclientId, c_instanceId);
}

// An archive file of the source instance's subclient, kept by fendral
// `fendral`; the caller sets the markers.
inline sim::SimArchiveFile& AddSourceFile(int64_t id, int64_t job, int32_t type, int64_t time, int64_t fendral = 1)
{
    sim::SimArchiveFile& f = sim::ArchiveManager().AddFile(id, job, type, "");
    f.fendralId = fendral;
    f.createTime = time;
    f.instanceId = c_instanceId;
    f.appId = c_subclientId;
    f.clientId = c_clientId;
    f.appType = KY_APPTYPE_ORACLE;
    return f;
}

// A light-out subclient's waits and tries, which its arguments give as
// "5;1;30;3;10;1", and its start-up parameter file.
inline sim::SimSubclient& SetLightOutSettings(sim::SimSubclient& subclient)
{
    return subclient.Set("backupLOSDelayMin", "5")
        .Set("backupLOSSleepTimeMin", "1")
        .Set("backupLOSSleepTimeSec", "30")
        .Set("backupLOSMaxTriesSec", "3")
        .Set("backupLOSMaxTriesMin", "10")
        .Set("backupLOSWarning", "1")
        .Set("startupPFilePath", "/u01/init.ora");
}

// `ctx` as the context factory leaves it for a job of the given mode.
inline void DescribeJob(OraBaseContext& ctx, EvEvent& event, unsigned long long jobMode,
                        KYAppType appType = KY_APPTYPE_ORACLE)
{
    ctx.SetEvent(&event);
    ctx.AllocateContextPrivate();
    ctx.SetJobId(c_jobId);
    ctx.SetSubclientId(c_subclientId);
    ctx.SetFendralId(1);
    ctx.SetAppType(appType);
    ctx.SetJobMode(jobMode);
}

}  // namespace ctxtest

// Fresh simulation and registry per test, and the small Varnhub server above.
class ContextFixture : public RegistryFixture {
protected:
    static constexpr long long c_jobId = ctxtest::c_jobId;
    static constexpr long c_subclientId = ctxtest::c_subclientId;
    static constexpr long c_instanceId = ctxtest::c_instanceId;
    static constexpr unsigned c_clientId = ctxtest::c_clientId;

    void SetUp() override
    {
        RegistryFixture::SetUp();
        SeedBase();
    }

    // The registry values and server records above, on a fresh simulation.
    void SeedBase()
    {
        RegistryStore::Write("Base", "sClientName", "cl1");
        // No tuning copy unless a test asks for one.
        RegistryStore::Write("Varnhub", "sSyncOracleRegKeysFromVarnhub", "N");
        ctxtest::AddServerRecords();
    }

    // A context as the factory leaves it for a job of the given mode.
    void MakeContext(unsigned long long jobMode, KYAppType appType = KY_APPTYPE_ORACLE)
    {
        ctx.reset(new TestContext());
        ctxtest::DescribeJob(*ctx, event, jobMode, appType);
    }

    sim::SimSubclient& Subclient() { return *sim::AppMgr().FindSubclient(c_subclientId); }
    sim::SimInstance& InstanceRecord() { return *sim::AppMgr().FindInstance(c_instanceId); }

    EvEvent event;
    std::unique_ptr<TestContext> ctx;
};
