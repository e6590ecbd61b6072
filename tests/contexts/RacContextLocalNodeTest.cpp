/*
 * Exercises the RAC context's local-node step, SetLocalNodeOracleProp, and the one-node and
 * policy-managed setup that InitializeOneNodeRAC reads, against a simulated platform. Most cases
 * first call Fresh(), then build a context in a job mode and add node records made by Node(). They
 * then check which node's Oracle properties were copied, which error was both returned and
 * reported, and that the clear password was never recorded. Settings-read cases arm one fault on
 * the next call of a single query, so earlier calls pass and only the one inside the step fails or
 * answers not set. The scan-connect registry value and the instance's storageType decide the
 * one-node, policy-managed and validation flags.
 */
#include <functional>
#include <string>
#include <vector>

#include "appmgr/KYAppType.h"
#include "common/OracleProp_t.h"
#include "tav/standin/PasswordCodec.h"
#include "tests/contexts/RacContextTestSupport.h"
#include "tests/support/ReadAnswers.h"

namespace {

// Job modes are bit flags that are OR-ed together, as the data-restore case below combines the
// restore flag with the data-restore phase.
const unsigned long long c_localDataBackup = C::eJmBackup | C::eJmDataPhase;
const unsigned long long c_localRestore = C::eJmRestore;
const unsigned long long c_localDiscover = C::eJmDiscover;
const unsigned long long c_localDataRestore = C::eJmDataRestorePhase;
// Name of the value under "OracleAgent" in the server registry view; the cases expect "no", "N" or
// "n" to turn validation on, while "Y" or no value leaves it off.
const char* const c_scanConnectKey = "sRACUSESCANCONNECT";

class RacContextLocalNodeTest : public RacContextFixture {
protected:
    // A node of the RAC database on `client`, connecting as sys with the stored password.
    static OracleRacInstanceInfo Node(uint64_t id, uint64_t client, const std::string& name)
    {
        // Every field is derived from the name, so an assertion can tell which node was chosen:
        // "ORCL1" gives home /home/ORCL1, OS user osORCL1, service ORCL1SVC and TNS admin
        // /tns/ORCL1.
        OracleRacInstanceInfo info;
        info.m_instanceId = id;
        info.m_clientId = client;
        info.m_status = eRacInstReadWrite;
        info.m_instanceName = name;
        info.m_oracleHome = "/home/" + name;
        info.m_oraOSUser = "os" + name;
        info.m_connectUser = "sys";
        // Stored enciphered, so the step must decipher it; the "password that does not decipher"
        // case swaps in clear text to make that fail.
        info.m_connectPassword = PasswordCodec::Encipher(c_password);
        info.m_connectService = name + "SVC";
        info.m_tnsAdmin = "/tns/" + name;
        return info;
    }

    static void WriteScanConnect(const char* value)
    {
        // A null value deletes the registry entry, so a case can run with the setting absent
        // rather than empty.
        RegistryView server;
        server.serverView = true;
        if (value)
            RegistryStore::Write("OracleAgent", c_scanConnectKey, value, server);
        else
            RegistryStore::Delete("OracleAgent", c_scanConnectKey, server);
    }
};

// Node 102 on client 12 is listed before node 101 on client 11, and every success expects ORCL1
// and client id 11, so the step picks the node of this host's client rather than the first in the
// list.
TEST_F(RacContextLocalNodeTest, LocalNodeConnection)
{
    // Each case edits the default two-node list with change before the nodes are added, then
    // either expects the failure text or the sid, password and service copied into the Oracle
    // properties.
    struct Case {
        const char* name;
        unsigned long long mode;
        std::function<void(std::vector<OracleRacInstanceInfo>&)> change;
        bool wallet;
        const char* failure;  // null: success
        const char* sid;
        const char* password;
        const char* service;
    };
    // Worked examples: adding node 104, also on client 11, after 101 still yields ORCL1, so the
    // first matching node in list order wins; connect user "/" leaves password and service at the
    // default value; with no local node, discovery succeeds with an empty sid while a backup fails
    // with a client-name mismatch.
    const std::vector<Case> cases = {
        {"second node is this host's", c_localDataBackup, [](auto&) {}, false, nullptr, "ORCL1", c_password,
         "ORCL1SVC"},
        {"first of two nodes on this host", c_localDataBackup,
         [](auto& nodes) { nodes.push_back(Node(104, 11, "ORCL4")); }, false, nullptr, "ORCL1", c_password, "ORCL1SVC"},
        {"operating-system login", c_localDataBackup, [](auto& nodes) { nodes[1].m_connectUser = "/"; }, false, nullptr,
         "ORCL1", KY_DEFAULT_STR_PROP_VALUE, KY_DEFAULT_STR_PROP_VALUE},
        {"wallet without a password", c_localDataBackup, [](auto& nodes) { nodes[1].m_connectPassword = ""; }, true,
         nullptr, "ORCL1", KY_DEFAULT_STR_PROP_VALUE, "ORCL1SVC"},
        {"no password, no wallet", c_localDataBackup, [](auto& nodes) { nodes[1].m_connectPassword = ""; }, false,
         "sqlplus connect password is empty.", "", "", ""},
        {"password that does not decipher", c_localDataBackup,
         [](auto& nodes) { nodes[1].m_connectPassword = "plain text"; }, false, "Oracle password decrypt failed.", "",
         "", "ORCL1SVC"},
        {"no service", c_localDataBackup, [](auto& nodes) { nodes[1].m_connectService = ""; }, false,
         "Oracle TNS service name is empty.", "", "", ""},
        {"discovery elsewhere", c_localDiscover, [](auto& nodes) { nodes.pop_back(); }, false, nullptr, "", "", ""},
        {"backup elsewhere", c_localDataBackup, [](auto& nodes) { nodes.pop_back(); }, false,
         "Client name mismatch. Could not identify if the current client is part of RAC nodes.", "", "", ""},
        {"no node", c_localDataBackup, [](auto& nodes) { nodes.clear(); }, false, "Empty RAC node list found.", "", "",
         ""},
    };
    for (const Case& c : cases) {
        // Resetting per case keeps the reports and calls of one case out of the next, which the
        // single-entry Reported() comparison relies on.
        Fresh();
        // The flag is stored as the string "1" or "0" on the simulated instance and must come back
        // as GetWalletAuthentication's bool.
        sim::AppMgr().FindInstance(c_racInstanceId)->Set("walletAuthentication", c.wallet ? "1" : "0");
        std::vector<OracleRacInstanceInfo> nodes = {Node(102, 12, "ORCL2"), Node(101, 11, "ORCL1")};
        c.change(nodes);
        auto ctx = InitializedRac(c.mode);
        for (const auto& node : nodes)
            ctx->AddNode(KyOracleRacInstance(node));
        // The nodes are added after initialisation, so this call sees the full list that change
        // produced.
        TAVError err = ctx->SetLocalNodeOracleProp();
        if (c.failure) {
            ASSERT_TRUE(err.IsError()) << c.name;
            EXPECT_EQ(err.GetErrorStr(), c.failure) << c.name;
            // A failure is both returned and reported, and exactly once.
            EXPECT_EQ(Reported(), std::vector<std::string>{c.failure}) << c.name;
            continue;
        }
        ASSERT_FALSE(err.IsError()) << c.name << ": " << err.GetErrorStr();
        const OracleProp_t& prop = *ctx->GetOracleProp();
        EXPECT_EQ(ctx->GetWalletAuthentication(), c.wallet) << c.name;
        EXPECT_EQ(prop.m_oraVersion, "19.3") << c.name;
        EXPECT_EQ(prop.m_sid, c.sid) << c.name;
        EXPECT_EQ(prop.m_connectPassword, c.password) << c.name;
        EXPECT_EQ(prop.m_connectService, c.service) << c.name;
        // An empty expected sid means no node was chosen, as in discovery elsewhere, so there are
        // no node paths or client id to check.
        if (*c.sid) {
            EXPECT_EQ(prop.m_oracleHome, "/home/ORCL1") << c.name;
            EXPECT_EQ(prop.m_oraOSUser, "osORCL1") << c.name;
            EXPECT_EQ(prop.m_tnsAdmin, "/tns/ORCL1") << c.name;
            EXPECT_EQ(ctx->GetRacClientId(), 11u) << c.name;
            EXPECT_EQ(ctx->GetBackupUserRole(), 2) << c.name;
            // The node before this host's was read (its names loaded), not copied.
            EXPECT_EQ(ctx->Nodes()[0].GetClientName(), "node2") << c.name;
        }
        // Reached only by successful cases; the clear password must appear in no log or report,
        // only the enciphered form is handed in.
        EXPECT_TRUE(NowhereRecorded(c_password)) << c.name;
    }
}

// The database's settings, failed and not set: a failed read is reported
// naming the property; one not set keeps its preset.
TEST_F(RacContextLocalNodeTest, SettingsReadsFailedOrNotSet)
{
    struct Case {
        const sim::CallName& call;
        const char* property;
    };
    // Each of the four settings queries is tried once failing and once answering not set.
    const Case cases[] = {
        {call::OracleInstance::getWalletAuthentication, "getWalletAuthentication"},
        {call::OracleInstance::getOracleBackupRole, "getOracleBackupRole"},
        {call::OracleInstance::getOracleVersion, "getOracleVersion"},
        {call::OracleInstance::getDatabaseName, "getDatabaseName"},
    };
    for (const Case& c : cases) {
        for (const long long answer : {readanswer::c_failed, readanswer::c_notSet}) {
            SCOPED_TRACE(std::string(c.property) + (answer == readanswer::c_notSet ? " not set" : " failed"));
            Fresh();
            auto ctx = InitializedRac(c_localDataBackup);
            for (const auto& node : {Node(102, 12, "ORCL2"), Node(101, 11, "ORCL1")})
                ctx->AddNode(KyOracleRacInstance(node));
            // Presets that no query touches in the not-set case, so a survivor proves the step
            // left the field alone.
            ctx->GetOracleProp()->m_oraVersion = "preset";
            ctx->GetOracleProp()->m_dbName = "PRESET";
            // Arming call number Count + 1 lets the calls already made during initialisation pass,
            // so only the call made by the step below is hit.
            Sim().Fail(c.call, static_cast<int>(Sim().Count(c.call)) + 1, answer);
            const TAVError err = ctx->SetLocalNodeOracleProp();
            // Confirms the step did issue the armed query; clearing the faults keeps this case's
            // fault out of the next iteration.
            SimFixture::ExpectArmedFaultsFired();
            Sim().ClearFaults();
            // For example "Query of instance property [getOracleVersion] failed."; a not-set
            // answer passes null, which expects success.
            const std::string failure = std::string("Query of instance property [") + c.property + "] failed.";
            ASSERT_TRUE(readanswer::EndedAsArmed(err, answer == readanswer::c_failed ? failure.c_str() : nullptr));
            if (answer == readanswer::c_failed)
                continue;
            const OracleProp_t& prop = *ctx->GetOracleProp();
            EXPECT_EQ(prop.m_sid, "ORCL1");
            // Only the query answered not set keeps its preset; every other property takes the
            // instance's value, "19.3" and "ORCLDB".
            EXPECT_EQ(prop.m_oraVersion, c.property == std::string("getOracleVersion") ? "preset" : "19.3");
            EXPECT_EQ(prop.m_dbName, c.property == std::string("getDatabaseName") ? "PRESET" : "ORCLDB");
        }
    }
}

TEST_F(RacContextLocalNodeTest, RestoreReadsTheDestinationInstance)
{
    // The destination instance 200 carries its own settings, different from the RAC instance's, so
    // the assertions show a restore reads the destination.
    sim::AppMgr()
        .AddInstance(200, 10, KY_APPTYPE_ORACLE_RAC, "DEST")
        .Set("walletAuthentication", "1")
        .Set("oracleBackupRole", "3")
        .Set("oracleVersion", "21.1")
        .Set("storageType", "0");
    // Built with Rac() rather than InitializedRac(), so the destination instance exists only once
    // the step creates it from the id set below.
    auto ctx = Rac(c_localRestore);
    ctx->SetDstInstanceIdForTest(200);
    ctx->AddNode(KyOracleRacInstance(Node(101, 11, "ORCL1")));
    ASSERT_FALSE(ctx->SetLocalNodeOracleProp().IsError());
    ASSERT_NE(ctx->GetDstInstance(), nullptr) << "created from the destination id";
    EXPECT_TRUE(ctx->GetWalletAuthentication());
    EXPECT_EQ(ctx->GetBackupUserRole(), 3);
    EXPECT_EQ(ctx->GetOracleProp()->m_oraVersion, "21.1");
    EXPECT_EQ(ctx->GetOracleProp()->m_dbName, "") << "a restore takes no database name here";
}

TEST_F(RacContextLocalNodeTest, InstallInstanceNameFromThePlatformWhenUnset)
{
    // The platform's instance name is used only when the context's own name is empty; "Mine" is
    // kept as it is.
    RegistryStore::Write("Base", "sFocusName", "Inst7");
    for (const char* before : {"", "Mine"}) {
        auto ctx = InitializedRac(c_localDataBackup);
        ctx->SetInstallInstanceName(before);
        ctx->AddNode(KyOracleRacInstance(Node(101, 11, "ORCL1")));
        ASSERT_FALSE(ctx->SetLocalNodeOracleProp().IsError());
        EXPECT_EQ(ctx->GetInstallInstanceName(), *before ? before : "Inst7");
    }
}

TEST_F(RacContextLocalNodeTest, OneNodeAndPolicyManagedDatabases)
{
    struct Case {
        const char* name;
        const char* scanConnect;  // null: not set
        const char* storageType;
        unsigned long long mode;
        bool oneNode, policyManaged, validate;
        const char* objectList;  // null: left as it was
    };
    // Validation turns on only when scan connect is off, as in "no", "N" or "n", and a one-node or
    // policy-managed storage type clears it; 768 is 256 OR 512, so both bits are set, one node
    // wins and policy-managed stays off; the one-node data restore also sets the object list to "B
    // O".
    const std::vector<Case> cases = {
        {"plain RAC", nullptr, "0", c_localDataBackup, false, false, false, nullptr},
        {"scan connect off", "no", "0", c_localDataBackup, false, false, true, nullptr},
        {"scan connect off, capital", "N", "0", c_localDataBackup, false, false, true, nullptr},
        {"scan connect on", "Y", "0", c_localDataBackup, false, false, false, nullptr},
        {"one node clears validation", "n", "256", c_localDataBackup, true, false, false, nullptr},
        {"policy-managed clears validation", "n", "512", c_localDataBackup, false, true, false, nullptr},
        {"one node wins", nullptr, "768", c_localDataBackup, true, false, false, nullptr},
        {"one node data restore", nullptr, "256", c_localRestore | c_localDataRestore, true, false, false, "B O"},
    };
    for (const Case& c : cases) {
        Fresh();
        WriteScanConnect(c.scanConnect);
        sim::AppMgr().FindInstance(c_racInstanceId)->Set("storageType", c.storageType);
        // Initialised as a data backup, then switched to the case's mode, so only
        // InitializeOneNodeRAC sees the restore modes.
        auto ctx = InitializedRac(c_localDataBackup);
        ctx->SetJobMode(c.mode);
        // The destination is the RAC instance itself, so the restore case reads the same
        // storageType.
        ctx->SetDstInstanceIdForTest(c_racInstanceId);
        ctx->AddNode(KyOracleRacInstance(Node(101, 11, "ORCL1")));
        ASSERT_FALSE(ctx->SetLocalNodeOracleProp().IsError()) << c.name;
        // Captured so cases with a null objectList can check that the list is unchanged.
        const std::string listBefore = ctx->GetOraObjNameList();
        ASSERT_FALSE(ctx->InitializeOneNodeRAC().IsError()) << c.name;
        EXPECT_EQ(ctx->IsRacOneNode(), c.oneNode) << c.name;
        EXPECT_EQ(ctx->IsPolicyManagedRac(), c.policyManaged) << c.name;
        EXPECT_EQ(ctx->IsValidateDBProps(), c.validate) << c.name;
        EXPECT_EQ(ctx->GetOraObjNameList(), c.objectList ? c.objectList : listBefore) << c.name;
    }

    // Option parsing's setters clear validation too.
    Fresh();
    // Scan connect off turns validation on first, so each setter below has something to clear.
    WriteScanConnect("n");
    auto ctx = InitializedRac(c_localDataBackup);
    ASSERT_FALSE(ctx->InitializeOneNodeRAC().IsError());
    ASSERT_TRUE(ctx->IsValidateDBProps());
    ctx->SetRacOneNode();
    EXPECT_FALSE(ctx->IsValidateDBProps());
    ASSERT_FALSE(ctx->InitializeOneNodeRAC().IsError());
    ctx->SetPolicyManagedRac();
    EXPECT_FALSE(ctx->IsValidateDBProps());
    EXPECT_TRUE(ctx->IsPolicyManagedRac());
}

TEST_F(RacContextLocalNodeTest, UnreadableStorageTypeIsReportedButTheJobGoesOn)
{
    // Without storageType, InitializeOneNodeRAC fails and logs, while LoadInstance only reports
    // the same text, returns success and leaves one-node off.
    sim::AppMgr().FindInstance(c_racInstanceId)->props.erase("storageType");
    auto ctx = InitializedRac(c_localDataBackup);
    TAVError err = ctx->InitializeOneNodeRAC();
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(err.GetErrorStr(), "Error loading RAC instance properties.");
    EXPECT_TRUE(Sim().HasLog("failed to fetch the storage type from Instance property"));

    Fresh();
    sim::AppMgr().FindInstance(c_racInstanceId)->props.erase("storageType");
    auto again = InitializedRac(c_localDataBackup);
    EXPECT_FALSE(again->LoadInstance().IsError());
    EXPECT_EQ(Reported(), std::vector<std::string>{"Error loading RAC instance properties."});
    EXPECT_FALSE(again->IsRacOneNode());
}

}  // namespace
