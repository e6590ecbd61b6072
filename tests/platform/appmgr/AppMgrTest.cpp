/*
 * Tests the application-manager lookups against the simulated app manager: property getters on
 * subclients, instances and clients, ApplicationId and the typed objects it builds,
 * InstanceByName, RAC node lists, stored procedures, global parameters and scenario loading. SetUp
 * builds client 2, instance 7 of type KY_APPTYPE_ORACLE named ORCL on that client, and subclient 5
 * under that instance. Each test adds or changes records through am(). A getter answers 0 when it
 * fills its out-value, c_propertyNotSet for a property never set, and c_propertyQueryFailed for a
 * failed query or an unreadable value, leaving the caller's preset in both of the last two cases.
 * Sim().Fail arms a failure on a named call, and a third argument gives the answer it returns.
 */
#include <climits>
#include <memory>
#include <vector>

#include <gmock/gmock.h>

#include "appmgr/App_ExecuteSP.h"
#include "appmgr/ApplicationId.h"
#include "appmgr/DocumentumInstance.h"
#include "appmgr/DocumentumSubclient.h"
#include "appmgr/InstanceByName.h"
#include "appmgr/KYAppType.h"
#include "appmgr/KYClient.h"
#include "appmgr/KYGlobalParam.h"
#include "appmgr/OracleBackpack.h"
#include "appmgr/OracleRacInstance.h"
#include "appmgr/SAPHANAInstance.h"
#include "appmgr/SAPInstance.h"
#include "sim/SimAppManager.h"
#include "tests/support/SimFixture.h"
#include "util/CXqError.h"

class AppMgrTest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        // getNetworkHostname returns this host after lookup, and getVHHostName returns the VH host
        // name, as ClientLookupAndNames checks.
        am().AddClient(2, "cl1", "cl1.example.com").SetVHHostName("vh.example.com");
        am().AddInstance(7, 2, KY_APPTYPE_ORACLE, "ORCL");
        am().AddSubclient(5, 7);
    }
    // Every test reaches the shared simulation through this accessor, so records added in SetUp
    // and in a test sit in the same store.
    sim::SimAppManager& am() { return sim::AppMgr(); }
};

// A getter that finds its property fills the out-value; a missing property
// (not set) and a failed query or unreadable value (failed) answer apart and
// leave the caller's preset.
TEST_F(AppMgrTest, GettersFillOrKeepThePreset)
{
    // Each Set returns the same subclient record, so the chained properties all land on subclient
    // 5.
    am().FindSubclient(5)
        ->Set("backupMode", "2")
        .Set("onlineFull", "yes")
        .Set("imageCopyDir", "/ic")
        .Set("backupLOSWarning", "12")
        .Set("dataBackupStreams", "notanumber");
    OracleBackpack bp(5);

    int mode = 9;
    EXPECT_EQ(bp.getBackupMode(mode), 0);
    EXPECT_EQ(mode, 2);
    bool online = false;
    EXPECT_EQ(bp.getOnlineFull(online), 0);
    EXPECT_TRUE(online);
    std::string dir = "preset";
    EXPECT_EQ(bp.getImageCopyDir(dir), 0);
    EXPECT_EQ(dir, "/ic");
    uint64_t warning = 0;
    EXPECT_EQ(bp.GetBackupLOSWarning(warning), 0);
    EXPECT_EQ(warning, 12u);

    // The preset is the library's default value; the check shows a missing property leaves it as
    // it was.
    int skip = KY_DEFAULT_INT_PROP_VALUE;
    EXPECT_EQ(bp.getSkipReadOnly(skip), c_propertyNotSet);
    EXPECT_EQ(skip, KY_DEFAULT_INT_PROP_VALUE);
    int streams = 3;
    CXqError err;
    // The value is set but is not a number. That answers failed rather than not-set, and it also
    // fills the error object.
    EXPECT_EQ(bp.getDataBackupStreams(streams, &err), c_propertyQueryFailed);  // not a number
    EXPECT_EQ(streams, 3);
    EXPECT_TRUE(err.IsError());

    // Once a failure is armed on getBackupMode, the getter that just read 2 answers failed
    // instead. The recorded call shows it was still asked for subclient 5.
    Sim().Fail(call::OracleBackpack::getBackupMode);
    mode = 9;
    EXPECT_EQ(bp.getBackupMode(mode), c_propertyQueryFailed);
    EXPECT_EQ(mode, 9);
    EXPECT_EQ(Sim().CallsTo(call::OracleBackpack::getBackupMode).back().args, std::vector<std::string>{"5"});
}

// A number the getter's value does not hold is a failed read, not another
// number: 2^32 + 1 streams would come out as 1, -1 bytes as 2^64 - 1.
TEST_F(AppMgrTest, ANumberOutsideTheValuesRangeIsAFailedRead)
{
    // 4294967297 is 2^32 + 1 and -2147483649 is INT_MIN - 1, each one step past the signed 32-bit
    // range; -1 has no uint64_t value.
    am().FindSubclient(5)->Set("logBackupStreams", "4294967297").Set("backupLOSDelayMin", "-1");
    am().FindInstance(7)->Set("lastBackupSize", "-1").Set("oracleBackupRole", "-2147483649");
    OracleBackpack bp(5);
    int streams = 3;
    EXPECT_EQ(bp.getLogBackupStreams(streams), c_propertyQueryFailed);
    EXPECT_EQ(streams, 3);
    uint64_t delay = 4;
    EXPECT_EQ(bp.GetBackupLOSDelayMin(delay), c_propertyQueryFailed);
    EXPECT_EQ(delay, 4u);
    uint64_t size = 5;
    EXPECT_EQ(OracleInstance(7).getLastBackupSize(size), c_propertyQueryFailed);
    EXPECT_EQ(size, 5u);
    int role = 6;
    EXPECT_EQ(OracleInstance(7).getOracleBackupRole(role), c_propertyQueryFailed);
    EXPECT_EQ(role, 6);

    // 2147483647 is INT_MAX itself, the largest text the int getter accepts.
    am().FindSubclient(5)->Set("logBackupStreams", "2147483647");
    EXPECT_EQ(bp.getLogBackupStreams(streams), 0);
    EXPECT_EQ(streams, INT_MAX);
}

// An unsigned getter reads every value its width holds and nothing else: a
// light-out value of 2^63 or more is a value, a database client of 2^32 + 31
// is no client 31.
TEST_F(AppMgrTest, UnsignedValuesReadTheirWholeWidthOnly)
{
    // Both getters start from this preset, so a row whose read fails must find 4 still in place.
    const uint64_t c_preset = 4;
    // Each row gives the text and what each getter makes of it. 0x1F reads as 31. 4294967327 (2^32
    // + 31) fits only the 64-bit getter. 18446744073709551616 (2^64) fits neither. A minus sign,
    // or a space before or after the digits, is refused by both.
    const struct {
        const char* text;
        bool read;
        uint64_t lightOut;  // as the 64-bit getter reads it
        bool clientRead;
        uint32_t client;  // as the 32-bit getter reads it
    } cases[] = {
        {"31", true, 31, true, 31},
        {"0x1F", true, 31, true, 31},
        {"4294967295", true, UINT32_MAX, true, UINT32_MAX},
        {"4294967327", true, 4294967327ull, false, 0},
        {"9223372036854775808", true, 9223372036854775808ull, false, 0},
        {"18446744073709551615", true, UINT64_MAX, false, 0},
        {"18446744073709551616", false, 0, false, 0},
        {"-1", false, 0, false, 0},
        {" -5", false, 0, false, 0},
        {"5 ", false, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        am().FindSubclient(5)->Set("backupLOSWarning", c.text);
        am().FindInstance(7)->Set("dbClientId", c.text);
        uint64_t lightOut = c_preset;
        EXPECT_EQ(OracleBackpack(5).GetBackupLOSWarning(lightOut), c.read ? 0 : c_propertyQueryFailed);
        EXPECT_EQ(lightOut, c.read ? c.lightOut : c_preset);
        uint32_t client = c_preset;
        CXqError err;
        // The 32-bit getter fills the error object exactly when it refuses, which the last check
        // ties to clientRead.
        EXPECT_EQ(DocumentumInstance(7).getDbClientId(client, &err), c.clientRead ? 0 : c_propertyQueryFailed);
        EXPECT_EQ(client, c.clientRead ? c.client : c_preset);
        EXPECT_EQ(err.IsError(), !c.clientRead);
    }
}

TEST_F(AppMgrTest, InstanceGettersReadTheirRecord)
{
    // Only these two properties are on record. Database role is not, so its getter answers nonzero
    // and leaves "keep".
    am().FindInstance(7)->Set("cdbInstance", "1").Set("dbUniqueName", "ORCL_A");
    OracleInstance inst(7);
    bool cdb = false;
    EXPECT_EQ(inst.getCDBInstance(cdb), 0);
    EXPECT_TRUE(cdb);
    std::string name, unique, role = "keep";
    // The instance name comes from the name given to AddInstance, not from a property.
    EXPECT_EQ(inst.getInstanceName(name), 0);
    EXPECT_EQ(name, "ORCL");
    EXPECT_EQ(inst.getDBUniqueName(unique), 0);
    EXPECT_EQ(unique, "ORCL_A");
    EXPECT_NE(inst.getDatabaseRole(role), 0);
    EXPECT_EQ(role, "keep");

    // No record has id 99, so the getter fails and leaves -5.
    OracleInstance missing(99);
    int64_t id = -5;
    EXPECT_NE(missing.getInstanceId(id), 0);
    EXPECT_EQ(id, -5);
}

// The instance object follows the record's kind; a typed view of another kind is null.
TEST_F(AppMgrTest, ApplicationIdMakesTheInstanceOfItsKind)
{
    // Each row lists which typed views the instance built for that application type must support.
    // KY_APPTYPE_SAP_ORACLE yields an object that is both an SAPInstance and an OracleInstance.
    struct Case {
        int appType;
        bool oracle, sap, hana, dctm;
    } cases[] = {
        // clang-format off
        {KY_APPTYPE_ORACLE,     true,  false, false, false},
        {KY_APPTYPE_ORACLE_RAC, true,  false, false, false},
        {KY_APPTYPE_SAP_ORACLE, true,  true,  false, false},
        {KY_APPTYPE_SAP_HANA,   false, false, true,  false},
        {KY_APPTYPE_DOCUMENTUM, true,  false, false, true},  // a repository database is an Oracle instance
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appType);
        // Ids are offset by the type, instance 30 + type and subclient 300 + type, so each row
        // gets fresh records that do not collide with SetUp's ids 2, 5 and 7.
        am().AddInstance(30 + c.appType, 2, c.appType, "I");
        am().AddSubclient(300 + c.appType, 30 + c.appType);
        ApplicationId appId(0, 300 + c.appType);
        uint64_t type = 0;
        ASSERT_EQ(appId.getAppType(type), 0);
        EXPECT_EQ(type, static_cast<uint64_t>(c.appType));
        // The dynamic_casts check the class of the object getInstance built; getInstanceId checks
        // that it reads the right record.
        Instance* inst = appId.getInstance();
        ASSERT_NE(inst, nullptr);
        EXPECT_EQ(dynamic_cast<OracleInstance*>(inst) != nullptr, c.oracle);
        EXPECT_EQ(dynamic_cast<SAPInstance*>(inst) != nullptr, c.sap);
        EXPECT_EQ(dynamic_cast<SAPHANAInstance*>(inst) != nullptr, c.hana);
        EXPECT_EQ(dynamic_cast<DocumentumInstance*>(inst) != nullptr, c.dctm);
        int64_t id = 0;
        EXPECT_EQ(inst->getInstanceId(id), 0);
        EXPECT_EQ(id, 30 + c.appType);
    }
}

TEST_F(AppMgrTest, ApplicationIdFindsSubclientAndClient)
{
    // With the subclient's fendral set to 3, an ApplicationId naming fendral 4 fails and hands
    // back no subclient.
    am().FindSubclient(5)->fendralId = 3;
    ApplicationId wrongFendral(4, 5);
    EXPECT_NE(wrongFendral.getApplicationId(), 0);
    EXPECT_EQ(wrongFendral.getSubclient(), nullptr);

    ApplicationId appId(3, 5);
    EXPECT_EQ(appId.getApplicationId(), 0);
    // The caller owns what getSubclient returns, so it is held in a unique_ptr.
    std::unique_ptr<Subclient> sc(appId.getSubclient());
    ASSERT_NE(sc, nullptr);
    EXPECT_NE(dynamic_cast<OracleBackpack*>(sc.get()), nullptr);
    KYClient* client = appId.getClient();
    ASSERT_NE(client, nullptr);
    uint64_t clientId = 0;
    EXPECT_EQ(client->getClientId(clientId), 0);
    EXPECT_EQ(clientId, 2u);

    am().AddInstance(8, 2, KY_APPTYPE_DOCUMENTUM, "DCTM");
    am().AddSubclient(6, 8);
    // A KY_APPTYPE_DOCUMENTUM instance gets a DocumentumSubclient, which is not an OracleBackpack.
    std::unique_ptr<Subclient> dctm(ApplicationId(0, 6).getSubclient());
    EXPECT_NE(dynamic_cast<DocumentumSubclient*>(dctm.get()), nullptr);
    EXPECT_EQ(dynamic_cast<OracleBackpack*>(dctm.get()), nullptr);

    // Every kind listed except KY_APPTYPE_SAP_HANA yields an OracleBackpack, including
    // KY_APPTYPE_MYSQL and the bare type 2.
    struct Kind {
        int appType;
        bool oracle;
    } kinds[] = {{KY_APPTYPE_ORACLE, true},
                 {KY_APPTYPE_ORACLE_RAC, true},
                 {KY_APPTYPE_SAP_ORACLE, true},
                 {KY_APPTYPE_MYSQL, true},
                 {2, true},
                 {KY_APPTYPE_SAP_HANA, false}};
    for (const Kind& k : kinds) {
        am().AddInstance(40 + k.appType, 2, k.appType, "K");
        am().AddSubclient(400 + k.appType, 40 + k.appType);
        std::unique_ptr<Subclient> made(ApplicationId(0, 400 + k.appType).getSubclient());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(dynamic_cast<OracleBackpack*>(made.get()) != nullptr, k.oracle) << k.appType;
    }

    // With getInstance armed to fail, the same appId that found its instance earlier now gets
    // null.
    Sim().Fail(call::ApplicationId::getInstance);
    EXPECT_EQ(appId.getInstance(), nullptr);
}

// Destroying an instance through any of its bases runs the whole destructor.
TEST_F(AppMgrTest, InstancesDieThroughAnyBase)
{
    // Each unique_ptr deletes through a different base type. The full SAPInstance or
    // OracleInstance destructor runs only if that base's destructor is virtual.
    std::unique_ptr<Instance> a(new SAPInstance(7));
    std::unique_ptr<ApplProperties> b(new OracleInstance(7));
    std::unique_ptr<ApplBackupContent> c(new SAPInstance(7));
    std::unique_ptr<OracleInstance> d(new SAPInstance(7));
    // The cast from the ApplBackupContent base back to SAPInstance shows the object is reached as
    // its full type through that base.
    EXPECT_NE(dynamic_cast<SAPInstance*>(c.get()), nullptr);
}

TEST_F(AppMgrTest, ClientLookupAndNames)
{
    // The client is named by its short name (false), so until lookup runs it has no host name to
    // give.
    KYClient byName("cl1", false, 0);
    std::string host = "preset";
    EXPECT_NE(byName.getNetworkHostname(host), 0);  // not looked up yet
    EXPECT_EQ(host, "preset");
    ASSERT_EQ(byName.lookup(), 0);
    EXPECT_EQ(byName.getNetworkHostname(host), 0);
    EXPECT_EQ(host, "cl1.example.com");
    std::string mangled, vh, shortName;
    EXPECT_EQ(byName.getNetworkHostnameMangled(mangled), 0);
    // The mangled form joins the client name, the host name and two numeric fields, each separated
    // by '*'.
    EXPECT_EQ(mangled, "cl1*cl1.example.com*7010*7012");
    EXPECT_EQ(byName.getVHHostName(vh), 0);
    EXPECT_EQ(vh, "vh.example.com");
    EXPECT_EQ(byName.getClientName(shortName), 0);
    EXPECT_EQ(shortName, "cl1");

    // With true, the lookup is by host. CL1.example.com matches cl1.example.com, so case does not
    // decide host lookup.
    KYClient byHost("CL1.example.com", true, 0);
    EXPECT_EQ(byHost.lookup(), 0);
    KYClient unknown("nobody", false, 0);
    // An unknown name fails lookup, and so does a known one once lookup is armed to fail.
    EXPECT_NE(unknown.lookup(), 0);
    Sim().Fail(call::KYClient::lookup);
    KYClient failing("cl1", false, 0);
    EXPECT_NE(failing.lookup(), 0);
}

TEST_F(AppMgrTest, InstanceByNameAnswersFoundNotFoundOrFailure)
{
    InstanceByName lookup;
    int64_t id = 0;
    // When found, the call answers 1 and fills the id. When not found, it answers 0 and leaves the
    // id. On a failure it answers below 0 and leaves error text.
    EXPECT_EQ(lookup.getInstanceId(2, KY_APPTYPE_ORACLE, "ORCL", id), 1);
    EXPECT_EQ(id, 7);
    id = 0;
    EXPECT_EQ(lookup.getInstanceId(2, KY_APPTYPE_ORACLE_RAC, "ORCL", id), 0);  // other application type
    EXPECT_EQ(lookup.getInstanceId(3, KY_APPTYPE_ORACLE, "ORCL", id), 0);      // other client
    EXPECT_EQ(id, 0);
    Sim().Fail(call::InstanceByName::getInstanceId);
    EXPECT_LT(lookup.getInstanceId(2, KY_APPTYPE_ORACLE, "ORCL", id), 0);
    EXPECT_FALSE(lookup.getErrorText().empty());
    // A failure armed with its answer answers it; one that is no failure, -1.
    Sim().ClearFaults();
    Sim().Fail(call::InstanceByName::getInstanceId, 0, -2);
    Sim().Fail(call::InstanceByName::getInstanceIdByDBName, 0, 1);
    Sim().Fail(call::AdaptersBase::getActiveApplicationInfo, 0, -7);
    EXPECT_EQ(lookup.getInstanceId(2, KY_APPTYPE_ORACLE, "ORCL", id), -2);
    EXPECT_EQ(lookup.getInstanceIdByDBName(2, KY_APPTYPE_ORACLE, "ORCL", id), -1);
    uint64_t type = 0;
    uint64_t instance = 0;
    EXPECT_EQ(lookup.getActiveApplicationInfo(2, "ORCL", type, instance), -7);
    // None of the failed lookups wrote to id.
    EXPECT_EQ(id, 0);
}

TEST_F(AppMgrTest, RacListAndStoredProceduresAndGlobalParams)
{
    OracleRacInstanceInfo node;
    node.m_instanceName = "ORCL1";
    node.m_clientId = 2;
    // AddInstance returns the instance record, so the RAC node is attached to instance 9.
    am().AddInstance(9, 2, KY_APPTYPE_ORACLE_RAC, "RACDB").AddRacNode(node);
    std::vector<OracleRacInstanceInfo> nodes;
    EXPECT_EQ(OracleRacInstance().getRacInstanceList(9, nodes), 0);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].m_instanceName, "ORCL1");
    // Instance 10 has no record, so the list call fails.
    EXPECT_NE(OracleRacInstance().getRacInstanceList(10, nodes), 0);

    // The procedure is registered under a number and answers with text built from the request. The
    // test then sees that answer, and sees the number recorded in hex.
    am().SetStoredProcedure(0x16f7e9b7, [](const std::string& req, std::string& ans) {
        ans = "<answer for=\"" + req + "\"/>";
        return 0;
    });
    App_ExecuteSP sp;
    std::string answer;
    EXPECT_EQ(sp.executeStoredProcedure(0x16f7e9b7, "r", answer), 0);
    EXPECT_EQ(answer, "<answer for=\"r\"/>");
    EXPECT_EQ(Sim().CallsTo(call::App_ExecuteSP::executeStoredProcedure)[0].args[0], "0x16f7e9b7");
    // Only the registered number has a procedure; any other number fails.
    EXPECT_NE(sp.executeStoredProcedure(0x15A8753B, "r", answer), 0);  // no such procedure
    // An armed answer of 5 replaces the procedure's result, even for the registered number.
    Sim().Fail(call::App_ExecuteSP::executeStoredProcedure, 0, 5);
    EXPECT_EQ(sp.executeStoredProcedure(0x16f7e9b7, "r", answer), 5);

    am().SetGlobalParam("JMOracleIsToConvert3rdPartyBkpLevel", "1");
    std::string value = "x";
    EXPECT_EQ(KYGlobalParam::getProperty("JMOracleIsToConvert3rdPartyBkpLevel", value), 0);
    EXPECT_EQ(value, "1");
    value = "x";
    // An unset global parameter fails and leaves the preset.
    EXPECT_NE(KYGlobalParam::getProperty("Other", value), 0);
    EXPECT_EQ(value, "x");
}

TEST_F(AppMgrTest, ScenarioBuildsTheRecordsAndResetForgetsThem)
{
    // Each section of the scenario text adds one record or setting; LoadScenarioText returns an
    // empty string when every section loads.
    const std::string error = Sim().LoadScenarioText(R"(
[client]
id = 11
name = node1
host = node1.example.com
[instance]
id = 21
client = 11
appType = 80
name = RACDB
dbUniqueName = RACDB_U
[racnode]
instance = 21
id = 22
client = 11
status = 95
name = RACDB1
[subclient]
id = 31
instance = 21
fendral = 2
indexingV2 = yes
backupMode = 3
[globalparam]
JMOracleIsToConvert3rdPartyBkpLevel = 0
[tuning]
sSNAPRESTORE = Y
[phasecheck]
logs = 1
)");
    ASSERT_EQ(error, "");
    // Fendral 2 matches the subclient section's fendral = 2.
    ApplicationId appId(2, 31);
    EXPECT_EQ(appId.getApplicationId(), 0);
    ASSERT_NE(appId.getClient(), nullptr);
    std::string unique;
    EXPECT_EQ(OracleInstance(21).getDBUniqueName(unique), 0);
    EXPECT_EQ(unique, "RACDB_U");
    int mode = 0;
    EXPECT_EQ(OracleBackpack(31).getBackupMode(mode), 0);
    EXPECT_EQ(mode, 3);
    std::vector<OracleRacInstanceInfo> nodes;
    ASSERT_EQ(OracleRacInstance().getRacInstanceList(21, nodes), 0);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].m_status, 95u);
    EXPECT_TRUE(am().FindSubclient(31)->indexingV2);
    EXPECT_EQ(am().TuningValues().at("sSNAPRESTORE"), "Y");
    // The phasecheck entry logs = 1 makes PhaseSkip(5) answer 1, while PhaseSkip(4) stays 0.
    EXPECT_EQ(am().PhaseSkip(5), 1);
    EXPECT_EQ(am().PhaseSkip(4), 0);

    // Reset empties every store: the tuning values, the phase skips, the clients, and the
    // subclient this ApplicationId found a moment ago.
    Sim().Reset();
    EXPECT_TRUE(am().TuningValues().empty());
    EXPECT_EQ(am().PhaseSkip(5), 0);
    EXPECT_EQ(am().FindClient(11), nullptr);
    EXPECT_NE(ApplicationId(2, 31).getApplicationId(), 0);
}
