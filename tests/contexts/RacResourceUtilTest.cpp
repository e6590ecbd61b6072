/*
 * Tests of RacResourceUtil, which picks the RAC nodes that give streams to a job's data or log
 * phase, reserves those streams through a stored procedure and reads back the streams granted to
 * the job. The fixture registers a RAC instance and its subclient in the simulated application
 * manager and keeps the application id and instance object that every allocator built by Make
 * receives through SetParams. Most tests are tables of cases that start each case with Fresh(),
 * build an allocator, run one phase and compare the allocation map, the event message and the
 * calls the simulated server logged. Allocated and Arguments flatten the allocation map and
 * message arguments into plain values for those comparisons.
 */
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "appmgr/ApplicationId.h"
#include "appmgr/KYAppType.h"
#include "appmgr/OracleInstance.h"
#include "contexts/RacResourceUtil.h"
#include "msg/JobManager/GetOracleRACStreamInfoReq.h"
#include "tests/contexts/RacTestSupport.h"
#include "tests/support/ForgedText.h"

namespace {

// Passed to every allocator's Init; reservations and the job-control registration must carry
// exactly this id back.
const int64_t c_jobId = 4321;
const int64_t c_racInstanceId = 100;
const int64_t c_subclientId = 5;
// Switch names set through SetSwitch: the standby switch lets Data Guard roles and storage
// policies take part, and the two primary switches pick open primaries over standby nodes for the
// data and the log phase.
const char* const c_standbySwitch = "nORA_RUN_BACKUP_ON_STANDBY";
const char* const c_dataOnPrimarySwitch = "nORA_RUN_DATA_BACKUP_ON_PRIMARY";
const char* const c_logOnPrimarySwitch = "nORA_RUN_LOG_BACKUP_ON_PRIMARY";
// The Data Guard setting the allocator stores on the instance when it finds mixed roles among the
// nodes with streams.
const char* const c_roleBasedSetting = "Dataguard Client Rolebased backup";

// Keyed by instance id, so two nodes that share an instance id collapse into one entry here as in
// the allocator's own map.
typedef std::map<uint64_t, int32_t> Streams;  // instance id -> streams of a phase

class RacResourceUtilTest : public RacFixture {
protected:
    // Adds the RAC instance under the first client and its subclient, then builds the instance
    // object and application id (1, subclient) that Make hands to each allocator; the base data
    // must be in place first.
    void Populate() override
    {
        RacFixture::Populate();
        sim::AppMgr().AddInstance(c_racInstanceId, c_clients[0], KY_APPTYPE_ORACLE_RAC, "orcl");
        sim::AppMgr().AddSubclient(c_subclientId, c_racInstanceId);
        oracle.reset(new OracleInstance(c_racInstanceId));
        appId.reset(new ApplicationId(1, c_subclientId));
    }

    // An allocator of a backup (no thresholds) or a discovery run (with them).
    std::unique_ptr<RacResourceUtil> Make(bool data, bool log, bool snapshot, int32_t dataThreshold = 0,
                                          int32_t logThreshold = 0)
    {
        // Both thresholds zero select the short Init, so a case with threshold 0 runs without the
        // discovery arguments and without a threshold check.
        std::unique_ptr<RacResourceUtil> util(new RacResourceUtil(data, log, snapshot));
        // A single non-zero threshold is enough for the long Init, which then receives both
        // values, the other one as 0.
        if (dataThreshold || logThreshold)
            util->Init(&event, c_jobId, "token", 0, "vh.example.com", dataThreshold, logThreshold);
        else
            util->Init(&event, c_jobId, 0);
        // Set after Init; tests that need a missing application id or instance object call
        // SetParams again with nullptr.
        util->SetParams(appId.get(), oracle.get());
        return util;
    }

    // Every entry of the allocation map appears, even with a zero count in the asked phase, so a
    // node chosen only for the other phase shows up as 0.
    static Streams Allocated(const RacResourceUtil& util, bool logPhase)
    {
        Streams out;
        for (const auto& entry : util.GetStreamAllocation())
            out[entry.first.instanceId] = logPhase ? entry.second.logStreams : entry.second.dataStreams;
        return out;
    }

    // String form of each argument in order; an empty message gives an empty vector, which the
    // tables use for 'no arguments'.
    static std::vector<std::string> Arguments(const EvMessageContainer& message)
    {
        std::vector<std::string> out;
        for (const auto& value : message.GetArguments()->Values())
            out.push_back(value.ToString());
        return out;
    }

    // Leaves the result empty when the property was never written, so comparing with "" covers
    // both an unset and an empty property.
    std::string InstanceProperty(const char* key)
    {
        std::string value;
        sim::AppMgr().ReadProperty("instance", c_racInstanceId, key, value);
        return value;
    }

    std::unique_ptr<OracleInstance> oracle;
    std::unique_ptr<ApplicationId> appId;
};

// Which nodes give streams to a data backup: by status, Data Guard role and
// the switches, ordered by priority.
TEST_F(RacResourceUtilTest, NodeChoiceByStatusRoleAndPriority)
{
    // One row per scenario: the switches, the Data Guard setting stored before the run, the nodes,
    // and the expected chosen streams plus the setting and role properties afterwards.
    struct Case {
        const char* name;
        bool standby;
        bool onPrimary;
        const char* dataGuardSetting;  // null: not set
        std::vector<NodeDescription> nodes;
        Streams chosen;
        const char* settingAfter;
        const char* roleAfter;
    };
    // First row as an example: nodes 1 (read-write, 2 streams), 2 (mounted, 1) and 6 (read-only,
    // 4) are chosen; 3 (shut down), 4 (started), 5 (read-only with apply but 0 streams) and 7
    // (status 97, outside the enum) are left out.
    const std::vector<Case> cases = {
        // clang-format off
        // {name, standby switch, run on primary, stored setting,
        //  nodes {instance, client, status, role, streams, priority},
        //  streams chosen by instance, setting after, role after}
        {"status decides",                                   false, false, nullptr,
         {{1, 11, eRacInstReadWrite, "", 2, 2}, {2, 12, eRacInstMounted, "", 1, 1}, {3, 13, eRacInstShutdown, "", 3, 0},
          {4, 11, eRacInstStarted, "", 1, 0}, {5, 12, eRacInstReadOnlyWithApply, "", 0, 0},
          {6, 13, eRacInstReadOnly, "", 4, 3}, {7, 11, static_cast<OracleRACInstaneStatus>(97), "", 1, 0}},
         {{1, 2}, {2, 1}, {6, 4}}, "",                 ""},
        {"roles ignored without the standby switch",         false, false, nullptr,
         {{1, 11, eRacInstReadWrite, "PRIMARY", 2, 1}, {2, 12, eRacInstMounted, "PHYSICAL STANDBY", 2, 1}},
         {{1, 2}, {2, 2}},         "",                 ""},
        {"mixed roles back up on the standby nodes",         true,  false, nullptr,
         {{1, 11, eRacInstReadWrite, "PRIMARY", 2, 1}, {2, 12, eRacInstMounted, "PHYSICAL STANDBY", 1, 2},
          {3, 13, eRacInstReadOnlyWithApply, "PHYSICAL STANDBY", 3, 1}},
         {{2, 1}, {3, 3}},         c_roleBasedSetting, "PHYSICAL STANDBY"},
        {"mixed roles back up on open primaries",            true,  true,  nullptr,
         {{1, 11, eRacInstReadWrite, "PRIMARY", 2, 1}, {2, 12, eRacInstMounted, "PRIMARY", 1, 2},
          {3, 13, eRacInstReadWrite, "PHYSICAL STANDBY", 3, 1}},
         {{1, 2}},                 c_roleBasedSetting, ""},
        {"one node with streams keeps its role",             true,  false, nullptr,
         {{1, 11, eRacInstReadWrite, "PRIMARY", 2, 1}, {2, 12, eRacInstMounted, "PHYSICAL STANDBY", 0, 1}},
         {{1, 2}},                 "",                 ""},
        {"role-based setting marks the roles mixed",         true,  false, "set before",
         {{1, 11, eRacInstReadWrite, "PRIMARY", 2, 1}, {2, 12, eRacInstReadWrite, "PRIMARY", 2, 1},
          {3, 13, eRacInstMounted, "", 2, 1}},
         {{3, 2}},                 "set before",       "PHYSICAL STANDBY"},
        // The stored setting marks the roles mixed, but one node alone decides nothing.
        {"role-based setting with one node holding streams", true,  false, "set before",
         {{1, 11, eRacInstReadWrite, "PRIMARY", 2, 1}, {2, 12, eRacInstMounted, "PHYSICAL STANDBY", 0, 1}},
         {{1, 2}},                 "set before",       ""},
        // clang-format on
    };
    // Each row starts from Fresh() so properties and switches written by the previous row cannot
    // leak into it.
    for (const Case& c : cases) {
        Fresh();
        SetSwitch(c_standbySwitch, c.standby);
        SetSwitch(c_dataOnPrimarySwitch, c.onPrimary);
        // With a null setting the property stays unwritten, which is the 'not set' state the rows
        // compare against.
        if (c.dataGuardSetting)
            sim::AppMgr().FindInstance(c_racInstanceId)->Set("dataGuardBackupSetting", c.dataGuardSetting);
        auto util = Make(true, false, false);
        EvMessageContainer message;
        // A success returns 0 and leaves the message at id 0; any message id here would mean the
        // allocation reported a problem.
        EXPECT_EQ(util->AllocateDataInstances(Nodes(c.nodes), message), 0) << c.name;
        EXPECT_EQ(message.GetMessageID(), 0) << c.name;
        // Compared in the data phase only, since Make built a data-only allocator.
        EXPECT_EQ(Allocated(*util, false), c.chosen) << c.name;
        EXPECT_EQ(InstanceProperty("dataGuardBackupSetting"), c.settingAfter) << c.name;
        EXPECT_EQ(InstanceProperty("databaseRole"), c.roleAfter) << c.name;

        // The working copy holds the nodes with streams, lowest priority first.
        const auto& working = util->GetDataInstances();
        // Beyond the chosen counts, the working list the allocator keeps must itself be ordered by
        // data priority.
        EXPECT_TRUE(std::is_sorted(working.begin(), working.end(), KyOracleRacInstance::CompareDataPriority()))
            << c.name;
        // No node with zero data streams may remain in the working list, whatever its status or
        // role.
        EXPECT_EQ(std::count_if(working.begin(), working.end(), IsDataStreamZero), 0) << c.name;
    }
}

// Node 2 is a standby with 5 data streams but 1 log stream; with the log primary switch on, only
// primary node 1 and its 2 log streams are chosen.
TEST_F(RacResourceUtilTest, LogPhaseUsesLogCountsAndSwitch)
{
    SetSwitch(c_standbySwitch, true);
    SetSwitch(c_dataOnPrimarySwitch, false);
    // Set while the data primary switch is off, so the log phase must read its own switch rather
    // than the data one.
    SetSwitch(c_logOnPrimarySwitch, true);
    auto util = Make(false, true, false);
    EvMessageContainer message;
    const auto nodes = Nodes(
        {{1, 11, eRacInstReadWrite, "PRIMARY", 0, 0, 2, 2}, {2, 12, eRacInstMounted, "PHYSICAL STANDBY", 5, 0, 1, 1}});
    EXPECT_EQ(util->AllocateLogInstances(nodes, message), 0);
    EXPECT_EQ(Allocated(*util, true), (Streams{{1, 2}}));
    // Node 1 has a map entry from the log phase, and its data count must stay at the 0 it was
    // described with.
    EXPECT_EQ(Allocated(*util, false), (Streams{{1, 0}})) << "the data side stays untouched";
    ASSERT_EQ(util->GetLogInstances().size(), 1u);
}

// Two nodes with instance id 7 on clients 11 and 12 yield one map entry: the first node's client
// and the last node's count.
TEST_F(RacResourceUtilTest, OneMapEntryPerInstance)
{
    auto util = Make(true, false, false);
    EvMessageContainer message;
    const auto nodes = Nodes({{7, 11, eRacInstReadWrite, "", 2, 1}, {7, 12, eRacInstReadWrite, "", 5, 2}});
    EXPECT_EQ(util->AllocateDataInstances(nodes, message), 0);
    ASSERT_EQ(util->GetStreamAllocation().size(), 1u);
    const auto& entry = *util->GetStreamAllocation().begin();
    EXPECT_EQ(entry.first.clientId, 11u) << "the client of the first";
    EXPECT_EQ(entry.second.dataStreams, 5) << "the count of the last";
}

// A phase's streams add up to a signed 32-bit total: a sum that it cannot
// hold fails the allocation rather than wrapping (to a total below the
// threshold, or to a reservation the grant's total could not hold).
TEST_F(RacResourceUtilTest, PhaseStreamsAddUpToAStreamCount)
{
    // Each row sums two node counts for one phase; the second row puts the threshold at INT32_MAX
    // so the long Init and its threshold check run too.
    const struct {
        const char* name;
        bool logPhase;
        int32_t threshold;
        int32_t first;
        int32_t second;
        const char* failure;  // null: allocated
    } cases[] = {
        {"the most a total holds", false, 0, INT32_MAX - 1, 1, nullptr},
        {"the most a total holds, with a threshold", false, INT32_MAX, INT32_MAX - 1, 1, nullptr},
        {"one more", false, 0, INT32_MAX, 1,
         "Streams of the RAC nodes for the data phase add up to 2147483648, which a stream count cannot hold."},
        {"one more, with a threshold", false, 5, INT32_MAX, 1,
         "Streams of the RAC nodes for the data phase add up to 2147483648, which a stream count cannot hold."},
        {"two of the most in the log phase", true, 0, INT32_MAX, INT32_MAX,
         "Streams of the RAC nodes for the log phase add up to 4294967294, which a stream count cannot hold."},
    };
    // Loop over the rows; SCOPED_TRACE tags every failure with the row name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the phase under test gets the threshold; the other phase's threshold stays 0.
        auto util = c.logPhase ? Make(false, true, false, 0, c.threshold) : Make(true, false, false, c.threshold, 0);
        // The counts go to the phase under test and the other phase gets zeros, so only one sum
        // can overflow.
        const int32_t data[] = {c.logPhase ? 0 : c.first, c.logPhase ? 0 : c.second};
        const int32_t log[] = {c.logPhase ? c.first : 0, c.logPhase ? c.second : 0};
        // The eight fields are instance, client, status, role, data streams, data priority, log
        // streams and log priority.
        const auto nodes = Nodes({{1, 11, eRacInstReadWrite, "", data[0], 1, log[0], 1},
                                  {2, 12, eRacInstReadWrite, "", data[1], 2, log[1], 2}});
        EvMessageContainer message;
        const int result =
            c.logPhase ? util->AllocateLogInstances(nodes, message) : util->AllocateDataInstances(nodes, message);
        // INT32_MAX - 1 + 1 equals INT32_MAX and fits; INT32_MAX + 1 gives 2147483648 and must
        // fail with -1.
        EXPECT_EQ(result, c.failure ? -1 : 0);
        if (!c.failure) {
            EXPECT_EQ(message.GetMessageID(), 0);
            EXPECT_EQ(Allocated(*util, c.logPhase), (Streams{{1, c.first}, {2, c.second}}));
            continue;
        }
        // An overflow reports through the plain text message, with the whole sentence as its only
        // argument.
        EXPECT_EQ(message.GetMessageID(), RacResourceUtil::c_msgText);
        EXPECT_EQ(Arguments(message), std::vector<std::string>{c.failure});
    }
}

// A data total below the threshold fails with the total, the phase name and the threshold as
// arguments, in that order.
TEST_F(RacResourceUtilTest, PhaseThreshold)
{
    const struct {
        const char* name;
        bool snapshot;
        int32_t threshold;
        std::vector<NodeDescription> nodes;
        int result;
        std::vector<std::string> arguments;
    } cases[] = {
        {"reached", false, 3, {{1, 11, eRacInstReadWrite, "", 2, 1}, {2, 12, eRacInstMounted, "", 1, 1}}, 0, {}},
        {"below",
         false,
         5,
         {{1, 11, eRacInstReadWrite, "", 2, 1}, {2, 12, eRacInstMounted, "", 1, 1}},
         -1,
         {"3", "data", "5"}},
        {"all nodes started only", false, 1, {{1, 11, eRacInstStarted, "", 2, 1}}, -1, {"0", "data", "1"}},
        {"snapshot never checks", true, 5, {{1, 11, eRacInstReadWrite, "", 2, 1}}, 0, {}},
    };
    for (const auto& c : cases) {
        // Client 11 gets the data mover software so the snapshot row passes that check and reaches
        // the threshold rule.
        sim::Rac().SetPlatformTypes(11, sim::SimRac::c_dataMoverType);
        // The log threshold 9 only selects the long Init; the data-only allocator never checks it.
        auto util = Make(true, false, c.snapshot, c.threshold, 9);
        EvMessageContainer message;
        EXPECT_EQ(util->AllocateDataInstances(Nodes(c.nodes), message), c.result) << c.name;
        EXPECT_EQ(message.GetMessageID(), c.result ? RacResourceUtil::c_msgBelowThreshold : 0) << c.name;
        EXPECT_EQ(Arguments(message), c.arguments) << c.name;
    }
    // The log phase reads its own threshold and names its phase.
    auto util = Make(false, true, false, 1, 4);
    EvMessageContainer message;
    EXPECT_EQ(util->AllocateLogInstances(Nodes({{1, 11, eRacInstReadWrite, "", 0, 0, 3, 1}}), message), -1);
    EXPECT_EQ(Arguments(message), (std::vector<std::string>{"3", "log", "4"}));
}

// Snapshot jobs need the data mover on a node's client: rows vary which clients have it and which
// phase runs.
TEST_F(RacResourceUtilTest, SnapshotNeedsTheDataMoverSoftware)
{
    const std::string noDataMover =
        "Quayhost has not been installed in any of the RAC nodes. Therefore cannot continue with snap backup";
    const struct {
        const char* name;
        bool logPhase;
        bool dataPhaseToo;
        std::vector<uint64_t> withDataMover;
        int result;
        int32_t messageId;
        std::vector<std::string> arguments;
        Streams chosen;
    } cases[] = {
        {"some nodes have it", false, false, {12}, 0, 0, {}, {{2, 1}}},
        {"none has it (data)", false, false, {}, -1, RacResourceUtil::c_msgNoDataMover, {}, {}},
        {"none has it (log)", true, false, {}, -1, RacResourceUtil::c_msgNodeFailure, {"orcl2", noDataMover}, {}},
        {"log phase of a data job is not checked", true, true, {}, 0, 0, {}, {{1, 2}, {2, 1}}},
    };
    for (const auto& c : cases) {
        Fresh();
        for (uint64_t client : c.withDataMover)
            sim::Rac().SetPlatformTypes(client, sim::SimRac::c_dataMoverType);
        sim::Rac().SetPlatformTypes(11, 1);  // other software only
        // The data flag is on unless only the log phase runs; the last row sets both flags.
        auto util = Make(!c.logPhase || c.dataPhaseToo, c.logPhase, true);
        EvMessageContainer message;
        const auto nodes =
            Nodes({{1, 11, eRacInstReadWrite, "", 2, 1, 2, 1}, {2, 12, eRacInstMounted, "", 1, 2, 1, 2}});
        const int result =
            c.logPhase ? util->AllocateLogInstances(nodes, message) : util->AllocateDataInstances(nodes, message);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(message.GetMessageID(), c.messageId) << c.name;
        EXPECT_EQ(Arguments(message), c.arguments) << c.name;
        EXPECT_EQ(Allocated(*util, c.logPhase), c.chosen) << c.name;
    }
}

// The platform lookup fails during the allocation, with 2 as the second argument to Fail; the
// expected message names client 12, and node 1's entry, made before, must survive.
TEST_F(RacResourceUtilTest, PlatformInfoFailureStopsTheAllocation)
{
    for (const bool logPhase : {false, true}) {
        Fresh();
        sim::Rac().SetPlatformTypes(11, sim::SimRac::c_dataMoverType);
        Sim().Fail(sim::call::KYClient::getORdPlatformTypes, 2);
        // Thresholds 10 and 10 select the long Init, and the failure must win over the threshold
        // check that would also fail.
        auto util = Make(!logPhase, logPhase, true, 10, 10);
        EvMessageContainer message;
        const auto nodes =
            Nodes({{1, 11, eRacInstReadWrite, "", 2, 1, 2, 1}, {2, 12, eRacInstMounted, "", 1, 2, 1, 2}});
        const int result =
            logPhase ? util->AllocateLogInstances(nodes, message) : util->AllocateDataInstances(nodes, message);
        EXPECT_EQ(result, -1);
        EXPECT_EQ(message.GetMessageID(), RacResourceUtil::c_msgNodeFailure);
        // The expected texts of the two phases differ in spacing before the word client; the
        // comparison is exact, so each must match its phase.
        EXPECT_EQ(Arguments(message),
                  (std::vector<std::string>{"orcl2", logPhase ? "Failed to get the platform info from Varnhub "
                                                                "database for  client Id [12]"
                                                              : "Failed to get the platform info from Varnhub "
                                                                "database for client Id [12]"}));
        EXPECT_EQ(Allocated(*util, logPhase), (Streams{{1, 2}})) << "the entries before stay";
    }
}

// The node's name in a failure's event message is the server's text: it goes
// to the event in its shown form.
TEST_F(RacResourceUtilTest, NodeNameInTheFailureMessageIsShown)
{
    // Rows cover both failure paths that name a node: an unread platform lookup in either phase
    // and a log phase with no data mover.
    const struct {
        const char* name;
        bool logPhase;
        bool platformInfoFails;
    } cases[] = {
        {"platform info unread (data)", false, true},
        {"platform info unread (log)", true, true},
        {"no node has the data mover (log)", true, false},
    };
    for (const auto& c : cases) {
        Fresh();
        sim::Rac().SetPlatformTypes(11, sim::SimRac::c_dataMoverType);
        if (c.platformInfoFails)
            Sim().Fail(sim::call::KYClient::getORdPlatformTypes, 2);
        auto util = Make(!c.logPhase, c.logPhase, true);
        EvMessageContainer message;
        // Node 2 carries forged::c_text as its name; node 1 is the client with the data mover.
        auto nodes = Nodes(
            {{1, 11, eRacInstReadWrite, "", 2, 1, 2, 1}, {2, 12, eRacInstMounted, "", 1, 2, 1, 2, forged::c_text}});
        // Without the lookup failure, node 1 is dropped so the only node left, on client 12, lacks
        // the data mover and the log phase fails on it.
        if (!c.platformInfoFails)
            nodes.erase(nodes.begin());
        const int result =
            c.logPhase ? util->AllocateLogInstances(nodes, message) : util->AllocateDataInstances(nodes, message);
        EXPECT_EQ(result, -1) << c.name;
        EXPECT_EQ(message.GetMessageID(), RacResourceUtil::c_msgNodeFailure) << c.name;
        ASSERT_EQ(Arguments(message).size(), 2u) << c.name;
        // The name must reach the message as forged::c_shown, not as the raw text the node held.
        EXPECT_EQ(Arguments(message)[0], forged::c_shown) << c.name;
    }
}

// The subclient's archive group follows the storage policy of the chosen client's application, per
// phase.
TEST_F(RacResourceUtilTest, StoragePolicyFollowsTheClientsApplication)
{
    struct Case {
        const char* name;
        bool logPhase;
        const char* currentGroup;  // null: the subclient has none
        int32_t policy;            // 0: the client has none
        bool withAppId;
        const char* groupAfter;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {"data policy changed", false, "2", 3, true, "3", {sim::Hex(RacResourceUtil::c_eventDataPolicyChanged)}},
        {"log policy changed", true, "2", 4, true, "4", {sim::Hex(RacResourceUtil::c_eventLogPolicyChanged)}},
        {"already in line", false, "3", 3, true, "3", {}},
        {"no real policy", false, "2", 1, true, "2", {}},
        {"no application id", false, "2", 3, false, "2", {}},
        {"client without policy", false, "2", 0, true, "2", {}},
        {"subclient without group", false, nullptr, 3, true, nullptr, {}},
    };
    for (const Case& c : cases) {
        Fresh();
        SetSwitch(c_standbySwitch, true);
        // The log phase uses the index archive group and the data phase the data archive group.
        const char* key = c.logPhase ? "indexArchiveGroup" : "dataArchiveGroup";
        if (c.currentGroup)
            sim::AppMgr().FindSubclient(c_subclientId)->Set(key, c.currentGroup);
        // Policy 0 means no policy is configured for client 12.
        if (c.policy)
            sim::Rac().SetStoragePolicy(12, c.logPhase, c.policy);
        auto util = Make(!c.logPhase, c.logPhase, false);
        // Replacing the application id with nullptr must still allow the allocation while leaving
        // the group alone.
        if (!c.withAppId)
            util->SetParams(nullptr, oracle.get());
        EvMessageContainer message;
        // The first node able to back up with streams names the client.
        const auto nodes = Nodes({{1, 11, eRacInstShutdown, "", 2, 1, 2, 1},
                                  {2, 12, eRacInstMounted, "", 1, 2, 1, 2},
                                  {3, 13, eRacInstReadWrite, "", 1, 2, 1, 2}});
        EXPECT_EQ(c.logPhase ? util->AllocateLogInstances(nodes, message) : util->AllocateDataInstances(nodes, message),
                  0)
            << c.name;
        std::string group;
        // A null expected group means the property must still be missing afterwards, not merely
        // empty.
        const bool hasGroup = sim::AppMgr().ReadProperty("subclient", c_subclientId, key, group);
        EXPECT_EQ(hasGroup, c.groupAfter != nullptr) << c.name;
        if (c.groupAfter) {
            EXPECT_EQ(group, c.groupAfter) << c.name;
        }
        std::vector<std::string> events;
        for (const auto& call : Sim().CallsTo(sim::call::EvEvent::InfoEvent))
            events.push_back(call.args.at(0));
        EXPECT_EQ(events, c.events) << c.name;
        const auto policyCalls = Sim().CallsTo(c.logPhase ? sim::call::ApplicationTypeOracle::getLogStoragePolicy
                                                          : sim::call::ApplicationTypeOracle::getDataStoragePolicy);
        // Exactly one policy query per row, even for the rows that change nothing, and always for
        // client 12.
        ASSERT_EQ(policyCalls.size(), 1u) << c.name;
        EXPECT_EQ(policyCalls[0].args, (std::vector<std::string>{"12", "22"})) << c.name;
    }
}

// With the standby switch off, a primary and a standby node are both used without the policy or
// Data Guard queries.
TEST_F(RacResourceUtilTest, StandbySwitchOffSkipsRolesAndPolicy)
{
    SetSwitch(c_standbySwitch, false);
    sim::Rac().SetStoragePolicy(11, false, 3);
    auto util = Make(true, false, false);
    EvMessageContainer message;
    EXPECT_EQ(util->AllocateDataInstances(Nodes({{1, 11, eRacInstReadWrite, "PRIMARY", 2, 1},
                                                 {2, 12, eRacInstMounted, "PHYSICAL STANDBY", 2, 1}}),
                                          message),
              0);
    EXPECT_EQ(Sim().Count(sim::call::ApplicationTypeOracle::getDataStoragePolicy), 0u);
    EXPECT_EQ(Sim().Count(sim::call::OracleInstance::getDataGuardBackupSetting), 0u);
}

// Without an instance object the role rules still pick the standby node 2, and none of the
// instance property calls is made.
TEST_F(RacResourceUtilTest, RoleRulesWithoutAnInstanceObject)
{
    SetSwitch(c_standbySwitch, true);
    auto util = Make(true, false, false);
    util->SetParams(appId.get(), nullptr);
    EvMessageContainer message;
    EXPECT_EQ(util->AllocateDataInstances(Nodes({{1, 11, eRacInstReadWrite, "PRIMARY", 2, 1},
                                                 {2, 12, eRacInstMounted, "PHYSICAL STANDBY", 2, 1}}),
                                          message),
              0);
    EXPECT_EQ(Allocated(*util, false), (Streams{{2, 2}}));
    namespace call = sim::call;
    EXPECT_EQ(Sim().Count(call::OracleInstance::getDataGuardBackupSetting) +
                  Sim().Count(call::OracleInstance::setDataGuardBackupSetting) +
                  Sim().Count(call::OracleInstance::getDatabaseRole) +
                  Sim().Count(call::OracleInstance::setDatabaseRole),
              0u);
}

// A Data Guard setting or database role that could not be read would pick
// other nodes: the allocation fails, naming the read. A refused update and a
// storage policy the server answers no for (it answers alike for a client
// without one) are only logged; the subclient keeps its policy.
TEST_F(RacResourceUtilTest, FailedInstanceCalls)
{
    namespace call = sim::call;
    // A failed read of the setting or the role fails the allocation with the read's name; writes,
    // the policy read and the archive group calls are only logged.
    const struct {
        const sim::CallName& call;
        const char* failure;  // null: only logged
        bool policyChanged;
    } cases[] = {
        {call::OracleInstance::getDataGuardBackupSetting,
         "Query of instance property [getDataGuardBackupSetting] failed.", false},
        {call::OracleInstance::setDataGuardBackupSetting, nullptr, true},
        {call::OracleInstance::getDatabaseRole, "Query of instance property [getDatabaseRole] failed.", false},
        {call::OracleInstance::setDatabaseRole, nullptr, true},
        {call::ApplicationTypeOracle::getDataStoragePolicy, nullptr, false},
        {call::ApplicationId::getArchiveGroup, nullptr, false},
        {call::ApplicationId::setArchiveGroup, nullptr, false},
    };
    // Each row fails one named call on a fresh server with a policy of 3 for client 12 and a group
    // of 2.
    for (const auto& c : cases) {
        Fresh();
        SetSwitch(c_standbySwitch, true);
        sim::Rac().SetStoragePolicy(12, false, 3);
        sim::AppMgr().FindSubclient(c_subclientId)->Set("dataArchiveGroup", "2");
        Sim().Fail(c.call);
        auto util = Make(true, false, false);
        EvMessageContainer message;
        const int answer = util->AllocateDataInstances(
            Nodes({{1, 11, eRacInstReadWrite, "PRIMARY", 2, 1}, {2, 12, eRacInstMounted, "PHYSICAL STANDBY", 2, 1}}),
            message);
        // A failing read gives -1 and one text argument naming the call.
        if (c.failure) {
            EXPECT_EQ(answer, -1) << c.call;
            EXPECT_EQ(message.GetMessageID(), RacResourceUtil::c_msgText) << c.call;
            ASSERT_EQ(message.GetArguments()->Count(), 1u) << c.call;
            EXPECT_EQ(message.GetArguments()->Values()[0].text, c.failure) << c.call;
        } else {
            // A logged failure still picks standby node 2 with its 2 streams.
            EXPECT_EQ(answer, 0) << c.call;
            EXPECT_EQ(Allocated(*util, false), (Streams{{2, 2}})) << c.call;
        }
        // The policy change event still comes when only a property write fails, and never when the
        // policy or group calls fail.
        EXPECT_EQ(Sim().Count(call::EvEvent::InfoEvent), c.policyChanged ? 1u : 0u) << c.call;
    }
}

// Reservation and grant tests share a three-node set.
class RacReservationTest : public RacResourceUtilTest {
protected:
    // Listed out of id order on purpose: 303 (1 data, 2 log), 101 (3 data, 0 log) and 202 (shut
    // down, no data streams).
    std::vector<KyOracleRacInstance> ThreeNodes()
    {
        return Nodes({{303, 13, eRacInstReadWrite, "", 1, 1, 2, 3},
                      {101, 11, eRacInstReadWrite, "", 3, 2, 0, 0},
                      {202, 12, eRacInstShutdown, "", 2, 0, 2, 0}});
    }
};

// Node 202 is left out, and the reservation lists 101 then 303, each once with both phase counts,
// in a single stored procedure call.
TEST_F(RacReservationTest, ReservationSendsEachNodeOnceInInstanceOrder)
{
    auto util = Make(true, true, false);
    EvMessageContainer message;
    const bool preview = false;
    // Preview off, so the list goes to the simulated reserve procedure.
    ASSERT_EQ(util->DoReservation(ThreeNodes(), message, preview), 0);
    const auto& sent = sim::Rac().Reservations();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].instanceId, 101);
    EXPECT_EQ(sent[0].clientId, 11);
    EXPECT_EQ(sent[0].dataStreams, 3);
    EXPECT_EQ(sent[0].logStreams, 0);
    EXPECT_EQ(sent[1].instanceId, 303);
    EXPECT_EQ(sent[1].dataStreams, 1);
    EXPECT_EQ(sent[1].logStreams, 2);
    for (const auto& entry : sent)
        EXPECT_EQ(entry.jobId, c_jobId);
    const auto calls = Sim().CallsTo(sim::call::App_ExecuteSP::executeStoredProcedure);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args.at(0), sim::Hex(sim::SimRac::c_reserveProcedure));
}

// Ids above 32 bits, 2^40 + 7 for the instance, 2^33 + 1 for the client and 2^35 + 3 for the job,
// must pass unchanged through the reservation and the grant readback.
TEST_F(RacReservationTest, IdsStayWhole)
{
    const uint64_t bigInstance = (1ULL << 40) + 7;
    const uint64_t bigClient = (1ULL << 33) + 1;
    sim::AppMgr().AddClient(bigClient, "big", "big.example.com");
    // Built directly without SetParams, so neither the application id nor the instance object is
    // needed for a reservation.
    std::unique_ptr<RacResourceUtil> util(new RacResourceUtil(true, false, false));
    util->Init(&event, (1LL << 35) + 3, 0);
    EvMessageContainer message;
    const bool preview = false;
    ASSERT_EQ(util->DoReservation(Nodes({{bigInstance, bigClient, eRacInstReadWrite, "", 2, 1}}), message, preview), 0);
    ASSERT_EQ(sim::Rac().Reservations().size(), 1u);
    const auto& entry = sim::Rac().Reservations()[0];
    EXPECT_EQ(entry.jobId, (1LL << 35) + 3);
    EXPECT_EQ(static_cast<uint64_t>(entry.instanceId), bigInstance);
    EXPECT_EQ(static_cast<uint64_t>(entry.clientId), bigClient);

    // Grants 2 data streams to the same job and node so that LoadReservation has something to read
    // back.
    sim::Rac().Grant((1LL << 35) + 3, false, static_cast<int64_t>(bigInstance), static_cast<int64_t>(bigClient), 2);
    std::vector<uint64_t> ids, streams;
    ASSERT_EQ(util->LoadReservation(ids, streams, message, preview), 0);
    EXPECT_EQ(ids, (std::vector<uint64_t>{bigInstance}));
}

// The reservation outcome depends on preview, the server's answer, the executor and a failing
// allocation that comes before it.
TEST_F(RacReservationTest, ReservationOutcomes)
{
    struct Case {
        const char* name;
        bool preview;
        int refusal;        // scripted answer of the procedure
        bool failCall;      // the executor itself fails
        int32_t threshold;  // of the data phase
        int result;
        int32_t messageId;
        int requests;  // reservation requests the server saw
        size_t entries;
    };
    const std::vector<Case> cases = {
        {"granted", false, 0, false, 0, 0, 0, 1, 2},
        {"preview sends an empty list", true, 0, false, 0, 0, 0, 1, 0},
        {"refused", false, 5, false, 0, -1, 0, 1, 0},
        {"executor fails", false, 0, true, 0, -1, 0, 0, 0},
        {"allocation fails first", false, 0, false, 9, -1, RacResourceUtil::c_msgBelowThreshold, 0, 0},
        {"preview allocation fails too", true, 0, false, 9, -1, RacResourceUtil::c_msgBelowThreshold, 0, 0},
    };
    for (const Case& c : cases) {
        Fresh();
        if (c.refusal)
            sim::Rac().RefuseReservation(c.refusal);
        if (c.failCall)
            Sim().Fail(sim::call::App_ExecuteSP::executeStoredProcedure);
        // A log threshold of 1 goes with a data threshold of 9; the log total of 2 passes it.
        auto util = Make(true, true, false, c.threshold, c.threshold ? 1 : 0);
        EvMessageContainer message;
        EXPECT_EQ(util->DoReservation(ThreeNodes(), message, c.preview), c.result) << c.name;
        EXPECT_EQ(message.GetMessageID(), c.messageId) << c.name;
        EXPECT_EQ(sim::Rac().ReservationRequests(), c.requests) << c.name;
        EXPECT_EQ(sim::Rac().Reservations().size(), c.entries) << c.name;
        if (c.failCall) {
            EXPECT_EQ(Sim().Count(sim::call::App_ExecuteSP::executeStoredProcedure), 1u) << c.name;
        }
    }
}

// A node shut down and a node with zero streams leave nothing to reserve, yet the request is still
// sent once with an empty list.
TEST_F(RacReservationTest, NoNodeWithStreamsSendsAnEmptyReservation)
{
    auto util = Make(true, false, false);
    EvMessageContainer message;
    const bool preview = false;
    EXPECT_EQ(util->DoReservation(Nodes({{1, 11, eRacInstShutdown, "", 2, 1}, {2, 12, eRacInstReadWrite, "", 0, 1}}),
                                  message, preview),
              0);
    EXPECT_EQ(sim::Rac().ReservationRequests(), 1);
    EXPECT_TRUE(sim::Rac().Reservations().empty());
}

// Reads the granted streams of one job and phase back into the caller's vectors, appending after
// anything already in them.
TEST_F(RacReservationTest, GrantReadBack)
{
    struct Case {
        const char* name;
        bool logPhase;
        bool preview;
        std::vector<std::vector<int64_t>> grants;  // instance, client, streams
        int refusal;
        std::vector<uint64_t> idsBefore;
        int result;
        std::vector<uint64_t> ids;
        std::vector<uint64_t> streams;
    };
    // The most the job's signed 32-bit stream count holds.
    const int64_t c_max = INT32_MAX;
    const std::vector<Case> cases = {
        {"data grant", false, false, {{101, 11, 2}, {303, 13, 1}}, 0, {}, 0, {101, 303}, {2, 1}},
        {"log grant", true, false, {{202, 12, 4}}, 0, {}, 0, {202}, {4}},
        {"appended after the caller's", false, false, {{101, 11, 2}}, 0, {7}, 0, {7, 101}, {0, 2}},
        {"grant of nothing", false, false, {}, 0, {}, -1, {}, {}},
        {"granted zero streams", false, false, {{101, 11, 0}, {303, 13, 0}}, 0, {}, -1, {101, 303}, {0, 0}},
        {"a negative grant is none", false, false, {{101, 11, -2}}, 0, {}, -1, {101}, {0}},
        {"a negative grant beside a grant", true, false, {{101, 11, -1}, {303, 13, 3}}, 0, {}, 0, {101, 303}, {0, 3}},
        {"the largest total", false, false, {{101, 11, c_max - 1}, {303, 13, 1}}, 0, {}, 0, {101, 303}, {c_max - 1, 1}},
        {"a total beyond the stream count", false, false, {{101, 11, c_max}, {303, 13, 1}}, 0, {}, -1, {}, {}},
        {"refused", false, false, {{101, 11, 2}}, 3, {}, -1, {}, {}},
        {"data preview asks nothing and fails", false, true, {{101, 11, 2}}, 0, {}, -1, {}, {}},
        {"log preview asks nothing and succeeds", true, true, {{101, 11, 2}}, 0, {}, 0, {}, {}},
        {"preview with the caller's streams", false, true, {}, 0, {5}, 0, {5}, {3}},
    };
    for (const Case& c : cases) {
        Fresh();
        for (const auto& g : c.grants)
            sim::Rac().Grant(c_jobId, c.logPhase, g[0], g[1], g[2]);
        // Grants to the other phase and to another job must never show up among the ids read back.
        sim::Rac().Grant(c_jobId, !c.logPhase, 999, 11, 8);     // the other phase's grant
        sim::Rac().Grant(c_jobId + 1, c.logPhase, 998, 11, 8);  // another job's
        if (c.refusal)
            sim::Rac().RefuseGrantQuery(c.refusal);
        auto util = Make(!c.logPhase, c.logPhase, false);
        std::vector<uint64_t> ids = c.idsBefore;
        // Caller entries start with 3 streams in a preview and 0 otherwise, so the last row passes
        // on the caller's own streams.
        std::vector<uint64_t> streams(c.idsBefore.size(), c.preview ? 3 : 0);
        EvMessageContainer message;
        EXPECT_EQ(util->LoadReservation(ids, streams, message, c.preview), c.result) << c.name;
        // Any failure, from an empty grant to a refusal or an overflow, reports the no-grant
        // message.
        EXPECT_EQ(message.GetMessageID(), c.result ? RacResourceUtil::c_msgNoGrant : 0) << c.name;
        EXPECT_EQ(ids, c.ids) << c.name;
        EXPECT_EQ(streams, c.streams) << c.name;
        EXPECT_EQ(Sim().Count(sim::call::App_ExecuteSP::executeStoredProcedure), c.preview ? 0u : 1u) << c.name;
    }
}

// The grant query carries the job id, a phase tag of 1 for data and 0 for log, and a kind tag of
// 2.
TEST_F(RacReservationTest, GrantQueryNamesJobAndPhase)
{
    for (const bool logPhase : {false, true}) {
        Fresh();
        sim::Rac().Grant(c_jobId, logPhase, 101, 11, 1);
        auto util = Make(!logPhase, logPhase, false);
        std::vector<uint64_t> ids, streams;
        EvMessageContainer message;
        const bool preview = false;
        ASSERT_EQ(util->LoadReservation(ids, streams, message, preview), 0);
        const auto calls = Sim().CallsTo(sim::call::App_ExecuteSP::executeStoredProcedure);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].args.at(0), sim::Hex(sim::SimRac::c_grantProcedure));
        // The request is decoded from the call's second argument to check its fields one by one.
        typedef JobManager::GetOracleRACStreamInfoReq Req;
        Req request;
        ASSERT_EQ(request.unserialize(calls[0].args.at(1)), 0);
        EXPECT_EQ(request.getint64(Req::c_jobTag), c_jobId);
        EXPECT_EQ(request.getint64(Req::c_phaseTag), logPhase ? 0 : 1);
        EXPECT_EQ(request.getint64(Req::c_kindTag), 2);
    }
}

// An answer that is not a grant fails the readback whatever the procedure's return code.
TEST_F(RacReservationTest, UnreadableGrantFails)
{
    const struct {
        const char* name;
        int answerCode;
        const char* answer;
    } cases[] = {
        {"answer not a grant", 0, "<not xml"},
        {"failed with garbage", 7, "garbage"},
    };
    for (const auto& c : cases) {
        // Replaces the grant procedure for each row; the row is captured by reference, which holds
        // because it outlives the call.
        sim::AppMgr().SetStoredProcedure(sim::SimRac::c_grantProcedure, [&c](const std::string&, std::string& answer) {
            answer = c.answer;
            return c.answerCode;
        });
        auto util = Make(true, false, false);
        std::vector<uint64_t> ids, streams;
        EvMessageContainer message;
        const bool preview = false;
        EXPECT_EQ(util->LoadReservation(ids, streams, message, preview), -1) << c.name;
        EXPECT_EQ(message.GetMessageID(), RacResourceUtil::c_msgNoGrant) << c.name;
        EXPECT_TRUE(ids.empty()) << c.name;
    }
}

// Registers job control with the id, host and the two values given to the long Init, and
// unregisters when the allocator goes out of scope.
TEST_F(RacResourceUtilTest, JobControlRegistration)
{
    {
        // Thresholds 1 and 1 select the long Init, whose values the registration passes on.
        auto util = Make(true, false, false, 1, 1);
        EXPECT_FALSE(util->CheckQuitFlag()) << "no job control yet";
        const std::string token = "jm-secret-77";
        // The token is given only here; before this call the quit flag reads false because no job
        // control exists.
        ASSERT_EQ(util->InitJobControl(token), 0);
        const auto calls = Sim().CallsTo(sim::call::KYJobCtrlClient::Init);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].args.at(0), std::to_string(c_jobId));
        EXPECT_EQ(calls[0].args.at(1), "vh.example.com");
        EXPECT_EQ(calls[0].args.at(2), "1");
        EXPECT_EQ(calls[0].args.at(3), "1");
        // The token is a secret: the server's call log never holds it.
        for (const auto& call : Sim().Calls())
            for (const std::string& arg : call.args)
                EXPECT_EQ(arg.find(token), std::string::npos) << call.ToString();
        // Neither the call log nor the log text may contain the token.
        EXPECT_FALSE(Sim().HasLog(token));
        EXPECT_FALSE(util->CheckQuitFlag());
    }
    // Unregistering happens in the allocator's destruction at the end of the block above, once,
    // with 120000 as its argument.
    const auto finished = Sim().CallsTo(sim::call::KYJobCtrlClient::finishedWorkWithoutExit);
    ASSERT_EQ(finished.size(), 1u) << "finished with the allocator";
    EXPECT_EQ(finished[0].args.at(0), "120000");

    // Both calls fail for the second block: registration must return -1, and the failed
    // unregistration is only logged when the allocator is destroyed.
    Sim().Fail(sim::call::KYJobCtrlClient::Init);
    Sim().Fail(sim::call::KYJobCtrlClient::finishedWorkWithoutExit);
    {
        auto util = Make(true, false, false);
        EXPECT_EQ(util->InitJobControl("tok"), -1);
        EXPECT_TRUE(Sim().HasLog("KYJobCtrlClient::init failed"));
    }
    EXPECT_TRUE(Sim().HasLog("Error in unregistering job control for the job "));
}

}  // namespace
