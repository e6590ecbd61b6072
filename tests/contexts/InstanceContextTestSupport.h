#pragma once

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "appmgr/KYAppType.h"
#include "common/TaskOptionIds.h"
#include "context/OraBaseContext.h"
#include "event/EvEvent.h"
#include "jobmgr/EvRstTask.h"
#include "jobmgr/KYBkpJobClient.h"
#include "registry/standin/RegistryStore.h"
#include "sim/SimJobManager.h"
#include "sim/Simulation.h"
#include "tav/standin/PasswordCodec.h"
#include "tests/support/CaseName.h"
#include "tests/support/RegistryFixture.h"

// Tables name job-mode bits through it: C::eJmBackup.
typedef OraBaseContext C;

// A small Varnhub server for the instance contexts: client 2 "cl1" (this
// host's client), Oracle instance 7 "ORCL" on it with full connection
// properties, its subclient 5 and job 1234. Scenario texts may write
// {stored:x} for the stored form of password x.
class InstanceContextFixture : public RegistryFixture {
protected:
    static constexpr long long c_jobId = 1234;
    static constexpr long c_subclientId = 5;
    static constexpr long c_instanceId = 7;
    static constexpr unsigned c_clientId = 2;
    static constexpr const char* c_password = "tiger";

    static constexpr unsigned long long c_dataBackup = C::eJmBackup | C::eJmDataPhase;
    static constexpr unsigned long long c_logsBackup = C::eJmBackup | C::eJmLogsPhase;
    static constexpr unsigned long long c_offline = C::eJmOffline;
    static constexpr unsigned long long c_lightOut = C::eJmLightOut;
    static constexpr unsigned long long c_backupMode3 = C::eJmBackupMode3;
    static constexpr int c_levelFull = KYBKPLEVEL_FULL;
    static constexpr int c_levelIncremental = KYBKPLEVEL_INCR;

    void SetUp() override
    {
        RegistryFixture::SetUp();
        RegistryStore::Write("Base", "sClientName", "cl1");
        RegistryStore::Write("Base", "sPasswordKey", "contexts-test-key");
        RegistryStore::Write("Varnhub", "sSyncOracleRegKeysFromVarnhub", "N");
        setenv("ORA_LOCK_DIR", (TempDir() + "/locks").c_str(), 1);
        Load(BaseScenario());
    }
    void TearDown() override
    {
        unsetenv("ORA_LOCK_DIR");
        RegistryFixture::TearDown();
    }

    static std::string BaseScenario()
    {
        return R"(
[client]
id = 2
name = cl1
host = cl1.example.com
[instance]
id = 7
client = 2
appType = 22
name = ORCL
oracleHome = /u01/app/oracle/product/19
oracleUser = oracle
connectUser = SYS
connectPassword = {stored:tiger}
connectService = ORCLSVC
tnsAdmin = /u01/tns
oracleVersion = 19.3
dbUniqueName = ORCL_U
databaseName = ORCLDB
sbtLibName = libsbt.so
archiveLogMode = 1
walletAuthentication = 0
oracleBackupRole = 2
useRmanCatalog = 0
[subclient]
id = 5
instance = 7
dataBackupStreams = 3
logBackupStreams = 2
)";
    }

    // An SAP system PRD (instance 20, SAP for Oracle) with its subclient 21,
    // and an SAP HANA database HDB (instance 30) with its subclient 31.
    static std::string SapScenario()
    {
        return R"(
[instance]
id = 20
client = 2
appType = 61
name = PRD
oracleHome = /oracle/PRD/19
oracleUser = oraprd
connectUser = /
sapExeDir = /usr/sap/PRD/SYS/exe/run
sapDataHome = /oracle/PRD
useSAPSecureStore = 1
useRmanCatalog = 0
[subclient]
id = 21
instance = 20
dataBackupStreams = 2
logBackupStreams = 1
backupDevice = 0
[instance]
id = 30
client = 2
appType = 135
name = HDB
[subclient]
id = 31
instance = 30
)";
    }

    // A Documentum repository REPO1 (instance 40) whose database DCTMDB runs
    // on this host's client 2, with its subclient 41.
    static std::string DctmScenario()
    {
        return R"(
[instance]
id = 40
client = 2
appType = 128
name = REPO1
oracleSid = DCTMDB
oracleHome = /u01/dctm
oracleUser = oracle
connectUser = dmadmin
connectPassword = {stored:tiger}
connectService = DCTMSVC
dbClientId = 2
useRmanCatalog = 0
[subclient]
id = 41
instance = 40
dataBkpStream = 2
logBkpStream = 3
backupMode = 0
)";
    }

    // A destination instance DEST (9) on client 2 with OS authentication,
    // without version or unique name.
    static std::string DestinationScenario()
    {
        return R"(
[instance]
id = 9
client = 2
appType = 22
name = DEST
connectUser = /
databaseName = DESTDB
)";
    }

    // An on-demand instance ODINST (14) with the job's subclient 15.
    static std::string OnDemandScenario()
    {
        return R"(
[instance]
id = 14
client = 2
appType = 22
name = ODINST
onDemand = 1
useRmanCatalog = 0
[subclient]
id = 15
instance = 14
lightOutScript = 1
)";
    }

    // An Oracle home under the test's folder that belongs, as its bin/oracle
    // does, to `uid`.
    std::string HomeWithServerExecutable(uid_t uid)
    {
        const std::string home = TempDir() + "/home";
        std::filesystem::create_directories(home + "/bin");
        const std::string exe = home + "/bin/oracle";
        std::ofstream(exe) << "server";
        EXPECT_EQ(chown(exe.c_str(), uid, static_cast<gid_t>(-1)), 0);
        EXPECT_EQ(chown(home.c_str(), uid, static_cast<gid_t>(-1)), 0);
        return home;
    }

    // A user of this host other than the one the tests run as.
    static const passwd* Nobody() { return getpwnam("nobody"); }

    // A restore context of source instance 7 that runs without a recovery catalog.
    template <class Context>
    std::unique_ptr<Context> RestoreContext(KYAppType appType = KY_APPTYPE_ORACLE)
    {
        sim::JobManager().SetOption(c_jobId, taskopt::restore::c_optNoCatalog, int64_t{1});
        std::unique_ptr<Context> ctx = Make<Context>(C::eJmRestore | C::eJmDataRestorePhase, appType);
        ctx->SetRstTask(new EvRstTask(c_jobId, 0, nullptr, false));
        ctx->SetInstanceId(c_instanceId);
        ctx->CreateInstanceObject();
        return ctx;
    }

    // Loads a scenario text after expanding {stored:x}.
    void Load(const std::string& text)
    {
        std::string expanded = text;
        const std::string open = "{stored:";
        for (size_t at = expanded.find(open); at != std::string::npos; at = expanded.find(open, at)) {
            const size_t end = expanded.find('}', at);
            ASSERT_NE(end, std::string::npos);
            const std::string plain = expanded.substr(at + open.size(), end - at - open.size());
            const std::string stored = PasswordCodec::Encipher(plain);
            expanded.replace(at, end + 1 - at, stored);
            at += stored.size();
        }
        ASSERT_EQ(Sim().LoadScenarioText(expanded), "");
    }

    // A context as the factory leaves it for a job of the given mode.
    template <class Context>
    std::unique_ptr<Context> Make(unsigned long long jobMode, KYAppType appType = KY_APPTYPE_ORACLE,
                                  long subclientId = c_subclientId)
    {
        std::unique_ptr<Context> ctx(new Context());
        ctx->SetEvent(&event);
        ctx->AllocateContextPrivate();
        ctx->SetJobId(c_jobId);
        ctx->SetSubclientId(subclientId);
        ctx->SetFendralId(1);
        ctx->SetAppType(appType);
        ctx->SetJobMode(jobMode);
        return ctx;
    }

    // The same, initialised; the test fails when initialisation fails.
    template <class Context>
    std::unique_ptr<Context> Initialized(unsigned long long jobMode, KYAppType appType = KY_APPTYPE_ORACLE,
                                         long subclientId = c_subclientId)
    {
        std::unique_ptr<Context> ctx = Make<Context>(jobMode, appType, subclientId);
        TAVError err = ctx->Initialize(eContextInitFull);
        EXPECT_FALSE(err.IsError()) << err.GetErrorStr();
        return ctx;
    }

    // The texts of the failures raised so far (without a job client they go
    // out as major events carrying the text).
    std::vector<std::string> Reported() const
    {
        std::vector<std::string> texts;
        for (const auto& call : sim::Simulation::Get().CallsTo(call::EvEvent::MajorEvent))
            if (!call.args.empty())
                texts.push_back(call.args.back());
        return texts;
    }

    // True when no captured log line and no recorded call carries `secret`.
    bool NowhereRecorded(const std::string& secret) const
    {
        for (const auto& line : sim::Simulation::Get().Logs())
            if (line.text.find(secret) != std::string::npos || line.tag.find(secret) != std::string::npos)
                return false;
        for (const auto& call : sim::Simulation::Get().Calls())
            if (call.ToString().find(secret) != std::string::npos)
                return false;
        return true;
    }

    EvEvent event;
};
