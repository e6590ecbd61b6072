/*
 * Checks what a context frees and in what order. Recording subclasses of each owned object kind
 * append a label to a shared list from their destructors, and at that moment assert that the
 * simulation has recorded no named-mutex unlock yet. HoldingContext fills every owned slot and
 * takes the light-out lock last, so destroying it shows the release order and that the lock is
 * unlocked only after every object is gone. A second test checks that setting the same object
 * twice keeps it, and that replacing an object deletes the old one exactly once.
 */
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "appmgr/KYClient.h"
#include "appmgr/OracleInstance.h"
#include "sim/CallNames.h"
#include "sim/Simulation.h"
#include "tests/context/ContextTestSupport.h"
#include "util/KyNamedMutex.h"

namespace {

namespace call = sim::call;

// What the recording objects below saw, in the order they went.
std::vector<std::string>& Released()
{
    // A function-local static, built on first use; it keeps entries across tests, so the fixture's
    // SetUp clears it.
    static std::vector<std::string> released;
    return released;
}

// The light-out lock must still be held when each object goes.
void Record(const char* what)
{
    Released().push_back(what);
    // Zero unlocks so far means the lock taken in HoldEverything is still held while this object
    // is destroyed; the label names the object in a failure.
    EXPECT_EQ(sim::Simulation::Get().Count(call::KyNamedMutex::unlock), 0u) << what;
}

class RecordedInstance : public OracleInstance {
public:
    // Instance is named in the initialiser list though OracleInstance is the only direct base, so
    // it is a virtual base that this most-derived class constructs itself.
    RecordedInstance(long long id, const char* what) : Instance(id), OracleInstance(id), m_what(what) {}
    ~RecordedInstance() override { Record(m_what); }

private:
    const char* m_what;
};

class RecordedSubclient : public Subclient {
public:
    explicit RecordedSubclient(long long id) : Subclient(id) {}
    ~RecordedSubclient() override { Record("subclient"); }
};

class RecordedClient : public KYClient {
public:
    RecordedClient(unsigned long long id, const char* what) : KYClient(id), m_what(what) {}
    ~RecordedClient() override { Record(m_what); }

private:
    const char* m_what;
};

class RecordedBkpTask : public EvBkpTask {
public:
    explicit RecordedBkpTask(uint64_t id) : EvBkpTask(id, 0, nullptr) {}
    ~RecordedBkpTask() override { Record("backup task"); }
};

class RecordedRstTask : public EvRstTask {
public:
    RecordedRstTask(uint64_t id, const char* what) : EvRstTask(id, 0, nullptr, false), m_what(what) {}
    ~RecordedRstTask() override { Record(m_what); }

private:
    const char* m_what;
};

class RecordedPrivate : public OraBaseContextPrivate {
public:
    ~RecordedPrivate() override { Record("private record"); }
};

// A context that holds one recording object of each kind, and the light-out lock.
class HoldingContext : public TestContext {
public:
    void HoldEverything(const std::string& lockName)
    {
        AllocateOracleProp();
        SetInstance(new RecordedInstance(7, "instance"));
        m_subclient.reset(new RecordedSubclient(5));
        ReplaceClient(new RecordedClient(2, "client"));
        m_dstClient.reset(new RecordedClient(3, "destination client"));
        m_dstInstance.reset(new RecordedInstance(8, "destination instance"));
        m_bkpTask.reset(new RecordedBkpTask(1234));
        SetRstTask(new RecordedRstTask(1234, "restore task"));
        m_tableRestoreOptions.reset(new TableRestoreOptions());
        m_dupTargetProp.reset(new DuplicateTargetProp_t());
        RecordedPrivate* record = new RecordedPrivate();
        // m_private owns the record and m_ctxPrivate is a second pointer to the same object; the
        // expected release list has it destroyed once.
        m_private.reset(record);
        m_ctxPrivate = record;
        // The lock is taken after every object is in place, with a zero wait, so each destructor's
        // zero-unlock check runs while it is held.
        m_lightOutMutex.reset(new KyNamedMutex(lockName.c_str()));
        m_lightOutMutex->lock(0u);
    }
    void ReplaceClientForTest(KYClient* client) { ReplaceClient(client); }
};

class OwnershipTest : public ContextFixture {
protected:
    void SetUp() override
    {
        ContextFixture::SetUp();
        setenv("ORA_LOCK_DIR", (TempDir() + "/locks").c_str(), 1);
        Released().clear();
    }
    void TearDown() override
    {
        unsetenv("ORA_LOCK_DIR");
        ContextFixture::TearDown();
    }
};

TEST_F(OwnershipTest, DestructionReleasesInOrderAndTheLightOutLockLast)
{
    const std::string lockName = "cl1.2.orcl.7";
    {
        HoldingContext ctx;
        ctx.HoldEverything(lockName);
        ASSERT_TRUE(ctx.IsLightOutMutexHeld());
    }
    const std::vector<std::string> expected = {
        "instance",    "subclient",    "client",        "destination client", "destination instance",
        "backup task", "restore task", "private record"};
    EXPECT_EQ(Released(), expected);
    // Exactly one unlock, made only after all eight destructors passed their zero-unlock checks.
    EXPECT_EQ(Sim().Count(call::KyNamedMutex::unlock), 1u);
    // Released, not just forgotten: another job takes the lock at once.
    KyNamedMutex next(lockName.c_str());
    EXPECT_TRUE(next.lock(0u));
}

TEST_F(OwnershipTest, ReplacedObjectsGoOnceAndTheSameObjectStays)
{
    {
        TestContext ctx;
        RecordedRstTask* first = new RecordedRstTask(1, "first restore task");
        ctx.SetRstTask(first);
        // Setting the pointer already held must not delete it; the empty list and the unchanged
        // getter prove both.
        ctx.SetRstTask(first);
        EXPECT_TRUE(Released().empty());
        EXPECT_EQ(ctx.GetRstTask(), first);
        ctx.SetRstTask(new RecordedRstTask(2, "second restore task"));
        // Replacing deletes the previous task at once; the new one is deleted with the context.
        EXPECT_EQ(Released(), std::vector<std::string>{"first restore task"});
    }
    EXPECT_EQ(Released(), (std::vector<std::string>{"first restore task", "second restore task"}));

    Released().clear();
    {
        HoldingContext ctx;
        RecordedClient* client = new RecordedClient(2, "first client");
        ctx.ReplaceClientForTest(client);
        ctx.ReplaceClientForTest(client);
        EXPECT_TRUE(Released().empty());
        ctx.ReplaceClientForTest(new RecordedClient(3, "second client"));
        EXPECT_EQ(Released(), std::vector<std::string>{"first client"});
    }
    EXPECT_EQ(Released(), (std::vector<std::string>{"first client", "second client"}));
}

}  // namespace
