/*
 * Tests DbContext, a per-job record. The tests cover its defaults, its job-mode bits, its token
 * buffer, its ownership of the instance and application id, the private record a derived context
 * makes, and the log-backup writer that files metadata under ORA_TEMP_DIR. CountedInstance keeps
 * g_instancesAlive in step with how many of its objects exist, so ownership is checked by count.
 * AgentContext overrides AllocateContextPrivate to make an AgentPrivate. TearDown unsets
 * ORA_TEMP_DIR so one test's directory does not carry into the next.
 */
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gmock/gmock.h>

#include "appmgr/ApplicationId.h"
#include "appmgr/KYAppType.h"
#include "appmgr/OracleInstance.h"
#include "dbcontext/DbContext.h"
#include "tests/support/SimFixture.h"

namespace {

int g_instancesAlive = 0;

// An instance that counts how many of its kind are alive.
class CountedInstance : public OracleInstance {
public:
    // Naming Instance here, although it is not a direct base, requires Instance to be a virtual
    // base, so the most derived class must initialize it itself.
    explicit CountedInstance(long long id) : Instance(id), OracleInstance(id) { ++g_instancesAlive; }
    ~CountedInstance() override { --g_instancesAlive; }
};

// An agent-side record, as the agent's context derives its own.
class AgentPrivate : public DbContextPrivate {
public:
    int m_extra = 42;
};

class AgentContext : public DbContext {
public:
    bool AllocateContextPrivate() override
    {
        // Makes the record only when none exists, so a later call keeps the existing record and
        // its values.
        if (!m_private)
            m_private.reset(new AgentPrivate);
        return true;
    }
    DbContextPrivate* Private() const { return m_private.get(); }
};

}  // namespace

class DbContextTest : public SimFixture {
protected:
    void TearDown() override
    {
        unsetenv("ORA_TEMP_DIR");
        SimFixture::TearDown();
    }
};

TEST_F(DbContextTest, NewRecordHoldsTheDefaults)
{
    DbContext ctx;
    EXPECT_EQ(ctx.GetJobId(), 0);
    EXPECT_EQ(ctx.GetJobMode(), 0u);
    EXPECT_EQ(ctx.GetRunStatus(), eRunStatusUnknown);
    EXPECT_EQ(ctx.GetInitType(), eContextInitFull);
    EXPECT_EQ(ctx.GetJMToken(), "");
    EXPECT_EQ(ctx.GetInstance(), nullptr);
    EXPECT_EQ(ctx.GetApplicationId(), nullptr);
    EXPECT_FALSE(ctx.IsOnDemand());
    EXPECT_FALSE(ctx.IsVHOffline());
    EXPECT_FALSE(ctx.IsVarnhubLessOscDiskBackupMode());
}

TEST_F(DbContextTest, JobModeBitsAddAndRemove)
{
    DbContext ctx;
    // 0x25 already has bit 0x1, so adding it changes nothing; removing 0x24 then leaves 0x1.
    ctx.SetJobMode(0x25);
    ctx.AddJobMode(0x1);
    EXPECT_EQ(ctx.GetJobMode(), 0x25u);
    ctx.RemoveJobMode(0x24);
    EXPECT_EQ(ctx.GetJobMode(), 0x1u);
    // Bit 36 lies past 32 bits, so the mode must keep at least 64 bits.
    ctx.AddJobMode(1ULL << 36);
    EXPECT_EQ(ctx.GetJobMode(), 0x1u | (1ULL << 36));
}

// The token buffer holds 63 characters and a terminator; a longer token is
// refused rather than cut, since a cut token would be a wrong one.
TEST_F(DbContextTest, TokenIsKeptWithinItsBuffer)
{
    struct Case {
        size_t length;
        bool kept;
    } cases[] = {{0, true}, {1, true}, {63, true}, {64, false}, {500, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        DbContext ctx;
        // Each case starts with a token already set, so the check shows a refused token clears the
        // old one rather than keeping it.
        ctx.SetJMToken("previous");
        const std::string token(c.length, 't');
        EXPECT_EQ(ctx.SetJMToken(token), c.kept);
        EXPECT_EQ(ctx.GetJMToken(), c.kept ? token : "");
    }
    DbContext ctx;
    // A null pointer is refused and leaves an empty token.
    EXPECT_FALSE(ctx.SetJMToken(static_cast<const char*>(nullptr)));
    EXPECT_EQ(ctx.GetJMToken(), "");
}

TEST_F(DbContextTest, InstanceAndApplicationIdAreOwned)
{
    g_instancesAlive = 0;
    {
        DbContext ctx;
        CountedInstance* first = new CountedInstance(1);
        ctx.SetInstance(first);
        // Setting the pointer already held must not delete it, or the context would be left
        // holding a freed object.
        ctx.SetInstance(first);  // the same object again is kept
        EXPECT_EQ(g_instancesAlive, 1);
        // A different instance replaces the first and deletes it, so the count stays 1.
        ctx.SetInstance(new CountedInstance(2));
        EXPECT_EQ(g_instancesAlive, 1);
        EXPECT_NE(dynamic_cast<OracleInstance*>(ctx.GetInstance()), nullptr);
        ctx.SetApplicationId(new ApplicationId(1, 2));
        ctx.SetApplicationId(new ApplicationId(1, 3));
    }
    // Leaving the scope deletes the held instance, bringing the count back to 0.
    EXPECT_EQ(g_instancesAlive, 0);
}

// Setters of the private record let the derived context create its own kind.
TEST_F(DbContextTest, PrivateRecordIsMadeByTheDerivedContext)
{
    AgentContext ctx;
    // No private record exists until a setter needs one.
    EXPECT_EQ(ctx.Private(), nullptr);
    // This setter makes the record through the overridden AllocateContextPrivate, so the record is
    // an AgentPrivate.
    ctx.SetOscSubclientId(77);
    ASSERT_NE(dynamic_cast<AgentPrivate*>(ctx.Private()), nullptr);
    EXPECT_EQ(ctx.GetOscLogBackupSweepObj().m_oscSubclientId, 77u);
    ctx.SetForceDiskDump(true);
    EXPECT_TRUE(ctx.IsForceDiskDump());

    DbContext plain;
    // The base class makes a plain record, whose sweep object starts with subclient 0 and no
    // script cache.
    EXPECT_TRUE(plain.AllocateContextPrivate());
    EXPECT_EQ(plain.GetOscLogBackupSweepObj().m_oscSubclientId, 0u);
    EXPECT_FALSE(plain.GetOscLogBackupSweepObj().m_oscScriptCache);
}

TEST_F(DbContextTest, VarnhubLessModeNeedsOfflineAndOscDiskBackup)
{
    // Only the row that is offline and also has bit 36 set answers true; offline alone or bit 36
    // alone answers false.
    struct Case {
        bool offline;
        unsigned long long mode;
        bool expected;
    } cases[] = {
        {false, 0, false},
        {true, 0x1, false},
        {false, 1ULL << 36, false},
        {true, (1ULL << 36) | 0x10001, true},
    };
    for (const Case& c : cases) {
        DbContext ctx;
        ctx.SetVHOffline(c.offline);
        ctx.SetJobMode(c.mode);
        EXPECT_EQ(ctx.IsVarnhubLessOscDiskBackupMode(), c.expected) << c.offline << " " << c.mode;
    }
}

TEST_F(DbContextTest, LogBackupWriterWritesUnderTheTemporaryDirectory)
{
    // Points the writer's temporary directory at the test's own directory; TearDown removes the
    // variable again.
    setenv("ORA_TEMP_DIR", TempDir().c_str(), 1);
    DbContext ctx;
    ctx.SetJobId(55);
    // With create set to false, no writer has been made yet, so the held pointer is empty.
    EXPECT_FALSE(ctx.GetDBLogBackupWriterPtr(0, false));
    std::unique_ptr<DBLogBackupDataWriter>& writer = ctx.GetDBLogBackupWriterPtr(0, true);
    ASSERT_TRUE(writer);
    // Asking again returns the same slot, so the writer is made only on the first request.
    EXPECT_EQ(&writer, &ctx.GetDBLogBackupWriterPtr(0, true));  // made once

    EXPECT_FALSE(writer->writeMetadata("<m/>", "StreamMetadata_170.xml").IsError());
    // Metadata lands under LogBackup_ followed by the job id, here LogBackup_55 for job 55.
    std::ifstream in(TempDir() + "/LogBackup_55/StreamMetadata_170.xml");
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "<m/>");

    // A name with a slash, a parent reference or no text at all is refused, so a metadata file
    // cannot land outside the job's directory.
    for (const char* bad : {"../escape.xml", "a/b.xml", "", ".."})
        EXPECT_TRUE(writer->writeMetadata("x", bad).IsError()) << bad;
}

TEST_F(DbContextTest, IndexRequestTakesTheJobRecord)
{
    DbContext ctx;
    ctx.SetAppType(KY_APPTYPE_ORACLE);
    ctx.SetSubclientId(5);
    ctx.SetJobId(90);
    EXPECT_EQ(ctx.InitializeIndexRequestObj(), 0);
    const auto& request = ctx.GetOscLogBackupSweepObj().m_browseRequest;
    EXPECT_EQ(request.m_appType, KY_APPTYPE_ORACLE);
    EXPECT_EQ(request.m_subclientId, 5u);
    EXPECT_EQ(request.m_jobId, 90u);
    // The copy precedence is -1 when none has been set.
    EXPECT_EQ(request.m_copyPrecedence, -1);
}
