/*
 * Tests the RAC context's preparation steps against the simulated RAC scenario. These cover
 * PrepareContext for backups, LoadInstance's connect-string event, PrepareRacContextForRestore and
 * FilterUnSelectedInstances for restores, and ReserveResources for an on-demand discovery. Each
 * test builds a context through the fixture, optionally edits the scenario or arms a failing
 * platform call, runs the step, and checks the node list, stream counts, Oracle properties,
 * reported messages and raised events. Two fault sweeps make each platform call fail in turn, and
 * each tolerated failure is listed with its reason.
 */
#include <string>
#include <vector>

#include "appmgr/OracleInstance.h"
#include "common/OracleProp_t.h"
#include "common/TaskOptionIds.h"
#include "sim/SimJobManager.h"
#include "tests/contexts/RacContextTestSupport.h"
#include "tests/support/FaultSweep.h"
#include "tests/support/ForgedText.h"
#include "tests/support/ReadAnswers.h"

namespace raccontextpreparetest {

using namespace taskopt::restore;

namespace {

// Job modes that the cases combine with c_dataBackup or use on their own.
const unsigned long long c_logsBackupMode = C::eJmBackup | C::eJmLogsPhase;
const unsigned long long c_crossCheckScript = C::eJmScriptCrossCheck;
const unsigned long long c_readinessCheck = C::eJmAgentReadiness;
const unsigned long long c_dbStatusMode = 0x08001084;

class RacContextPrepareTest : public RacContextFixture {};

// In the backup, the node list's second numbers add up to GetStreams: "102:1 101:2" gives 1+2 = 3.
// The subclient's data and log stream counts, 4 and 2, are read as well.
TEST_F(RacContextPrepareTest, DataBackupRunsOnTheGrantedNodesByPriority)
{
    auto ctx = InitializedRac(c_dataBackup);
    TAVError err = ctx->PrepareContext();
    ASSERT_FALSE(err.IsError()) << err.GetErrorStr();

    // node3 is down and was granted nothing; node2 has the lower priority.
    EXPECT_EQ(NodeList(*ctx), "102:1 101:2");
    EXPECT_EQ(ctx->GetStreams(), 3);
    EXPECT_EQ(ctx->GetSubclientDataStreams(), 4);
    EXPECT_EQ(ctx->GetSubclientLogStreams(), 2);
    ASSERT_NE(ctx->GetResourceUtil(), nullptr);

    // This host's node gives the connection.
    const OracleProp_t& prop = *ctx->GetOracleProp();
    EXPECT_EQ(prop.m_sid, "ORCL1");
    EXPECT_EQ(prop.m_connectService, "ORCL1SVC");
    // Unlike the cached record, the prepared properties hold the plain password, yet it must still
    // appear in no recorded output.
    EXPECT_EQ(prop.m_connectPassword, c_password);
    EXPECT_EQ(prop.m_dbName, "ORCLDB");
    EXPECT_EQ(prop.m_oraVersion, "19.3");
    EXPECT_EQ(ctx->GetRacClientId(), 11u);
    EXPECT_TRUE(Reported().empty());
    EXPECT_TRUE(NowhereRecorded(c_password));
    EXPECT_EQ(Sim().Count(call::OracleRacInstance::getRacInstanceList), 1u) << "the node list is loaded once";
}

// A logs-phase backup takes the log grant: only node 101 with one stream, and both totals come to
// 1.
TEST_F(RacContextPrepareTest, LogBackupReadsTheLogGrant)
{
    auto ctx = InitializedRac(c_logsBackupMode);
    ASSERT_FALSE(ctx->PrepareContext().IsError());
    EXPECT_EQ(NodeList(*ctx), "101:1");
    EXPECT_EQ(ctx->GetStreams(), 1);
    int data = -1;
    int log = -1;
    ASSERT_FALSE(ctx->GetTotalDataStreams(data).IsError());
    ASSERT_FALSE(ctx->GetTotalLogStreams(log).IsError());
    EXPECT_EQ(data, 1);
    EXPECT_EQ(log, 1);
}

// Jobs without the backup step: the cross-check and readiness modes leave the subclient counts at
// -1. Cross-check and database status list all three nodes at 0, while readiness keeps the
// backup's granted list.
TEST_F(RacContextPrepareTest, JobsWithoutTheBackupStep)
{
    const struct {
        const char* name;
        unsigned long long mode;
        bool readsCounts;
        const char* nodes;
    } cases[] = {
        {"cross-check script", c_dataBackup | c_crossCheckScript, false, "101:0 102:0 103:0"},
        {"agent readiness check", c_dataBackup | c_readinessCheck, false, "102:1 101:2"},
        {"database status", c_dbStatusMode, true, "101:0 102:0 103:0"},
    };
    for (const auto& c : cases) {
        auto ctx = InitializedRac(c.mode);
        TAVError err = ctx->PrepareContext();
        ASSERT_FALSE(err.IsError()) << c.name << ": " << err.GetErrorStr();
        EXPECT_EQ(ctx->GetSubclientDataStreams(), c.readsCounts ? 4 : -1) << c.name;
        EXPECT_EQ(ctx->GetSubclientLogStreams(), c.readsCounts ? 2 : -1) << c.name;
        EXPECT_EQ(NodeList(*ctx), c.nodes) << c.name;
    }
}

// Removing either stream-count property from the subclient fails preparation with that property's
// message, which is also the last reported one.
TEST_F(RacContextPrepareTest, UnreadableStreamCountsFail)
{
    const struct {
        const char* property;
        const char* failure;
    } cases[] = {
        {"dataBackupStreams", "Error gettign data backup streams from Varnhub."},
        {"logBackupStreams", "Error gettign log backup streams from Varnhub."},
    };
    for (const auto& c : cases) {
        sim::AppMgr().FindSubclient(c_racSubclientId)->props.erase(c.property);
        auto ctx = InitializedRac(c_dataBackup);
        TAVError err = ctx->PrepareContext();
        ASSERT_TRUE(err.IsError()) << c.property;
        EXPECT_EQ(err.GetErrorStr(), c.failure);
        EXPECT_EQ(Reported().back(), c.failure);
        // The cases share one scenario with no Fresh() in between, so the property is put back;
        // this way the next case lacks only its own property.
        sim::AppMgr().FindSubclient(c_racSubclientId)->Set(c.property, "1");
    }
}

// The backup step reads the light-out and validate options again: a failed
// read is reported naming the option; not set, each keeps its preset.
TEST_F(RacContextPrepareTest, BackupOptionReadsFailedOrNotSet)
{
    // The call to fail, the answer to give, and the error expected from it.
    struct Case {
        const sim::CallName& call;
        long long answer;
        const char* failure;  // null: prepared
    };
    // clang-format off
    const Case cases[] = {
        {call::OracleBackpack::getLightOutScript, readanswer::c_failed, "Query of sub-client option [getLightOutScript] failed."},
        {call::OracleBackpack::getLightOutScript, readanswer::c_notSet, nullptr},
        {call::OracleBackpack::GetValidate,       readanswer::c_failed, "Query of sub-client option [GetValidate] failed."},
        {call::OracleBackpack::GetValidate,       readanswer::c_notSet, nullptr},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call.str() + (c.answer == readanswer::c_notSet ? " not set" : " failed"));
        auto ctx = InitializedRac(c_dataBackup);
        // Initialisation read them once; the backup step reads them again.
        Sim().Fail(c.call, static_cast<int>(Sim().Count(c.call)) + 1, c.answer);
        const TAVError err = ctx->PrepareContext();
        // Checks that the armed fault fired, so that a case cannot pass without reaching the call;
        // clearing afterwards keeps it from affecting the next case.
        SimFixture::ExpectArmedFaultsFired();
        Sim().ClearFaults();
        ASSERT_TRUE(readanswer::EndedAsArmed(err, c.failure));
        if (c.failure) {
            EXPECT_EQ(Reported().back(), c.failure);
            continue;
        }
        // When the option is not set, preparation matches the default backup's node list.
        EXPECT_EQ(NodeList(*ctx), "102:1 101:2");
    }
}

// With "/" as every node's connect user, the password and service stay at their defaults. The
// event is raised only for a non-snapshot multi-node backup without the one-node option and with a
// storage type other than 1024. Storage type 256 still raises the event.
TEST_F(RacContextPrepareTest, ConnectStringEventForOperatingSystemLogins)
{
    const struct {
        const char* name;
        unsigned long long mode;
        const char* storageType;
        bool oneNodeOption;
        bool event;
    } cases[] = {
        {"multi-node backup", c_dataBackup, "0", false, true},
        {"snapshot backup", c_dataBackup | C::eJmSnapshot, "0", false, false},
        {"storage says no event", c_dataBackup, "1024", false, false},
        {"one node option", c_dataBackup, "0", true, false},
        // The storage type's One Node bit is read after the event went out.
        {"one node storage type", c_dataBackup, "256", false, true},
    };
    for (const auto& c : cases) {
        Fresh();
        for (auto& node : sim::AppMgr().FindInstance(c_racInstanceId)->racNodes)
            node.m_connectUser = "/";
        sim::AppMgr().FindInstance(c_racInstanceId)->Set("storageType", c.storageType);
        auto ctx = InitializedRac(c.mode);
        if (c.oneNodeOption)
            ctx->SetRacOneNode();
        ASSERT_FALSE(ctx->LoadInstance().IsError()) << c.name;
        const OracleProp_t& prop = *ctx->GetOracleProp();
        EXPECT_EQ(prop.m_connectPassword, KY_DEFAULT_STR_PROP_VALUE) << c.name;
        EXPECT_EQ(prop.m_connectService, KY_DEFAULT_STR_PROP_VALUE) << c.name;
        const std::vector<std::string> expected =
            c.event ? std::vector<std::string>{sim::Hex(RacContext::c_eventConnectStringChange)}
                    : std::vector<std::string>{};
        EXPECT_EQ(EventIds(), expected) << c.name;
        if (c.event) {
            // The event's last argument is the database's name.
            EXPECT_EQ(Sim().CallsTo(call::EvEvent::MajorEvent).at(0).args.back(), "ORCLDB");
        }
    }
}

// The database's name is the server's text: the event carries it shown.
TEST_F(RacContextPrepareTest, ConnectStringEventShowsTheDatabaseName)
{
    for (auto& node : sim::AppMgr().FindInstance(c_racInstanceId)->racNodes)
        node.m_connectUser = "/";
    sim::AppMgr().FindInstance(c_racInstanceId)->Set("databaseName", forged::c_text);
    auto ctx = InitializedRac(c_dataBackup);
    ASSERT_FALSE(ctx->LoadInstance().IsError());
    ASSERT_EQ(Sim().CallsTo(call::EvEvent::MajorEvent).size(), 1u);
    EXPECT_EQ(Sim().CallsTo(call::EvEvent::MajorEvent).at(0).args.back(), forged::c_shown);
}

// For a status query whose SID is another host's, no node is loaded, both totals are 0, and the
// stream count drops from 9 to 0.
TEST_F(RacContextPrepareTest, StreamTotalsFollowTheAllocatedStreams)
{
    // A status query of another host's SID loads no node.
    auto ctx = Rac(c_dbStatusMode);
    ctx->AllocateOracleProp();
    ctx->GetOracleProp()->m_sid = "ORCL2";
    ASSERT_FALSE(ctx->FillInstanceList(c_racInstanceId).IsError());
    ctx->SetStreams(9);
    int data = -1;
    int log = -1;
    ASSERT_FALSE(ctx->GetTotalDataStreams(data).IsError());
    ASSERT_FALSE(ctx->GetTotalLogStreams(log).IsError());
    EXPECT_EQ(data, 0);
    EXPECT_EQ(log, 0);
    EXPECT_EQ(ctx->GetStreams(), 0);

    // Not loaded yet: the totals load the list first; a failed load keeps the count.
    auto unloaded = InitializedRac(c_dataBackup);
    unloaded->SetStreams(9);
    // With the subclient properties unreadable, loading the list fails the total, which reports 0,
    // and the stream count of 9 stays.
    Sim().Fail(call::Subclient::getProperties);
    EXPECT_TRUE(unloaded->GetTotalDataStreams(data).IsError());
    EXPECT_EQ(data, 0);
    EXPECT_EQ(unloaded->GetStreams(), 9);
}

class RacRestoreStepTest : public RacContextPrepareTest {
protected:
    static constexpr unsigned long long c_restore = C::eJmRestore;
    static constexpr unsigned long long c_ctrlRestore = C::eJmCtrlRestorePhase;
    static constexpr unsigned long long c_dataRestore = C::eJmDataRestorePhase;

    // A restore of the scenario's database asking for `paths` (instance id and streams).
    std::unique_ptr<OpenRacContext> Restore(unsigned long long mode, const std::vector<std::string>& paths)
    {
        sim::JobManager().SetOption(c_jobId, c_optNoCatalog, int64_t{1});
        for (const auto& path : paths)
            sim::JobManager().AddPath(c_jobId, RP_STREAMS, path);
        auto ctx = Rac(mode);
        ctx->SetInstanceId(c_racInstanceId);
        ctx->SetDstInstanceIdForTest(c_racInstanceId);
        ctx->SetRstTask(new EvRstTask(c_jobId, 0, nullptr, false));
        return ctx;
    }
};

// The stream count is the paths' sum for data and log restores, 2+3 = 5, and 1 for a control-file
// restore. Only the object types differ by phase; the browse list stays "B I".
TEST_F(RacRestoreStepTest, RestorePhasesSetStreamsAndObjectTypes)
{
    const struct {
        const char* name;
        unsigned long long mode;
        int streams;
        const char* objectTypes;
    } cases[] = {
        {"data restore", c_restore | c_dataRestore, 5, "B I"},
        {"control-file restore", c_restore | c_ctrlRestore, 1, "B O"},
        {"log restore", c_restore, 5, "B I"},
    };
    for (const auto& c : cases) {
        Fresh();
        auto ctx = Restore(c.mode, {"101 2", "102 3"});
        ASSERT_FALSE(ctx->LoadInstance().IsError()) << c.name;
        TAVError err = ctx->PrepareRacContextForRestore();
        ASSERT_FALSE(err.IsError()) << c.name << ": " << err.GetErrorStr();
        EXPECT_EQ(ctx->GetStreams(), c.streams) << c.name;
        EXPECT_EQ(ctx->GetObjectTypes(), c.objectTypes) << c.name;
        EXPECT_EQ(ctx->GetObjectListToBrowse(), "B I") << c.name;
        EXPECT_EQ(ctx->GetOracleProp()->m_dbName, "ORCLDB") << c.name;
        EXPECT_EQ(ctx->GetOracleProp()->m_uniqueDbName, "ORCL_U") << c.name;
    }
}

// The nodes' allocated streams add up to the job's signed 32-bit stream
// count: a sum it cannot hold fails the step rather than wrapping.
TEST_F(RacRestoreStepTest, SelectionsAddUpToAStreamCount)
{
    const struct {
        const char* name;
        std::vector<std::string> paths;
        int streams;          // when taken
        const char* failure;  // null: taken
    } cases[] = {
        {"the most a stream count holds", {"101 2147483646", "102 1"}, INT32_MAX, nullptr},
        {"one more",
         {"101 2147483647", "102 1"},
         0,
         "Allocated streams of the RAC nodes add up to 2147483648, which a stream count cannot hold."},
        {"two of the most",
         {"101 2147483647", "102 2147483647"},
         0,
         "Allocated streams of the RAC nodes add up to 4294967294, which a stream count cannot hold."},
    };
    const int c_before = 9;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        auto ctx = Restore(c_restore | c_dataRestore, c.paths);
        ctx->SetStreams(c_before);
        const TAVError err = ctx->PrepareRacContextForRestore();
        ASSERT_EQ(err.IsError(), c.failure != nullptr) << err.GetErrorStr();
        if (!c.failure) {
            EXPECT_EQ(ctx->GetStreams(), c.streams);
            continue;
        }
        EXPECT_EQ(err.GetErrorStr(), c.failure);
        EXPECT_EQ(Reported(), std::vector<std::string>{c.failure});
        EXPECT_EQ(ctx->GetStreams(), c_before) << "the count stays";
    }
}

// A failed read of the script-restore option fails the filter with that option's message, and the
// node count stays as it was.
TEST_F(RacRestoreStepTest, FailedScriptRestoreOptionRemovesNoNode)
{
    // Read as unset, the option would drop the nodes an RMAN script names.
    auto ctx = Restore(c_restore | c_dataRestore, {"101 2"});
    ASSERT_FALSE(ctx->FillInstanceList(c_racInstanceId).IsError());
    const size_t nodes = ctx->GetRacInstances().size();
    Sim().Fail(call::EvRstTask::getBoolOption);
    TAVError err = ctx->FilterUnSelectedInstances();
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(err.GetErrorStr(), "Query of restore option [script restore keeps nodes] failed.");
    EXPECT_EQ(ctx->GetRacInstances().size(), nodes);
}

// A log restore whose destination is no RAC database switches the destination to the source
// database and runs on node 101 with 2 streams.
TEST_F(RacRestoreStepTest, LogRestoreRunsOnTheSourceDatabase)
{
    auto ctx = Restore(c_restore, {"101 2"});
    ctx->SetDstInstanceIdForTest(4242);  // no such RAC database
    ASSERT_FALSE(ctx->PrepareRacContextForRestore().IsError());
    EXPECT_EQ(ctx->GetDstInstanceId(), c_racInstanceId);
    EXPECT_EQ(NodeList(*ctx), "101:2");
}

// A restore into another RAC database than the backed-up one runs on the
// destination's nodes; a table-level restore runs on the source's node here.
TEST_F(RacRestoreStepTest, RestoreIntoAnotherRacDatabaseTakesTheDestinationsNodes)
{
    const long otherDatabase = 200;
    const struct {
        const char* name;
        unsigned long long mode;
        const char* nodes;
    } cases[] = {
        // clang-format off
        {"data restore",         c_restore | c_dataRestore,                      "201:1 202:2"},
        {"control-file restore", c_restore | c_ctrlRestore,                      "201:1"},
        {"table-level restore",  c_restore | c_dataRestore | C::eJmTableRestore, "101:2"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Load(R"(
[instance]
id = 200
client = 10
appType = 80
name = PROD
databaseName = PRODDB
dbUniqueName = PROD_U
[racnode]
instance = 200
id = 201
client = 11
status = 95
name = PROD1
home = /u01/app/oracle/product/19
osUser = oracle
user = sys
password = KYENC1:06921e8b0a
service = PROD1SVC
[racnode]
instance = 200
id = 202
client = 12
status = 94
name = PROD2
home = /u01/app/oracle/product/19
osUser = oracle
user = sys
password = KYENC1:06921e8b0a
service = PROD2SVC
)");
        auto ctx = Restore(c.mode, {"201 1", "202 2"});
        ctx->SetDstInstanceIdForTest(otherDatabase);
        const TAVError err = ctx->LoadInstance();
        ASSERT_FALSE(err.IsError()) << err.GetErrorStr();
        EXPECT_EQ(NodeList(*ctx), c.nodes);
        EXPECT_EQ(ctx->GetDstInstanceId(), otherDatabase);
    }
}

// Without a unique name, the database name ORCLDB is used in its place.
TEST_F(RacRestoreStepTest, UniqueNameFallsBackToTheDatabaseName)
{
    sim::AppMgr().FindInstance(c_racInstanceId)->props.erase("dbUniqueName");
    auto ctx = Restore(c_restore | c_dataRestore, {"101 2"});
    ASSERT_FALSE(ctx->LoadInstance().IsError());
    ASSERT_FALSE(ctx->PrepareRacContextForRestore().IsError());
    EXPECT_EQ(ctx->GetOracleProp()->m_uniqueDbName, "ORCLDB");
}

// The destination's database name: a failed read is reported naming it;
// not set, the name the instance's loading gave stands.
TEST_F(RacRestoreStepTest, DestinationDatabaseNameFailedOrNotSet)
{
    for (const long long answer : {readanswer::c_failed, readanswer::c_notSet}) {
        SCOPED_TRACE(answer);
        Fresh();
        auto ctx = Restore(c_restore | c_dataRestore, {"101 2"});
        ASSERT_FALSE(ctx->LoadInstance().IsError());
        ctx->GetOracleProp()->m_dbName = "LOADED";
        // The failure is armed at the call after those LoadInstance made, so it lands in the
        // restore step.
        Sim().Fail(call::OracleInstance::getDatabaseName,
                   static_cast<int>(Sim().Count(call::OracleInstance::getDatabaseName)) + 1, answer);
        const TAVError err = ctx->PrepareRacContextForRestore();
        SimFixture::ExpectArmedFaultsFired();
        const char* failure = "Query of instance property [getDatabaseName] failed.";
        ASSERT_TRUE(readanswer::EndedAsArmed(err, answer == readanswer::c_failed ? failure : nullptr));
        if (answer == readanswer::c_failed)
            continue;
        EXPECT_EQ(ctx->GetOracleProp()->m_dbName, "LOADED");
        EXPECT_EQ(ctx->GetOracleProp()->m_uniqueDbName, "ORCL_U");
    }
}

// Each platform call of a RAC restore's node list and restore step made to fail in turn.
TEST_F(RacRestoreStepTest, RestoreStepFaultSweep)
{
    FaultSweep sweep(
        [this] {
            LoadRacScenario();
            sim::JobManager().SetOption(c_jobId, c_optNoCatalog, int64_t{1});
            for (const char* path : {"101 2", "103 1"})
                sim::JobManager().AddPath(c_jobId, RP_STREAMS, path);
        },
        [this] {
            auto ctx = Rac(c_restore | c_dataRestore);
            ctx->SetInstanceId(c_racInstanceId);
            ctx->SetDstInstanceIdForTest(c_racInstanceId);
            ctx->SetRstTask(new EvRstTask(c_jobId, 0, nullptr, false));
            if (ctx->LoadInstance().IsError() || ctx->PrepareRacContextForRestore().IsError())
                return SweepOutcome::Failure();
            return SweepOutcome::Success(NodeList(*ctx) + " streams " + std::to_string(ctx->GetStreams()) + " " +
                                         ctx->GetOracleProp()->m_sid + " " + ctx->GetOracleProp()->m_uniqueDbName);
        });
    // The four host-name reads of a node's client may fail without failing the job, for the reason
    // given.
    const char* clientName = "a node's client name the server cannot give stays empty; the node still runs";
    for (const sim::CallName* name : {&call::KYClient::getNetworkHostname, &call::KYClient::getNetworkHostnameMangled,
                                      &call::KYClient::getShortName, &call::KYClient::getVHHostName})
        sweep.Tolerate(*name, clientName);
    sweep
        .Tolerate(call::EvRstTask::EvRstTask, "the test makes the task object itself")
        // The path list answers a failed read as an empty list, which selects
        // nothing: the job runs on this host's node.
        .TolerateLoss(call::EvRstTask::getFirstPath, "no selection: this host's node with 2 streams");
    // A restore keeps every node, so only local-only jobs need the list's own
    // look-up of this host's client (the first); the local-node step's is not tolerated.
    const char* listLookup = "a restore keeps every node whatever this host's client id";
    // The trailing 1 limits tolerance to the first client look-up and client-id read, which belong
    // to the list's own search; the local-node step's look-up is not tolerated.
    sweep.Tolerate(call::getCurrentClientId, listLookup)
        .Tolerate(call::KYClient::lookup, listLookup, 1)
        .Tolerate(call::KYClient::getClientId, listLookup, 1);
    // The sweep must reach more than ten calls.
    EXPECT_GT(sweep.Run(), 10u);
}

// On-demand discovery over a backup-initialised context: the subclient asks for 0 streams, and
// every node gets the given streams at priority 1 before the resource util is built.
class RacReserveResourcesTest : public RacContextPrepareTest {
protected:
    static constexpr unsigned long long c_discoverData = C::eJmDiscover | C::eJmDataPhase;

    // An on-demand style discovery: this host's node with `streams` at priority 1.
    std::unique_ptr<OpenRacContext> Discovery(unsigned long long extraMode, int streams)
    {
        auto ctx = InitializedRac(c_dataBackup);
        ctx->SetJobMode(c_discoverData | extraMode);
        ctx->SetOnDemand();
        ctx->SetSubclientStreams(0, 0);
        EXPECT_FALSE(ctx->FillInstanceList(c_racInstanceId).IsError());
        for (auto& node : ctx->Nodes()) {
            node.SetDataStreamNumber(streams);
            node.SetDataPriority(1);
        }
        EXPECT_FALSE(ctx->InitResourceUtil().IsError());
        return ctx;
    }
};

TEST_F(RacReserveResourcesTest, ReservationOutcomes)
{
    // One reservation, for node 101 with 3 data streams.
    auto ctx = Discovery(0, 3);
    ASSERT_FALSE(ctx->ReserveResources().IsError());
    ASSERT_EQ(sim::Rac().Reservations().size(), 1u);
    EXPECT_EQ(sim::Rac().Reservations()[0].instanceId, 101);
    EXPECT_EQ(sim::Rac().Reservations()[0].dataStreams, 3);

    // No node of a snapshot job has the data mover: the job goes on unreserved.
    Fresh();
    // A snapshot discovery makes no reservation request, raises no event, and does not fail.
    auto snapshot = Discovery(C::eJmSnapshot, 3);
    EXPECT_FALSE(snapshot->ReserveResources().IsError());
    EXPECT_EQ(sim::Rac().ReservationRequests(), 0);
    EXPECT_TRUE(EventIds().empty());

    // A refusal fails; there is no message to raise.
    Fresh();
    // A refused reservation fails with "DoReservation failed" and raises no event.
    sim::Rac().RefuseReservation(6);
    auto refused = Discovery(0, 3);
    TAVError err = refused->ReserveResources();
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(err.GetErrorStr(), "DoReservation failed");
    EXPECT_TRUE(EventIds().empty());

    // Fewer streams than the subclient asks for: raised with the allocation's message.
    Fresh();
    // One stream against a subclient asking for 4 fails with the below-threshold message, which is
    // also raised as the only event.
    auto short_ = Discovery(0, 1);
    short_->SetSubclientStreams(4, 0);
    // The util is built again so that it takes the new subclient count of 4.
    ASSERT_FALSE(short_->InitResourceUtil().IsError());
    err = short_->ReserveResources();
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(err.GetMessage().GetMessageID(), RacResourceUtil::c_msgBelowThreshold);
    EXPECT_EQ(EventIds(), std::vector<std::string>{sim::Hex(RacResourceUtil::c_msgBelowThreshold)});
}

// Each platform call of a RAC backup's preparation made to fail in turn.
TEST_F(RacContextPrepareTest, BackupPreparationFaultSweep)
{
    // The setup reloads the scenario; the run initialises and prepares the context, then folds the
    // node list, each node's client name and host name, streams, connection properties and backup
    // user role into one outcome text.
    FaultSweep sweep([this] { LoadRacScenario(); },
                     [this] {
                         auto ctx = Rac(c_dataBackup);
                         if (ctx->Initialize(eContextInitFull).IsError() || ctx->PrepareContext().IsError())
                             return SweepOutcome::Failure();
                         const OracleProp_t& prop = *ctx->GetOracleProp();
                         std::string names;
                         for (const auto& node : ctx->GetRacInstances()) {
                             KyOracleRacInstance copy = node;
                             names += " " + copy.GetClientName() + "/" + copy.GetClientHostName();
                         }
                         return SweepOutcome::Success(
                             NodeList(*ctx) + names + " streams " + std::to_string(ctx->GetStreams()) + " " +
                             prop.m_sid + " " + prop.m_connectService + " " + prop.m_dbName + " " + prop.m_oraVersion +
                             " role " + std::to_string(ctx->GetBackupUserRole()));
                     });
    // Building the task object answers nothing that the outcome depends on.
    sweep.Tolerate(call::EvBkpTask::EvBkpTask, "constructing the task object answers nothing");
    const char* clientName = "a node's client name the server cannot give stays empty; the node still runs";
    for (const sim::CallName* name : {&call::KYClient::getNetworkHostname, &call::KYClient::getNetworkHostnameMangled,
                                      &call::KYClient::getShortName, &call::KYClient::getVHHostName})
        sweep.TolerateLoss(*name, clientName);
    // The sweep must reach more than twenty calls.
    EXPECT_GT(sweep.Run(), 20u);
}

}  // namespace

}  // namespace raccontextpreparetest
