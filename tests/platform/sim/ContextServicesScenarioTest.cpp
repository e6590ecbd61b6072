/*
 * Exercises the context services against the simulated server. SetUp loads a scenario text holding
 * mirrorlane, volume snapshot, job metadata and job info records, and each test reads those
 * records back through the platform client calls. A second lookup with an id that has no record
 * checks what a miss gives: an empty result, a false return or an error. Where a test makes a call
 * fail with Sim().Fail, the checks that expect that call's error come after it, at the end of the
 * test.
 */
#include <string>
#include <vector>

#include "appmgr/MirrorlaneReplication.h"
#include "index/CJobInfoMetadataReaderManager.h"
#include "jobmgr/CJobClientHelper.h"
#include "msg/App/MirrorlaneReplicationInfo.h"
#include "msg/JobManager/JobInfo.h"
#include "msg/KyEntities/SubtaskEntity.h"
#include "snap/KYSnapClientAPI.h"
#include "tests/support/SimFixture.h"

// The simulated server's records behind the context services' platform calls,
// loaded from a scenario file and failed on demand.
namespace {

// Two [jobmetadata] records of job 95 share the key but differ in container, and the second also
// carries flags = 1. The read-flag cases below pick between them by container and flags.
const char* const c_scenario = R"(
[mirrorlane]
task = 77
replication = 3
restoreTime = 1700000000
syncedJob = 900
[volumesnap]
job = 110
engine = 79
[jobmetadata]
job = 95
container = OracleImageCopy
key = RmanImageCopyTag
value = TAG95
[jobmetadata]
job = 95
container = OraImageCopyInfo/OracleImageCopy
flags = 1
key = RmanImageCopyTag
value = OLD95
[jobinfo]
job = 95
start = 1700000100
end = 1700000600
flags = 0x1000
)";

class ContextServicesScenarioTest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        // An empty error text means the whole scenario loaded. Any other text stops the test
        // before records it lacks are read.
        ASSERT_EQ(Sim().LoadScenarioText(c_scenario), "");
    }

    // Returns the status of getSiteReplication, with 0 meaning success as the tests expect, and
    // drops the error text. The test reuses one replies vector and expects it left empty for a
    // task that has no record.
    int Replications(int64_t taskId, std::vector<App::MirrorlaneReplicationInfo>& replies)
    {
        typedef KyEntities::SubtaskEntity S;
        typedef App::MirrorlaneReplicationInfo M;
        S subtask;
        // The request reaches the subtask through a pointer to this local. Both live in this
        // scope, so the subtask outlives the call.
        subtask.setint64(S::c_taskIdField, S::c_taskIdTag, taskId, S::c_classCheck, S::c_taskIdCheck);
        M request;
        request.setObjectAccessor(&subtask, M::c_subtaskField, M::c_subtaskTag, M::c_classCheck, M::c_subtaskCheck);
        std::string error;
        return MirrorlaneReplication().getSiteReplication(request, replies, error);
    }
};

TEST_F(ContextServicesScenarioTest, MirrorlaneReplications)
{
    typedef App::MirrorlaneReplicationInfo M;
    std::vector<M> replies;
    // Task 77 is the scenario's [mirrorlane] task, so one reply carries its replication, restore
    // time and synced job values.
    ASSERT_EQ(Replications(77, replies), 0);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].getint64(M::c_replicationIdTag, M::c_classCheck, M::c_replicationIdCheck), 3);
    EXPECT_EQ(replies[0].getint64(M::c_lastRestoreTimeTag, M::c_classCheck, M::c_lastRestoreTimeCheck), 1700000000);
    EXPECT_EQ(replies[0].getint64(M::c_lastSyncedJobTag, M::c_classCheck, M::c_lastSyncedJobCheck), 900);
    // Task 78 has no record, which is still a success with no replies, not an error.
    ASSERT_EQ(Replications(78, replies), 0);
    EXPECT_TRUE(replies.empty());
    Sim().Fail(call::MirrorlaneReplication::getSiteReplication);
    EXPECT_NE(Replications(77, replies), 0);
}

TEST_F(ContextServicesScenarioTest, VolumeSnapshots)
{
    // The snapshot job id goes in and the engine id comes out in the same struct.
    SMVolSnapInfo info;
    info.m_snapJobId = 110;
    EXPECT_TRUE(KYSnapClientAPI().getVolumeSnaps(info));
    EXPECT_EQ(info.m_snapEngineId, KYSnapClientAPI::c_engineNfsObjectStore);
    // Job 111 has no [volumesnap] record, so the lookup returns false.
    info.m_snapJobId = 111;
    EXPECT_FALSE(KYSnapClientAPI().getVolumeSnaps(info));
}

TEST_F(ContextServicesScenarioTest, JobMetadataByContainerAndReadFlags)
{
    // Each row pairs a read with its expected outcome: errNo 0 means the value was read, and any
    // other errNo must come back with an empty value. The third row reads the plain container with
    // flags 1 and fails, because the flags = 1 record sits under the other container.
    const struct {
        const char* container;
        const char* key;
        int flags;
        int errNo;  // 0: read
        const char* value;
    } cases[] = {
        {"OracleImageCopy", "RmanImageCopyTag", 2, 0, "TAG95"},
        {"OraImageCopyInfo/OracleImageCopy", "RmanImageCopyTag", 1, 0, "OLD95"},
        {"OracleImageCopy", "RmanImageCopyTag", 1, 1168, ""},
        {"OracleImageCopy", "OraDatabaseContent", 2, 2, ""},
    };
    // 95 is the job of the scenario's [jobmetadata] records.
    CJobInfoMetadataReaderManager reader("qh1", 1234, 95, 1, 5, 0, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.container) + " " + c.key);
        std::string value;
        const CXqError err = reader.GetValueForKey(c.container, c.key, value, c.flags);
        // errNo is taken from the detail only on error, so a success compares as 0 against the
        // same column.
        EXPECT_EQ(err.IsError() ? err.Detail()->errNo : 0, c.errNo);
        EXPECT_EQ(value, c.value);
    }
    // Without a data mover to reach there is no reader.
    std::string value;
    // An empty first argument gives the reader no data mover, and the read fails before any record
    // is consulted.
    CJobInfoMetadataReaderManager nowhere("", 1234, 95, 1, 5, 0, 0);
    EXPECT_EQ(nowhere.GetValueForKey("OracleImageCopy", "RmanImageCopyTag", value, 2).Detail()->errNo, 14);
}

TEST_F(ContextServicesScenarioTest, JobInformation)
{
    typedef JobManager::JobInfo J;
    J info;
    // Job 95's [jobinfo] start, end and flags come back as 64-bit fields.
    ASSERT_FALSE(CJobClientHelper::GetJobInfoFromJobId("vh1", 95, info).IsError());
    EXPECT_EQ(info.getint64(J::c_startTimeTag, J::c_classCheck, J::c_startTimeCheck), 1700000100);
    EXPECT_EQ(info.getint64(J::c_endTimeTag, J::c_classCheck, J::c_endTimeCheck), 1700000600);
    EXPECT_EQ(info.getint64(J::c_flagsTag, J::c_classCheck, J::c_flagsCheck), 0x1000);
    J none;
    // Job 96 has no [jobinfo] record, which is reported as an error rather than an empty JobInfo.
    EXPECT_TRUE(CJobClientHelper::GetJobInfoFromJobId("vh1", 96, none).IsError());
    Sim().Fail(call::CJobClientHelper::GetJobInfoFromJobId);
    EXPECT_TRUE(CJobClientHelper::GetJobInfoFromJobId("vh1", 95, info).IsError());
    // The simulator records each call's arguments as text, so the job id appears as the decimal
    // string "95".
    EXPECT_EQ(Sim().CallsTo(call::CJobClientHelper::GetJobInfoFromJobId)[0].args,
              (std::vector<std::string>{"vh1", "95"}));
}

}  // namespace
