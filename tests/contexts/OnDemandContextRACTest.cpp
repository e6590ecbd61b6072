/*
 * Tests OnDemandContextRAC, the on-demand backup context for RAC databases, on a simulated
 * platform. Content lines from the scheduler name databases and scripts. Preparation builds one
 * record per named database with the connection of its local node, and discovery reserves the
 * job's stream counts on each database's node. Each test builds a context with Make, sets the
 * on-demand subclient, initializes it and then prepares. Platform call failures are checked one at
 * a time and also in a sweep.
 */
#include <string>
#include <vector>

#include "common/OracleProp_t.h"
#include "common/TaskOptionIds.h"
#include "contexts/OnDemandContextRAC.h"
#include "sim/SimJobManager.h"
#include "sim/SimScheduler.h"
#include "tests/contexts/RacContextTestSupport.h"
#include "tests/support/FaultSweep.h"
#include "tests/support/ForgedText.h"
#include "tests/support/ReadAnswers.h"

namespace ondemandcontextractest {

using namespace taskopt::backup;

namespace {

// Discovery masks for the data and logs phases, which the stream cases compare.
const unsigned long long c_discoverData = C::eJmDiscover | C::eJmDataPhase;
const unsigned long long c_discoverLogs = C::eJmDiscover | C::eJmLogsPhase;

// An on-demand RAC instance ODRAC (150) of the RAC client with the job's
// subclient 160, and beside the scenario's ORCL (100) a second RAC database
// DEV (300) with nodes on node1 and node2, and a second database also named
// ORCL (310) listed after the first.
class OnDemandContextRACTest : public RacContextFixture {
protected:
    static constexpr long c_odSubclient = 160;

    void SetUp() override
    {
        RacContextFixture::SetUp();
        LoadOnDemand();
    }

    void LoadOnDemand()
    {
        Load(R"(
[instance]
id = 150
client = 10
appType = 80
name = ODRAC
onDemand = 1
useRmanCatalog = 0
[subclient]
id = 160
instance = 150
[instance]
id = 300
client = 10
appType = 80
name = DEV
storageType = 0
oracleVersion = 12.2
databaseName = DEVDB
[racnode]
instance = 300
id = 301
client = 11
status = 95
name = DEV1
user = sys
password = {stored:tiger}
service = DEV1SVC
[racnode]
instance = 300
id = 302
client = 12
status = 95
name = DEV2
user = sys
password = {stored:tiger}
service = DEV2SVC
[instance]
id = 310
client = 10
appType = 80
name = ORCL
[racnode]
instance = 310
id = 311
client = 11
status = 95
name = OTHER1
user = sys
password = {stored:tiger}
service = OTHERSVC
)");
        // The job's stream counts are 3 for the data phase and 2 for logs; discovery expects one
        // of them reserved on every node.
        sim::JobManager().SetOption(c_jobId, c_optStreamsData, int64_t{3});
        sim::JobManager().SetOption(c_jobId, c_optStreamsLogs, int64_t{2});
    }

    void Content(const std::vector<std::string>& lines)
    {
        // Each line is in the form "<database>+<script>" and becomes a content entry of the job.
        for (const std::string& line : lines)
            sim::Scheduler().AddContentLine(c_jobId, line);
    }

    std::unique_ptr<OnDemandContextRAC> OnDemand(unsigned long long mode)
    {
        // The context is set to the on-demand subclient before its full initialization. A failed
        // initialization is flagged, but the context is still returned.
        std::unique_ptr<OnDemandContextRAC> ctx = Make<OnDemandContextRAC>(mode, KY_APPTYPE_ORACLE_RAC);
        ctx->SetSubclientId(c_odSubclient);
        TAVError err = ctx->Initialize(eContextInitFull);
        EXPECT_FALSE(err.IsError()) << err.GetErrorStr();
        return ctx;
    }

    // "instance id:SID:service:script" of each record.
    static std::string Records(const OnDemandContextRAC& ctx)
    {
        std::string out;
        for (const auto& record : ctx.GetInstanceRecords())
            out += (out.empty() ? "" : " ") + std::to_string(record.m_rmanScript.m_instanceId) + ":" +
                   record.m_instance.m_sid + ":" + record.m_instance.m_connectService + ":" +
                   record.m_rmanScript.m_rmanScript;
        return out;
    }

    // "id:data/dataPriority:log/logPriority" of each node.
    static std::string NodeStreams(const RacContext& ctx)
    {
        std::string out;
        // For example, "101:3/1:0/0" is node 101 with 3 data streams at priority 1 and no log
        // streams.
        for (const auto& node : ctx.GetRacInstances()) {
            KyOracleRacInstance copy = node;
            out += (out.empty() ? "" : " ") + std::to_string(copy.GetOracleInstanceInfo(true).m_instanceId) + ":" +
                   std::to_string(node.GetDataStreamNumber()) + "/" + std::to_string(node.GetDataPriority()) + ":" +
                   std::to_string(node.GetLogStreamNumber()) + "/" + std::to_string(node.GetLogPriority());
        }
        return out;
    }
};

// Only the text after the first '+' is the script, and a login in front of it is dropped at the
// first '@'. "DEV+sys@run {...}" gives "run {...}" and "ORCL+a@b@c" gives "b@c". A line without
// '+' gives no script.
TEST_F(OnDemandContextRACTest, ScriptsAfterTheLogin)
{
    Content({"ORCL+run { backup database; }", "DEV+sys@run { backup archivelog all; }", "ORCL+a@b@c", "no separator"});
    auto ctx = OnDemand(c_dataBackup);
    ASSERT_FALSE(ctx->GetODInstanceList().IsError());
    ASSERT_FALSE(ctx->GetScriptsForODInstances().IsError());
    const auto& scripts = ctx->GetInstanceScripts();
    ASSERT_EQ(scripts.size(), 3u);
    EXPECT_EQ(scripts[0].m_script, "run { backup database; }");
    EXPECT_EQ(scripts[1].m_instanceName, "DEV");
    EXPECT_EQ(scripts[1].m_script, "run { backup archivelog all; }");
    EXPECT_EQ(scripts[2].m_script, "b@c");
}

// The server's content line reaches the log only in its shown form.
TEST_F(OnDemandContextRACTest, ContentLineWithoutSeparatorIsLoggedShown)
{
    Content({std::string("no separator") + forged::c_text});
    auto ctx = OnDemand(c_dataBackup);
    ASSERT_FALSE(ctx->GetODInstanceList().IsError());
    ASSERT_FALSE(ctx->GetScriptsForODInstances().IsError());
    EXPECT_TRUE(ctx->GetInstanceScripts().empty());
    EXPECT_TRUE(Sim().HasLog(std::string("found in string = [no separator") + forged::c_shown + "] when parsing"));
    EXPECT_FALSE(Sim().HasLog(forged::c_text));
}

TEST_F(OnDemandContextRACTest, EachRecordCarriesItsOwnDatabase)
{
    // NONE names no database, so it adds no record and no failure.
    Content({"ORCL+s1", "DEV+s2", "NONE+s3"});
    auto ctx = OnDemand(c_dataBackup);
    TAVError err = ctx->PrepareContext();
    ASSERT_FALSE(err.IsError()) << err.GetErrorStr();
    // The first ORCL in the server's order; each record its own local node.
    EXPECT_EQ(Records(*ctx), "100:ORCL1:ORCL1SVC:s1 300:DEV1:DEV1SVC:s2");
    EXPECT_EQ(NodeList(*ctx), "101:0 301:0") << "one local node per database, in load order";
    // The stream count is the data-phase option of 3 set by the fixture.
    EXPECT_EQ(ctx->GetStreams(), 3);
    EXPECT_EQ(ctx->GetOracleProp()->m_sid, "DEV1") << "what the last database left";
    EXPECT_EQ(ctx->GetOracleProp()->m_dbName, "DEVDB");
    EXPECT_EQ(sim::Rac().ReservationRequests(), 0) << "a backup reserves nothing";
    EXPECT_TRUE(Reported().empty());
}

// The simulated decrypt cannot read DEV's stored password, so the failure is reported while
// preparation still succeeds. DEV's record keeps its own service, with an empty SID and password
// rather than anything left from ORCL.
TEST_F(OnDemandContextRACTest, FailedDatabaseKeepsNoOtherDatabasesConnection)
{
    sim::AppMgr().FindInstance(300)->racNodes[0].m_connectPassword = "not a stored form";
    Content({"ORCL+s1", "DEV+s2"});
    auto ctx = OnDemand(c_dataBackup);
    ASSERT_FALSE(ctx->PrepareContext().IsError());
    EXPECT_EQ(Reported(), std::vector<std::string>{"Oracle password decrypt failed."});
    EXPECT_EQ(Records(*ctx), "100:ORCL1:ORCL1SVC:s1 300::DEV1SVC:s2");
    EXPECT_STREQ(ctx->GetInstanceRecords()[1].m_instance.m_connectPassword, "");
}

TEST_F(OnDemandContextRACTest, DatabaseWithoutALocalNodeStillGetsItsRecord)
{
    sim::AppMgr()
        .FindInstance(c_racInstanceId)
        ->racNodes.erase(sim::AppMgr().FindInstance(c_racInstanceId)->racNodes.begin());  // ORCL1 on node1 goes
    Content({"ORCL+s1"});
    auto ctx = OnDemand(c_dataBackup);
    ASSERT_FALSE(ctx->PrepareContext().IsError());
    // The empty node list is reported, yet ORCL still gets a record under its own instance id.
    EXPECT_EQ(Reported(), std::vector<std::string>{"Empty RAC node list found."});
    ASSERT_EQ(ctx->GetInstanceRecords().size(), 1u);
    EXPECT_EQ(ctx->GetInstanceRecords()[0].m_rmanScript.m_instanceId, c_racInstanceId);
}

// Unlike the single-instance OnDemandContext, which fails when nothing matches, content naming no
// database prepares without error and builds no record.
TEST_F(OnDemandContextRACTest, NothingNamedIsNoFailure)
{
    Content({"NONE+s1"});
    auto ctx = OnDemand(c_dataBackup);
    ASSERT_FALSE(ctx->PrepareContext().IsError());
    EXPECT_TRUE(ctx->GetInstanceRecords().empty());
}

// In discovery, every node gets the job's count for the current phase at priority 1, and 0/0 for
// the other phase. One reservation per node is sent in load order, each carrying the same counts.
TEST_F(OnDemandContextRACTest, DiscoveryGivesEveryNodeTheJobsStreams)
{
    const struct {
        const char* name;
        unsigned long long mode;
        const char* streams;
        int64_t reservedData;
        int64_t reservedLog;
    } cases[] = {
        {"data phase", c_discoverData, "101:3/1:0/0 301:3/1:0/0", 3, 0},
        {"logs phase", c_discoverLogs, "101:0/0:2/1 301:0/0:2/1", 0, 2},
    };
    for (const auto& c : cases) {
        // The data is reloaded after Fresh for each case, so the reservation list checked below
        // holds only this case's entries.
        Fresh();
        LoadOnDemand();
        Content({"ORCL+s1", "DEV+s2"});
        auto ctx = OnDemand(c.mode);
        TAVError err = ctx->PrepareContext();
        ASSERT_FALSE(err.IsError()) << c.name << ": " << err.GetErrorStr();
        EXPECT_EQ(NodeStreams(*ctx), c.streams) << c.name;
        const auto& reserved = sim::Rac().Reservations();
        ASSERT_EQ(reserved.size(), 2u) << c.name;
        EXPECT_EQ(reserved[0].instanceId, 101) << c.name;
        EXPECT_EQ(reserved[1].instanceId, 301) << c.name;
        for (const auto& entry : reserved) {
            EXPECT_EQ(entry.dataStreams, c.reservedData) << c.name;
            EXPECT_EQ(entry.logStreams, c.reservedLog) << c.name;
        }
    }
}

// Each case makes one platform call fail. Preparation stops with that message, and the message is
// reported exactly once.
TEST_F(OnDemandContextRACTest, Failures)
{
    const struct {
        const sim::CallName& call;
        const char* failure;
    } cases[] = {
        {call::SchedularInterfaceNet::getBackupFilesList, "Getting On-Demand instance list from Varnhub failed."},
        {call::ClientApplicationList::getInstanceList,
         "ClientApplicationList::getInstanceList failed for fdId=1, clientId=10, appType=80."},
        // A failed stream count would reserve no streams.
        {call::EvBkpTask::getIntOption, "Query of backup option [data streams] failed."},
    };
    for (const auto& c : cases) {
        Fresh();
        LoadOnDemand();
        Content({"ORCL+s1"});
        auto ctx = OnDemand(c_dataBackup);
        // The fault is armed after Initialize, so it lands in PrepareContext.
        Sim().Fail(c.call);
        TAVError err = ctx->PrepareContext();
        ASSERT_TRUE(err.IsError());
        EXPECT_EQ(err.GetErrorStr(), c.failure);
        EXPECT_EQ(Reported(), std::vector<std::string>{c.failure});
    }
}

// A stream count the task does not hold stays 0, and the job goes on.
TEST_F(OnDemandContextRACTest, StreamCountNotSetStaysZero)
{
    Content({"ORCL+s1"});
    auto ctx = OnDemand(c_dataBackup);
    // The first option the preparation reads is the data phase's stream count.
    Sim().Fail(call::EvBkpTask::getIntOption, static_cast<int>(Sim().Count(call::EvBkpTask::getIntOption)) + 1,
               readanswer::c_notSet);
    const TAVError err = ctx->PrepareContext();
    // This confirms the armed fault was hit, so the zero comes from the unset option.
    SimFixture::ExpectArmedFaultsFired();
    ASSERT_FALSE(err.IsError()) << err.GetErrorStr();
    EXPECT_EQ(ctx->GetStreams(), 0);
    EXPECT_EQ(Records(*ctx), "100:ORCL1:ORCL1SVC:s1");
    EXPECT_TRUE(Reported().empty());
}

// Each platform call of an on-demand RAC discovery made to fail in turn.
TEST_F(OnDemandContextRACTest, DiscoveryFaultSweep)
{
    // The first lambda rebuilds the whole scenario for each run. The second runs discovery and
    // yields failure, or a string of the records, node streams and reservation count. A fault that
    // changes any of these shows up in that string.
    FaultSweep sweep(
        [this] {
            Load(BaseScenario());
            LoadRacScenario();
            LoadOnDemand();
            Content({"ORCL+s1", "DEV+s2"});
        },
        [this] {
            std::unique_ptr<OnDemandContextRAC> ctx = Make<OnDemandContextRAC>(c_discoverData, KY_APPTYPE_ORACLE_RAC);
            ctx->SetSubclientId(c_odSubclient);
            if (ctx->Initialize(eContextInitFull).IsError() || ctx->PrepareContext().IsError())
                return SweepOutcome::Failure();
            return SweepOutcome::Success(Records(*ctx) + " | " + NodeStreams(*ctx) + " | " +
                                         std::to_string(sim::Rac().Reservations().size()));
        });
    // If a host-name lookup fails, the node's name stays empty while its record and streams go on.
    const char* names = "a node's client name the server cannot give stays empty; the node still runs";
    for (const sim::CallName* name : {&call::KYClient::getNetworkHostname, &call::KYClient::getNetworkHostnameMangled,
                                      &call::KYClient::getShortName, &call::KYClient::getVHHostName})
        sweep.Tolerate(*name, names);
    sweep.Tolerate(call::EvBkpTask::EvBkpTask, "the preparation makes its own backup task", 1);
    // A database whose node list or local node cannot be loaded is reported
    // and the walk goes on: its record holds what of its own connection was
    // read (the instance settings of the local node are read first).
    const char* ownRecord = "reported; the database's record keeps only its own connection";
    for (const sim::CallName* step :
         {&call::OracleRacInstance::getRacInstanceList, &call::getCurrentClientId, &call::KYClient::lookup,
          &call::KYClient::getClientId, &call::DecryptThePassword, &call::OracleInstance::getDatabaseName,
          &call::OracleInstance::getOracleBackupRole, &call::OracleInstance::getOracleVersion,
          &call::OracleInstance::getWalletAuthentication, &call::OracleInstance::getStorageType})
        sweep.TolerateLoss(*step, ownRecord);
    sweep.Run();
}

}  // namespace

}  // namespace ondemandcontextractest
