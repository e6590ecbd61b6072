#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <map>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "appmgr/KYAppType.h"
#include "appmgr/SAPHANAInstance.h"
#include "common/OracleProp_t.h"
#include "contexts/InstanceContextTestSupport.h"
#include "contexts/OracleContext.h"
#include "event/CLogWriterInterface.h"
#include "event/standin/SimLogWriter.h"
#include "jobmgr/EvRstTask.h"
#include "sim/SimAppManager.h"
#include "sim/SimJobManager.h"
#include "support/ChildProcess.h"
#include "support/ReadAnswers.h"
#include "util/KyNamedMutex.h"

using namespace std::chrono_literals;

namespace {

// Test access to the instance object and to a destination instance id.
class OpenOracleContext : public OracleContext {
public:
    void SetInstanceForTest(Instance* instance)
    {
        delete m_instance;
        m_instance = instance;
    }
};

class InstancePropTest : public InstanceContextFixture {
protected:
    sim::SimInstance& Record() { return *sim::AppMgr().FindInstance(c_instanceId); }

    // A backup context of instance 7 ready for property loading.
    std::unique_ptr<OpenOracleContext> Backup() { return Initialized<OpenOracleContext>(c_dataBackup); }

    // A backup of instance 7 whose record names no OS user and whose home's
    // server executable belongs to `owner`.
    std::unique_ptr<OpenOracleContext> BackupOfUnknownOsUser(uid_t owner)
    {
        Record().props.erase("oracleUser");
        Record().Set("oracleHome", HomeWithServerExecutable(owner));
        return Backup();
    }

    // Another agent holding the mutex of the OS-user write-back of instance 0.
    std::unique_ptr<ChildProcess> HoldOsUserMutexElsewhere()
    {
        std::unique_ptr<ChildProcess> holder(new ChildProcess([](ChildChannel& out) {
            KyNamedMutex mutex("OraUserName_0");
            if (!mutex.lock(0u))
                return 1;
            out.Say("held\n");
            pause();
            return 0;
        }));
        EXPECT_TRUE(holder->WaitFor("held", 10s));
        return holder;
    }
};

struct ConnectCase {
    const char* name;
    std::map<std::string, std::string> props;  // instance properties set over the base scenario
    const char* failure;                       // expected text, or null
    const char* user;
    const char* password;
    const char* service;
    size_t deciphers;  // DecryptThePassword calls
};

class ConnectPropertiesTest : public InstancePropTest, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(ConnectPropertiesTest, ConnectUserServiceAndPassword)
{
    const ConnectCase& c = GetParam();
    for (const auto& kv : c.props)
        Record().Set(kv.first, kv.first == "connectPassword" && kv.second.rfind("plain:", 0) == 0
                                   ? EncryptThePassword(kv.second.substr(6))
                                   : kv.second);
    auto ctx = Backup();
    TAVError err = ctx->LoadInstanceProp(0);
    const OracleProp_t& prop = *ctx->GetOracleProp();
    if (c.failure) {
        ASSERT_TRUE(err.IsError());
        EXPECT_EQ(err.GetErrorStr(), c.failure);
        EXPECT_EQ(Reported(), std::vector<std::string>{c.failure});
    } else {
        ASSERT_FALSE(err.IsError()) << err.GetErrorStr();
        EXPECT_TRUE(Reported().empty());
        EXPECT_EQ(prop.m_connectPassword, c.password);
        EXPECT_EQ(prop.m_connectService, c.service);
    }
    EXPECT_EQ(prop.m_connectUser, c.user);
    EXPECT_EQ(Sim().Count(call::DecryptThePassword), c.deciphers);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectPropertiesTest,
    ::testing::Values(
        ConnectCase{"stored password deciphered, user lower-cased", {},
                    nullptr,                                                                    "sys",          "tiger",                   "ORCLSVC",                 1},
        ConnectCase{"operating system authentication",              {{"connectUser", "/"}, {"connectService", ""}, {"connectPassword", "garbage"}},
                    nullptr,                                                                    "/",            KY_DEFAULT_STR_PROP_VALUE, KY_DEFAULT_STR_PROP_VALUE, 0},
        ConnectCase{"wallet without a user keeps the stored form",  {{"walletAuthentication", "1"}, {"connectUser", ""}, {"connectPassword", "STORED"}},
                    nullptr,                                                                    "",             "STORED",                  "ORCLSVC",                 0},
        ConnectCase{"wallet with a user still deciphers",           {{"walletAuthentication", "1"}, {"connectUser", "Backup_Admin"}},
                    nullptr,                                                                    "backup_admin", "tiger",                   "ORCLSVC",                 1},
        ConnectCase{"wallet without a user needs a service",        {{"walletAuthentication", "1"}, {"connectUser", ""}, {"connectService", ""}},
                    "Oracle TNS service name is empty.",                                        "",             "",                        "",                        0},
        ConnectCase{"empty deciphered password",                    {{"connectPassword", ""}},
                    "sqlplus connect password is empty. wallet authentication Flag = [false].", "sys",          "",                        "",                        1},
        ConnectCase{"empty deciphered password under wallet",       {{"connectPassword", ""}, {"walletAuthentication", "yes"}},
                    "sqlplus connect password is empty. wallet authentication Flag = [true].",  "sys",          "",                        "",                        1},
        ConnectCase{"password that does not decipher",              {{"connectPassword", "not-a-stored-form"}},
                    "Oracle password decrypt failed.",                                          "sys",          "",                        "",                        1},
        ConnectCase{"no service",                                   {{"connectService", ""}},
                    "Oracle TNS service name is empty.",                                        "sys",          "",                        "",                        0}),
    CaseName());
// clang-format on

TEST_F(InstancePropTest, RecordFieldsAndContextValues)
{
    Record().Set("oracleBackupRole", "3").Set("walletAuthentication", "1").Set("archiveLogMode", "0");
    auto ctx = Backup();
    ctx->GetOracleProp()->m_pfilePath = "/kept/init.ora";
    ASSERT_FALSE(ctx->LoadInstanceProp(0).IsError());
    const OracleProp_t& prop = *ctx->GetOracleProp();
    EXPECT_EQ(prop.m_oracleHome, "/u01/app/oracle/product/19");
    EXPECT_EQ(prop.m_sid, "ORCL");
    EXPECT_EQ(prop.m_oraOSUser, "oracle");
    EXPECT_FALSE(prop.m_archLogMode);
    EXPECT_EQ(prop.m_tnsAdmin, "/u01/tns");
    EXPECT_EQ(prop.m_oraVersion, "19.3");
    EXPECT_EQ(prop.m_uniqueDbName, "ORCL_U");
    EXPECT_EQ(prop.m_dbName, "ORCLDB");
    EXPECT_EQ(prop.m_sbtLibName, "libsbt.so");
    EXPECT_EQ(prop.m_pfilePath, "/kept/init.ora");  // not a field this load writes
    EXPECT_TRUE(ctx->GetWalletAuthentication());
    EXPECT_EQ(ctx->GetBackupUserRole(), 3);
    EXPECT_FALSE(ctx->IsCloudDBInstance());
    EXPECT_EQ(Sim().Count(call::TavDBAgentsCommonUtils::GetFileOwner), 0u);  // the record names its OS user
}

TEST_F(InstancePropTest, DecipheredPasswordIsNeitherLoggedNorRecorded)
{
    auto writer = boost::shared_ptr<SimLogWriter>(new SimLogWriter(9));
    boost::shared_ptr<CLogWriterInterface> saved = g_ptrLogWriter;
    g_ptrLogWriter = writer;
    auto ctx = Backup();
    ASSERT_FALSE(ctx->LoadInstanceProp(0).IsError());
    g_ptrLogWriter = saved;
    EXPECT_EQ(ctx->GetOracleProp()->m_connectPassword, c_password);
    EXPECT_TRUE(Sim().HasLog("Password = ***"));
    EXPECT_TRUE(NowhereRecorded(c_password));
}

TEST_F(InstancePropTest, BackupWithoutDatabaseNameIsLoggedAndGoesOn)
{
    sim::AppMgr().FindInstance(c_instanceId)->props.erase("databaseName");
    auto ctx = Backup();
    ctx->GetOracleProp()->m_dbName = "stale";
    ASSERT_FALSE(ctx->LoadInstanceProp(0).IsError());
    EXPECT_EQ(ctx->GetOracleProp()->m_dbName, "");
    EXPECT_TRUE(Sim().HasLog("DB Name not populated yet in VH DB"));
}

// A property the record does not hold keeps its preset; a query that failed
// ends the loading, raised and naming the getter: the job would otherwise
// connect as SYSDBA in place of SYSBACKUP, take the database name for the
// unique name, write a detected OS user over the record's, and so on.
struct UnreadCase {
    const char* name;
    sim::CallName call;
    int nth;
    bool restore;  // a restore to instance 9, whose unique name and version fall back
    const char* getter;
    const char* notSet;  // the value not set: null when the load goes on with its preset, else its failure
};

class UnreadPropertyTest : public InstancePropTest, public ::testing::WithParamInterface<UnreadCase> {};

TEST_P(UnreadPropertyTest, FailsNamingTheProperty)
{
    const UnreadCase& c = GetParam();
    if (c.restore) {
        Load(DestinationScenario());
        sim::AppMgr().FindInstance(9)->props.erase("oracleVersion");
    }
    std::unique_ptr<OpenOracleContext> ctx = c.restore ? RestoreContext<OpenOracleContext>() : Backup();
    const std::string userBefore = sim::AppMgr().FindInstance(c_instanceId)->props["oracleUser"];
    Sim().Fail(c.call, c.nth);
    const TAVError err = ctx->LoadInstanceProp(c.restore ? 9 : 0);
    ASSERT_TRUE(err.IsError());
    const std::string text = std::string("Query of instance property [") + c.getter + "] failed.";
    EXPECT_EQ(err.GetErrorStr(), text);
    EXPECT_EQ(Reported(), std::vector<std::string>{text});
    // Nothing is detected or written back over the record.
    EXPECT_EQ(Sim().Count(call::OracleInstance::setOracleUser), 0u);
    EXPECT_EQ(sim::AppMgr().FindInstance(c_instanceId)->props["oracleUser"], userBefore);
}

// Not set: the preset stands and the load goes on, or a check after the read
// refuses what the preset leaves; never a query reported failed.
TEST_P(UnreadPropertyTest, NotSetKeepsThePreset)
{
    const UnreadCase& c = GetParam();
    if (c.restore) {
        Load(DestinationScenario());
        sim::AppMgr().FindInstance(9)->props.erase("oracleVersion");
    }
    std::unique_ptr<OpenOracleContext> ctx = c.restore ? RestoreContext<OpenOracleContext>() : Backup();
    Sim().Fail(c.call, c.nth, readanswer::c_notSet);
    const TAVError err = ctx->LoadInstanceProp(c.restore ? 9 : 0);
    SimFixture::ExpectArmedFaultsFired();
    if (c.notSet) {
        ASSERT_TRUE(err.IsError());
        EXPECT_EQ(err.GetErrorStr(), c.notSet);
    } else {
        EXPECT_FALSE(err.IsError()) << err.GetErrorStr();
    }
}

inline void PrintTo(const UnreadCase& c, std::ostream* os) { *os << c.name; }

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Reads, UnreadPropertyTest,
    ::testing::Values(
        UnreadCase{"OracleHome", call::OracleInstance::getOracleHome, 1, false, "getOracleHome", nullptr},
        UnreadCase{"Sid", call::Instance::getInstanceName, 1, false, "getInstanceName", nullptr},
        UnreadCase{"OsUser", call::OracleInstance::getOracleUser, 1, false, "getOracleUser", nullptr},
        UnreadCase{"ArchiveLogMode", call::OracleInstance::getArchiveLogMode, 1, false, "getArchiveLogMode", nullptr},
        UnreadCase{"Wallet", call::OracleInstance::getWalletAuthentication, 1, false, "getWalletAuthentication", nullptr},
        UnreadCase{"TnsAdmin", call::OracleInstance::getTnsAdmin, 1, false, "getTnsAdmin", nullptr},
        UnreadCase{"ConnectUser", call::OracleInstance::getConnectUser, 1, false, "getConnectUser", nullptr},
        UnreadCase{"BackupRole", call::OracleInstance::getOracleBackupRole, 1, false, "getOracleBackupRole", nullptr},
        UnreadCase{"ConnectService", call::OracleInstance::getConnectService, 1, false, "getConnectService", "Oracle TNS service name is empty."},
        UnreadCase{"ConnectPassword", call::OracleInstance::getConnectPassword, 1, false, "getConnectPassword", "sqlplus connect password is empty. wallet authentication Flag = [false]."},
        UnreadCase{"Version", call::OracleInstance::getOracleVersion, 1, false, "getOracleVersion", nullptr},
        UnreadCase{"UniqueName", call::OracleInstance::getDBUniqueName, 1, false, "getDBUniqueName", nullptr},
        UnreadCase{"DatabaseNameOfABackup", call::OracleInstance::getDatabaseName, 1, false, "getDatabaseName", nullptr},
        UnreadCase{"SbtLibrary", call::OracleInstance::getSbtLibName, 1, false, "getSbtLibName", nullptr},
        UnreadCase{"SourceVersionOfARestore", call::OracleInstance::getOracleVersion, 2, true, "getOracleVersion", nullptr},
        UnreadCase{"DatabaseNameForTheUniqueName", call::OracleInstance::getDatabaseName, 1, true, "getDatabaseName", nullptr}),
    CaseName());
// clang-format on

TEST_F(InstancePropTest, RestoreFillsVersionAndUniqueNameFromTheSourceAndTheDestination)
{
    Load(DestinationScenario());
    auto ctx = RestoreContext<OpenOracleContext>();
    TAVError err = ctx->LoadInstanceProp(9);
    ASSERT_FALSE(err.IsError()) << err.GetErrorStr();
    const OracleProp_t& prop = *ctx->GetOracleProp();
    EXPECT_EQ(prop.m_oraVersion,
              "19.3");  // the source instance's
    EXPECT_EQ(prop.m_uniqueDbName,
              "DESTDB");  // the destination's database name
    EXPECT_EQ(prop.m_dbName,
              "");  // only a backup reads it
}

TEST_F(InstancePropTest, InstanceObjectOfAnotherKindIsAClearFailure)
{
    // An SAP for Oracle job whose instance object is a
    // plain Oracle instance, and an Oracle job whose
    // instance object is an SAP HANA one.
    auto sap = Backup();
    sap->SetAppType(KY_APPTYPE_SAP_ORACLE);
    TAVError err = sap->LoadInstanceProp(0);
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(err.GetErrorStr(), "Error getting instance properties from "
                                 "Varnhub.");

    auto oracle = Backup();
    oracle->SetInstanceForTest(new SAPHANAInstance(c_instanceId));
    err = oracle->LoadInstanceProp(0);
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(err.GetErrorStr(), "Error getting instance properties from "
                                 "Varnhub.");
    EXPECT_EQ(Reported().size(), 2u);
}

// The OS user: from the record, else the owner of
// <home>/bin/oracle.
TEST_F(InstancePropTest, OsUserDetectedFromTheServerExecutableAndWrittenBack)
{
    const passwd* nobody = Nobody();
    ASSERT_NE(nobody, nullptr);
    const std::string user = nobody->pw_name;
    auto ctx = BackupOfUnknownOsUser(nobody->pw_uid);
    ASSERT_FALSE(ctx->LoadInstanceProp(0).IsError());
    EXPECT_EQ(ctx->GetOracleProp()->m_oraOSUser, user);
    const auto writes = Sim().CallsTo(call::OracleInstance::setOracleUser);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].args, (std::vector<std::string>{"7", user}));
    EXPECT_EQ(Record().props["oracleUser"], user);
}

TEST_F(InstancePropTest, OsUserNotFoundIsASoftError)
{
    struct Case {
        const char* name;
        std::string home;
        uid_t owner;  // of bin/oracle, when the home is
                      // the test's
        bool ownerCall;
    };
    const uid_t unknownUid = 3999999;
    ASSERT_EQ(getpwuid(unknownUid), nullptr);
    const Case cases[] = {
        {"no server executable", TempDir() + "/nohome", 0, true},
        {"owner is no user of this host", "", unknownUid, true},
        {"relative home", "u01/app/oracle", 0, false},
        {"empty home", "", 0, false},
    };
    for (const Case& c : cases) {
        Sim().Reset();
        Load(BaseScenario());
        Record().props.erase("oracleUser");
        Record().Set("oracleHome", std::string(c.name) == "owner is no user of this host"
                                       ? HomeWithServerExecutable(c.owner)
                                       : c.home);
        auto ctx = Backup();
        ctx->GetOracleProp()->m_oracleHome = Record().props["oracleHome"];
        ctx->GetOracleProp()->m_oraOSUser = "stale";
        EXPECT_EQ(ctx->AutoSetOSUser(ctx->GetOracleInstance(), 0), -1) << c.name;
        EXPECT_EQ(ctx->GetOracleProp()->m_oraOSUser, "") << c.name;
        EXPECT_EQ(Sim().Count(call::TavDBAgentsCommonUtils::GetFileOwner), c.ownerCall ? 1u : 0u) << c.name;
        EXPECT_EQ(Sim().Count(call::OracleInstance::setOracleUser), 0u) << c.name;
        EXPECT_TRUE(Sim().HasLog("Soft Error => Unable to find "
                                 "OSUser for oracle binary"))
            << c.name;
        // Preparation goes on without it.
        EXPECT_FALSE(ctx->LoadInstanceProp(0).IsError()) << c.name;
        EXPECT_TRUE(Reported().empty()) << c.name;
    }
}

TEST_F(InstancePropTest, OsUserWriteBackWaitsForTheMutexHeldByAnotherProcess)
{
    const passwd* nobody = Nobody();
    ASSERT_NE(nobody, nullptr);
    auto ctx = BackupOfUnknownOsUser(nobody->pw_uid);

    // Another agent writing the OS user of its own
    // instance (id 0) back.
    std::unique_ptr<ChildProcess> holder = HoldOsUserMutexElsewhere();

    std::future<TAVError> load = std::async(std::launch::async, [&ctx] { return ctx->LoadInstanceProp(0); });
    for (int i = 0; i < 1000 && Sim().Count(call::TavDBAgentsCommonUtils::GetFileOwner) == 0; ++i)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(Sim().Count(call::TavDBAgentsCommonUtils::GetFileOwner), 1u);
    // The owner is found, but the record is not written
    // while the other holds the mutex.
    EXPECT_EQ(load.wait_for(300ms), std::future_status::timeout);
    EXPECT_EQ(Sim().Count(call::OracleInstance::setOracleUser), 0u);

    holder->Kill(SIGTERM);  // the kernel releases a
                            // dead holder's lock
    holder->Wait();
    ASSERT_EQ(load.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(load.get().IsError());
    EXPECT_EQ(Sim().Count(call::OracleInstance::setOracleUser), 1u);
    EXPECT_EQ(ctx->GetOracleProp()->m_oraOSUser, nobody->pw_name);
}

TEST_F(InstancePropTest, OsUserMutexCarriesTheInstanceIdThatWasGiven)
{
    const passwd* nobody = Nobody();
    ASSERT_NE(nobody, nullptr);
    auto ctx = BackupOfUnknownOsUser(nobody->pw_uid);
    // Held for instance 0 elsewhere: a load of instance
    // 7 by id does not wait for it.
    std::unique_ptr<ChildProcess> holder = HoldOsUserMutexElsewhere();
    ctx->GetOracleProp()->m_oracleHome = Record().props["oracleHome"];
    EXPECT_EQ(ctx->AutoSetOSUser(ctx->GetOracleInstance(), c_instanceId), 0);
    EXPECT_EQ(Sim().Count(call::OracleInstance::setOracleUser), 1u);
    holder->Kill(SIGTERM);
    holder->Wait();
}

struct CloudCase {
    const char* name;
    long long jobId;
    KYAppType appType;
    bool proxyHasHome;
    const char* failure;
    bool cloud;  // treated as a cloud database
};

TEST_F(InstancePropTest, CloudDatabaseTakesHomeAndOsUserFromTheProxy)
{
    const passwd* nobody = Nobody();
    ASSERT_NE(nobody, nullptr);
    const std::string proxyHome = TempDir() + "/proxyhome";
    std::filesystem::create_directories(proxyHome);
    ASSERT_EQ(chown(proxyHome.c_str(), nobody->pw_uid, static_cast<gid_t>(-1)), 0);

    const CloudCase cases[] = {
        {"cloud client, discovery run", 0, KY_APPTYPE_ORACLE, true, nullptr, true},
        {"no home on the proxy", 0, KY_APPTYPE_ORACLE, false,
         "Failed to retrieve ORACLE_HOME on Proxy to "
         "connect to PaaS instance ORCL.",
         true},
        {"a job with an id", c_jobId, KY_APPTYPE_ORACLE, true, nullptr, false},
        {"MySQL", 0, KY_APPTYPE_MYSQL, true, nullptr, false},
    };
    for (const CloudCase& c : cases) {
        Sim().Reset();
        Load(BaseScenario());
        sim::SimClient& client = *sim::AppMgr().FindClient(c_clientId);
        client.cloudDatabase = true;
        client.proxyOracleHome = c.proxyHasHome ? proxyHome : "";
        auto ctx = Backup();
        ctx->SetJobId(c.jobId);
        ctx->SetAppType(c.appType);
        TAVError err = ctx->LoadInstanceProp(0);
        const OracleProp_t& prop = *ctx->GetOracleProp();
        EXPECT_EQ(ctx->IsCloudDBInstance(), c.cloud) << c.name;
        if (c.failure) {
            EXPECT_EQ(err.GetErrorStr(), c.failure) << c.name;
            continue;
        }
        ASSERT_FALSE(err.IsError()) << c.name << ": " << err.GetErrorStr();
        EXPECT_EQ(prop.m_oracleHome, c.cloud ? proxyHome : "/u01/app/oracle/product/19") << c.name;
        EXPECT_EQ(prop.m_oraOSUser, c.cloud ? nobody->pw_name : "oracle") << c.name;
        EXPECT_EQ(ctx->GetBackupUserRole(), c.cloud ? 3 : 2) << c.name;
    }
}

TEST_F(InstancePropTest, CloudProxyHomeWithoutOwnerFails)
{
    sim::SimClient& client = *sim::AppMgr().FindClient(c_clientId);
    client.cloudDatabase = true;
    client.proxyOracleHome = TempDir() + "/missing";
    auto ctx = Backup();
    ctx->SetJobId(0);
    TAVError err = ctx->LoadInstanceProp(0);
    EXPECT_EQ(err.GetErrorStr(), "Invalid ORACLE_HOME:sqlplus executable "
                                 "properties retrieval failed.");
    EXPECT_EQ(Reported().size(), 1u);
}

}  // namespace
