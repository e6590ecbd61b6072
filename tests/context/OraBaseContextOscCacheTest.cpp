/*
 * Tests the cache that a log backup keeps between runs of its script and its login properties. On
 * the writer side, PopulateOSCBackupCacheFromContext fills the cache message from a prepared
 * context's command line, instance properties and the given script. The message is kept as text
 * and, on the reader side, PopulateContextFromOSCBackupCache loads it into a fresh context,
 * rewrites the -j and -startTime words to the new run and deciphers the stored passwords. On any
 * failure the reader drops the cache and clears the command line, so the run loads its properties
 * from the server instead. Password deciphering, copying the script into the init record and
 * resolving the OSC subclient are covered as well.
 */
#include <cstring>
#include <string>

#include "appmgr/OracleInstance.h"
#include "common/OracleProp_t.h"
#include "msg/KyEntities/UserEntity.h"
#include "msg/Tav/OracleInstanceSpecificConnectParameters.h"
#include "orainfo/OraInit610Data_t.h"
#include "sim/SimOscSubclients.h"
#include "sim/Simulation.h"
#include "tav/OracleOSCBackupScriptCache.h"
#include "tav/standin/PasswordCodec.h"
#include "tests/context/ContextTestSupport.h"
#include "tests/support/ReadAnswers.h"

namespace {

typedef Tav::OracleOSCBackupScriptCache Cache;
typedef Tav::OracleInstanceSpecificConnectParameters Node;

const unsigned long long c_logsBackup = C::eJmBackup | C::eJmLogsPhase;
// The script carries a -j and a -startTime word, so a reader's rewrite to its own job and start
// time shows in the result.
const char* const c_script = "run { backup archivelog all; } # -j 1234 -startTime 160";

class OscCacheTest : public ContextFixture {
protected:
    // The instance record holds its passwords in enciphered form; the writer must cache them that
    // way and the reader must decipher them back.
    void SetUp() override
    {
        ContextFixture::SetUp();
        RegistryStore::Write("Base", "sPasswordKey", "k3y-for-tests");
        InstanceRecord()
            .Set("connectUser", "sys")
            .Set("connectPassword", PasswordCodec::Encipher("s3cret"))
            .Set("rmanCatalogPassword", PasswordCodec::Encipher("cat-pw"));
    }

    // A prepared logs backup of instance 7 with its Oracle properties loaded.
    std::unique_ptr<TestContext> Writer(KYAppType appType = KY_APPTYPE_ORACLE)
    {
        MakeContext(c_logsBackup, appType);
        ctx->SetClientId(c_clientId);
        ctx->SetInstanceId(c_instanceId);
        // The writer queries the connect user and the passwords through this instance; the fault
        // cases below make those queries fail or answer not set.
        ctx->SetInstanceForTest(new OracleInstance(c_instanceId));
        ctx->SetJMToken("tok-77");
        ctx->SetBackupStartTime(160);
        // The property record must be allocated before GetOracleProp is dereferenced.
        ctx->AllocateOracleProp();
        OracleProp_t& prop = *ctx->GetOracleProp();
        prop.m_oracleHome = "/u01/home";
        prop.m_tnsAdmin = "/u01/tns";
        prop.m_oraOSUser = "oracle";
        prop.m_sid = "ORCL";
        prop.m_connectService = "orcl_svc";
        prop.m_catalogUser = "rcat";
        prop.m_catalogService = "catdb";
        ctx->SetRmanNoCatalog(false);
        ctx->SetWalletAuthentication(true);
        // Builds the client command line that the cache stores; it carries the " -jt" token and
        // "-startTime 160", which the round trip later strips and rewrites.
        EXPECT_FALSE(ctx->FillCommandLineArgs().IsError());
        // Moving the fixture's context out leaves ctx empty, so the next MakeContext builds a
        // separate context and the writer survives.
        return std::move(ctx);
    }

    // A fresh context of a later run, holding `cache` as the agent hands it over.
    std::unique_ptr<TestContext> Reader(const Cache& cache, unsigned long long subTaskId, long long startTime)
    {
        MakeContext(c_logsBackup);
        // The sub-task id becomes the job id that replaces numeric -j words; the start time
        // replaces -startTime words.
        ctx->SetSubTaskId(subTaskId, true);
        ctx->SetBackupStartTime(startTime);
        ctx->AllocateOracleProp();
        *ctx->GetOSCBackupScriptCachePtr(true) = cache;
        return std::move(ctx);
    }

    // Reads one string field of the cache by its field number, tag and check values.
    static std::string Field(const Cache& cache, uint32_t field, uint32_t tag, uint32_t check)
    {
        return cache.getstring(field, tag, Cache::c_classCheck, check);
    }
    static std::string CommandLine(const Cache& cache)
    {
        return Field(cache, Cache::c_commandLineField, Cache::c_commandLineTag, Cache::c_commandLineCheck);
    }
    static std::string Script(const Cache& cache)
    {
        return Field(cache, Cache::c_rmanScriptField, Cache::c_rmanScriptTag, Cache::c_rmanScriptCheck);
    }
    static size_t Nodes(const Cache& cache)
    {
        const CNMessageList* nodes = cache.getlistobject(Cache::c_instancesField, Cache::c_instancesTag,
                                                         Cache::c_classCheck, Cache::c_instancesCheck);
        // A missing instance list counts as zero entries.
        return nodes ? nodes->size() : 0;
    }
    // Sets only the command line and the script, the two fields a reader refuses to do without.
    // Every other field is left unset.
    static Cache Minimal(const std::string& commandLine, const std::string& script)
    {
        Cache cache;
        cache.setstring(Cache::c_commandLineField, Cache::c_commandLineTag, commandLine, Cache::c_classCheck,
                        Cache::c_commandLineCheck);
        cache.setstring(Cache::c_rmanScriptField, Cache::c_rmanScriptTag, script, Cache::c_classCheck,
                        Cache::c_rmanScriptCheck);
        return cache;
    }
};

TEST_F(OscCacheTest, RoundTripThroughTheStoredTextIntoAFreshContext)
{
    std::unique_ptr<TestContext> writer = Writer();
    const std::string written = writer->GetClientCommandLine();
    ASSERT_NE(written.find(" -jt tok-77"), std::string::npos);
    // Creates the empty holder the writer fills; without a holder, populating returns -1.
    writer->GetOSCBackupScriptCachePtr(true);
    ASSERT_EQ(writer->PopulateOSCBackupCacheFromContext(c_script), 0);

    // Stored as text by the agent and read back at the next run.
    std::string xml;
    ASSERT_EQ(writer->GetOSCBackupScriptCachePtr(false)->serialize(xml), 0);
    EXPECT_EQ(xml.find("tok-77"), std::string::npos);  // a cached run belongs to another job
    EXPECT_EQ(xml.find("s3cret"), std::string::npos);  // passwords only in their stored form
    Cache stored;
    ASSERT_EQ(stored.unserialize(xml), 0);

    std::unique_ptr<TestContext> reader = Reader(stored, 1234, 170);
    ASSERT_EQ(reader->PopulateContextFromOSCBackupCache(), 0);
    std::string expected = written;
    // The expected line is the writer's line without its job token and with start time 160 changed
    // to 170.
    expected.erase(expected.find(" -jt tok-77"), std::strlen(" -jt tok-77"));
    expected.replace(expected.find("-startTime 160"), std::strlen("-startTime 160"), "-startTime 170");
    EXPECT_EQ(std::string(reader->GetClientCommandLine()), expected);
    // The script's -j 1234 already equals the sub-task id 1234, so only its start time changes.
    EXPECT_EQ(reader->GetOSCRmanScript(), "run { backup archivelog all; } # -j 1234 -startTime 170");

    const OracleProp_t& prop = *reader->GetOracleProp();
    EXPECT_EQ(prop.m_oracleHome, "/u01/home");
    EXPECT_EQ(prop.m_tnsAdmin, "/u01/tns");
    // The passwords come back in clear from their stored form, and the connect user comes from the
    // instance record.
    EXPECT_EQ(prop.m_connectUser, "sys");
    EXPECT_EQ(prop.m_connectPassword, "s3cret");
    EXPECT_EQ(prop.m_oraOSUser, "oracle");
    EXPECT_EQ(prop.m_sid, "ORCL");
    EXPECT_EQ(prop.m_connectService, "orcl_svc");
    EXPECT_EQ(prop.m_catalogUser, "rcat");
    EXPECT_EQ(prop.m_catalogPassword, "cat-pw");
    EXPECT_EQ(prop.m_catalogService, "catdb");
    EXPECT_FALSE(reader->IsRmanNoCatalog());
    EXPECT_TRUE(reader->GetWalletAuthentication());
    EXPECT_TRUE(Sim().HasLog("Successfully populated the context startTime = [170]"));
    EXPECT_FALSE(Sim().HasLog("s3cret"));
}

TEST_F(OscCacheTest, StartTimeAndJobIdRewrite)
{
    const struct {
        const char* name;
        const char* commandLine;
        const char* script;
        unsigned long long subTask;
        const char* commandLineAfter;
        const char* scriptAfter;
    } cases[] = {
        {"both rewritten", " -jm 65537 -j 100 -startTime 160", "send '-j 100 -startTime 160'", 250,
         " -jm 65537 -j 250 -startTime 170", "send '-j 250 -startTime 170'"},
        {"job id already there", " -jm 65537 -j 250 -startTime 160", "send '-j 100'", 250,
         " -jm 65537 -j 250 -startTime 170", "send '-j 100'"},
        {"a longer id is another job", " -jm 65537 -j 250 -startTime 160", "send '-j 250'", 25,
         " -jm 65537 -j 25 -startTime 170", "send '-j 25'"},
        {"the id as last word", " -jm 65537 -startTime 160 -j 25", "send '-j 7'", 25, " -jm 65537 -startTime 170 -j 25",
         "send '-j 7'"},
        {"words without a number stay", " -j 100 -startTime x", "-j x -j 7 -startTime", 5, " -j 5 -startTime x",
         "-j x -j 5 -startTime"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TestContext> reader = Reader(Minimal(c.commandLine, c.script), c.subTask, 170);
        ASSERT_EQ(reader->PopulateContextFromOSCBackupCache(), 0);
        EXPECT_EQ(std::string(reader->GetClientCommandLine()), c.commandLineAfter);
        // Both stay rewritten in the cached message.
        const Cache& cache = *reader->GetOSCBackupScriptCachePtr(false);
        EXPECT_EQ(CommandLine(cache), c.commandLineAfter);
        EXPECT_EQ(Script(cache), c.scriptAfter);
    }
}

TEST_F(OscCacheTest, ReaderRefusesAnUnusableCacheAndEmptiesTheHolder)
{
    const struct {
        const char* name;
        std::string commandLine;
        std::string script;
        const char* log;
    } cases[] = {
        {"no command line", "", c_script, "Commandline argument from Cache is empty"},
        {"no script", " -j 5", "", "Rman script from OSC cache is empty, need to fetch from VH"},
        {"line too long for the buffer", " -j 5 -x " + std::string(1020, 'y'), c_script,
         "Commandline argument from Cache of 1029 characters is longer than 1023"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TestContext> reader = Reader(Minimal(c.commandLine, c.script), 5, 170);
        EXPECT_EQ(reader->PopulateContextFromOSCBackupCache(), -1);
        // Refusal drops the holder altogether and leaves the command line empty.
        EXPECT_FALSE(reader->GetOSCBackupScriptCachePtr(false));
        EXPECT_STREQ(reader->GetClientCommandLine(), "");
        EXPECT_TRUE(Sim().HasLog(c.log));
        EXPECT_TRUE(Sim().HasLog("Failed to populate context, resetting it"));
    }
    // A context with no holder at all fails on both the reader and the writer side and reports no
    // script.
    MakeContext(c_logsBackup);
    EXPECT_EQ(ctx->PopulateContextFromOSCBackupCache(), -1);
    EXPECT_TRUE(Sim().HasLog("Cache empty, loading from VH"));
    EXPECT_EQ(ctx->PopulateOSCBackupCacheFromContext(c_script), -1);
    EXPECT_TRUE(Sim().HasLog("Cache empty, loading properties from VH"));
    EXPECT_EQ(ctx->GetOSCRmanScript(), "");
}

// A cached line as long as the client command line's buffer holds, with its
// terminator in the last byte, is taken whole; one character more is refused
// rather than cut or written past the buffer.
TEST_F(OscCacheTest, CachedLineOfExactlyTheBuffersSize)
{
    const size_t c_commandLineBuffer = 1024;
    const std::string head = " -j 5 -x ";
    // That makes 1023 characters, 9 of head and 1014 y's, with the terminator taking byte 1024.
    const std::string fits = head + std::string(c_commandLineBuffer - 1 - head.size(), 'y');
    const struct {
        const char* name;
        std::string commandLine;
        int result;
        std::string taken;
    } cases[] = {
        {"exactly the buffer", fits, 0, fits},
        {"one byte more", fits + "y", -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TestContext> reader = Reader(Minimal(c.commandLine, c_script), 5, 170);
        EXPECT_EQ(reader->PopulateContextFromOSCBackupCache(), c.result);
        EXPECT_EQ(std::string(reader->GetClientCommandLine()), c.taken);
    }
    EXPECT_TRUE(Sim().HasLog("Commandline argument from Cache of 1024 characters is longer than 1023"));
}

TEST_F(OscCacheTest, OsAuthenticationNoCatalogAndNodeEntries)
{
    // A connect user of "/" is run without a connect password, so the writer stores none; with no
    // catalog, the catalog user and service stay unset too.
    InstanceRecord().Set("connectUser", "/");
    std::unique_ptr<TestContext> writer = Writer();
    writer->SetRmanNoCatalog(true);
    writer->SetWalletAuthentication(false);
    writer->GetOSCBackupScriptCachePtr(true);
    ASSERT_EQ(writer->PopulateOSCBackupCacheFromContext(c_script), 0);
    const Cache& cache = *writer->GetOSCBackupScriptCachePtr(false);
    EXPECT_FALSE(cache.isSet(Cache::c_connectPasswordField));
    EXPECT_FALSE(cache.isSet(Cache::c_catalogUserField));
    EXPECT_FALSE(cache.isSet(Cache::c_catalogServiceField));
    // A single-instance writer adds one instance entry holding its own SID.
    EXPECT_EQ(Nodes(cache), 1u);

    // A RAC writer adds no entry of its own; another single-instance call appends one.
    writer->SetAppType(KY_APPTYPE_ORACLE_RAC);
    ASSERT_EQ(writer->PopulateOSCBackupCacheFromContext(c_script), 0);
    EXPECT_EQ(Nodes(cache), 1u);
    writer->SetAppType(KY_APPTYPE_ORACLE);
    writer->GetOracleProp()->m_sid = "OTHER";
    ASSERT_EQ(writer->PopulateOSCBackupCacheFromContext(c_script), 0);
    EXPECT_EQ(Nodes(cache), 2u);

    std::unique_ptr<TestContext> reader = Reader(cache, 1234, 170);
    // The cache holds no connect password, so the reader keeps the one the context already has and
    // never calls the decipher.
    reader->GetOracleProp()->m_connectPassword = "kept";
    ASSERT_EQ(reader->PopulateContextFromOSCBackupCache(), 0);
    const OracleProp_t& prop = *reader->GetOracleProp();
    // With two entries, the reader takes its node values from the first.
    EXPECT_EQ(prop.m_sid, "ORCL");  // the first entry
    EXPECT_EQ(prop.m_connectUser, "/");
    EXPECT_EQ(prop.m_connectPassword, "kept");
    EXPECT_TRUE(reader->IsRmanNoCatalog());
    EXPECT_EQ(prop.m_catalogService, "");
    EXPECT_FALSE(reader->GetWalletAuthentication());
    EXPECT_EQ(Sim().Count(sim::call::DecryptThePassword), 0u);
}

TEST_F(OscCacheTest, AFailedReadStoresNoCacheOneNotSetStoresEmpty)
{
    // Later runs log in with the cached values: one whose read failed must
    // not be stored as empty, so the record is dropped. A value the record
    // does not hold is stored empty.
    using readanswer::c_failed;
    using readanswer::c_notSet;
    struct Case {
        const sim::CallName& call;
        const char* what;
        long long answer;
        uint32_t field, tag, check;  // where a value not set is stored, empty
    };
    // clang-format off
    const Case cases[] = {
        {sim::call::OracleInstance::getConnectUser,         "getConnectUser",         c_failed, 0, 0, 0},
        {sim::call::OracleInstance::getRmanCatalogPassword, "getRmanCatalogPassword", c_failed, 0, 0, 0},
        {sim::call::OracleInstance::getRmanCatalogPassword, "getRmanCatalogPassword", c_notSet, Cache::c_catalogPasswordField, Cache::c_catalogPasswordTag, Cache::c_catalogPasswordCheck},
        {sim::call::OracleInstance::getConnectPassword,     "getConnectPassword",     c_failed, 0, 0, 0},
        {sim::call::OracleInstance::getConnectPassword,     "getConnectPassword",     c_notSet, Cache::c_connectPasswordField, Cache::c_connectPasswordTag, Cache::c_connectPasswordCheck},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The trace names the query and the kind of answer it got.
        SCOPED_TRACE(std::string(c.what) + (c.answer == c_notSet ? " not set" : " failed"));
        std::unique_ptr<TestContext> writer = Writer();
        writer->GetOSCBackupScriptCachePtr(true);
        // Arms the first call of this instance query either to fail or to report that the value is
        // not set.
        Sim().Fail(c.call, 0, c.answer);
        const int stored = writer->PopulateOSCBackupCacheFromContext(c_script);
        // Every armed fault fired, which proves that the writer really made that query.
        EXPECT_TRUE(Sim().UnfiredFaults().empty());
        Sim().ClearFaults();
        if (c.answer == c_notSet) {
            ASSERT_EQ(stored, 0);
            ASSERT_TRUE(writer->GetOSCBackupScriptCachePtr(false));
            const Cache& cache = *writer->GetOSCBackupScriptCachePtr(false);
            EXPECT_TRUE(cache.isSet(c.field, Cache::c_classCheck, c.check));
            EXPECT_EQ(Field(cache, c.field, c.tag, c.check), "");
            continue;
        }
        // A failed query makes the writer return -1 and drop the holder, so no partial record is
        // kept for later runs.
        EXPECT_EQ(stored, -1);
        EXPECT_FALSE(writer->GetOSCBackupScriptCachePtr(false));
        EXPECT_TRUE(Sim().HasLog(std::string("Query of instance property [") + c.what + "] failed"));
    }
}

TEST_F(OscCacheTest, CacheWithoutEntriesKeepsTheNodeValues)
{
    // The cache has a connect user and a password but no instance entries.
    Cache cache = Minimal(" -j 5", c_script);
    cache.setstring(Cache::c_connectUserField, Cache::c_connectUserTag, "sys", Cache::c_classCheck,
                    Cache::c_connectUserCheck);
    cache.setstring(Cache::c_connectPasswordField, Cache::c_connectPasswordTag, PasswordCodec::Encipher("pw"),
                    Cache::c_classCheck, Cache::c_connectPasswordCheck);
    std::unique_ptr<TestContext> reader = Reader(cache, 5, 170);
    OracleProp_t& prop = *reader->GetOracleProp();
    prop.m_sid = "KEEP";
    prop.m_oraOSUser = "keep";
    prop.m_connectService = "keep";
    prop.m_connectPassword = "keep";
    // Without an entry, the node values and even the connect password keep what the context held
    // before; the stored "pw" is not taken.
    ASSERT_EQ(reader->PopulateContextFromOSCBackupCache(), 0);
    EXPECT_EQ(prop.m_sid, "KEEP");
    EXPECT_EQ(prop.m_oraOSUser, "keep");
    EXPECT_EQ(prop.m_connectService, "keep");
    EXPECT_EQ(prop.m_connectPassword, "keep");
}

TEST_F(OscCacheTest, APasswordThatDoesNotDecipherRefusesTheCache)
{
    const std::string storedConnect = PasswordCodec::Encipher("conn-pw");
    const std::string storedCatalog = PasswordCodec::Encipher("cat-pw");
    struct {
        const char* name;
        std::string connectPassword;  // as the cache holds it
        int failingDecipher;          // 0: none; else the nth decipher of the run fails
        const char* log;
    } cases[] = {
        {"connect password refused by the platform", storedConnect, 1, "Failed  to decrypt  the password"},
        {"connect password in no stored form", "not a stored form", 0, "Failed  to decrypt  the password"},
        {"catalog password refused by the platform", storedConnect, 2, "Failed to decrypt catalog password"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Cache cache = Minimal(" -j 5 -startTime 160", c_script);
        cache.setstring(Cache::c_connectUserField, Cache::c_connectUserTag, "sys", Cache::c_classCheck,
                        Cache::c_connectUserCheck);
        cache.setstring(Cache::c_connectPasswordField, Cache::c_connectPasswordTag, c.connectPassword,
                        Cache::c_classCheck, Cache::c_connectPasswordCheck);
        cache.setstring(Cache::c_catalogServiceField, Cache::c_catalogServiceTag, "catdb", Cache::c_classCheck,
                        Cache::c_catalogServiceCheck);
        cache.setstring(Cache::c_catalogPasswordField, Cache::c_catalogPasswordTag, storedCatalog, Cache::c_classCheck,
                        Cache::c_catalogPasswordCheck);
        Node node;
        node.setstring(Node::c_sidField, Node::c_sidTag, "ORCL", Node::c_classCheck, Node::c_sidCheck);
        cache
            .getlistobject(Cache::c_instancesField, Cache::c_instancesTag, Cache::c_classCheck, Cache::c_instancesCheck,
                           true)
            ->push_back(node);
        std::unique_ptr<TestContext> reader = Reader(cache, 5, 170);
        // Counts the deciphers made so far and arms the nth one after them. In the cases, 1 makes
        // the connect password's decipher fail and 2 the catalog password's.
        if (c.failingDecipher != 0)
            Sim().Fail(sim::call::DecryptThePassword,
                       static_cast<int>(Sim().Count(sim::call::DecryptThePassword)) + c.failingDecipher);

        // The run loads from the server instead of logging in with a stored form.
        EXPECT_EQ(reader->PopulateContextFromOSCBackupCache(), -1);
        EXPECT_TRUE(Sim().HasLog(c.log));
        EXPECT_TRUE(Sim().HasLog("Failed to populate context, resetting it"));
        EXPECT_FALSE(reader->GetOSCBackupScriptCachePtr(false));
        EXPECT_STREQ(reader->GetClientCommandLine(), "");
        const OracleProp_t& prop = *reader->GetOracleProp();
        // After the refusal, neither stored form is left in the properties, and the reset turns
        // no-catalog back on.
        EXPECT_NE(prop.m_connectPassword, c.connectPassword);
        EXPECT_NE(prop.m_catalogPassword, storedCatalog);
        EXPECT_TRUE(reader->IsRmanNoCatalog());
        EXPECT_FALSE(Sim().HasLog("conn-pw"));
        EXPECT_FALSE(Sim().HasLog("cat-pw"));
        Sim().ClearFaults();
    }
}

TEST_F(OscCacheTest, DecryptPasswordStr)
{
    std::string empty;
    // An empty string is accepted as it is, without calling the platform.
    EXPECT_EQ(OraBaseContext::DecryptPasswordStr(empty), 0);
    EXPECT_EQ(empty, "");
    EXPECT_EQ(Sim().Count(sim::call::DecryptThePassword), 0u);

    std::string stored = PasswordCodec::Encipher("pw-1");
    EXPECT_EQ(OraBaseContext::DecryptPasswordStr(stored), 0);
    EXPECT_EQ(stored, "pw-1");

    std::string bad = "not a stored form";
    // A failed decipher returns -1 and leaves the string unchanged.
    EXPECT_EQ(OraBaseContext::DecryptPasswordStr(bad), -1);
    EXPECT_EQ(bad, "not a stored form");

    // A stored form the 1024-byte buffer cannot hold is refused, not cut.
    std::string longStored = PasswordCodec::Encipher(std::string(600, 'p'));
    ASSERT_GE(longStored.size(), 1024u);
    const std::string before = longStored;
    const size_t calls = Sim().Count(sim::call::DecryptThePassword);
    // The size check comes before the platform call: the call count does not move.
    EXPECT_EQ(OraBaseContext::DecryptPasswordStr(longStored), -1);
    EXPECT_EQ(longStored, before);
    EXPECT_EQ(Sim().Count(sim::call::DecryptThePassword), calls);
}

TEST_F(OscCacheTest, ScriptIntoTheInitRecord)
{
    OraInit610Data_t init;
    MakeContext(c_logsBackup);
    ctx->PopulateRmanScriptIntoInitOraData(init);
    // With no cache holder, nothing is copied and the init record's script pointer stays null.
    EXPECT_EQ(init.m_rmanScript, nullptr);

    *ctx->GetOSCBackupScriptCachePtr(true) = Minimal(" -j 5", c_script);
    ctx->PopulateRmanScriptIntoInitOraData(init);
    ctx->PopulateRmanScriptIntoInitOraData(init);  // a second copy replaces the first
    ASSERT_NE(init.m_rmanScript, nullptr);
    Cache back;
    // The record holds the cache serialized as text, and reading it back gives a message equal to
    // the held cache.
    ASSERT_EQ(back.unserialize(init.m_rmanScript), 0);
    EXPECT_EQ(back, *ctx->GetOSCBackupScriptCachePtr(false));
}

// Resolves the OSC subclient for a logs-backup context whose client and instance are set; these
// are the keys the lookup's entries are matched on.
class OscSubclientTest : public OscCacheTest {
protected:
    void SetUp() override
    {
        OscCacheTest::SetUp();
        MakeContext(c_logsBackup);
        ctx->SetClientId(c_clientId);
        ctx->SetInstanceId(c_instanceId);
    }
};

TEST_F(OscSubclientTest, LastEntryNamesTheOscSubclientFirstChoiceTheSubclient)
{
    // Two entries match client 2, app type 22 and instance 7. The last entry's default, 9, becomes
    // the OSC subclient; the subclient, still 0, takes the first entry's logOnly value 7; the
    // entry added for instance 8 is ignored.
    ASSERT_EQ(Sim().LoadScenarioText("[oscsubclient]\nclient = 2\nappType = 22\ninstance = 7\nlogOnly = 7\n"
                                     "default = 5\n[oscsubclient]\nclient = 2\nappType = 22\ninstance = 7\n"
                                     "default = 9\n"),
              "");
    sim::OscSubclients().AddEntry(c_clientId, KY_APPTYPE_ORACLE, c_instanceId + 1, {11, 0});  // another instance
    ctx->SetSubclientId(0);
    EXPECT_EQ(ctx->PopulateOSCSubclient(), 0);
    EXPECT_EQ(ctx->GetOscLogBackupSweepObj().m_oscSubclientId, 9u);
    EXPECT_EQ(ctx->GetSubclientId(), 7);
    const auto calls = Sim().CallsTo(sim::call::App_ExecuteSP::executeStoredProcedure);
    // The lookup takes exactly one stored-procedure call.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[0], "0x16f7e9b7");

    // A subclient already known stays.
    ctx->SetSubclientId(c_subclientId);
    EXPECT_EQ(ctx->PopulateOSCSubclient(), 0);
    EXPECT_EQ(ctx->GetSubclientId(), c_subclientId);
}

TEST_F(OscSubclientTest, FailuresAndMissingAnswers)
{
    // No entry for the instance: success, nothing changes.
    ctx->SetOscSubclientId(3);
    // With no matching entry, the lookup succeeds, logs that it found nothing and leaves the OSC
    // subclient at 3.
    EXPECT_EQ(ctx->PopulateOSCSubclient(), 0);
    EXPECT_EQ(ctx->GetOscLogBackupSweepObj().m_oscSubclientId, 3u);
    EXPECT_TRUE(Sim().HasLog("Unable to find OSC subclient or default subclient"));

    // A failing stored-procedure call makes the lookup return -1.
    Sim().Fail(sim::call::App_ExecuteSP::executeStoredProcedure, 2);
    EXPECT_EQ(ctx->PopulateOSCSubclient(), -1);

    // An answer that does not parse as a message fails too: the raw answer is logged and the OSC
    // subclient stays 3.
    sim::AppMgr().SetStoredProcedure(sim::SimOscSubclients::c_requestId, [](const std::string&, std::string& answer) {
        answer = "<not a message";
        return 0;
    });
    EXPECT_EQ(ctx->PopulateOSCSubclient(), -1);
    EXPECT_TRUE(Sim().HasLog("Unserialize response failed. Response XML [<not a message]"));
    EXPECT_EQ(ctx->GetOscLogBackupSweepObj().m_oscSubclientId, 3u);
}

}  // namespace
