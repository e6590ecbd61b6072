// An Oracle instance's connection and database-name properties as the
// application manager answers them, read by OracleContext::LoadInstanceProp
// for a backup or a restore job. The input's first line holds options ('r'
// a restore job, 'W' the instance uses a wallet, a digit arms a query
// failure); every further line is "key=value" for one property (a key not
// given is not set): user (the connect user), password (a plain password,
// stored enciphered), stored (the stored form as it is), service, version,
// unique, dbname. Whatever they hold, a load without a fault succeeds
// exactly when the connection needs nothing it lacks, takes each value
// whole (the password as deciphered, or as stored for a wallet without a
// user), names the restored database by its unique name or else its
// database name, and refused credentials leave no password.
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "appmgr/KYAppType.h"
#include "common/OracleProp_t.h"
#include "common/TaskOptionIds.h"
#include "contexts/OracleContext.h"
#include "event/EvEvent.h"
#include "jobmgr/EvRstTask.h"
#include "oracle/OraHelpers.h"
#include "registry/standin/RegistryStore.h"
#include "sim/SimAppManager.h"
#include "sim/SimJobManager.h"
#include "sim/Simulation.h"
#include "tav/standin/PasswordCodec.h"

namespace {

using fuzz::Check;
typedef OraBaseContext C;

const size_t c_maxInput = 4096;
const size_t c_maxLines = 16;
const long long c_jobId = 1234;
const int64_t c_instanceId = 7;
const uint64_t c_clientId = 2;

// The getters a digit of the options fails, in the order the load asks them.
const sim::CallName* const c_failures[] = {
    &sim::call::OracleInstance::getConnectService,
    &sim::call::OracleInstance::getConnectPassword,
    &sim::call::DecryptThePassword,
    &sim::call::OracleInstance::getOracleVersion,
    &sim::call::OracleInstance::getDBUniqueName,
    &sim::call::OracleInstance::getDatabaseName,
};
const size_t c_failureCount = sizeof(c_failures) / sizeof(c_failures[0]);

// The record's property each input key sets.
const char* const c_recordKeys[][2] = {
    {"user", "connectUser"},    {"service", "connectService"}, {"version", "oracleVersion"},
    {"unique", "dbUniqueName"}, {"dbname", "databaseName"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::PrepareOnce([] {
        fuzz::PrepareAgentFolders();
        return RegistryStore::Write("Base", "sPasswordKey", "fuzz-key") &&
               RegistryStore::Write("Varnhub", "sSyncOracleRegKeysFromVarnhub", "N");
    });
    if (size > c_maxInput)
        return 0;
    const std::vector<std::string> lines = fuzz::Lines(data, size, c_maxLines);
    bool restore = false;
    bool wallet = false;
    const sim::CallName* failure = nullptr;
    if (!lines.empty())
        for (const char c : lines[0]) {
            if (c == 'r')
                restore = true;
            else if (c == 'W')
                wallet = true;
            else if (c >= '0' && static_cast<size_t>(c - '0') < c_failureCount)
                failure = c_failures[c - '0'];
        }
    std::map<std::string, std::string> values = fuzz::KeyValues(lines, 1);
    const auto get = [&values](const char* key) {
        const auto found = values.find(key);
        return found == values.end() ? std::string() : found->second;
    };
    const bool passwordSet = values.count("password") || values.count("stored");
    const std::string stored = values.count("stored") ? get("stored") : PasswordCodec::Encipher(get("password"));

    fuzz::ResetSimulation();
    sim::SimInstance& record = sim::AppMgr().AddInstance(c_instanceId, c_clientId, KY_APPTYPE_ORACLE, "ORCL");
    record.Set("oracleHome", "/u01/app/oracle");
    record.Set("oracleUser", "oracle");
    record.Set("walletAuthentication", wallet ? "1" : "0");
    record.Set("useRmanCatalog", "0");
    for (const auto& key : c_recordKeys)
        if (values.count(key[0]))
            record.Set(key[1], get(key[0]));
    if (passwordSet)
        record.Set("connectPassword", stored);
    sim::JobManager().SetOption(c_jobId, taskopt::restore::c_optNoCatalog, int64_t{1});

    EvEvent event;
    std::unique_ptr<OracleContext> ctx(new OracleContext());
    ctx->SetEvent(&event);
    ctx->AllocateContextPrivate();
    ctx->SetJobId(c_jobId);
    ctx->SetFendralId(1);
    ctx->SetAppType(KY_APPTYPE_ORACLE);
    ctx->SetJobMode(restore ? C::eJmRestore | C::eJmDataRestorePhase : C::eJmBackup | C::eJmDataPhase);
    if (restore)
        ctx->SetRstTask(new EvRstTask(c_jobId, 0, nullptr, false));
    ctx->SetInstanceId(c_instanceId);
    ctx->CreateInstanceObject();
    if (failure)
        sim::Simulation::Get().FailIfReached(*failure);

    const bool loaded = !ctx->LoadInstanceProp(0).IsError();
    const OracleProp_t& prop = *ctx->GetOracleProp();
    const bool failed = failure && sim::Simulation::Get().Count(*failure) > 0;
    if (failed)
        Check(!loaded);

    // The model: an OS-authenticated user needs nothing more; any other needs
    // a service and a password that deciphers to a text that is not empty
    // (up to its first NUL, where the stored C text ends), or, for a wallet
    // without a user, whatever password is stored.
    std::string user = get("user");
    KyOracleToLowerCase(user);
    const bool osAuth = user == OracleProp_t::c_osAuthUser;
    const bool walletOnly = wallet && user.empty();
    std::string plain;
    const bool deciphered = PasswordCodec::Decipher(stored.substr(0, stored.find('\0')), plain);
    plain = plain.substr(0, plain.find('\0'));
    const bool complete = osAuth || (!get("service").empty() && (walletOnly || (deciphered && !plain.empty())));
    if (!failure)
        Check(loaded == complete);
    Check(!loaded || complete);
    if (!loaded) {
        // Credentials refused, or whose reading failed, leave no password;
        // a later failed query fails the load with them read.
        if (!failed || failure == c_failures[0] || failure == c_failures[1] || failure == c_failures[2])
            Check(prop.m_connectPassword.empty());
        return 0;
    }
    Check(prop.m_connectUser.View() == user);
    if (!osAuth) {
        Check(prop.m_connectService == get("service"));
        Check(prop.m_connectPassword.View() == (walletOnly ? stored : plain));
    }
    Check(prop.m_oraVersion == get("version"));
    if (restore)
        Check(prop.m_uniqueDbName == (get("unique").empty() ? get("dbname") : get("unique")));
    else
        Check(prop.m_uniqueDbName == get("unique") && prop.m_dbName == get("dbname"));
    return 0;
}
