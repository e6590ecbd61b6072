#include <ostream>
#include <string>
#include <vector>

#include "tests/support/CaseName.h"
#include "tests/support/FaultSweep.h"
#include "tests/support/RegistryFixture.h"
#include "tests/support/WholeJob.h"

// Whole jobs of the demo scenario, as an agent executable runs them, with
// every platform call occurrence made to fail in turn: each faulted run must
// fail (telling the job manager why), or end with the clean run's reports
// and hand-over, or be listed here with the reason its outcome may differ.
namespace {

using wholejob::Agent;
namespace call = sim::call;

// The shipped demo scenario, and its variant with an RMAN catalog, a stored
// connect password and copy precedence 2 on the restore (loaded after it).
const char* const c_demoScenario = ORA_TEST_SOURCE_DIR "/../tools/demo/varnhub.scenario";
const char* const c_catalogVariant = ORA_TEST_SOURCE_DIR "/tools/demo/varnhub-catalog.scenario";

// What every job may do with a failed call without changing what it tells.
void AllowCommon(FaultSweep& sweep)
{
    // Before a job object exists the agent has no one to tell: start-up fails
    // and the executable holds the first error.
    const char* const beforeJobObject =
        "start-up fails before a job object exists; the executable holds the first error";
    for (const sim::CallName& read :
         {call::ApplicationId::getAppType, call::ApplicationId::getApplicationId, call::ApplicationId::getInstance,
          call::Instance::getInstanceId, call::OracleInstance::isOnDemand})
        sweep.TolerateSilent(read, beforeJobObject);
    sweep.TolerateSilent(call::EvEvent::initialize, "without its event object the agent can report nothing at all");
    const char* const noJobObject =
        "the job object could not be made, so nothing reaches the job manager; the executable is answered";
    for (const sim::CallName& setUp : {call::KYBkpJobClient::init, call::KYBkpJobClient::setClientStartTime,
                                       call::KYBkpJobClient::concatPhaseParams, call::KYRstJobClient::init})
        sweep.TolerateSilent(setUp, noJobObject);

    sweep.Tolerate(call::GetHostName, "the client record names the same host");
    sweep.Tolerate(call::ConvertCtrlClientToMangledName, "the stand-in answers the name whatever the fault");
    sweep.Tolerate(call::EvBkpTask::EvBkpTask, "a task object's constructor answers nothing; its reads are swept");
    sweep.Tolerate(call::EvRstTask::EvRstTask, "a task object's constructor answers nothing; its reads are swept");
    sweep.TolerateUnanswered({call::KYBkpJobClient::addFilesXferred, call::KYBkpJobClient::setBkpAttributes,
                              call::KYBkpJobClient::setOraBackupParameters, call::KYBkpJobClient::terminateAllSessions,
                              call::KYRstJobClient::setNumSuccessful2Add, call::KYRstJobClient::setTotFiles2Add,
                              call::KYRstJobClient::setUncompBytes2Add, call::KYRstJobClient::terminateAllSessions});
}

// The newer agent's backup completion: its attributes and post-backup information.
void AllowNewerBackupCompletion(FaultSweep& sweep)
{
    sweep.Tolerate(call::KYBkpJobClient::updateInfo,
                   "the update that carries the script's attributes is not checked; completion sends them again", 7);
}

class WholeJobSweepTest : public RegistryFixture {
protected:
    void TearDown() override
    {
        wholejob::ForgetFolders();
        RegistryFixture::TearDown();
    }

    // What a run starts from: the demo scenario, with or without the catalog variant.
    FaultSweep::Prepare Prepare(bool catalog)
    {
        std::vector<std::string> files{c_demoScenario};
        if (catalog)
            files.push_back(c_catalogVariant);
        return [this, files] {
            ASSERT_TRUE(wholejob::MakeFolders(TempDir()));
            const std::string problem = wholejob::Load(files);
            ASSERT_EQ(problem, "");
        };
    }

    static FaultSweep::Flow Flow(const char* job, Agent agent)
    {
        return [job, agent] {
            const wholejob::ScenarioJob* found = wholejob::Find(job);
            if (!found)
                return SweepOutcome::Failure(std::string("the scenario has no job ") + job);
            return wholejob::Run(*found, agent);
        };
    }

    // The sweep of one job on the demo scenario, or on it with the catalog variant.
    FaultSweep Sweep(const char* job, Agent agent, bool catalog)
    {
        // What the agent reads once per process (the customised environment)
        // is read here, so that the clean run and every faulted run start alike.
        Prepare(catalog)();
        Flow(job, agent)();
        return FaultSweep(Prepare(catalog), Flow(job, agent));
    }
};

// The clean runs: what the sweeps compare against carries what each variant
// asks for, so a sweep of the variant does test a catalog, a stored password
// and a second copy.
struct CleanCase {
    const char* name;
    const char* job;
    Agent agent;
    bool catalog;
    std::vector<std::string> fragments;
};
inline void PrintTo(const CleanCase& c, std::ostream* os) { *os << c.name; }

class WholeJobCleanRun : public WholeJobSweepTest, public ::testing::WithParamInterface<CleanCase> {};

TEST_P(WholeJobCleanRun, CarriesWhatTheScenarioAsks)
{
    const CleanCase& c = GetParam();
    Prepare(c.catalog)();
    const SweepOutcome outcome = Flow(c.job, c.agent)();
    ASSERT_FALSE(outcome.failed) << outcome.state;
    for (const std::string& fragment : c.fragments)
        EXPECT_NE(outcome.state.find(fragment), std::string::npos) << fragment << " not in\n" << outcome.state;
    EXPECT_EQ(outcome.state.find("demo-job-token"), std::string::npos) << "the job token is shown";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Demo, WholeJobCleanRun,
    ::testing::Values(
        CleanCase{"Backup", "backup", Agent::Newer, false,
                  {"no catalog=1", "connect user=/ ", "-ms 2 -data", "KYBkpJobClient::complete(1, 2, 0, 0)"}},
        CleanCase{"BackupWithCatalog", "backup", Agent::Newer, true,
                  {"no catalog=0", "catalog user=rcat service=RCATDB password=<11 bytes",
                   "connect user=bkpadmin service=ORCL_SVC password=<12 bytes", "role=2", "cdb=1",
                   "unique=ORCL_SITE1", "sbt=/opt/demo/lib/libobk.so", "KYBkpJobClient::complete(1, 2, 0, 0)"}},
        CleanCase{"Restore", "restore", Agent::Newer, false,
                  {"no catalog=1", " -rcp 0 ", " -p 2 -df", "KYRstJobClient::complete("}},
        CleanCase{"RestoreWithCatalog", "restore", Agent::Newer, true,
                  {"no catalog=0", "catalog user=rcat service=RCATDB password=<11 bytes", " -rcp 2 ",
                   "connect user=bkpadmin service=ORCL_SVC password=<12 bytes", "KYRstJobClient::complete("}},
        CleanCase{"OlderBackup", "legacy-backup", Agent::Older, false,
                  {"subclient=1:11", "next change=4711", "KYBkpJobClient::complete("}}),
    CaseName());
// clang-format on

TEST_F(WholeJobSweepTest, NewerAgentBackup)
{
    FaultSweep sweep = Sweep("backup", Agent::Newer, false);
    AllowCommon(sweep);
    AllowNewerBackupCompletion(sweep);
    sweep.Run();
}

TEST_F(WholeJobSweepTest, NewerAgentBackupWithCatalog)
{
    FaultSweep sweep = Sweep("backup", Agent::Newer, true);
    AllowCommon(sweep);
    AllowNewerBackupCompletion(sweep);
    sweep.Run();
}

TEST_F(WholeJobSweepTest, NewerAgentRestore)
{
    FaultSweep sweep = Sweep("restore", Agent::Newer, false);
    AllowCommon(sweep);
    sweep.Run();
}

TEST_F(WholeJobSweepTest, NewerAgentRestoreWithCatalog)
{
    FaultSweep sweep = Sweep("restore", Agent::Newer, true);
    AllowCommon(sweep);
    sweep.Run();
}

TEST_F(WholeJobSweepTest, OlderAgentBackup)
{
    FaultSweep sweep = Sweep("legacy-backup", Agent::Older, false);
    AllowCommon(sweep);
    sweep.TolerateSilent(call::OraInfoBase::Initialize0,
                         "the older executable asks for the post-backup information itself and is answered -1");
    sweep.Run();
}

TEST_F(WholeJobSweepTest, OlderAgentBackupWithCatalog)
{
    FaultSweep sweep = Sweep("legacy-backup", Agent::Older, true);
    AllowCommon(sweep);
    sweep.TolerateSilent(call::OraInfoBase::Initialize0,
                         "the older executable asks for the post-backup information itself and is answered -1");
    sweep.Run();
}

}  // namespace
