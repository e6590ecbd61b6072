/*
 * Sweeps faults through the report and metadata steps of an OSC log backup to disk: each run
 * builds a job whose job object stands, and one platform call fails while the job-details report
 * and the stream metadata are produced. Prepare builds that state afresh for every run. Flow
 * drives UpdateBackupJobXML and then PostOSCLogBackupAction, and folds four things into one
 * outcome string: the report texts, the written metadata file, the instance's last-log-dump
 * property and the first error. Each call passed to Tolerate or TolerateLoss carries the reason
 * its failure is accepted.
 */
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "appmgr/OracleInstance.h"
#include "index/DBLogBackupData.h"
#include "index/standin/DBLogBackupDataWriterImpl.h"
#include "jobmgr/KYBkpJobClient.h"
#include "tests/agent/AgentTestSupport.h"
#include "tests/support/FaultSweep.h"

// Every platform call of the job-details report and the OSC stream metadata
// made to fail in turn, after the job object stands.
namespace {

typedef OraBaseContext C;
namespace call = sim::call;

// The three mode bits together select the OSC log-backup-to-disk path, which is the only path that
// writes stream metadata.
const unsigned long long c_oscLogsToDisk = C::eJmBackup | C::eJmOscDiskBackup | C::eJmLogsPhase;

class JobDetailsSweepTest : public AgentFixture {
protected:
    // A log backup to disk whose job object stands; with `contextInstance` the
    // context holds its Oracle instance, else it is looked up by application id.
    void Prepare(bool contextInstance)
    {
        // Any LogBackup_1234 folder left by an earlier run is removed, so a metadata file from a
        // previous sweep step cannot pass for this one. The error_code form keeps a missing folder
        // from throwing.
        std::filesystem::create_directories(TempDir() + "/temp");
        std::error_code ignored;
        std::filesystem::remove_all(TempDir() + "/temp/LogBackup_1234", ignored);
        SeedBase();
        // The logs-phase report takes its size from this instance property, so a lost read shows
        // as size 0 instead.
        InstanceRecord().Set("lastBackupSize", "4096");
        // A new agent for every run; reset drops the agent of the previous sweep step.
        m_agent.reset(new TestAgent);
        GiveContext(*m_agent, c_oscLogsToDisk);
        TestContext& ctx = Ctx(*m_agent);
        ctx.SetVHName("vh.example.com");
        ctx.SetBkpLevel(KYBKPLEVEL_FULL);
        ctx.SetBackupStartTime(1700000000);
        ctx.SetArchFileBkpDate("2023-11-14 22:15:23");
        // Here the two tests part: the instance is either held by the context or reached through
        // the application id lookup.
        if (contextInstance)
            ctx.SetInstanceForTest(new OracleInstance(c_instanceId));
        std::unique_ptr<DataServerContextList> servers(new DataServerContextList);
        servers->push_back(std::make_shared<DataServerContext>("mount=/disk1"));
        // A single data server, whose parameters end up in every stream of the metadata.
        ctx.GetDBLogBackupWriterPtr(0, true)->getDataServerContextListPtr() = std::move(servers);
        // The two pieces differ in their third id part (7 and 9), so the metadata holds two
        // streams.
        m_agent->m_pieceStore.AddPiece("arch_1", {1, 11, 7}, 4, 100);
        m_agent->m_pieceStore.AddPiece("arch_2", {1, 12, 9}, 4, 100);
        // ASSERT in a void helper only leaves Prepare; a failed job object start still fails the
        // test.
        ASSERT_EQ(m_agent->JobObjectInitialize(0), 0);
    }

    SweepOutcome Flow()
    {
        TestAgent& agent = *m_agent;
        // A writable array, since the agent takes a non-const char pointer.
        char nextChange[] = "2212345";
        agent.UpdateBackupJobXML(nextChange);
        const int rc = agent.PostOSCLogBackupAction(nextChange);
        // A failing post action ends the run as a failure that carries the first error.
        if (rc != 0)
            return SweepOutcome::Failure(agent.m_firstErr);
        std::ostringstream state;
        for (const auto& c : sim::Simulation::Get().CallsTo(call::KYJobClient::setXmlBlob))
            state << "report=" << c.args.front() << "\n";
        const std::string directory =
            DBLogBackupDataWriter::Impl::Directory(*Ctx(agent).GetDBLogBackupWriterPtr(0, false));
        // The file name follows the start time set in Prepare, 1700000000.
        std::ifstream file(directory + "/StreamMetadata_1700000000.xml");
        state << "file=" << file.rdbuf() << "\n";
        const auto& props = InstanceRecord().props;
        const auto dump = props.find("lastLogDumpInfo");
        state << "dump=" << (dump == props.end() ? "(unset)" : dump->second) << "\nfirst=" << agent.m_firstErr;
        return SweepOutcome::Success(state.str());
    }

    std::unique_ptr<TestAgent> m_agent;
};

TEST_F(JobDetailsSweepTest, ContextInstance)
{
    FaultSweep sweep([this] { Prepare(true); }, [this] { return Flow(); });
    sweep.Tolerate(call::KYJobClient::setXmlBlob, "the report is informational; its refusal is not looked at");
    sweep.TolerateLoss(call::Instance::getLastBackupSize, "the report then carries size 0");
    sweep.TolerateLoss(call::Instance::setLastLogDumpInfo, "a refused last-log-dump update is only logged");
    sweep.Run();
}

TEST_F(JobDetailsSweepTest, InstanceLookedUp)
{
    FaultSweep sweep([this] { Prepare(false); }, [this] { return Flow(); });
    sweep.Tolerate(call::KYJobClient::setXmlBlob, "the report is informational; its refusal is not looked at");
    // Without a context instance, the lookup through the application id is the call whose loss is
    // accepted in place of the size read.
    sweep.TolerateLoss(call::ApplicationId::getInstance, "without the instance the update is skipped and logged");
    sweep.TolerateLoss(call::Instance::setLastLogDumpInfo, "a refused last-log-dump update is only logged");
    sweep.Run();
}

}  // namespace
