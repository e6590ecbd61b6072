/*
 * Tests how a RAC context saves its per-node connection data into the OSC backup-script cache
 * record and rebuilds its nodes from that record. Cached() seeds a context's record with a command
 * line, an RMAN script, the sys user, the enciphered password and one entry per CachedNode built
 * by MakeEntry. The load tests then call PopulateContextFromOSCBackupCache and read both texts
 * back through CachedText. The save tests go the other way, calling
 * PopulateOSCBackupCacheFromContext on a context whose record was first created. The load cases
 * check when the -mhn value in the command line and script is replaced by this host's mangled
 * name, and which entry supplies the Oracle properties.
 */
#include <string>
#include <vector>

#include "common/OracleProp_t.h"
#include "event/CLogWriterInterface.h"
#include "event/standin/SimLogWriter.h"
#include "msg/KyEntities/ClientEntity.h"
#include "msg/KyEntities/UserEntity.h"
#include "msg/Tav/OracleInstanceSpecificConnectParameters.h"
#include "tav/OracleOSCBackupScriptCache.h"
#include "tav/standin/PasswordCodec.h"
#include "tests/contexts/RacContextTestSupport.h"

namespace {

// Short names for the cache record, its per-node entry and the client and user objects nested in
// an entry; every field is reached through set/get calls that take field, tag and check constants.
typedef Tav::OracleOSCBackupScriptCache Cache;
typedef Tav::OracleInstanceSpecificConnectParameters Entry;
typedef KyEntities::ClientEntity Client;
typedef KyEntities::UserEntity User;

// One node entry as a cached record carries it.
struct CachedNode {
    // Client id that the load tests turn into the expected rewrite through MangledOf.
    int64_t clientId;
    std::string clientName;
    std::string host;
    std::string osUser;
    std::string sid;
    std::string service;
};

class RacContextOscCacheTest : public RacContextFixture {
protected:
    // Builds one per-node entry: a nested client with id, name and mangled host, a nested OS user,
    // and the SID and TNS service strings. The load tests expect the rewrite to use MangledOf of
    // the client id, not the host stored here: with "cached1" stored, the expected text still
    // carries MangledOf(11).
    static Entry MakeEntry(const CachedNode& node)
    {
        Entry entry;
        Client client;
        client.setint64(Client::c_clientIdField, Client::c_clientIdTag, node.clientId, Client::c_classCheck,
                        Client::c_clientIdCheck);
        client.setstring(Client::c_clientNameField, Client::c_clientNameTag, node.clientName, Client::c_classCheck,
                         Client::c_clientNameCheck);
        client.setstring(Client::c_hostNameMangledField, Client::c_hostNameMangledTag, node.host, Client::c_classCheck,
                         Client::c_hostNameMangledCheck);
        entry.setObjectAccessor(&client, Entry::c_clientField, Entry::c_clientTag, Entry::c_classCheck,
                                Entry::c_clientCheck);
        User user;
        user.setstring(User::c_userNameField, User::c_userNameTag, node.osUser, User::c_classCheck,
                       User::c_userNameCheck);
        entry.setObjectAccessor(&user, Entry::c_osUserField, Entry::c_osUserTag, Entry::c_classCheck,
                                Entry::c_osUserCheck);
        entry.setstring(Entry::c_sidField, Entry::c_sidTag, node.sid, Entry::c_classCheck, Entry::c_sidCheck);
        entry.setstring(Entry::c_tnsServiceField, Entry::c_tnsServiceTag, node.service, Entry::c_classCheck,
                        Entry::c_tnsServiceCheck);
        return entry;
    }

    // A context holding a cached record with these texts and nodes.
    std::unique_ptr<OpenRacContext> Cached(const std::string& commandLine, const std::string& script,
                                           const std::vector<CachedNode>& nodes)
    {
        // Passing true to the getter is what gives the context a record; a context that never
        // asked for one fails the save with -1.
        auto ctx = Rac(C::eJmBackup | C::eJmLogsPhase);
        Cache& cache = *ctx->GetOSCBackupScriptCachePtr(true);
        cache.setstring(Cache::c_commandLineField, Cache::c_commandLineTag, commandLine, Cache::c_classCheck,
                        Cache::c_commandLineCheck);
        cache.setstring(Cache::c_rmanScriptField, Cache::c_rmanScriptTag, script, Cache::c_classCheck,
                        Cache::c_rmanScriptCheck);
        cache.setstring(Cache::c_connectUserField, Cache::c_connectUserTag, "sys", Cache::c_classCheck,
                        Cache::c_connectUserCheck);
        // Stored enciphered; the load keeps this stored form in the node info rather than
        // deciphering it.
        cache.setstring(Cache::c_connectPasswordField, Cache::c_connectPasswordTag, PasswordCodec::Encipher(c_password),
                        Cache::c_classCheck, Cache::c_connectPasswordCheck);
        // Entries follow the order of nodes, and that order matters: the first entry becomes the
        // first loaded node, and a later entry for this host overrides an earlier one.
        CNMessageList entries;
        for (const auto& node : nodes)
            entries.push_back(MakeEntry(node));
        cache.setlistobject(Cache::c_instancesField, Cache::c_instancesTag, entries, Cache::c_classCheck,
                            Cache::c_instancesCheck);
        return ctx;
    }

    // Reads back a record that must already exist, since the pointer obtained with false is
    // dereferenced; true selects the RMAN script and false the command line.
    static std::string CachedText(RacContext& ctx, bool script)
    {
        const Cache& cache = *ctx.GetOSCBackupScriptCachePtr(false);
        return script ? cache.getstring(Cache::c_rmanScriptField, Cache::c_rmanScriptTag, Cache::c_classCheck,
                                        Cache::c_rmanScriptCheck)
                      : cache.getstring(Cache::c_commandLineField, Cache::c_commandLineTag, Cache::c_classCheck,
                                        Cache::c_commandLineCheck);
    }

    // The mangled host name the application manager gives a client.
    static std::string MangledOf(uint64_t clientId)
    {
        // Computes the expected mangled name from the client id alone through the same node class
        // the context uses, so expectations follow that class's rule.
        OracleRacInstanceInfo info;
        info.m_clientId = clientId;
        return KyOracleRacInstance(info).GetClientHostNameMangled();
    }

    // Client id 11 is the one the load tests treat as this host's, since MangledOf(11) is the
    // expected rewrite.
    const CachedNode node1{11, "node1", "cached1", "oracle1", "ORCL1", "SVC1"};
    const CachedNode node2{12, "node2", "cached2", "oracle2", "ORCL2", "SVC2"};
};

// A save from a filled three-node list writes one entry per node in list order. Node i carries SID
// ORCL(i+1), that SID plus "SVC" as its service, client 11+i named node(i+1), that client's
// mangled host and OS user oracle; the connect user and password are stored once, on the record.
TEST_F(RacContextOscCacheTest, SaveWritesOneEntryPerNode)
{
    auto ctx = InitializedRac(c_dataBackup);
    ASSERT_FALSE(ctx->FillSubclientInstancesAndStreams().IsError());
    ASSERT_EQ(ctx->GetRacInstances().size(), 3u);
    // Creates the record before the save, which otherwise returns -1.
    ctx->GetOSCBackupScriptCachePtr(true);
    ASSERT_EQ(ctx->PopulateOSCBackupCacheFromContext("RUN { }"), 0);

    const Cache& cache = *ctx->GetOSCBackupScriptCachePtr(false);
    EXPECT_EQ(cache.getstring(Cache::c_connectUserField, Cache::c_connectUserTag, Cache::c_classCheck,
                              Cache::c_connectUserCheck),
              "sys");
    EXPECT_EQ(cache.getstring(Cache::c_connectPasswordField, Cache::c_connectPasswordTag, Cache::c_classCheck,
                              Cache::c_connectPasswordCheck),
              PasswordCodec::Encipher(c_password))
        << "the first node's stored form";
    const CNMessageList* entries = cache.getlistobject(Cache::c_instancesField, Cache::c_instancesTag,
                                                       Cache::c_classCheck, Cache::c_instancesCheck);
    ASSERT_NE(entries, nullptr);
    ASSERT_EQ(entries->size(), 3u);
    const char* sids[] = {"ORCL1", "ORCL2", "ORCL3"};
    for (size_t i = 0; i < 3; ++i) {
        const CNMessageBase& entry = (*entries)[i];
        EXPECT_EQ(entry.getstring(Entry::c_sidField, Entry::c_sidTag, Entry::c_classCheck, Entry::c_sidCheck), sids[i]);
        EXPECT_EQ(entry.getstring(Entry::c_tnsServiceField, Entry::c_tnsServiceTag, Entry::c_classCheck,
                                  Entry::c_tnsServiceCheck),
                  std::string(sids[i]) + "SVC");
        const CNMessageBase* client =
            entry.getObject(Entry::c_clientField, Entry::c_clientTag, Entry::c_classCheck, Entry::c_clientCheck);
        ASSERT_NE(client, nullptr);
        EXPECT_EQ(client->getint64(Client::c_clientIdTag, Client::c_classCheck, Client::c_clientIdCheck),
                  static_cast<int64_t>(11 + i));
        EXPECT_EQ(client->getstring(Client::c_clientNameField, Client::c_clientNameTag, Client::c_classCheck,
                                    Client::c_clientNameCheck),
                  "node" + std::to_string(i + 1));
        EXPECT_EQ(client->getstring(Client::c_hostNameMangledField, Client::c_hostNameMangledTag, Client::c_classCheck,
                                    Client::c_hostNameMangledCheck),
                  MangledOf(11 + i));
        const CNMessageBase* user =
            entry.getObject(Entry::c_osUserField, Entry::c_osUserTag, Entry::c_classCheck, Entry::c_osUserCheck);
        ASSERT_NE(user, nullptr);
        EXPECT_EQ(
            user->getstring(User::c_userNameField, User::c_userNameTag, User::c_classCheck, User::c_userNameCheck),
            "oracle");
    }
    // The plain password must appear in no recorded output, only its enciphered form.
    EXPECT_TRUE(NowhereRecorded(c_password));
}

// With a single node the save succeeds but writes no instance list, leaving only the record-level
// fields.
TEST_F(RacContextOscCacheTest, SaveWithOneNodeLeavesTheBaseRecord)
{
    auto ctx = InitializedRac(c_dataBackup);
    ctx->AddNode(KyOracleRacInstance(OracleRacInstanceInfo{}));
    ctx->GetOSCBackupScriptCachePtr(true);
    ASSERT_EQ(ctx->PopulateOSCBackupCacheFromContext("RUN { }"), 0);
    const Cache& cache = *ctx->GetOSCBackupScriptCachePtr(false);
    EXPECT_EQ(cache.getlistobject(Cache::c_instancesField, Cache::c_instancesTag, Cache::c_classCheck,
                                  Cache::c_instancesCheck),
              nullptr);

    // Without a record, the save reports -1.
    auto none = InitializedRac(c_dataBackup);
    EXPECT_EQ(none->PopulateOSCBackupCacheFromContext("RUN { }"), -1) << "no cached record";
}

TEST_F(RacContextOscCacheTest, LoadRebuildsTheNodesAndNamesThisHost)
{
    // Expected replacement for every -mhn value that is rewritten.
    const std::string host = MangledOf(11);
    const struct {
        const char* name;
        std::string commandLine;
        std::string script;
        std::vector<CachedNode> nodes;
        std::string commandLineAfter;
        std::string scriptAfter;
        const char* sid;
    } cases[] = {
        {"this host is the second node",
         "-a 1 -mhn oldhost -b 5",
         "RUN {\t-mhn\tOLD\tx -mhn  OLD2 }",
         {node2, node1},
         "-a 1 -mhn " + host + " -b 5",
         "RUN { -mhn " + host + "\tx -mhn " + host + " }",
         "ORCL1"},
        {"quoted value is kept",
         "-a -mhn \"h x\" -b",
         "RUN { -mhn \"h\" }",
         {node1},
         "-a -mhn \"h x\" -b",
         "RUN { -mhn \"h\" }",
         "ORCL1"},
        {"no blank before the option", "-mhn old", "x-mhn old", {node1}, "-mhn old", "x-mhn old", "ORCL1"},
        {"this host is no node", "-a -mhn old", "RUN { }", {node2}, "-a -mhn old", "RUN { }", "ORCL2"},
    };
    for (const auto& c : cases) {
        // Resets the simulated state so that each case starts with a fresh scenario.
        Fresh();
        auto ctx = Cached(c.commandLine, c.script, c.nodes);
        ASSERT_EQ(ctx->PopulateContextFromOSCBackupCache(), 0) << c.name;
        ASSERT_EQ(ctx->GetRacInstances().size(), c.nodes.size()) << c.name;
        EXPECT_EQ(CachedText(*ctx, false), c.commandLineAfter) << c.name;
        EXPECT_EQ(CachedText(*ctx, true), c.scriptAfter) << c.name;
        // The context's own command line keeps the text as loaded; only the cached text is
        // rewritten.
        EXPECT_EQ(std::string(ctx->GetClientCommandLine()), c.commandLine) << c.name << ": copied before the rewrite";
        EXPECT_EQ(ctx->GetOracleProp()->m_sid, c.sid) << c.name;
    }
}

// Nodes are rebuilt in entry order, so node2's entry becomes the first node, while the properties
// come from node1's entry, the one for this host.
TEST_F(RacContextOscCacheTest, LoadedNodesCarryTheCachedConnection)
{
    auto ctx = Cached("-a -mhn old", "RUN { }", {node2, node1});
    ASSERT_EQ(ctx->PopulateContextFromOSCBackupCache(), 0);
    const OracleProp_t& prop = *ctx->GetOracleProp();
    EXPECT_EQ(prop.m_sid, "ORCL1");
    EXPECT_EQ(prop.m_connectService, "SVC1");
    EXPECT_EQ(prop.m_oraOSUser, "oracle1");
    KyOracleRacInstance first = ctx->GetRacInstances()[0];
    const OracleRacInstanceInfo& info = first.GetOracleInstanceInfo(true);
    EXPECT_EQ(info.m_instanceName, "ORCL2");
    EXPECT_EQ(info.m_connectService, "SVC2");
    EXPECT_EQ(info.m_oraOSUser, "oracle2");
    EXPECT_EQ(info.m_clientId, 12u);
    EXPECT_EQ(info.m_connectUser, "sys");
    EXPECT_EQ(info.m_connectPassword, PasswordCodec::Encipher(c_password)) << "kept in its stored form";
    EXPECT_EQ(first.GetClientName(), "node2");

    // Fewer entries than nodes: the surplus goes.
    auto shrink = Cached("-a", "RUN { }", {node1});
    shrink->AddNode(KyOracleRacInstance(OracleRacInstanceInfo{}));
    shrink->AddNode(KyOracleRacInstance(OracleRacInstanceInfo{}));
    ASSERT_EQ(shrink->PopulateContextFromOSCBackupCache(), 0);
    EXPECT_EQ(shrink->GetRacInstances().size(), 1u);
}

// Two entries for client 11: the later one gives the SID and service, and the rewrite still uses
// client 11's mangled name.
TEST_F(RacContextOscCacheTest, LaterEntryOfThisHostWins)
{
    CachedNode again = node1;
    again.clientName = "NODE1";
    again.sid = "ORCL9";
    again.service = "SVC9";
    auto ctx = Cached("-a -mhn old", "RUN { }", {node1, again});
    ASSERT_EQ(ctx->PopulateContextFromOSCBackupCache(), 0);
    EXPECT_EQ(ctx->GetOracleProp()->m_sid, "ORCL9");
    EXPECT_EQ(ctx->GetOracleProp()->m_connectService, "SVC9");
    EXPECT_EQ(CachedText(*ctx, false), "-a -mhn " + MangledOf(11));
}

// Names containing a blank, shell characters, a quote, or a leading dash leave both texts
// untouched, while the node's connection data is still loaded.
TEST_F(RacContextOscCacheTest, HostNameThatIsNoHostNameIsNotSpliced)
{
    for (const char* name : {"evil host", "a;rm -rf x", "h$(id)", "h`id`", "x\"y", "-evil"}) {
        Fresh();
        // The simulated server, the registry and the entry all give the same name for client 11.
        sim::AppMgr().FindClient(11)->name = name;
        RegistryStore::Write("Base", "sClientName", name);
        CachedNode local = node1;
        local.clientName = name;
        auto ctx = Cached("-a -mhn old", "RUN { -mhn old }", {local});
        ASSERT_EQ(ctx->PopulateContextFromOSCBackupCache(), 0) << name;
        EXPECT_EQ(CachedText(*ctx, false), "-a -mhn old") << name;
        EXPECT_EQ(CachedText(*ctx, true), "RUN { -mhn old }") << name;
        EXPECT_EQ(ctx->GetOracleProp()->m_sid, "ORCL1") << name << ": the node's connection is still taken";
    }
}

// The entry names node1's client but carries id 12; at log levels -1, 0 and 7 the outcome must be
// the same: a rewrite with client 12's mangled name and SID ORCL1.
TEST_F(RacContextOscCacheTest, LogLevelDoesNotChangeTheLoad)
{
    // The cache names node1's client with client id 12: loading the node's
    // names from the server would find node2 instead.
    CachedNode stale = node1;
    stale.clientId = 12;
    // Restores log level 0 at scope exit, including when an ASSERT returns early.
    struct LevelGuard {
        ~LevelGuard() { static_cast<SimLogWriter&>(*g_ptrLogWriter).SetLogLevel(0); }
    } restoreLevel;
    std::vector<std::string> outcomes;
    for (const int level : {-1, 0, 7}) {
        Fresh();
        static_cast<SimLogWriter&>(*g_ptrLogWriter).SetLogLevel(level);
        auto ctx = Cached("-a -mhn old", "RUN { }", {stale});
        ASSERT_EQ(ctx->PopulateContextFromOSCBackupCache(), 0);
        outcomes.push_back(CachedText(*ctx, false) + " " + ctx->GetOracleProp()->m_sid);
    }
    EXPECT_EQ(outcomes[0], "-a -mhn " + MangledOf(12) + " ORCL1");
    EXPECT_EQ(outcomes[1], outcomes[0]);
    EXPECT_EQ(outcomes[2], outcomes[0]);
}

// An empty cached command line fails the load with -1, and the one pre-added node stays in place.
TEST_F(RacContextOscCacheTest, FailedBaseLoadChangesNothing)
{
    auto ctx = Cached("", "RUN { }", {node1});
    ctx->AddNode(KyOracleRacInstance(OracleRacInstanceInfo{}));
    EXPECT_EQ(ctx->PopulateContextFromOSCBackupCache(), -1);
    EXPECT_EQ(ctx->GetRacInstances().size(), 1u);
}

}  // namespace
