// The backup attributes the completion writes for a job are the flags the
// job manager keeps of it, which a later restore's snapshot detection reads:
// written by the one and read by the other, a bit means the same.
#include <memory>
#include <string>

#include "agentshared/JobReports.h"
#include "common/ArchDataTypes.h"
#include "common/OracleProp_t.h"
#include "common/TaskOptionIds.h"
#include "tests/agent/AgentTestSupport.h"
#include "tests/context/RestoreTestSupport.h"
#include "util/standin/KyVirtualClock.h"

namespace {

typedef OraBaseContext C;
namespace Bkp = call::KYBkpJobClient;

const int64_t c_clockStartMs = 1700000000000LL;
const int c_restoreTime = 2000;
const int64_t c_fullJob = 50;
const int64_t c_laterJob = 55;
const int64_t c_logsJob = 60;
const int32_t c_sourceSnapJob = 44;
const int32_t c_snapData = 1;
const int32_t c_metadata = 6;  // snapshot metadata archive files
const int c_fullWithMarker = 3;
const int c_theSnapshotItself = 1;

class AttributesReadBackTest : public AgentFixture {
protected:
    // The attribute bits the completion of a full data backup running
    // `script` hands to the job manager; 0 when it hands none.
    unsigned long long Written(const std::string& script)
    {
        KyVirtualClock::Enable(c_clockStartMs);
        TestAgent agent;
        GiveContext(agent, C::eJmBackup | C::eJmDataPhase);
        Ctx(agent).SetVHName("vh.example.com");
        Ctx(agent).AllocateOracleProp();
        Ctx(agent).GetOracleProp()->m_oraMode = "READ WRITE";
        Ctx(agent).SetBkpLevel(KYBKPLEVEL_FULL);
        EXPECT_EQ(agent.JobObjectInitialize(0), 0);
        agent.m_rmanScript = script;
        agent.SetFullOfflineBackup();
        EXPECT_EQ(agent.NotifyVarnhubJobComplete(JMSUCCESS, JMSTATUS_FOR_JOB, 0), 0);
        const auto sent = Sim().CallsTo(Bkp::setBkpAttributes);
        return sent.empty() ? 0 : std::stoull(sent.back().args.at(0), nullptr, 16);
    }

    // A data file of the source instance, with its snapshot markers.
    static void DataFile(int64_t id, int64_t job, int64_t time, int32_t snapData, int32_t sourceSnap,
                         const std::string& name, int32_t type = archtype::c_data)
    {
        sim::SimArchiveFile& f = ctxtest::AddSourceFile(id, job, type, time);
        f.snapData = snapData;
        f.sourceSnapJob = sourceSnap;
        f.name = name;
        f.storagePolicyId = 4;
        f.copyId = 2;
    }

    // Snapshot detection of a data restore to c_restoreTime.
    std::unique_ptr<RestoreContext> Detected()
    {
        using namespace taskopt::restore;
        using namespace taskopt::snapshot;
        sim::JobManager().SetOption(ctxtest::c_jobId, c_optRestorePointKind, 1);
        sim::JobManager().SetOption(ctxtest::c_jobId, c_optRestorePointTime, std::to_string(c_restoreTime));
        sim::JobManager().SetOption(ctxtest::c_jobId, c_optRestoreData, 1);
        std::unique_ptr<RestoreContext> restore(new RestoreContext());
        ctxtest::DescribeRestore(*restore, event, C::eJmRestore | C::eJmDataRestorePhase);
        const TAVError err = restore->CheckForSnapRestore();
        EXPECT_FALSE(err.IsError()) << err.GetErrorStr();
        return restore;
    }
};

// A full data job whose file carries a source-snapshot marker is told by its
// data bit.
TEST_F(AttributesReadBackTest, DataBackupIsReadAsAFullDataJob)
{
    const unsigned long long written = Written("backup database include current controlfile");
    ASSERT_NE(written, 0u);
    Sim().Reset();
    SeedBase();
    DataFile(10, c_fullJob, 1000, 0, c_sourceSnapJob, "weekly");
    sim::JobHistory().AddJob(c_fullJob, 900, static_cast<int64_t>(written));
    const std::unique_ptr<RestoreContext> restore = Detected();
    EXPECT_EQ(restore->GetSnapshotKind(), c_fullWithMarker);
    EXPECT_TRUE(Sim().HasLog("Detected full jobId " + std::to_string(c_fullJob)));
}

// A job that backed up the control file alone is passed over for the
// snapshot behind it.
TEST_F(AttributesReadBackTest, ControlFileBackupIsPassedOver)
{
    const unsigned long long written = Written("backup current controlfile for standby");
    ASSERT_NE(written, 0u);
    Sim().Reset();
    SeedBase();
    DataFile(12, c_laterJob, 1600, 0, 0, "");
    sim::JobHistory().AddJob(c_laterJob, 1500, static_cast<int64_t>(written));
    DataFile(10, c_fullJob, 1000, c_snapData, 0, "");
    DataFile(11, c_fullJob, 1000, c_snapData, 0, "", c_metadata);
    ctxtest::AddSourceFile(20, c_logsJob, archtype::c_logs, 1200).storagePolicyId = 4;
    const std::unique_ptr<RestoreContext> restore = Detected();
    EXPECT_TRUE(Sim().HasLog("Skipping Control File Only job " + std::to_string(c_laterJob)));
    EXPECT_TRUE(restore->SnapRestoreFound());
    EXPECT_EQ(restore->GetSnapshotKind(), c_theSnapshotItself);
}

}  // namespace
