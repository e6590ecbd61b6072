/*
 * Tests how the RAC context builds and trims its node list: from the subclient's per-phase stream
 * entries, from the instance's node list by job kind, through the backup grant, and through a
 * restore's stream selection. Loaded() initialises with the restore bit cleared, then sets the
 * full mode. Streams() and Priorities() render the list as "id:data/log" strings so whole lists
 * compare at once. The cases check that stream counts above INT32_MAX fail rather than wrap, and
 * that a failed load leaves the list unloaded and reports its message once.
 */
#include <string>
#include <vector>

#include "common/OracleProp_t.h"
#include "common/TaskOptionIds.h"
#include "sim/SimJobManager.h"
#include "tests/contexts/RacContextTestSupport.h"

using taskopt::restore::c_optScriptRestoreKeepsNodes;

namespace {

const unsigned long long c_backup = C::eJmBackup;
const unsigned long long c_restore = C::eJmRestore;
const unsigned long long c_dataPhase = C::eJmDataPhase;
const unsigned long long c_logsPhase = C::eJmLogsPhase;
const unsigned long long c_discover = C::eJmDiscover;
const unsigned long long c_dbStatus = C::eJmDbStatus;
const unsigned long long c_ctrlRestore = C::eJmCtrlRestorePhase;
const unsigned long long c_dataRestore = C::eJmDataRestorePhase;
const unsigned long long c_tableRestore = C::eJmTableRestore;
const unsigned long long c_preview = C::eJmPreview;
const unsigned long long c_oscDisk = C::eJmOscDiskBackup;
// One job id ties the stream paths added to the job manager to the restore task given to the
// context.
const long long c_restoreJob = 1234;

class RacContextNodesTest : public RacContextFixture {
protected:
    // "id:data/log" stream numbers of each node, in list order.
    static std::string Streams(const RacContext& ctx)
    {
        std::string out;
        for (const auto& node : ctx.GetRacInstances()) {
            // The node is copied and GetOracleInstanceInfo(true) is called on the copy, not on the
            // list's node, to read its id.
            KyOracleRacInstance copy = node;
            out += (out.empty() ? "" : " ") + std::to_string(copy.GetOracleInstanceInfo(true).m_instanceId) + ":" +
                   std::to_string(node.GetDataStreamNumber()) + "/" + std::to_string(node.GetLogStreamNumber());
        }
        return out;
    }
    // "id:dataPriority/logPriority" of each node, in list order.
    static std::string Priorities(const RacContext& ctx)
    {
        std::string out;
        for (const auto& node : ctx.GetRacInstances()) {
            KyOracleRacInstance copy = node;
            out += (out.empty() ? "" : " ") + std::to_string(copy.GetOracleInstanceInfo(true).m_instanceId) + ":" +
                   std::to_string(node.GetDataPriority()) + "/" + std::to_string(node.GetLogPriority());
        }
        return out;
    }

    // A context on the scenario's RAC database with its subclient object
    // loaded, as the base initialisation leaves it.
    std::unique_ptr<OpenRacContext> Loaded(unsigned long long mode)
    {
        // The restore bit is masked off for initialisation and put back by SetJobMode; for example
        // c_restore | c_dataRestore initialises as c_dataRestore alone.
        auto ctx = InitializedRac(mode & ~c_restore);
        ctx->SetJobMode(mode);
        return ctx;
    }
};

TEST_F(RacContextNodesTest, FreshContext)
{
    RacContext ctx;
    // -1 marks subclient stream counts not yet read.
    EXPECT_EQ(ctx.GetSubclientDataStreams(), -1);
    EXPECT_EQ(ctx.GetSubclientLogStreams(), -1);
    EXPECT_EQ(ctx.GetObjectTypes(), "B I");
    EXPECT_TRUE(ctx.GetRacInstances().empty());
    EXPECT_FALSE(ctx.AreInstancesLoaded());
    EXPECT_EQ(ctx.GetResourceUtil(), nullptr);
    EXPECT_EQ(ctx.GetRacInstanceId(), 1);
    EXPECT_EQ(ctx.GetObjectListToBrowse(), "B I");
}

TEST_F(RacContextNodesTest, SubclientPropertiesOfThePhases)
{
    // Data phase loads nodes 101 to 103 and logs phase only 101 and 102; both phases merge them,
    // so 103 has log streams and log priority 0; discovery with no phase loads no node yet counts
    // as loaded.
    const struct {
        const char* name;
        unsigned long long mode;
        const char* streams;
        const char* priorities;
    } cases[] = {
        {"data phase", c_backup | c_dataPhase, "101:2/0 102:1/0 103:1/0", "101:2/0 102:1/0 103:3/0"},
        {"logs phase", c_backup | c_logsPhase, "101:0/1 102:0/1", "101:0/1 102:0/2"},
        {"both phases", c_backup | c_dataPhase | c_logsPhase, "101:2/1 102:1/1 103:1/0", "101:2/1 102:1/2 103:3/0"},
        {"discovery without a phase", c_discover, "", ""},
    };
    for (const auto& c : cases) {
        auto ctx = Loaded(c.mode);
        ASSERT_FALSE(ctx->FillSubclientInstancesAndStreams().IsError()) << c.name;
        EXPECT_TRUE(ctx->AreInstancesLoaded()) << c.name;
        EXPECT_EQ(Streams(*ctx), c.streams) << c.name;
        EXPECT_EQ(Priorities(*ctx), c.priorities) << c.name;
    }
}

TEST_F(RacContextNodesTest, SubclientEntriesWithoutANodeOrTwice)
{
    auto& rac = sim::Rac();
    // Entries for node 999 are dropped; node 101's second entry replaces its counts, giving
    // 101:7/0 and data priority 9 instead of 2.
    rac.AddSubclientStreams(c_racSubclientId, false, 999, 5, 1);  // no such node
    rac.AddSubclientStreams(c_racSubclientId, false, 101, 7, 9);  // 101 again: the later counts win
    auto ctx = Loaded(c_backup | c_dataPhase);
    ASSERT_FALSE(ctx->FillSubclientInstancesAndStreams().IsError());
    EXPECT_EQ(Streams(*ctx), "101:7/0 102:1/0 103:1/0");
    EXPECT_EQ(Priorities(*ctx), "101:9/0 102:1/0 103:3/0");
}

// A node's stream numbers are signed 32-bit counts: a subclient count that
// they cannot hold fails the step rather than wrapping to a negative count,
// to none or to a few.
TEST_F(RacContextNodesTest, SubclientStreamCountsANodeCannotHold)
{
    // INT32_MAX is the largest count a node holds; 2^32 and 2^32 + 1 would wrap to 0 and 1 in 32
    // bits.
    const uint64_t c_most = INT32_MAX;
    const uint64_t c_2to32 = uint64_t{1} << 32;
    const struct {
        const char* name;
        bool logPhase;
        uint64_t streams;
        const char* failure;  // null: taken
    } cases[] = {
        {"the most a node holds", false, c_most, nullptr},
        {"one more than a node holds", false, c_most + 1,
         "Sub-client data stream count 2147483648 of instance 101 is more than 2147483647."},
        {"2^32", false, c_2to32, "Sub-client data stream count 4294967296 of instance 101 is more than 2147483647."},
        {"2^32 + 1 of the log phase", true, c_2to32 + 1,
         "Sub-client log stream count 4294967297 of instance 101 is more than 2147483647."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        sim::Rac().AddSubclientStreams(c_racSubclientId, c.logPhase, 101, c.streams,
                                       1);  // 101 again: the later counts win
        auto ctx = Loaded(c_backup | (c.logPhase ? c_logsPhase : c_dataPhase));
        const TAVError err = ctx->FillSubclientInstancesAndStreams();
        ASSERT_EQ(err.IsError(), c.failure != nullptr) << err.GetErrorStr();
        if (c.failure) {
            EXPECT_EQ(err.GetErrorStr(), c.failure);
            EXPECT_EQ(Reported(), std::vector<std::string>{c.failure});
            // A rejected count leaves the list not loaded.
            EXPECT_FALSE(ctx->AreInstancesLoaded());
            continue;
        }
        // Only node 101 is checked; its data count must be INT32_MAX exactly.
        EXPECT_NE(Streams(*ctx).find("101:2147483647/"), std::string::npos) << Streams(*ctx);
    }
}

TEST_F(RacContextNodesTest, SubclientListFailures)
{
    const struct {
        const sim::CallName& call;
        const char* failure;
    } cases[] = {
        {call::Subclient::getProperties, "Error getting sub-client properties from Varnhub."},
        {call::OracleRacInstance::getRacInstanceList, "Error getting RAC node list from instance properties."},
    };
    for (const auto& c : cases) {
        Fresh();
        auto ctx = Loaded(c_backup | c_dataPhase);
        Sim().Fail(c.call);
        // Either failure empties the list and leaves it not loaded, with the message returned and
        // reported.
        TAVError err = ctx->LoadSubclientInstances();
        ASSERT_TRUE(err.IsError());
        EXPECT_EQ(err.GetErrorStr(), c.failure);
        EXPECT_EQ(Reported(), std::vector<std::string>{c.failure});
        EXPECT_FALSE(ctx->AreInstancesLoaded());
        EXPECT_TRUE(ctx->GetRacInstances().empty());
    }
}

TEST_F(RacContextNodesTest, InstanceListByJob)
{
    // Restores keep every node; database status keeps only the node whose SID matches and none for
    // another host's SID, or all with no SID; table restore and on-demand backup or discovery keep
    // only this host's node 101.
    const struct {
        const char* name;
        unsigned long long mode;
        bool onDemand;
        const char* sid;
        const char* nodes;
    } cases[] = {
        {"restore keeps every node", c_restore | c_dataRestore, false, "", "101:0 102:0 103:0"},
        {"status of this host's SID", c_dbStatus, false, "ORCL1", "101:0"},
        {"status of another host's SID", c_dbStatus, false, "ORCL2", ""},
        {"status without a SID", c_dbStatus, false, "", "101:0 102:0 103:0"},
        {"table restore runs here", c_restore | c_tableRestore, false, "", "101:0"},
        {"on-demand backup runs here", c_backup, true, "", "101:0"},
        {"on-demand discovery runs here", c_discover, true, "", "101:0"},
        {"on-demand restore keeps every node", c_restore, true, "", "101:0 102:0 103:0"},
    };
    for (const auto& c : cases) {
        auto ctx = Rac(c.mode);
        if (c.onDemand)
            ctx->SetOnDemand();
        // Rac() leaves no Oracle properties, so they are allocated before the SID is set.
        ctx->AllocateOracleProp();
        ctx->GetOracleProp()->m_sid = c.sid;
        ASSERT_FALSE(ctx->FillInstanceList(c_racInstanceId).IsError()) << c.name;
        EXPECT_TRUE(ctx->AreInstancesLoaded()) << c.name;
        EXPECT_EQ(NodeList(*ctx), c.nodes) << c.name;
    }
    // Armed before the context is built, so the list query fails inside FillInstanceList.
    Sim().Fail(call::OracleRacInstance::getRacInstanceList);
    auto ctx = Rac(c_restore);
    TAVError err = ctx->FillInstanceList(c_racInstanceId);
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(err.GetErrorStr(), "Error getting RAC node list from Instance properties.");
}

TEST_F(RacContextNodesTest, BackupGrantShapesTheList)
{
    struct Case {
        const char* name;
        unsigned long long mode;
        bool validate;
        const char* nodes;
        size_t grantQueries;
    };
    // A granted data backup keeps only the granted nodes, ordered by data priority, here 102
    // (priority 1) before 101 (priority 2), and drops 103; validation and log backup to disk make
    // no grant query and keep the configured streams.
    const std::vector<Case> cases = {
        {"granted nodes by data priority", c_backup | c_dataPhase, false, "102:1 101:2", 1},
        // A preview hands the nodes' own counts first; the grant follows and wins.
        {"preview", c_backup | c_dataPhase | c_preview, false, "102:1 101:2 103:1", 1},
        {"validate takes the configured streams", c_backup | c_dataPhase, true, "102:1 101:2 103:1", 0},
        {"log backup to disk takes the log streams", c_backup | c_logsPhase | c_oscDisk, false, "101:1 102:1", 0},
        {"discovery is not sorted", c_discover | c_backup | c_dataPhase, false, "101:2 102:1", 1},
    };
    for (const Case& c : cases) {
        Fresh();
        auto ctx = Loaded(c.mode);
        ctx->SetValidate(c.validate);
        ASSERT_FALSE(ctx->InitResourceUtil().IsError()) << c.name;
        ASSERT_FALSE(ctx->FillSubclientInstancesAndStreams().IsError()) << c.name;
        TAVError err = ctx->FilterUnSelectedInstances();
        ASSERT_FALSE(err.IsError()) << c.name << ": " << err.GetErrorStr();
        EXPECT_EQ(NodeList(*ctx), c.nodes) << c.name;
        // Counts stored-procedure calls, which here are the grant queries.
        EXPECT_EQ(Sim().Count(call::App_ExecuteSP::executeStoredProcedure), c.grantQueries) << c.name;
    }
}

TEST_F(RacContextNodesTest, BackupWithoutAGrantFails)
{
    sim::Rac().RefuseGrantQuery(4);
    auto ctx = Loaded(c_backup | c_dataPhase);
    ASSERT_FALSE(ctx->InitResourceUtil().IsError());
    ASSERT_FALSE(ctx->FillSubclientInstancesAndStreams().IsError());
    TAVError err = ctx->FilterUnSelectedInstances();
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(err.GetErrorStr(), "LoadReservation for RAC failed");
    // A refused grant returns RacResourceUtil's no-grant message and raises it as an event, with
    // the list left whole.
    EXPECT_EQ(err.GetMessage().GetMessageID(), RacResourceUtil::c_msgNoGrant);
    EXPECT_EQ(EventIds(), std::vector<std::string>{sim::Hex(RacResourceUtil::c_msgNoGrant)});
    EXPECT_EQ(NodeList(*ctx), "101:0 102:0 103:0") << "nothing removed";
}

TEST_F(RacContextNodesTest, RestoreSelection)
{
    struct Case {
        const char* name;
        unsigned long long mode;
        std::vector<std::string> paths;
        bool scriptKeepsNodes;
        const char* nodes;       // after the filter, with allocated streams
        const char* priorities;  // of the nodes left
        bool fails;
    };
    // Each path is "id count"; a data restore keeps nodes in request order and drops a count of 0,
    // as 102 is; a log restore sets log priorities 1, 2 in order; the control-file phase keeps
    // only the first entry; entries without a whole numeric count or with a negative id are
    // skipped, while a trailing space is accepted; an entry for an unknown node fails unless it is
    // a table restore.
    const std::vector<Case> cases = {
        // clang-format off
        {"data restore by request order",       c_restore | c_dataRestore,                  {"103 1", "101 2", "102 0"},              false, "103:1 101:2", "103:1/0 101:2/0", false},
        {"log restore prioritises logs",        c_restore,                                  {"102 3", "101 1"},                       false, "102:3 101:1", "102:0/1 101:0/2", false},
        {"control-file phase takes the first",  c_restore | c_ctrlRestore,                  {"102 1", "101 1"},                       false, "102:1",       "102:1/0",         false},
        {"unreadable entries are skipped",      c_restore | c_dataRestore,                  {"abc", "101", "101 x", "-5 2", "102 2"}, false, "102:2",       "102:1/0",         false},
        {"a count is read whole",               c_restore | c_dataRestore,                  {"101 3abc", "103 2.5", "102 2 "},        false, "102:2",       "102:1/0",         false},
        {"entry for no node counts",            c_restore | c_dataRestore,                  {"999 4", "101 1"},                       false, "",            "",                true},
        {"table restore ignores unknown nodes", c_restore | c_dataRestore | c_tableRestore, {"999 4"},                                false, "101:2",       "101:0/0",         false},
        // Nothing allocated; the two nodes of priority 0 come first, in either order.
        {"script restore keeps every node",     c_restore | c_dataRestore,                  {"101 1"},                                true,  nullptr,       nullptr,           false},
        // A node's streams are a signed 32-bit count; a selection it cannot
        // hold is no wrapped count (negative, none, or a few).
        {"the most a node holds",               c_restore | c_dataRestore,                  {"101 2147483647"},                       false, "101:2147483647", "101:1/0",     false},
        {"one more than a node holds",          c_restore | c_dataRestore,                  {"101 2147483648"},                       false, "",            "",                true},
        {"2^32",                                c_restore | c_dataRestore,                  {"102 1", "101 4294967296"},              false, "",            "",                true},
        {"2^32 + 1",                            c_restore | c_dataRestore,                  {"101 4294967297"},                       false, "",            "",                true},
        // clang-format on
    };
    for (const Case& c : cases) {
        Fresh();
        for (const auto& path : c.paths)
            sim::JobManager().AddPath(c_restoreJob, RP_STREAMS, path);
        sim::JobManager().SetBoolOption(c_restoreJob, c_optScriptRestoreKeepsNodes, c.scriptKeepsNodes);
        auto ctx = Rac(c.mode);
        // The task carries the same job id, so the filter reads the paths added above.
        ctx->SetRstTask(new EvRstTask(c_restoreJob, 0, nullptr, false));
        ASSERT_FALSE(ctx->FillInstanceList(c_racInstanceId).IsError()) << c.name;
        TAVError err = ctx->FilterUnSelectedInstances();
        EXPECT_EQ(err.IsError(), c.fails) << c.name;
        // Each failing case returns the same message whatever the cause, an unknown node or a
        // count a node cannot hold.
        if (c.fails) {
            EXPECT_EQ(err.GetErrorStr(),
                      "Error identifying RAC nodes/streams selected for restore, could not remove unselected "
                      "instances.");
            continue;
        }
        if (!c.nodes) {
            const std::string list = NodeList(*ctx);
            // The order of nodes 102 and 103 is not fixed, so both orders are accepted.
            EXPECT_TRUE(list == "102:0 103:0 101:0" || list == "103:0 102:0 101:0") << c.name << ": " << list;
            continue;
        }
        EXPECT_EQ(NodeList(*ctx), c.nodes) << c.name;
        EXPECT_EQ(Priorities(*ctx), c.priorities) << c.name;
    }
}

TEST_F(RacContextNodesTest, LookupByInstanceId)
{
    // Two nodes share instance id 7 on different clients, so the lookup shows which one is
    // returned.
    auto ctx = Rac(c_restore);
    OracleRacInstanceInfo info;
    info.m_instanceId = 7;
    info.m_clientId = 11;
    ctx->AddNode(KyOracleRacInstance(info));
    info.m_clientId = 12;
    ctx->AddNode(KyOracleRacInstance(info));
    KyOracleRacInstance* found = nullptr;
    ASSERT_TRUE(ctx->GetKyOracleInstance(7, &found));
    EXPECT_EQ(found, &ctx->Nodes()[0]) << "the first in list order";
    KyOracleRacInstance* kept = &ctx->Nodes()[1];
    found = kept;
    // A failed lookup must leave the out pointer as it was.
    EXPECT_FALSE(ctx->GetKyOracleInstance(8, &found));
    EXPECT_EQ(found, kept);
    EXPECT_TRUE(ctx->AlreadyInList(7));
    EXPECT_FALSE(ctx->AlreadyInList(8));
}

}  // namespace
