/*
 * Drives PrepareContext of test contexts through the simulation and checks its outcomes. These
 * cover the light-out lock, which is held across processes for the context's life and released
 * only by the context that took it. They also cover the checks on the lock's name (length,
 * embedded NUL, control characters, a failed instance-name query) and the refusal of an
 * uninitialised context. The session-server setting, the restart decision, the snapshot index
 * query and the switch of image copies to table browse are checked as well. Child processes play a
 * second job, and each case builds a fresh context with MakeContext, usually initialised before
 * PrepareContext.
 */
#include <unistd.h>

#include <string>

#include "appmgr/KYAppType.h"
#include "sim/Simulation.h"
#include "tests/context/ContextTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ReadAnswers.h"
#include "util/KyNamedMutex.h"

namespace {

class PrepareTest : public ContextFixture {
protected:
    void SetUp() override
    {
        ContextFixture::SetUp();
        UseFolder("ORA_LOCK_DIR", "locks");
    }

    // A light-out data backup, initialised as the factory and agent would.
    std::unique_ptr<TestContext> LightOutContext()
    {
        // The lock tests rely on this subclient setting to make PrepareContext take the light-out
        // lock.
        Subclient().Set("lightOutScript", "1");
        MakeContext(C::eJmBackup | C::eJmDataPhase);
        EXPECT_FALSE(ctx->Initialize(eContextInitFull).IsError());
        // Moving out leaves the fixture's ctx empty, so callers use only the returned pointer.
        return std::move(ctx);
    }

    // Runs `body` in a child process; answers its exit code.
    template <typename Body>
    int InChild(Body body)
    {
        const ChildResult result = RunInChild([&](ChildChannel&) { return body(); });
        // A child that did not exit normally reports 100, a code none of these bodies returns,
        // since they return 0 to 3.
        return result.exited ? result.exitCode : 100;
    }

    static const char* LockName() { return "cl1.2.orcl.7"; }
};

TEST_F(PrepareTest, LightOutLockHeldForTheContextsLifeAcrossProcesses)
{
    std::unique_ptr<TestContext> first = LightOutContext();
    TAVError err = first->PrepareContext();
    ASSERT_FALSE(err.IsError()) << err.GetErrorStr();
    EXPECT_TRUE(first->IsLightOutMutexHeld());
    EXPECT_TRUE(Sim().HasLog("Locked mutex cl1.2.orcl.7"));

    // A second job of the same instance in another process fails at once,
    // before loading its instance, with the lock event raised.
    const int child = InChild([this]() {
        std::unique_ptr<TestContext> second = LightOutContext();
        TAVError e = second->PrepareContext();
        // Each exit code names the check that failed: 1 the lock was taken, 2 the wrong event or
        // one not already sent, 3 the instance was loaded or the lock is held anyway.
        if (!e.IsError())
            return 1;
        if (e.GetMessage().GetMessageID() != C::c_evLightOutLockFailed || !e.IsAlreadySent())
            return 2;
        if (second->loadInstanceCalls != 0 || second->IsLightOutMutexHeld())
            return 3;
        return 0;
    });
    EXPECT_EQ(child, 0);

    // Released with the context: the next job takes it.
    first.reset();
    // Only after the first context is destroyed does a fresh child's PrepareContext succeed, so
    // the destructor released the lock for other processes.
    EXPECT_EQ(InChild([this]() { return LightOutContext()->PrepareContext().IsError() ? 1 : 0; }), 0);
}

TEST_F(PrepareTest, FailedLockIsNotReleasedByTheDestructor)
{
    KyNamedMutex holder(LockName());
    // This process takes the lock first, so the job's zero-wait attempt fails and raises one major
    // event.
    ASSERT_TRUE(holder.lock(0u));
    {
        std::unique_ptr<TestContext> job = LightOutContext();
        TAVError err = job->PrepareContext();
        ASSERT_TRUE(err.IsError());
        EXPECT_EQ(err.GetErrorStr(),
                  "Mutext lock failed for lightout backup, will have to wait for already running job to complete");
        EXPECT_EQ(Sim().Count(call::EvEvent::MajorEvent), 1u);
    }
    // The holder still holds it: another process still cannot take it.
    EXPECT_EQ(InChild([]() {
                  // Probed from a child after the job is gone: success there (exit 1) would mean
                  // the destructor unlocked a lock it never took.
                  KyNamedMutex probe(LockName());
                  return probe.lock(0u) ? 1 : 0;
              }),
              0);
}

// The client and instance names come from the server: in the log they are
// shown with their control characters escaped, so a line break in them
// starts no forged line.
TEST_F(PrepareTest, NamesInTheLightOutLockLogStartNoLineOfTheirOwn)
{
    const std::string forged = "\n2024-01-01 INFO forged";
    const std::string client = "cl1" + forged;
    // The lock name embeds the client name, so the line break reaches the lock's failure log line.
    const std::string lock = client + ".2.orcl.7";
    KyNamedMutex holder(lock.c_str());
    ASSERT_TRUE(holder.lock(0u));
    std::unique_ptr<TestContext> job = LightOutContext();
    job->SetClientName(client);
    ASSERT_TRUE(job->PrepareContext().IsError());
    // The newline must show as \x0A, keeping the text after it on the same log line.
    EXPECT_TRUE(Sim().HasLog("CNamedMutex(cl1\\x0A2024-01-01 INFO forged.2.orcl.7) failed"));
    for (const sim::LogLine& line : Sim().Logs())
        EXPECT_EQ(line.text.find(forged), std::string::npos) << line.text;
}

TEST_F(PrepareTest, OverlongLightOutLockNameIsAClearFailure)
{
    std::unique_ptr<TestContext> job = LightOutContext();
    // 1100 characters exceed the 1023 the name buffer holds; the failure comes before the instance
    // is loaded.
    job->SetClientName(std::string(1100, 'c'));
    TAVError err = job->PrepareContext();
    ASSERT_TRUE(err.IsError());
    EXPECT_NE(err.GetErrorStr().find("Light-out lock name of"), std::string::npos) << err.GetErrorStr();
    EXPECT_FALSE(job->IsLightOutMutexHeld());
    EXPECT_EQ(job->loadInstanceCalls, 0);
}

// Cut at a NUL, the name would be the lock of the instance that the part
// before it names: a job would stop that instance's backup, or run beside it.
TEST_F(PrepareTest, ALightOutLockNameWithANulInsideIsAFailure)
{
    // std::string(pointer, length) keeps the embedded NUL, so "orcl\0x" is six characters, where a
    // C-string copy would stop at "orcl" and name the other instance's lock.
    const struct {
        const char* name;
        std::string client;
        std::string instance;
        const char* failure;
    } cases[] = {
        {"in the instance name", "cl1", std::string("orcl\0x", 6),
         "Light-out lock name [cl1.2.orcl\\x00x.7] holds a NUL."},
        {"in the client name", std::string("cl1\0x", 5), "orcl",
         "Light-out lock name [cl1\\x00x.2.orcl.7] holds a NUL."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstanceRecord().name = c.instance;
        std::unique_ptr<TestContext> job = LightOutContext();
        job->SetClientName(c.client);
        const TAVError err = job->PrepareContext();
        ASSERT_TRUE(err.IsError());
        EXPECT_EQ(err.GetErrorStr(), c.failure);
        EXPECT_TRUE(err.IsAlreadySent());
        EXPECT_FALSE(job->IsLightOutMutexHeld());
        EXPECT_EQ(job->loadInstanceCalls, 0);
        // The lock a cut-off name would hit must stay free; it is unlocked again so the next case
        // can probe it.
        KyNamedMutex probe(LockName());
        EXPECT_TRUE(probe.lock(0u)) << "the lock of instance orcl stays free";
        probe.unlock();
    }
}

// The lock is named after the instance: a name whose query failed is
// reported and no lock taken; a name not set leaves an empty one in it.
TEST_F(PrepareTest, LightOutLockNameReadFailedOrNotSet)
{
    for (const long long answer : {readanswer::c_failed, readanswer::c_notSet}) {
        SCOPED_TRACE(answer);
        std::unique_ptr<TestContext> job = LightOutContext();
        // Arms only the next getInstanceName call, counting from the calls already made, with the
        // answer under test.
        Sim().Fail(sim::call::Instance::getInstanceName,
                   static_cast<int>(Sim().Count(sim::call::Instance::getInstanceName)) + 1, answer);
        const TAVError err = job->PrepareContext();
        SimFixture::ExpectArmedFaultsFired();
        const char* failure = "Query of instance property [getInstanceName] failed.";
        // A failed query must end with the query failure and no lock or instance load; a not-set
        // answer passes no failure string and the lock is still taken.
        ASSERT_TRUE(readanswer::EndedAsArmed(err, answer == readanswer::c_failed ? failure : nullptr));
        if (answer == readanswer::c_failed) {
            EXPECT_FALSE(job->IsLightOutMutexHeld());
            EXPECT_EQ(job->loadInstanceCalls, 0);
        } else {
            EXPECT_TRUE(job->IsLightOutMutexHeld());
        }
    }
}

TEST_F(PrepareTest, UninitialisedContextIsRefusedWithoutReport)
{
    // In SessionServerMode a value of 0 turns the mode on for the Oracle app type; here the mode
    // stays off and no instance is loaded, because the refusal comes first.
    RegistryStore::Write("OracleAgent", "nDisableKYSessionServerMode", "0");
    MakeContext(C::eJmBackup | C::eJmDataPhase);
    TAVError err = ctx->PrepareContext();
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(err.GetErrorStr(), "Context not initialized but PrepareContext called.");
    // Unlike the lock failures above, this refusal is not marked as already sent.
    EXPECT_FALSE(err.IsAlreadySent());
    EXPECT_FALSE(ctx->IsUseKySessionServerMode());
    EXPECT_EQ(ctx->loadInstanceCalls, 0);
}

TEST_F(PrepareTest, SessionServerMode)
{
    // Only a 0 with the Oracle app type turns the mode on; an absent key is logged as 1, a 0 is
    // never logged, and other values are logged as read.
    struct {
        const char* value;  // null: absent
        int appType;
        bool on;
        const char* keyLine;  // null: not logged
    } cases[] = {
        {nullptr, KY_APPTYPE_ORACLE, false, "nDisableKYSessionServerMode key = 1\n"},
        {"0", KY_APPTYPE_ORACLE, true, nullptr},
        {"0", 61, false, nullptr},
        {"1", 22, false, "nDisableKYSessionServerMode key = 1\n"},
        {"5", 22, false, "nDisableKYSessionServerMode key = 5\n"},
    };
    for (const auto& c : cases) {
        // SAP Oracle reads its own registry section; every other app type reads OracleAgent.
        const char* section = c.appType == KY_APPTYPE_SAP_ORACLE ? "SAPOracleAgent" : "OracleAgent";
        if (c.value)
            RegistryStore::Write(section, "nDisableKYSessionServerMode", c.value);
        else
            RegistryStore::Delete(section, "nDisableKYSessionServerMode");
        MakeContext(C::eJmBackup | C::eJmDataPhase);
        ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
        ctx->SetAppType(c.appType);
        // Only lines logged from this case's PrepareContext are scanned, and the last matching
        // line is kept.
        const size_t logsBefore = Sim().Logs().size();
        ASSERT_FALSE(ctx->PrepareContext().IsError());
        EXPECT_EQ(ctx->IsUseKySessionServerMode(), c.on) << (c.value ? c.value : "-") << " " << c.appType;
        std::string keyLine;
        const auto logs = Sim().Logs();
        for (size_t i = logsBefore; i < logs.size(); ++i)
            if (logs[i].text.find("nDisableKYSessionServerMode key = ") != std::string::npos)
                keyLine = logs[i].text;
        EXPECT_EQ(keyLine, c.keyLine ? c.keyLine : "") << (c.value ? c.value : "-") << " " << c.appType;
    }
}

TEST_F(PrepareTest, BackupChainLoadsInstanceAndDecidesRestart)
{
    // Restart is on for an online data backup and off for a preview or offline one;
    // sORARESUMECOLDBACKUP "yes" turns it back on for offline, except when light-out is also set.
    struct {
        unsigned long long mode;
        const char* resume;
        bool restart;
    } cases[] = {
        {C::eJmBackup | C::eJmDataPhase, nullptr, true},
        {C::eJmBackup | C::eJmDataPhase | C::eJmPreview, nullptr, false},
        {C::eJmBackup | C::eJmDataPhase | C::eJmOffline, nullptr, false},
        {C::eJmBackup | C::eJmDataPhase | C::eJmOffline, "yes", true},
        {C::eJmBackup | C::eJmDataPhase | C::eJmOffline | C::eJmLightOut, "yes", false},
    };
    for (const auto& c : cases) {
        if (c.resume)
            RegistryStore::Write("OracleAgent", "sORARESUMECOLDBACKUP", c.resume);
        else
            RegistryStore::Delete("OracleAgent", "sORARESUMECOLDBACKUP");
        MakeContext(c.mode);
        ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
        ASSERT_FALSE(ctx->PrepareContext().IsError());
        // Every mode loads the instance exactly once, whichever restart decision follows.
        EXPECT_EQ(ctx->loadInstanceCalls, 1);
        EXPECT_EQ(ctx->GetRestartMode(), c.restart) << std::hex << c.mode;
    }
}

TEST_F(PrepareTest, SnapshotIndexTypeOnlyForAnIncrementalSnapshotBackup)
{
    // Only level 2 with the snapshot bit queries the archive list by time, once, and sets
    // eOptNoSnapIndexFile; level 1, or no snapshot bit, makes no query and leaves the option
    // clear.
    const struct {
        const char* name;
        unsigned long long mode;
        int level;
        size_t queries;
    } cases[] = {
        {"incremental snapshot", C::eJmBackup | C::eJmDataPhase | C::eJmSnapshot, 2, 1},
        {"full snapshot", C::eJmBackup | C::eJmDataPhase | C::eJmSnapshot, 1, 0},
        {"incremental, no snapshot", C::eJmBackup | C::eJmDataPhase, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeContext(c.mode);
        ctx->SetBkpLevel(c.level);
        ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
        // Counted as a difference so that calls made before PrepareContext are left out.
        const size_t before = Sim().Count(call::ArMgrClientAPI::getArchFileListByTime);
        ASSERT_FALSE(ctx->PrepareContext().IsError());
        EXPECT_EQ(Sim().Count(call::ArMgrClientAPI::getArchFileListByTime) - before, c.queries);
        EXPECT_EQ((ctx->GetOptions() & C::eOptNoSnapIndexFile) != 0, c.queries == 1);  // no index file in this cycle
    }
}

TEST_F(PrepareTest, LoadInstanceFailureIsPassedOnUnchanged)
{
    MakeContext(C::eJmBackup | C::eJmDataPhase);
    ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
    ctx->failLoadInstance = true;
    EXPECT_TRUE(ctx->PrepareContext().IsError());
    // True is a new context's default (see OraBaseContextRecords), so a failed load returns before
    // restart is decided.
    EXPECT_TRUE(ctx->GetRestartMode());  // restart not decided
}

TEST_F(PrepareTest, ImageCopyOfNonContainerDatabaseBecomesTableBrowse)
{
    struct {
        const char* cdb;
        bool gains;
    } cases[] = {{"0", true}, {"1", false}};
    // linesBefore carries the count from the previous case, so each case checks only the lines it
    // added.
    size_t linesBefore = 0;
    for (const auto& c : cases) {
        InstanceRecord().Set("cdbInstance", c.cdb);
        Subclient().Set("snapImageCopy", "1");
        MakeContext(C::eJmBackup | C::eJmDataPhase | C::eJmSnapshot);
        ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
        ASSERT_FALSE(ctx->PrepareContext().IsError());
        // With snapImageCopy set, a non-container database ("0") gains eJmTableBrowse and one log
        // line; a container database gains neither.
        EXPECT_EQ((ctx->GetJobMode() & C::eJmTableBrowse) != 0, c.gains) << c.cdb;
        EXPECT_EQ(ctx->IsContainerDatabase(), !c.gains);
        size_t lines = 0;
        for (const auto& line : Sim().Logs())
            lines += line.text.rfind(" Image Copy backups do TableBrowse backup", 0) == 0;
        EXPECT_EQ(lines - linesBefore, c.gains ? 1u : 0u) << c.cdb;
        linesBefore = lines;
    }
}

TEST_F(PrepareTest, LightOutLockNameFillsItsBufferExactly)
{
    // "cl1.2.<instance>.7": the name buffer holds 1023 characters and its end.
    const std::string fixedPart = "cl1.2..7";
    const struct {
        size_t length;
        bool taken;
    } cases[] = {{1023, true}, {1024, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // fixedPart is 8 characters, so instance names of 1015 and 1016 characters give lock names
        // of 1023 (taken) and 1024 (refused).
        InstanceRecord().name = std::string(c.length - fixedPart.size(), 'i');
        std::unique_ptr<TestContext> context = LightOutContext();
        const TAVError err = context->PrepareContext();
        EXPECT_EQ(err.IsError(), !c.taken) << err.GetErrorStr();
        EXPECT_EQ(context->IsLightOutMutexHeld(), c.taken);
        if (!c.taken) {
            EXPECT_EQ(err.GetErrorStr(), "Light-out lock name of 1024 characters is longer than 1023.");
        }
    }
}

}  // namespace
