/*
 * Checks how the agent keeps its first error and starts its job object. SetFirstErr stores only
 * the first non-empty formatted message, with a period added, and raises it as a pending reason
 * only when asked and when a job object already stands. JobObjectInitialize picks a backup or a
 * restore job client by the job's kind and names the virtual host and job id. It reports failure
 * through an optional text. It also creates or deletes the LogBackupToDisk registry marker under
 * ~Tavcore. Table tests use PrepareFresh or reset the simulation themselves, so every case sees
 * only its own calls.
 */
#include <string>
#include <vector>

#include "agentshared/FirstError.h"
#include "appmgr/KYAppType.h"
#include "jobmgr/KYJobClient.h"
#include "registry/Registry.h"
#include "sim/Simulation.h"
#include "tests/agent/AgentTestSupport.h"

namespace {

typedef OraBaseContext C;

const KYS_PLATFORMTYPE c_platformType = 7;
const char* const c_vhName = "vh.example.com";
// The marker for job id 1234.
const char* const c_markerName = "LogBackupToDisk_1234";
const char* const c_backupPendingId = "0x13000537";
const char* const c_restorePendingId = "0x13000538";
// The hex text of the event id, as the pending-reason calls record it.
const std::string c_hanaFirstErrId = sim::Hex(FirstError::c_hanaFirstErrEvent);

class JobObjectTest : public AgentFixture {
protected:
    // Unlike PrepareFresh, this does not reset the simulation.
    void Prepare(unsigned long long jobMode, KYAppType appType = KY_APPTYPE_ORACLE)
    {
        GiveContext(agent, jobMode, appType);
        Ctx(agent).SetVHName(c_vhName);
        Ctx(agent).SetJMToken("tok-123");
    }
    // A fresh server and `one` with a context of the mode and type that names
    // the server.
    void PrepareFresh(TestAgent& one, unsigned long long jobMode, KYAppType appType)
    {
        Sim().Reset();
        GiveContext(one, jobMode, appType);
        Ctx(one).SetVHName(c_vhName);
    }
    // The pending reasons raised so far: (id, text) pairs.
    std::vector<std::pair<std::string, std::string>> PendingReasons() const
    {
        std::vector<std::pair<std::string, std::string>> out;
        // Both raising calls are collected, so the SAP HANA path shows up here as well.
        for (const auto& call : Sim().Calls())
            if (call.name == sim::call::KYJobClient::setPendingCause ||
                call.name == sim::call::KYJobClient::setPendingCauseAndEvent)
                out.emplace_back(call.args.front(), call.args.back());
        return out;
    }
    sim::Simulation& Sim() const { return sim::Simulation::Get(); }

    TestAgent agent;
};

TEST_F(JobObjectTest, OnlyTheFirstErrorIsRecorded)
{
    // An empty message records nothing, so the next call still counts as the first. The return
    // value is -1 either way.
    EXPECT_EQ(agent.SetFirstErr("t", true, "%s", ""), -1);
    EXPECT_STREQ(agent.m_firstErr, "");
    EXPECT_EQ(agent.SetFirstErr("t", true, "first %d", 1), -1);
    EXPECT_EQ(agent.SetFirstErr("t", true, "second %d", 2), -1);
    // A period is added to the stored message.
    EXPECT_STREQ(agent.m_firstErr, "first 1.");
    // The later message is logged after the note that a first error is already set, but it is not
    // stored.
    EXPECT_TRUE(Sim().HasLog("First error is already set to [first 1.]"));
    EXPECT_TRUE(Sim().HasLog("second 2."));
}

TEST_F(JobObjectTest, LongMessageIsCut)
{
    const std::string message(1500, 'm');
    agent.SetFirstErr("t", false, "%s", message.c_str());
    // Cut to 1021 characters, the cut mark included.
    EXPECT_EQ(std::string(agent.m_firstErr), std::string(1017, 'm') + "\\....");
}

TEST_F(JobObjectTest, FormatCharactersInTheMessageAreNotFormattedAgain)
{
    // The message is formatted once, so its own %s is kept literally.
    agent.SetFirstErr("t", false, "%s", "100%s done");
    EXPECT_STREQ(agent.m_firstErr, "100%s done.");
}

TEST_F(JobObjectTest, RaisedOnlyWithAJobObject)
{
    struct Case {
        const char* name;
        unsigned long long jobMode;
        KYAppType appType;
        bool jobObjectFirst;
        bool raise;
        std::vector<std::pair<std::string, std::string>> pending;
        const char* log;
    } cases[] = {
        // clang-format off
        {"before the job object",  C::eJmBackup,   KY_APPTYPE_ORACLE,   false, true,  {},                                  nullptr},
        {"backup",                 C::eJmBackup,   KY_APPTYPE_ORACLE,   true,  true,  {{c_backupPendingId, "disk full."}},  nullptr},
        {"restore",                C::eJmRestore,  KY_APPTYPE_ORACLE,   true,  true,  {{c_restorePendingId, "disk full."}}, nullptr},
        {"without the raise flag", C::eJmBackup,   KY_APPTYPE_ORACLE,   true,  false, {},                                  nullptr},
        {"sap hana",               C::eJmBackup,   KY_APPTYPE_SAP_HANA, true,  true,  {{c_hanaFirstErrId, "disk full."}},   nullptr},
        {"discovery refuses",      C::eJmDiscover, KY_APPTYPE_ORACLE,   true,  true,  {},                                  "m_jobObject->setPendingCause() failed."},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestAgent one;
        PrepareFresh(one, c.jobMode, c.appType);
        if (c.jobObjectFirst) {
            ASSERT_EQ(one.JobObjectInitialize(c_platformType), 0);
        }
        one.SetFirstErr("t", c.raise, "disk %s", "full");
        EXPECT_STREQ(one.m_firstErr, "disk full.");
        // The first error is already set, so this call must raise nothing further.
        one.SetFirstErr("t", true, "later");
        EXPECT_EQ(PendingReasons(), c.pending);
        if (c.log) {
            EXPECT_TRUE(Sim().HasLog(c.log));
        }
    }
}

// An error set before the job object exists is not raised when the object starts, and the later
// error is not first, so no pending reason appears.
TEST_F(JobObjectTest, ErrorBeforeTheJobObjectIsNeverRaisedLater)
{
    Prepare(C::eJmBackup);
    agent.SetFirstErr("t", true, "early");
    ASSERT_EQ(agent.JobObjectInitialize(c_platformType), 0);
    agent.SetFirstErr("t", true, "late");
    EXPECT_TRUE(PendingReasons().empty());
}

TEST_F(JobObjectTest, JobObjectForEachKindOfJob)
{
    struct Case {
        const char* name;
        unsigned long long jobMode;
        KYAppType appType;
        sim::CallName initCall;
    } cases[] = {
        // clang-format off
        {"backup",                  C::eJmBackup,                   KY_APPTYPE_ORACLE,   sim::call::KYBkpJobClient::init},
        {"discovery",               C::eJmDiscover,                 KY_APPTYPE_ORACLE,   sim::call::KYBkpJobClient::init},
        {"restore",                 C::eJmRestore,                  KY_APPTYPE_ORACLE,   sim::call::KYRstJobClient::init},
        {"sap hana snapshot clone", C::eJmBackup | C::eJmSnapClone, KY_APPTYPE_SAP_HANA, sim::call::KYRstJobClient::init},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestAgent one;
        PrepareFresh(one, c.jobMode, c.appType);
        std::string text = "untouched";
        ASSERT_EQ(one.JobObjectInitialize(c_platformType, &text), 0);
        // On success the optional text is left untouched.
        EXPECT_EQ(text, "untouched");
        ASSERT_EQ(Sim().Count(c.initCall), 1u);
        const auto init = Sim().CallsTo(c.initCall).front();
        // init is expected to receive the virtual host name and the job id as text.
        EXPECT_EQ(init.args[0], c_vhName);
        EXPECT_EQ(init.args[1], std::to_string(c_jobId));
        EXPECT_NE(one.GetJobObject(), nullptr);
        EXPECT_TRUE(Sim().HasLog("new OraJobObject created"));
    }
}

TEST_F(JobObjectTest, JobObjectFailures)
{
    struct Case {
        const char* name;
        unsigned long long jobMode;
        const sim::CallName* fault;  // null: none
        const char* text;
    } cases[] = {
        // clang-format off
        {"no kind of job",           C::eJmCrossCheck, nullptr,                               "Error: [Process running out of memory]"},
        {"job manager refuses",      C::eJmBackup,     &sim::call::KYBkpJobClient::init,      "Error: [Communication with Job Manager failed]"},
        {"marker cannot be deleted", C::eJmBackup,     &sim::call::Registry::DeleteRegistry, "Error: [Failed to delete registry]"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        // A marker exists, so a backup outside the OSC logs path tries to delete it; its deletion
        // fault fails the job object.
        SetRegInt("~Tavcore", c_markerName, 1);
        if (c.fault)
            Sim().Fail(*c.fault);
        TestAgent one;
        GiveContext(one, c.jobMode);
        std::string text;
        EXPECT_EQ(one.JobObjectInitialize(c_platformType, &text), -1);
        EXPECT_EQ(text, c.text);
        EXPECT_STREQ(one.m_firstErr, "");
        if (c.fault) {
            EXPECT_GE(Sim().Count(*c.fault), 1u);
        }
        // A second start, here without a text, fails the same way.
        EXPECT_EQ(one.JobObjectInitialize(c_platformType), -1);
    }
}

TEST_F(JobObjectTest, JobWithoutAJobClientKeepsItsJobObject)
{
    // A cross-check job keeps the object it built, but GetJobObject gives null because the client
    // never started.
    Prepare(C::eJmCrossCheck);
    EXPECT_EQ(agent.JobObjectInitialize(c_platformType), -1);
    EXPECT_NE(agent.m_jobObject, nullptr);
    EXPECT_EQ(agent.GetJobObject(), nullptr);
    EXPECT_TRUE(Sim().HasLog("new OraJobObject failed"));
}

TEST_F(JobObjectTest, OscLogBackupMarker)
{
    const unsigned long long oscDisk = C::eJmBackup | C::eJmOscDiskBackup;
    const unsigned long long oscLogs = oscDisk | C::eJmLogsPhase;
    struct Case {
        const char* name;
        unsigned long long jobMode;
        unsigned long long subTaskId;
        long long jobId;
        bool markerBefore;
        int markerAfter;  // -1: absent
    } cases[] = {
        // clang-format off
        {"sub-task of its own job creates it", oscLogs,                   1234, 1234, false, 1},
        {"already there stays",                oscLogs,                   1234, 1234, true,  1},
        {"other sub-task deletes it",          oscLogs,                   99,   1234, true,  -1},
        {"data phase deletes it",              oscDisk | C::eJmDataPhase, 1234, 1234, true,  -1},
        {"job id 0 touches nothing",           C::eJmBackup,              0,    0,    false, -1},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        const std::string marker = "LogBackupToDisk_" + std::to_string(c.jobId);
        // The simulation is reset again after seeding, so the registry-call check below sees only
        // the calls made by JobObjectInitialize.
        c.markerBefore ? SetRegInt("~Tavcore", marker, 1) : DeleteRegistry("~Tavcore", marker);
        Sim().Reset();
        TestAgent one;
        GiveContext(one, c.jobMode);
        Ctx(one).SetSubTaskId(c.subTaskId, true);
        Ctx(one).SetJobId(c.jobId);
        ASSERT_EQ(one.JobObjectInitialize(c_platformType), 0);
        // -1 stands for a marker that is absent.
        EXPECT_EQ(GetRegInt("~Tavcore", marker, -1), c.markerAfter);
        if (c.jobId == 0) {
            EXPECT_TRUE(CallNames("Registry::").empty());
        }
    }
}

TEST_F(JobObjectTest, MarkerThatCannotBeWrittenFailsTheJobObject)
{
    Prepare(C::eJmBackup | C::eJmOscDiskBackup | C::eJmLogsPhase);
    // The sub-task id equals the job id, so the marker must be written.
    Ctx(agent).SetSubTaskId(c_jobId, true);
    Sim().Fail(sim::call::Registry::SetRegInt);
    std::string text;
    EXPECT_EQ(agent.JobObjectInitialize(c_platformType, &text), -1);
    EXPECT_EQ(text, "Internal Error: Failed to create OSC Log backup registry ");
    // The write is attempted once, with no retry.
    EXPECT_EQ(Sim().Count(sim::call::Registry::SetRegInt), 1u);
    EXPECT_TRUE(Sim().HasLog("Failed to set registry [LogBackupToDisk_1234] for avoiding JM communication"));
}

}  // namespace
