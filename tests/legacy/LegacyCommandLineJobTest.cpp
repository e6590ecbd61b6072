/*
 * Tests the argument-less run that RMAN starts. RecvArgsForCommandLine finds the client, the
 * Oracle instance and the command-line subclient by name, then either submits its own job or joins
 * the job of a control agent found by command id. InitializeCLRestore registers a third-party
 * restore. Seed builds the simulated application-manager records, Prepare puts a run in the state
 * that start-up leaves it in, and State prints the registration fields as one string for
 * comparison. Fault sweeps and targeted failures check that each failed read fails the
 * registration with a first error that names the read, rather than falling back to another lookup.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LegacyTestSupport.h"
#include "appmgr/KYAppType.h"
#include "jobmgr/KYRstRequest.h"
#include "registry/standin/RegistryStore.h"
#include "sim/SimAppManager.h"
#include "sim/SimJobRequests.h"
#include "sim/SimOraInfo.h"
#include "sim/SimRacClients.h"
#include "tests/agentshared/ArgumentlessRun.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ControlAgentSession.h"
#include "tests/support/FaultSweep.h"
#include "tests/support/ReadAnswers.h"
#include "util/standin/KyVirtualClock.h"

// A run that RMAN starts without arguments becomes a job: its client,
// instance and command-line subclient are found by name, then it joins the
// control agent's job or submits one itself.
namespace {

// The server name that Prepare copies into each run; it reappears in the restore media-file error
// text.
const char* const c_vhName = "vh.example.com";
const uint64_t c_clientId = 2;
// The instance that SeedArgumentlessRun creates; State shows it as "instance=7".
const int64_t c_commandLineInstanceId = 7;
// The command-line subclient of that instance; State shows it as "app=2:6" under client 2.
const int64_t c_subclientId = 6;

class LegacyCommandLineJobTest : public LegacyFixture {
protected:
    void SetUp() override
    {
        LegacyFixture::SetUp();
        // A RAC database name or SID left by an earlier test would steer the instance lookup, so
        // these are cleared before each test.
        unsetenv("KYOraRacDBName");
        unsetenv("KyOraSID");
        unsetenv("SelectiveOnlineFull");
        setenv("ORA_HOME_DIR", (TempDir() + "/home").c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("KYOraRacDBName");
        unsetenv("KyOraSID");
        unsetenv("ORA_RUN_DIR");
        unsetenv("ORA_TEMP_DIR");
        unsetenv("ORA_HOME_DIR");
        LegacyFixture::TearDown();
    }

    // The client, its Oracle instance and the instance's command-line
    // subclient; without a command id the run submits its own job.
    void Seed(bool commandId = false)
    {
        // With commandId true, the seeded run finds a command id and looks for a control agent
        // instead of submitting a job itself.
        SeedArgumentlessRun(RegistryRoot(), commandId);
        sim::AppMgr()
            .FindInstance(c_commandLineInstanceId)
            ->Set("oracleHome", "/u01/home")
            .Set("connectUser", "/")
            .Set("connectPassword", "")
            .Set("oracleUser", "oracle");
        // commandLine "1" marks this subclient as the instance's command-line subclient, which the
        // lookups search for.
        sim::AppMgr().AddSubclient(c_subclientId, c_commandLineInstanceId).Set("commandLine", "1");
    }

    // An argument-less run as start-up leaves it.
    static void Prepare(TestLegacyAgent& run, uint32_t role)
    {
        // Status 2 is the start-up state. The command-id tests expect 3 after the run has dealt
        // with the control agent.
        run.m_runStatus = 2;
        run.m_backup = role;
        // Only the backup role counts as a data backup; restore, cross-check and role 0 start as
        // non-data runs.
        run.m_dataBackup = role == OraAgentBase::c_roleBackup;
        std::strcpy(run.m_initArgs.serverName, c_vhName);
        std::strcpy(run.m_clientName, "cl1");
        std::strcpy(run.m_clientHostName, "cl1.example.com");
        std::strcpy(run.m_ctrlHostName, "cl1.example.com");
    }

    static std::string State(const TestLegacyAgent& run)
    {
        std::ostringstream state;
        // All registration fields in one line, so a single comparison, or a prefix of it, covers
        // every field.
        state << "type=" << run.m_initArgs.appType << " instance=" << run.m_initArgs.instanceId
              << " app=" << run.m_appIdText << " appId=" << run.m_initArgs.appId
              << " client=" << run.m_initArgs.clientId << " fd=" << run.m_initArgs.fdId
              << " job=" << run.m_initArgs.jobId << " token=" << run.m_jmToken << " role=" << run.m_backup
              << " status=" << run.m_runStatus << " streams=" << run.m_initArgs.streams;
        return state.str();
    }

    // A fresh event and run on each call, so every sweep iteration starts clean. The result is the
    // first error on failure or the State string on success, and the sweep compares these between
    // runs.
    SweepOutcome SelfSubmitted(uint32_t role)
    {
        EvEvent runEvent;
        TestLegacyAgent run;
        run.SetEvent(&runEvent);
        Prepare(run, role);
        run.m_dataPathOption.m_mediaParamFile = MediaFile();
        if (run.RecvArgsForCommandLine("orcl") != 0)
            return SweepOutcome::Failure(run.m_firstErr);
        return SweepOutcome::Success(State(run));
    }

    // Fendral id 2 and the subclient's app id stand for the source that a third-party restore
    // names.
    SweepOutcome ThirdPartyRestore()
    {
        EvEvent runEvent;
        TestLegacyAgent run;
        run.SetEvent(&runEvent);
        Prepare(run, OraAgentBase::c_roleRestore);
        run.m_initArgs.fdId = 2;
        run.m_initArgs.appId = static_cast<uint32_t>(c_subclientId);
        run.m_dataPathOption.m_mediaParamFile = MediaFile();
        if (run.InitializeCLRestore() != 0)
            return SweepOutcome::Failure(run.m_firstErr);
        return SweepOutcome::Success(State(run));
    }

    std::string MediaFile()
    {
        const std::string path = TempDir() + "/media.params";
        // The storage policy "gold" under "[sp]" ends up as "datapath gold" in the submitted
        // request.
        std::ofstream(path) << "[sp]\ngold\n";
        return path;
    }

    // A run directory and temporary directory for the control agent's service and
    // lock file.
    void ControlAgentDirectories()
    {
        // The control agent's service lives in the run directory; the temporary directory holds
        // the election lock file.
        const std::string runDir = TempDir() + "/run";
        ASSERT_EQ(mkdir(runDir.c_str(), 0700), 0);
        setenv("ORA_RUN_DIR", runDir.c_str(), 1);
        // The trailing slash is needed because the tests append the lock-file name directly to
        // m_tempDir.
        m_tempDir = TempDir() + "/temp/";
        ASSERT_EQ(mkdir(m_tempDir.c_str(), 0700), 0);
        setenv("ORA_TEMP_DIR", m_tempDir.c_str(), 1);
    }

    std::string m_tempDir;
};

TEST_F(LegacyCommandLineJobTest, BackupByInstanceNameSubmitsItsOwnJob)
{
    Seed();
    Prepare(agent, OraAgentBase::c_roleBackup);
    agent.m_dataPathOption.m_mediaParamFile = MediaFile();
    ASSERT_EQ(agent.RecvArgsForCommandLine("orcl"), 0) << agent.m_firstErr;
    // Type 22 with client 2, fendral 2 and app 2:6 is the seeded instance. The job id is the first
    // one the simulated job requests hand out, and there is one stream.
    EXPECT_EQ(State(agent), "type=22 instance=7 app=2:6 appId=6 client=2 fd=2 job=" +
                                std::to_string(sim::SimJobRequests::c_firstJobId) +
                                " token=jm-token role=1 status=2 streams=1");
    const auto submit = Sim().CallsTo(call::KYJobReq::submit);
    ASSERT_EQ(submit.size(), 1u);
    // The submitted request names the app id, level 1, media type 0 and the data path from the
    // media file.
    EXPECT_EQ(submit[0].args.at(0), "backup 2:6 level 1 mType 0 datapath gold");
    // The executable's own job object asks for the stream later.
    EXPECT_EQ(Sim().Count(call::KYBkpJobClient::init), 0u);
    // The job manager's token must not reach the log.
    EXPECT_FALSE(Sim().HasLog("jm-token"));
}

TEST_F(LegacyCommandLineJobTest, ARunWithoutRoleAsksForItsOneStream)
{
    Seed();
    // Role 0 is taken as a backup, and the run asks the job client for its single stream itself.
    Prepare(agent, 0);
    ASSERT_EQ(agent.RecvArgsForCommandLine("orcl"), 0) << agent.m_firstErr;
    EXPECT_EQ(agent.m_backup, uint32_t{OraAgentBase::c_roleBackup});
    EXPECT_EQ(Sim().Count(call::KYBkpJobClient::init), 1u);
    const auto streams = Sim().CallsTo(call::KYBkpJobClient::allocateAdditionalStreams);
    ASSERT_EQ(streams.size(), 1u);
    // One data stream; the value no RAC instance defines yet is 0.
    EXPECT_EQ(streams[0].args, (std::vector<std::string>{"1", "1", "true", "0", "0"}));
}

TEST_F(LegacyCommandLineJobTest, InstanceLookups)
{
    struct Case {
        const char* name;
        const char* dbName;
        const char* expected;
    };
    const Case cases[] = {
        {"active application", "act", "type=61 instance=8 app=2:9"},
        {"database name as given", "PRODDB", "type=22 instance=10 app=2:11"},
        {"database name in upper case", "proddb", "type=22 instance=10 app=2:11"},
        {"RAC database of the physical client", "racdb", "type=80 instance=70 app=2:71"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        Seed();
        sim::AppMgr().AddInstance(8, c_clientId, KY_APPTYPE_SAP_ORACLE, "act").Set("active", "1");
        sim::AppMgr().AddSubclient(9, 8).Set("commandLine", "1");
        sim::AppMgr().AddInstance(10, c_clientId, KY_APPTYPE_ORACLE, "inst10").Set("databaseName", "PRODDB");
        sim::AppMgr().AddSubclient(11, 10).Set("commandLine", "1");
        sim::AppMgr().AddClient(40, "racpseudo", "racpseudo.example.com");
        sim::AppMgr().AddInstance(70, 40, KY_APPTYPE_ORACLE_RAC, "racdb");
        sim::AppMgr().AddSubclient(71, 70).Set("commandLine", "1");
        // Maps the physical client 2 and database racdb to the pseudo client 40 and instance 70,
        // so the RAC case resolves to type 80.
        sim::RacClients().Add(c_clientId, "racdb", 40, 70, 9);
        EvEvent runEvent;
        TestLegacyAgent run;
        run.SetEvent(&runEvent);
        Prepare(run, OraAgentBase::c_roleBackup);
        // The caller's name buffer holds 17 bytes: renames never reach it.
        char name[17 + 8];
        std::memset(name, 'G', sizeof(name));
        std::strcpy(name, c.dbName);
        const std::string before(name, sizeof(name));
        ASSERT_EQ(run.RecvArgsForCommandLine(name), 0) << run.m_firstErr;
        // Only the prefix is compared, because job and token fields after it vary with the route
        // taken.
        EXPECT_EQ(State(run).substr(0, std::strlen(c.expected)), c.expected);
        EXPECT_EQ(std::string(name, sizeof(name)), before);
    }
    // Each case ran on its own `run`, so the fixture's agent never picked up a RAC client.
    EXPECT_EQ(agent.m_racClientId, 0u);
}

TEST_F(LegacyCommandLineJobTest, UnknownDatabaseNamesTheInstanceToCreate)
{
    struct Case {
        const char* racDbName;
        const char* failureText;
    };
    // Without KYOraRacDBName the message names a plain Oracle instance; with it, the RAC instance
    // of the physical client. The double space is part of the expected text.
    const Case cases[] = {{nullptr, "Oracle instance[nosuch] for client[cl1.example.com] is  not "
                                    "found. Please create the Oracle "
                                    "Instance in Varnhub"},
                          {"racdb", "Oracle RAC instance[nosuch] for physical "
                                    "client[cl1.example.com] is  not found. Please create the "
                                    "RAC Instance in Varnhub"}};
    Seed();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failureText);
        if (c.racDbName)
            setenv("KYOraRacDBName", c.racDbName, 1);
        EvEvent runEvent;
        TestLegacyAgent run;
        run.SetEvent(&runEvent);
        Prepare(run, OraAgentBase::c_roleBackup);
        EXPECT_EQ(run.RecvArgsForCommandLine("nosuch"), -1);
        EXPECT_STREQ(run.m_failureText, c.failureText);
        // In both cases the first error reports the last search, which was for AppType=80.
        EXPECT_NE(std::string(run.m_firstErr)
                      .find("instance[nosuch] for client[cl1.example.com] was not "
                            "found for "
                            "AppType=80"),
                  std::string::npos)
            << run.m_firstErr;
    }
}

TEST_F(LegacyCommandLineJobTest, ASapLogBackupInsideADataBackupIsRegisteredAsData)
{
    Seed();
    const std::string home = TempDir() + "/sapdata";
    std::filesystem::create_directories(home + "/sapbackup");
    std::filesystem::create_directories(home + "/saparch");
    // The lock file in sapbackup marks a data backup in progress, so the log backup is turned into
    // data and registered through the data app id.
    std::ofstream(home + "/sapbackup/.lock.brb");
    sim::AppMgr().AddInstance(8, c_clientId, KY_APPTYPE_SAP_ORACLE, "prd").Set("sapDataHome", home);
    sim::AppMgr().AddSubclient(9, 8).Set("commandLine", "1");
    Prepare(agent, OraAgentBase::c_roleBackup);
    agent.m_dataBackup = false;
    agent.m_logsBackup = true;
    ASSERT_EQ(agent.RecvArgsForCommandLine("prd"), 0) << agent.m_firstErr;
    // The log flag is dropped: no log app-id query is made, only the data one.
    EXPECT_FALSE(agent.m_logsBackup);
    EXPECT_EQ(Sim().Count(call::CommandLineSubclient::getLogCommandLineAppId), 0u);
    EXPECT_EQ(Sim().Count(call::CommandLineSubclient::getCommandLineAppId), 1u);
}

// Without the data home there are no lock files to look at: the log backup
// stays one, beside the failed read that fails the registration.
TEST_F(LegacyCommandLineJobTest, ASapDataHomeNotSetLeavesTheLogBackup)
{
    Seed();
    const std::string home = TempDir() + "/sapdata";
    std::filesystem::create_directories(home + "/sapbackup");
    std::filesystem::create_directories(home + "/saparch");
    std::ofstream(home + "/sapbackup/.lock.brb");
    sim::AppMgr().AddInstance(8, c_clientId, KY_APPTYPE_SAP_ORACLE, "prd").Set("sapDataHome", home);
    sim::AppMgr().AddSubclient(9, 8).Set("commandLine", "1");
    Prepare(agent, OraAgentBase::c_roleBackup);
    agent.m_dataBackup = false;
    agent.m_logsBackup = true;
    // The fault answers "not set" on the first data-home read, so the lock files are never looked
    // at.
    Sim().Fail(call::SAPInstance::getSAPDataHome, 0, readanswer::c_notSet);
    ASSERT_EQ(agent.RecvArgsForCommandLine("prd"), 0) << agent.m_firstErr;
    // Checks that the armed fault was actually reached.
    ExpectArmedFaultsFired();
    EXPECT_TRUE(agent.m_logsBackup);
    EXPECT_TRUE(Sim().HasLog("Failed to retrieve SAPDataHome from SAPInstance"));
}

TEST_F(LegacyCommandLineJobTest, RestoreAndCrossCheckOnlyFindTheClient)
{
    Seed();
    // Restore and cross-check stop once the client is found: no instance, app or job is filled in
    // and nothing is submitted.
    for (uint32_t role : {OraAgentBase::c_roleRestore, OraAgentBase::c_roleCrossCheck}) {
        EvEvent runEvent;
        TestLegacyAgent run;
        run.SetEvent(&runEvent);
        Prepare(run, role);
        run.m_initArgs.appType = KY_APPTYPE_ORACLE;
        ASSERT_EQ(run.RecvArgsForCommandLine("orcl"), 0) << run.m_firstErr;
        // The first 37 characters cover everything from the type up to the word "client".
        EXPECT_EQ(State(run).substr(0, 37), "type=0 instance=0 app= appId=0 client");
        EXPECT_EQ(run.m_initArgs.clientId, c_clientId);
    }
    EXPECT_EQ(Sim().Count(call::KYJobReq::submit), 0u);
}

TEST_F(LegacyCommandLineJobTest, RefusedSubmissionsNameTheInstance)
{
    Seed();
    for (bool withoutJob : {false, true}) {
        SCOPED_TRACE(withoutJob);
        EvEvent runEvent;
        TestLegacyAgent run;
        run.SetEvent(&runEvent);
        Prepare(run, OraAgentBase::c_roleBackup);
        // Two refusals: the job manager hands back job id 0, or the submit call fails with 7. Both
        // must give the same failure text.
        if (withoutJob)
            sim::JobRequests().SetNextJobId(0);
        else
            Sim().Fail(call::KYJobReq::submit, 0, 7);
        EXPECT_EQ(run.RecvArgsForCommandLine("orcl"), -1);
        EXPECT_STREQ(run.m_failureText, "Failed to submit Backup Job on Oracle instance[orcl] for "
                                        "client[cl1].\n\tPlease make sure "
                                        "Storage Policy is configured at the instance level in "
                                        "fendral and Media Library is in Ready "
                                        "State.");
        // The first error must start with the request's app id; what follows "lasterr=" varies.
        EXPECT_EQ(std::string(run.m_firstErr)
                      .find("Error in submitting the request for fendralAppId=2:6 "
                            "lasterr="),
                  0u);
        // No job id is kept from a refused submission.
        EXPECT_EQ(run.m_initArgs.jobId, 0);
        // Cleared so that this case's armed fault does not fire in the next case.
        Sim().ClearFaults();
    }
}

TEST_F(LegacyCommandLineJobTest, ThirdPartyRestoreKeepsTheDataPathRefusal)
{
    Seed();
    Prepare(agent, OraAgentBase::c_roleRestore);
    agent.m_initArgs.fdId = 2;
    agent.m_initArgs.appId = static_cast<uint32_t>(c_subclientId);
    ASSERT_EQ(agent.InitializeCLRestore(), 0) << agent.m_firstErr;
    EXPECT_EQ(agent.m_initArgs.jobId, int64_t{sim::SimJobRequests::c_firstJobId});
    EXPECT_EQ(agent.m_initArgs.instanceId, static_cast<uint32_t>(c_commandLineInstanceId));
    // The restore request names the source and destination client, the default instance and
    // backup-set names, and app type 22.
    EXPECT_EQ(Sim().CallsTo(call::KYJobReq::submit).at(0).args.at(0),
              "restore cl1 -> cl1 " + std::string(DefaultOracleInstanceName) + " " + DefaultBackupSetName + " 22");

    TestLegacyAgent refused;
    refused.SetEvent(&event);
    Prepare(refused, OraAgentBase::c_roleRestore);
    refused.m_initArgs.fdId = 2;
    refused.m_initArgs.appId = static_cast<uint32_t>(c_subclientId);
    // A submit failure with code 15 is recorded in m_ctrlAgentJobErr as a media-parameter refusal,
    // together with its code and text.
    Sim().Fail(call::KYJobReq::submit, 0, 15);
    EXPECT_EQ(refused.InitializeCLRestore(), -1);
    EXPECT_EQ(refused.m_ctrlAgentJobErr.m_kind, OraControlAgentCreateJob_t::c_kindMediaParameters);
    EXPECT_EQ(refused.m_ctrlAgentJobErr.m_errorCode, 15);
    EXPECT_STREQ(refused.m_ctrlAgentJobErr.m_errorText, "Invalid Quayhost");
}

// A command-id job joins the control agent's job across processes; a control
// agent that gives no job leaves the session free to elect again.
TEST_F(LegacyCommandLineJobTest, CommandIdJobJoinsTheControlAgentsJob)
{
    // Must run before the peer starts, so both sides use the same run and temporary directories.
    ControlAgentDirectories();
    Seed(true);
    // The process answer 4711 makes the command id ORCL_4711, which is also the name of the peer's
    // service and of the lock file.
    sim::OraInfo().Answer("SELECT 'U,',PROCESS FROM V$PROCESS", "U,4711");
    for (long long jobId : {0LL, 5001LL}) {
        SCOPED_TRACE(jobId);
        // A peer process that serves the given job id on that service; job id 0 stands for no job.
        const auto peer = controlagent::StartPeer("KY_COMMANDID_ORCL_4711", jobId, 1);
        // The virtual clock is on only around the call, so the run's waits do not slow the test.
        KyVirtualClock::Enable();
        EvEvent runEvent;
        TestLegacyAgent run;
        run.SetEvent(&runEvent);
        Prepare(run, OraAgentBase::c_roleBackup);
        // A stale token must be cleared once the run joins the control agent's job.
        std::strcpy(run.m_jmToken, "stale");
        const int result = run.RecvArgsForCommandLine("orcl");
        KyVirtualClock::Disable();

        // Status 3 in both cases: the run dealt with the control agent whether or not it got a
        // job.
        EXPECT_EQ(run.m_runStatus, 3u);
        // Neither case submits a job of its own.
        EXPECT_EQ(Sim().Count(call::KYJobReq::submit), 0u);
        if (jobId == 0) {
            // Job id 0 is no job.
            EXPECT_EQ(result, -1);
            // Without a job the lock file is gone, so the session can elect again; with a job it
            // stays.
            EXPECT_NE(access((m_tempDir + "KY_COMMANDID_ORCL_4711").c_str(), F_OK), 0);
        } else {
            EXPECT_EQ(result, 0) << run.m_firstErr;
            EXPECT_EQ(run.m_initArgs.jobId, 5001);
            EXPECT_STREQ(run.m_jmToken, "");
            EXPECT_EQ(run.m_channelNumber, 1);
            EXPECT_EQ(access((m_tempDir + "KY_COMMANDID_ORCL_4711").c_str(), F_OK), 0);
        }
        // Finalize runs before waiting on the peer, so the run's side of the session is closed
        // when the peer's exit is checked.
        run.Finalize(false);
        EXPECT_TRUE(peer->Wait().Succeeded());
    }
}

// A command-id restore joins the control agent's job, which a peer process
// answers on the service of the source instance's SID; a job id of 0 is no
// job.
TEST_F(LegacyCommandLineJobTest, CommandIdRestoreJoinsTheControlAgentsJob)
{
    ControlAgentDirectories();
    Seed(true);
    for (long long jobId : {5001LL, 0LL}) {
        SCOPED_TRACE(jobId);
        // Removes the lock left by the previous iteration's job; without this, the job-id-0 case
        // would find a lock already in place.
        std::filesystem::remove(m_tempDir + "KY_COMMANDID_ORCL");
        // The restore's service is named after the source SID alone, with no process id.
        const auto peer = controlagent::StartPeer("KY_COMMANDID_ORCL", jobId, 1);
        KyVirtualClock::Enable();
        EvEvent runEvent;
        TestLegacyAgent run;
        run.SetEvent(&runEvent);
        Prepare(run, OraAgentBase::c_roleRestore);
        run.m_initArgs.fdId = 2;
        run.m_initArgs.appId = static_cast<uint32_t>(c_subclientId);
        const int result = run.InitializeCLRestore();
        KyVirtualClock::Disable();

        EXPECT_EQ(run.m_runStatus, 3u);
        EXPECT_EQ(run.m_initArgs.jobId, jobId);
        // The job comes from the control agent, so no third-party restore request is made.
        EXPECT_EQ(Sim().Count(call::KYRstRequest::initThirdParty2), 0u);
        // The election lock file stays with the job and goes without one.
        const bool locked = access((m_tempDir + "KY_COMMANDID_ORCL").c_str(), F_OK) == 0;
        if (jobId > 0) {
            EXPECT_EQ(result, 0) << run.m_firstErr;
            EXPECT_TRUE(locked);
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_STREQ(run.m_firstErr, "Failed to get job id from control proc .");
            EXPECT_FALSE(locked);
        }
        run.Finalize(false);
        EXPECT_TRUE(peer->Wait().Succeeded());
    }
}

TEST_F(LegacyCommandLineJobTest, SelfSubmittedBackupThroughTheFaultSweep)
{
    // Seeds before each iteration and runs a self-submitted backup with role 0, failing one call
    // at a time.
    FaultSweep sweep([this] { Seed(); }, [this] { return SelfSubmitted(0); });
    // Losing the client-name read changes only the failure text, and the result of the job
    // object's terminate call is not used, so the sweep tolerates both.
    sweep.TolerateLoss(call::KYClient::getClientName, "only the failure text names the client")
        .Tolerate(call::KYBkpJobClient::terminateAllSessions, "the temporary job object's end answers nothing");
    // At least one fault point must have been swept.
    EXPECT_GT(sweep.Run(), 0u);
}

TEST_F(LegacyCommandLineJobTest, ThirdPartyRestoreThroughTheFaultSweep)
{
    FaultSweep sweep([this] { Seed(); }, [this] { return ThirdPartyRestore(); });
    EXPECT_GT(sweep.Run(), 0u);
}

// What the registration needs that cannot be read fails it, naming the read: a
// preset in its place would register the job under another instance or name,
// restore from a source it did not name, or go to another data path.
TEST_F(LegacyCommandLineJobTest, FailedReadsFailTheRegistration)
{
    // An instance found only by its database name "PRODDB", with its own command-line subclient.
    const auto byDatabaseName = [] {
        sim::AppMgr().AddInstance(8, c_clientId, KY_APPTYPE_ORACLE, "inst8").Set("databaseName", "PRODDB");
        sim::AppMgr().AddSubclient(9, 8).Set("commandLine", "1");
    };
    // A SAP for Oracle instance whose data home is read for an inline log backup.
    const auto sapLogs = [] {
        sim::AppMgr().AddInstance(10, c_clientId, KY_APPTYPE_SAP_ORACLE, "prd").Set("sapDataHome", "/sap/data");
        sim::AppMgr().AddSubclient(11, 10).Set("commandLine", "1");
    };
    struct Case {
        const char* name;
        std::function<void()> arrange;
        uint32_t role;
        bool logs;
        const char* dbName;
        const char* mediaParamFile;
        // A null call means no simulated call is failed; the unreadable media file alone fails the
        // case.
        const sim::CallName* call;  // null: nothing fails but the file
        const char* firstErr;
    };
    const uint32_t backup = OraAgentBase::c_roleBackup;
    const uint32_t restore = OraAgentBase::c_roleRestore;
    // clang-format off
    const Case cases[] = {
        {"active application", nullptr, backup, false, "orcl", "", &call::AdaptersBase::getActiveApplicationInfo,
         "Query of the active application of instance[orcl], client[cl1.example.com] failed."},
        {"database name", byDatabaseName, backup, false, "proddb", "", &call::InstanceByName::getInstanceIdByDBName,
         "Query of database name [proddb] for client[cl1.example.com] failed."},
        {"registered name", byDatabaseName, backup, false, "proddb", "", &call::Instance::getInstanceName,
         "Query of the name of instance [8] failed."},
        {"SAP inline log backup", sapLogs, backup, true, "prd", "", &call::SAPInstance::getSAPDataHome,
         "Query of SAPDataHome of instance[prd] failed."},
        {"media parameters file", nullptr, backup, false, "orcl", "/nowhere/params", nullptr,
         "Media parameters file [/nowhere/params] could not be read for fendralAppId=2:6."},
        {"restore source client", nullptr, restore, false, "", "", &call::ApplicationId::getClient,
         "The client of fendralAppId=2:6 could not be read."},
        {"restore source instance", nullptr, restore, false, "", "", &call::ApplicationId::getInstance,
         "The instance of fendralAppId=2:6 could not be read."},
        {"restore media parameters file", nullptr, restore, false, "", "/nowhere/params", nullptr,
         "Media parameters file [/nowhere/params] could not be read for Server=[vh.example.com]."},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        Seed();
        if (c.arrange)
            c.arrange();
        EvEvent runEvent;
        TestLegacyAgent run;
        run.SetEvent(&runEvent);
        Prepare(run, c.role);
        run.m_logsBackup = c.logs;
        // A backup is a data backup unless the case asks for a log backup.
        run.m_dataBackup = c.role == backup && !c.logs;
        run.m_dataPathOption.m_mediaParamFile = c.mediaParamFile;
        // Fails the first occurrence of the named call.
        if (c.call)
            Sim().Fail(*c.call, 1);
        if (c.role == restore) {
            run.m_initArgs.fdId = 2;
            run.m_initArgs.appId = static_cast<uint32_t>(c_subclientId);
            // A restore case goes through InitializeCLRestore with the subclient as the named
            // source.
            EXPECT_EQ(run.InitializeCLRestore(), -1);
        } else {
            EXPECT_EQ(run.RecvArgsForCommandLine(c.dbName), -1);
        }
        // The first error must name the read that failed, exactly as given.
        EXPECT_EQ(std::string(run.m_firstErr), c.firstErr);
        // No job may be submitted after a failed read.
        EXPECT_EQ(Sim().Count(call::KYJobReq::submit), 0u);
        ExpectArmedFaultsFired();
    }
}

// A lookup answers a negative value, whichever, when its query failed: any
// such answer ends the search as -1 does. Taken for "not found", it would let
// the search go on to another application type or way and register the job
// under what it finds there.
TEST_F(LegacyCommandLineJobTest, AnyNegativeAnswerOfALookupEndsTheSearch)
{
    const auto byDatabaseName = [] {
        sim::AppMgr().AddInstance(8, c_clientId, KY_APPTYPE_ORACLE, "inst8").Set("databaseName", "PRODDB");
        sim::AppMgr().AddSubclient(9, 8).Set("commandLine", "1");
    };
    const struct {
        const char* name;
        std::function<void()> arrange;
        const char* dbName;
        const sim::CallName* call;
        int occurrence;
        const char* firstErr;
    } lookups[] = {
        {"active application", nullptr, "orcl", &call::AdaptersBase::getActiveApplicationInfo, 1,
         "Query of the active application of instance[orcl], client[cl1.example.com] failed."},
        {"by name for Oracle", nullptr, "orcl", &call::InstanceByName::getInstanceId, 1,
         "some error occurred for instance[orcl], client[cl1.example.com], AppType=22,\n...."},
        {"by name for SAP for Oracle", byDatabaseName, "proddb", &call::InstanceByName::getInstanceId, 2,
         "some error occurred for instance[proddb], client[cl1.example.com], AppType=61,\n...."},
        {"by database name", byDatabaseName, "proddb", &call::InstanceByName::getInstanceIdByDBName, 1,
         "Query of database name [proddb] for client[cl1.example.com] failed."},
        {"by database name in upper case", byDatabaseName, "proddb", &call::InstanceByName::getInstanceIdByDBName, 2,
         "Query of database name [PRODDB] for client[cl1.example.com] failed."},
    };
    for (const auto& lookup : lookups) {
        // -1, -2 and INT_MIN: every negative answer must end the search the same way.
        for (const long long answer : {-1LL, -2LL, static_cast<long long>(INT_MIN)}) {
            SCOPED_TRACE(std::string(lookup.name) + " answering " + std::to_string(answer));
            Sim().Reset();
            Seed();
            if (lookup.arrange)
                lookup.arrange();
            EvEvent runEvent;
            TestLegacyAgent run;
            run.SetEvent(&runEvent);
            Prepare(run, OraAgentBase::c_roleBackup);
            // Occurrence 2 of the by-name lookup is the SAP-for-Oracle attempt that follows the
            // Oracle one. Occurrence 2 of the database-name lookup is the upper-case retry, which
            // the error text shows as [PRODDB].
            Sim().Fail(*lookup.call, lookup.occurrence, answer);
            EXPECT_EQ(run.RecvArgsForCommandLine(lookup.dbName), -1);
            EXPECT_EQ(std::string(run.m_firstErr), lookup.firstErr);
            // The search never goes on to the RAC client lookup.
            EXPECT_EQ(Sim().Count(call::GetRacClientInstanceId), 0u);
            EXPECT_EQ(Sim().Count(call::KYJobReq::submit), 0u);
            ExpectArmedFaultsFired();
        }
    }
}

}  // namespace
