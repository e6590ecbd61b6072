/*
 * Tests the RAC side of the simulation. A scenario describing a client, an Oracle instance, a
 * subclient, per-phase stream settings, a node role, platform types, storage policies and a grant
 * is loaded and then read back through the ordinary appmgr classes. Mistyped scenario values give
 * line-numbered errors and load nothing. The reserve procedure, reached through `App_ExecuteSP`,
 * records reservations, can be told to refuse with a chosen code, and has its request counter
 * cleared by `Sim().Reset()` while the procedure itself stays registered.
 */
#include <iterator>
#include <string>
#include <vector>

#include "appmgr/App_ExecuteSP.h"
#include "appmgr/ApplicationId.h"
#include "appmgr/ApplicationTypeOracle.h"
#include "appmgr/KYAppType.h"
#include "appmgr/KYClient.h"
#include "appmgr/OracleRACDBProperty.h"
#include "appmgr/PropertiesList.h"
#include "appmgr/Subclient.h"
#include "msg/JobManager/AddOracleRACStreamInfoReq.h"
#include "msg/JobManager/AddOracleRACStreamInfoResp.h"
#include "msg/JobManager/OracleRACStreamInfo.h"
#include "sim/SimAppManager.h"
#include "sim/SimRac.h"
#include "tests/support/SimFixture.h"

namespace {

class SimRacTest : public SimFixture {};

TEST_F(SimRacTest, ScenarioDescribesARacDatabase)
{
    // Each `[racstreams]` section becomes one property of subclient 5. The data section gives 2
    // streams at priority 1, and the log section gives 1 stream at priority 3, both for instance
    // 101.
    const std::string error = Sim().LoadScenarioText(R"(
[client]
id = 11
name = node1
[instance]
id = 100
client = 11
appType = 80
name = orcl
[subclient]
id = 5
instance = 100
dataArchiveGroup = 2
[racstreams]
subclient = 5
phase = data
instance = 101
streams = 2
priority = 1
[racstreams]
subclient = 5
phase = log
instance = 101
streams = 1
priority = 3
[racrole]
instance = 101
role = PHYSICAL STANDBY
[clientplatform]
client = 11
types = 0x3
[storagepolicy]
client = 11
data = 4
log = 6
[racgrant]
job = 77
phase = data
instance = 101
client = 11
streams = 2
)");
    ASSERT_EQ(error, "");

    PropertiesList properties;
    // `getProperties` returns 0 on success. The two properties counted next come from the two
    // `[racstreams]` sections.
    ASSERT_EQ(Subclient(5).getProperties(properties), 0);
    ASSERT_EQ(std::distance(properties.begin(), properties.end()), 2);
    std::vector<std::string> names;
    for (const auto& p : properties) {
        ASSERT_EQ(p->GetType(), KY_PROP_TYPE_ORACLE_RAC_DB);
        names.push_back(p->GetName());
        std::vector<uint64_t> ids, streams, priorities;
        // The cast is sound only because the line above has already asserted the property type.
        static_cast<const OracleRACDBProperty&>(*p).GetValue(ids, streams, priorities);
        EXPECT_EQ(ids, (std::vector<uint64_t>{101}));
        // The property name tells the data phase from the log phase, so the expected streams and
        // priority are picked per name.
        const bool data = p->GetName() == KY_ORACLE_RAC_DATA_PROPERTIES;
        EXPECT_EQ(streams, (std::vector<uint64_t>{data ? 2u : 1u}));
        EXPECT_EQ(priorities, (std::vector<uint64_t>{data ? 1u : 3u}));
    }
    // The data property comes before the log one, which is also the order of the sections in the
    // scenario.
    EXPECT_EQ(names, (std::vector<std::string>{KY_ORACLE_RAC_DATA_PROPERTIES, KY_ORACLE_RAC_LOG_PROPERTIES}));

    EXPECT_EQ(sim::Rac().NodeRole(101), "PHYSICAL STANDBY");
    uint64_t types = 0;
    EXPECT_EQ(KYClient(11).getORdPlatformTypes(types, false, nullptr), 0);
    // The hex text `0x3` in `[clientplatform]` is read back as the number 3.
    EXPECT_EQ(types, 3u);
    int32_t policy = 0;
    EXPECT_EQ(ApplicationTypeOracle(11, KY_APPTYPE_ORACLE).getLogStoragePolicy(policy), 0);
    // `getLogStoragePolicy` answers the `log = 6` value of `[storagepolicy]` for client 11.
    EXPECT_EQ(policy, 6);
    uint64_t group = 0;
    ApplicationId appId(1, 5);
    EXPECT_EQ(appId.getArchiveGroup(4, 1, KY_DATA_ARCHIVE_GROUP, group), 0);
    // The data archive group is the subclient's `dataArchiveGroup = 2`.
    EXPECT_EQ(group, 2u);
    // The index group set here is what the getter below then returns, so the setter writes to the
    // same state the getter reads.
    EXPECT_EQ(appId.setIndexArchiveGroup(6), 0);
    EXPECT_EQ(appId.getArchiveGroup(4, 1, KY_INDEX_ARCHIVE_GROUP, group), 0);
    EXPECT_EQ(group, 6u);
}

TEST_F(SimRacTest, MistypedScenarioValuesLoadNothingAndSaySo)
{
    EXPECT_EQ(Sim().LoadScenarioText("[racgrant]\njob = 77\nphase = both\ninstance = 1\nclient = 1\nstreams = 1\n"
                                     "[racstreams]\nsubclient = x\nphase = data\ninstance = 1\nstreams = 1\n"
                                     "priority = 1\n"),
              "scenario:3: [racgrant] phase: \"both\" is not one of data, log\n"
              "scenario:8: [racstreams] subclient: \"x\" is not a whole number from 0 to 9223372036854775807");
    // Because the load failed, not even the well-formed fields were registered, so no stream entry
    // exists.
    EXPECT_EQ(sim::Rac().SubclientStreams(0, false), nullptr);
}

TEST_F(SimRacTest, ReservationProcedureKeepsEntriesAndCanRefuse)
{
    typedef JobManager::AddOracleRACStreamInfoReq Req;
    typedef JobManager::OracleRACStreamInfo Info;
    // One entry asks for 3 data streams for job 77 on instance 101. The serialized text is the
    // procedure's input.
    Req request;
    Info entry;
    entry.setint64(Info::c_jobField, Info::c_jobTag, 77);
    entry.setint64(Info::c_instanceField, Info::c_instanceTag, 101);
    entry.setint64(Info::c_dataAskedField, Info::c_dataAskedTag, 3);
    request.setlistobject(Req::c_entriesField, Req::c_entriesTag, CNMessageList{entry});
    std::string text, answer;
    ASSERT_EQ(request.serialize(text), 0);

    App_ExecuteSP sp;
    // The recorded reservation's `dataStreams` comes from the entry's `dataAsked` value.
    ASSERT_EQ(sp.executeStoredProcedure(sim::SimRac::c_reserveProcedure, text, answer), 0);
    ASSERT_EQ(sim::Rac().Reservations().size(), 1u);
    EXPECT_EQ(sim::Rac().Reservations()[0].dataStreams, 3);

    // After this, the reserve call returns the given code 9 and answers with an error field, and
    // no reservation is added. The request counter still counts the refused call, which makes 2.
    sim::Rac().RefuseReservation(9);
    EXPECT_EQ(sp.executeStoredProcedure(sim::SimRac::c_reserveProcedure, text, answer), 9);
    JobManager::AddOracleRACStreamInfoResp reply;
    ASSERT_EQ(reply.unserialize(answer), 0);
    EXPECT_TRUE(reply.isSet(JobManager::AddOracleRACStreamInfoResp::c_errorField));
    EXPECT_EQ(sim::Rac().Reservations().size(), 1u);
    EXPECT_EQ(sim::Rac().ReservationRequests(), 2);

    // The grant procedure returns nonzero when its input cannot be parsed.
    EXPECT_NE(sp.executeStoredProcedure(sim::SimRac::c_grantProcedure, "<broken", answer), 0);
    // `Reset` clears the request count but leaves the reserve procedure registered, as the last
    // call shows.
    Sim().Reset();
    EXPECT_EQ(sim::Rac().ReservationRequests(), 0) << "reset with the simulation";
    EXPECT_EQ(sp.executeStoredProcedure(sim::SimRac::c_reserveProcedure, text, answer), 0)
        << "the procedure stays served";
}

}  // namespace
