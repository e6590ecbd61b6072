#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "appmgr/KYAppType.h"
#include "appmgr/SAPHANAInstance.h"
#include "common/OracleProp_t.h"
#include "contexts/OracleContext.h"
#include "event/CLogWriterInterface.h"
#include "event/standin/SimLogWriter.h"
#include "jobmgr/EvRstTask.h"
#include "sim/CallNames.h"
#include "sim/SimAppManager.h"
#include "sim/SimJobManager.h"
#include "tests/contexts/InstanceContextTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ReadAnswers.h"
#include "tests/support/SourceLine.h"
#include "tests/support/WaitUntil.h"
#include "util/KyNamedMutex.h"

namespace {

// Test access to the instance object.
class OpenInstancePropContext : public OracleContext {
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
    std::unique_ptr<OpenInstancePropContext> Backup() { return Initialized<OpenInstancePropContext>(c_dataBackup); }

    // A backup of instance 7 whose record names no OS user and whose home's
    // server executable belongs to `owner`.
    std::unique_ptr<OpenInstancePropContext> BackupOfUnknownOsUser(uid_t owner)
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
        EXPECT_TRUE(holder->WaitFor("held"));
        return holder;
    }

    // How often this process has taken, or begun to wait for, the mutex of
    // the OS-user write-back of instance 0.
    size_t OsUserMutexTakes()
    {
        size_t takes = 0;
        for (const auto& take : Sim().CallsTo(call::KyNamedMutex::lock))
            takes += !take.args.empty() && take.args[0] == "OraUserName_0";
        return takes;
    }

    // The line the load's failure with `text` was located at, as the line it
    // logged when it was built names it ("LoadInstanceProp(<line>)"): its
    // caller gets an unlocated copy. 0 unless exactly one such line was logged.
    int LoggedFailureLine(const std::string& text)
    {
        const std::string operation = "LoadInstanceProp(";
        int line = 0;
        int logged = 0;
        for (const sim::LogLine& log : Sim().Logs()) {
            if (log.text == "errMsg=[" + text + "]" && log.tag.rfind(operation, 0) == 0) {
                line = std::atoi(log.tag.c_str() + operation.size());
                ++logged;
            }
        }
        return logged == 1 ? line : 0;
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
inline void PrintTo(const ConnectCase& c, std::ostream* os) { *os << c.name; }

class ConnectPropertiesTest : public InstancePropTest, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(ConnectPropertiesTest, ConnectUserServiceAndPassword)
{
    const ConnectCase& c = GetParam();
    for (const auto& kv : c.props)
        Record().Set(kv.first, kv.second);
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

// Each read of the load, failed and not set. A query that failed ends the
// load, raised once with a text naming the getter and located at the read's
// line, and nothing is detected or written back over the record: the job
// would otherwise connect as SYSDBA in place of SYSBACKUP, take the database
// name for the unique name, write a detected OS user over the record's, and
// so on. A value not set keeps its preset and the load goes on, or a check
// after the read refuses what the preset leaves (an empty service or
// password); never a query reported failed.
TEST_F(InstancePropTest, EachReadFailedOrNotSet)
{
    enum Job { eBackup, eDocumentum, eRestore };  // eRestore: to instance 9, whose version and unique name fall back
    const struct {
        const char* what;
        const sim::CallName& read;
        int nth;  // among the load's calls to `read`
        Job job;
        const char* getter;                // what a failed query names
        const char* line;                  // what the read's line holds
        const char* notSet;                // null: loads; else the failure
        const char* refusal;               // what the line of that failure holds
        std::string OracleProp_t::*field;  // the text the read fills; null: not a text
        const char* left;                  // what the field holds when not set
    } cases[] = {
        {"home", call::OracleInstance::getOracleHome, 1, eBackup, "getOracleHome", "\"getOracleHome\"", nullptr,
         nullptr, &OracleProp_t::m_oracleHome, ""},
        {"SID of a Documentum database", call::OracleInstance::getOracleSid, 1, eDocumentum, "getOracleSid",
         "\"getOracleSid\"", nullptr, nullptr, &OracleProp_t::m_sid, "ORCL"},
        {"instance name", call::Instance::getInstanceName, 1, eBackup, "getInstanceName", "\"getInstanceName\"",
         nullptr, nullptr, &OracleProp_t::m_sid, ""},
        {"OS user", call::OracleInstance::getOracleUser, 1, eBackup, "getOracleUser", "\"getOracleUser\"", nullptr,
         nullptr, &OracleProp_t::m_oraOSUser, ""},
        {"archive log mode", call::OracleInstance::getArchiveLogMode, 1, eBackup, "getArchiveLogMode",
         "\"getArchiveLogMode\"", nullptr, nullptr, nullptr, nullptr},
        {"wallet", call::OracleInstance::getWalletAuthentication, 1, eBackup, "getWalletAuthentication",
         "\"getWalletAuthentication\"", nullptr, nullptr, nullptr, nullptr},
        {"TNS folder", call::OracleInstance::getTnsAdmin, 1, eBackup, "getTnsAdmin", "\"getTnsAdmin\"", nullptr,
         nullptr, &OracleProp_t::m_tnsAdmin, ""},
        {"connect user", call::OracleInstance::getConnectUser, 1, eBackup, "getConnectUser", "\"getConnectUser\"",
         nullptr, nullptr, nullptr, nullptr},
        {"backup role", call::OracleInstance::getOracleBackupRole, 1, eBackup, "getOracleBackupRole",
         "\"getOracleBackupRole\"", nullptr, nullptr, nullptr, nullptr},
        {"connect service", call::OracleInstance::getConnectService, 1, eBackup, "getConnectService",
         "\"getConnectService\"", "Oracle TNS service name is empty.", "\"Oracle TNS service name is empty\"", nullptr,
         nullptr},
        {"connect password", call::OracleInstance::getConnectPassword, 1, eBackup, "getConnectPassword",
         "\"getConnectPassword\"", "sqlplus connect password is empty. wallet authentication Flag = [false].",
         "\"sqlplus connect password is empty.", nullptr, nullptr},
        {"version", call::OracleInstance::getOracleVersion, 1, eBackup, "getOracleVersion",
         "instance.getOracleVersion(text), \"getOracleVersion\"", nullptr, nullptr, &OracleProp_t::m_oraVersion, ""},
        {"unique name", call::OracleInstance::getDBUniqueName, 1, eBackup, "getDBUniqueName", "\"getDBUniqueName\"",
         nullptr, nullptr, &OracleProp_t::m_uniqueDbName, ""},
        {"database name of a backup", call::OracleInstance::getDatabaseName, 1, eBackup, "getDatabaseName",
         "c_load.Read(answer, \"getDatabaseName\")", nullptr, nullptr, &OracleProp_t::m_dbName, ""},
        {"SBT library", call::OracleInstance::getSbtLibName, 1, eBackup, "getSbtLibName", "\"getSbtLibName\"", nullptr,
         nullptr, &OracleProp_t::m_sbtLibName, ""},
        {"source version of a restore", call::OracleInstance::getOracleVersion, 2, eRestore, "getOracleVersion",
         "source->getOracleVersion(text), \"getOracleVersion\"", nullptr, nullptr, &OracleProp_t::m_oraVersion, ""},
        {"database name for a restore's unique name", call::OracleInstance::getDatabaseName, 1, eRestore,
         "getDatabaseName", "instance.getDatabaseName(text), \"getDatabaseName\"", nullptr, nullptr,
         &OracleProp_t::m_uniqueDbName, ""},
    };
    for (const auto& c : cases) {
        for (const long long answer : {readanswer::c_failed, readanswer::c_notSet}) {
            const bool failed = answer == readanswer::c_failed;
            SCOPED_TRACE(std::string(c.what) + (failed ? ", failed" : ", not set"));
            Sim().Reset();
            sim::JobManager().Reset();
            Load(BaseScenario());
            if (c.job == eRestore)
                Load(DestinationScenario());
            std::unique_ptr<OpenInstancePropContext> ctx =
                c.job == eRestore ? RestoreContext<OpenInstancePropContext>() : Backup();
            if (c.job == eDocumentum)
                ctx->SetAppType(KY_APPTYPE_DOCUMENTUM);
            const std::string userBefore = Record().props["oracleUser"];
            Sim().Fail(c.read, static_cast<int>(Sim().Count(c.read)) + c.nth, answer);
            const TAVError err = ctx->LoadInstanceProp(c.job == eRestore ? 9 : 0);
            SimFixture::ExpectArmedFaultsFired();
            const std::string failure = failed ? std::string("Query of instance property [") + c.getter + "] failed."
                                        : c.notSet ? c.notSet
                                                   : "";
            ASSERT_TRUE(readanswer::EndedAsArmed(err, failure.empty() ? nullptr : failure.c_str()));
            if (!failure.empty()) {
                EXPECT_EQ(Reported(), std::vector<std::string>{failure});
                EXPECT_EQ(LoggedFailureLine(failure),
                          SourceLine("contexts/OracleContextInstanceProp.cpp", failed ? c.line : c.refusal));
            }
            if (failed) {
                EXPECT_EQ(Sim().Count(call::OracleInstance::setOracleUser), 0u);
                EXPECT_EQ(Record().props["oracleUser"], userBefore);
            } else if (!c.notSet && c.field) {
                EXPECT_EQ((*ctx->GetOracleProp()).*c.field, c.left);
            }
        }
    }
}

TEST_F(InstancePropTest, RestoreFillsVersionAndUniqueNameFromTheSourceAndTheDestination)
{
    Load(DestinationScenario());
    auto ctx = RestoreContext<OpenInstancePropContext>();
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

// The home is the server's to name and a file in it may be another user's
// link: root is never detected as the OS user, nor written back.
TEST_F(InstancePropTest, OsUserDetectedAsRootIsRefused)
{
    const passwd* nobody = Nobody();
    ASSERT_NE(nobody, nullptr);
    struct Case {
        const char* name;
        bool link;  // bin/oracle is another user's link to a file of root's
    };
    const Case cases[] = {{"root's server executable", false}, {"another user's link to root's file", true}};
    for (const Case& c : cases) {
        Sim().Reset();
        Load(BaseScenario());
        std::string home = HomeWithServerExecutable(0);
        if (c.link) {
            const std::string rootsFile = TempDir() + "/roots-file";
            std::ofstream(rootsFile) << "root";
            home = TempDir() + "/planted";
            std::filesystem::create_directories(home + "/bin");
            ASSERT_EQ(symlink(rootsFile.c_str(), (home + "/bin/oracle").c_str()), 0) << c.name;
            ASSERT_EQ(lchown((home + "/bin/oracle").c_str(), nobody->pw_uid, nobody->pw_gid), 0) << c.name;
        }
        Record().props.erase("oracleUser");
        Record().Set("oracleHome", home);
        auto ctx = Backup();
        ctx->GetOracleProp()->m_oracleHome = home;
        EXPECT_EQ(ctx->AutoSetOSUser(ctx->GetOracleInstance(), 0), -1) << c.name;
        EXPECT_EQ(ctx->GetOracleProp()->m_oraOSUser, "") << c.name;
        EXPECT_TRUE(Sim().HasLog("Soft Error => Unable to find OSUser for oracle binary")) << c.name;
        EXPECT_FALSE(ctx->LoadInstanceProp(0).IsError()) << c.name;
        EXPECT_EQ(ctx->GetOracleProp()->m_oraOSUser, "") << c.name;
        EXPECT_EQ(Sim().Count(call::OracleInstance::setOracleUser), 0u) << c.name;
        EXPECT_EQ(Record().props.count("oracleUser"), 0u) << c.name;
    }
}

TEST_F(InstancePropTest, OsUserWriteBackWaitsForTheMutexHeldByAnotherProcess)
{
    const passwd* nobody = Nobody();
    ASSERT_NE(nobody, nullptr);
    auto ctx = BackupOfUnknownOsUser(nobody->pw_uid);

    // Another agent writing the OS user of its own instance (id 0) back.
    std::unique_ptr<ChildProcess> holder = HoldOsUserMutexElsewhere();

    TAVError loaded;
    std::thread load([&ctx, &loaded] { loaded = ctx->LoadInstanceProp(0); });
    // The stand-in records a take of the mutex before it waits for it: the
    // owner is found by then, but the record is not written while the other
    // holds the mutex.
    WaitUntil([this] { return OsUserMutexTakes() == 1; }, c_testWaitLimit, "the load to wait for the OS-user mutex");
    EXPECT_EQ(Sim().Count(call::TavDBAgentsCommonUtils::GetFileOwner), 1u);
    EXPECT_EQ(Sim().Count(call::OracleInstance::setOracleUser), 0u);

    holder->Kill(SIGTERM);  // the kernel releases a dead holder's lock
    holder->Wait();
    load.join();
    EXPECT_FALSE(loaded.IsError()) << loaded.GetErrorStr();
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
    const std::string rootsHome = TempDir() + "/roots-proxyhome";
    std::filesystem::create_directories(rootsHome);
    ASSERT_EQ(chown(rootsHome.c_str(), 0, static_cast<gid_t>(-1)), 0);
    // Root owns no Oracle home: the proxy's home names no OS user then.
    for (const std::string& home : {TempDir() + "/missing", rootsHome}) {
        Sim().Reset();
        Load(BaseScenario());
        sim::SimClient& client = *sim::AppMgr().FindClient(c_clientId);
        client.cloudDatabase = true;
        client.proxyOracleHome = home;
        auto ctx = Backup();
        ctx->SetJobId(0);
        TAVError err = ctx->LoadInstanceProp(0);
        EXPECT_EQ(err.GetErrorStr(), "Invalid ORACLE_HOME:sqlplus executable properties retrieval failed.") << home;
        EXPECT_EQ(Reported().size(), 1u) << home;
    }
}

}  // namespace
