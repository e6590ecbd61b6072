/*
 * Fills the context's table-restore record from the restore task and the Oracle instances the
 * application manager knows, for both table restores and PDB clones. LoadTableRestoreProperties
 * first runs LoadAuxiliaryInstance. That call creates a fresh record, checks the target connect
 * user and the staging path, then either adopts a named auxiliary instance or generates one,
 * copying the user's parameter file with the Oracle user's rights. It then fills the target
 * connection and, when it generated the auxiliary, reads the cleanup choice. Afterwards the import
 * target, the Data Pump and exclusion choices, the extra export parameters and the browse path are
 * read into the same record. Each query goes through an OperationFailures object, which turns a
 * failed query into a TAVError naming the operation and the property.
 */
#include "context/OraBaseContext.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "appmgr/InstanceByName.h"
#include "appmgr/KYClient.h"
#include "appmgr/OracleInstance.h"
#include "appmgr/OracleRacInstance.h"
#include "appmgr/OracleRacInstanceInfo.h"
#include "common/LogWriter.h"
#include "common/MakeString.h"
#include "common/OracleProp_t.h"
#include "common/RawEventArguments.h"
#include "common/SecretText.h"
#include "common/ShownFormat.h"
#include "common/TaskOptionIds.h"
#include "context/ContextFailure.h"
#include "context/ContextNumbers.h"
#include "context/OperationFailures.h"
#include "context/OracleHomeOwner.h"
#include "context/RacNodeStatus.h"
#include "event/EvEvent.h"
#include "host/ActAsUser.h"
#include "host/files/NamedPath.h"
#include "jobmgr/EvRstTask.h"
#include "orainfo/OraInfoBase.h"

namespace {

// Table-restore options of the restore task.
using namespace taskopt::tablerestore;
// Bits of the table-restore flags option: the first selects UseNamedAuxiliary over
// GenerateAuxiliary, the second sets m_dropTable.
const uint64_t c_flagAuxiliaryNamed = c_bitAuxiliaryNamed;
const uint64_t c_flagDropTable = c_bitDropTable;

// Generated auxiliary SID: the job id modulo 1000 after the prefix, so job 123456 gives
// "tsrst456", which fits the 32-byte buffer.
const char* const c_auxSidFormat = "tsrst%lld";
const long long c_auxSidModulus = 1000;
// Staging path, slash, SID and the leaf, e.g. "/stage" and "tsrst456" give
// "/stage/tsrst456init.ora"; WriteAs builds the same last component from SID plus c_auxPfileLeaf.
const char* const c_auxPfileFormat = "%s/%sinit.ora";
const char* const c_auxPfileLeaf = "init.ora";
// The copy is the Oracle user's, who starts the auxiliary instance with it;
// its group may read it, nobody else.
const mode_t c_auxPfileMode = 0640;
// A parameter file is a page of settings; anything far larger is none.
const uint64_t c_maxPfileBytes = 1024 * 1024;
// Appended to an absolute Oracle home, e.g. "/u01/app/oracle/bin/oracle", to find the executable
// whose owner stands in for the Oracle OS user.
const char* const c_serverExecutableLeaf = "/bin/oracle";
const char* const c_noOracleUser = "no Oracle OS user is known for the instance";
const char* const c_pfileCopyFailed = "Failed to copy PFILE [%s] specified in restore to aux pfile [%s]: %s";
// Filled with what was checked, the restore kind and the refusal text from NamedPath::IsConfined.
const char* const c_notPlainPath = "%s received for %s is not a plain path: %s";
// For a PDB clone whose source backs up in the sysbackup role, this suffix is stored in the target
// OS user field.
const char* const c_sysbackupSuffix = " as sysbackup";
const int c_sysbackupRole = OraInfoBase::eConnectAsSysBackup;

// Any mode without the table-restore bit is named a PDB clone in messages.
const char* RestoreKind(unsigned long long mode)
{
    return (mode & OraBaseContext::eJmTableRestore) ? "Table Restore" : "PDB Clone";
}

using ctxfail::c_instanceProperty;
using ctxfail::c_restoreOption;

// An option or property not held keeps its preset; one whose query failed
// would restore the tables elsewhere, or with other export choices, than asked.
const OperationFailures c_table("OraBaseContext::LoadTableRestoreProperties",
                                "TAVError OraBaseContext::LoadTableRestoreProperties()", c_restoreOption);
// Shared by every helper of the auxiliary load: the connect-user check, staging path, named or
// generated auxiliary, target filling and cleanup.
const OperationFailures c_aux("OraBaseContext::LoadAuxiliaryInstance",
                              "TAVError OraBaseContext::LoadAuxiliaryInstance()", c_restoreOption);
// Failures default to the instance-property category, so its Read calls name only the getter.
const OperationFailures c_target("OraBaseContext::PopulateSrcInstanceTargetDetails",
                                 "TAVError OraBaseContext::PopulateSrcInstanceTargetDetails(bool)", c_instanceProperty);

// The connection of an instance as the application manager holds it (the
// password in its stored form).
struct Connection {
    // Every member is a reference bound to fields of a restore record, so the object is built as a
    // temporary around the fields it fills and must not outlive them.
    std::string& user;
    SecretText& password;
    std::string& service;
    std::string& dbName;
    std::string& oracleHome;
    std::string& osUser;

    // The failure of `op` for the first getter whose query failed, located
    // at `line`; success when every one answered.
    TAVError ReadFrom(const OracleInstance& instance, const OperationFailures& op, int line = __builtin_LINE()) const
    {
        // Each getter writes straight into its bound field, so on a failure the fields read before
        // it hold new values and those after it keep their old ones.
        if (TAVError e = op.Read(instance.getConnectUser(user, nullptr), c_instanceProperty, "getConnectUser", line);
            e.IsError())
            return e;
        // The password goes through a plain string and reaches the SecretText field only once its
        // query has passed.
        std::string stored;
        if (TAVError e =
                op.Read(instance.getConnectPassword(stored, nullptr), c_instanceProperty, "getConnectPassword", line);
            e.IsError())
            return e;
        password = std::move(stored);
        if (TAVError e =
                op.Read(instance.getConnectService(service, nullptr), c_instanceProperty, "getConnectService", line);
            e.IsError())
            return e;
        if (TAVError e =
                op.Read(instance.getDatabaseName(dbName, nullptr), c_instanceProperty, "getDatabaseName", line);
            e.IsError())
            return e;
        if (TAVError e =
                op.Read(instance.getOracleHome(oracleHome, nullptr), c_instanceProperty, "getOracleHome", line);
            e.IsError())
            return e;
        // The last getter's result is the whole result.
        return op.Read(instance.getOracleUser(osUser, nullptr), c_instanceProperty, "getOracleUser", line);
    }
};

// A name or path of the server or the restore task for a log line or a failure text.

// Copies a text into a fixed buffer of the record; false when it does not fit.
template <size_t N>
bool CopyBounded(char (&buffer)[N], const std::string& text)
{
    // The terminating NUL needs a byte too: with N = 8, seven characters copy eight bytes, while
    // eight characters are refused and the buffer is left untouched.
    if (text.size() >= N)
        return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

// The Oracle OS user with whose rights the user's parameter file is copied:
// the Oracle property record's once it is loaded. A table restore picks its
// auxiliary instance before the record is loaded; then the one the job's
// instance names, else, as the record's loading finds it, the owner of the
// home's server executable (never root).
bool CopyingUser(const OracleProp_t& record, OracleInstance& instance, EvEvent* event, std::string& user,
                 std::string& refusal)
{
    // Once the property record is loaded its user wins, without any query.
    user = record.m_oraOSUser;
    if (!user.empty())
        return true;
    // A failed query refuses the copy; only an empty answer goes on to the home's executable.
    if (PropertyQueryFailed(instance.getOracleUser(user, nullptr))) {
        refusal = "the instance's Oracle OS user could not be read";
        return false;
    }
    if (!user.empty())
        return true;
    std::string home;
    if (PropertyQueryFailed(instance.getOracleHome(home, nullptr))) {
        refusal = "the instance's Oracle home could not be read";
        return false;
    }
    // A relative or empty home would make the executable path relative to the working directory,
    // so it is refused.
    if (home.empty() || home[0] != '/') {
        refusal = c_noOracleUser;
        return false;
    }
    const CXqError error = OracleHomeOwner::Find(event, home + c_serverExecutableLeaf, user);
    if (error.IsError()) {
        refusal = std::string(c_noOracleUser) + ": " + error.AsString();
        return false;
    }
    return true;
}

// Reads the parameter file `path` names with `user`'s rights; `missing` tells
// a file that is not there from one that was refused.
bool ReadAs(const std::string& user, const std::string& path, std::string& content, bool& missing, std::string& refusal)
{
    // The read happens while `acting` holds the user's rights; when taking them fails, `missing`
    // is not touched, so the caller's preset false makes it count as a refusal.
    ActAsUser acting;
    if (!acting.Take(user, refusal))
        return false;
    if (NamedPath::Read(path, c_maxPfileBytes, content, refusal))
        return true;
    // errno is read right after the failing read; only "no such file" counts as missing, and any
    // other failure is a refusal.
    missing = errno == ENOENT;
    return false;
}

// Writes the copy into the staging folder with `user`'s rights: it becomes
// that user's file, in a folder that nobody else could change.
bool WriteAs(const std::string& user, const std::string& folder, const std::string& name, const std::string& content,
             std::string& refusal)
{
    ActAsUser acting;
    // The write is tried only when the user's rights were taken.
    return acting.Take(user, refusal) && NamedPath::WriteInto(folder, name, content, c_auxPfileMode, refusal);
}

}  // namespace

TAVError OraBaseContext::LoadTableRestoreProperties()
{
    // The auxiliary load creates the record filled below, so it must come first; on its success
    // the record always exists.
    TAVError err = LoadAuxiliaryInstance();
    if (err.IsError()) {
        ORA_DEBUG(Ev(), c_table.Tag(), "Failed to load auxiliary instance details");
        return TAVError(err, false);
    }
    TableRestoreOptions& options = *m_tableRestoreOptions;
    OracleInstance* source = GetOracleInstance();

    uint64_t importTarget = 0;
    if (TAVError e = c_table.Read(m_rstTask->getInt64Option(c_optImportTarget, importTarget, nullptr), "import target");
        e.IsError())
        return e;
    // Three cases follow: another instance, the source instance, or any other value, which means
    // no import.
    options.m_importTarget = static_cast<int>(importTarget);
    if (options.m_importTarget == TableRestoreOptions::eImportToOther) {
        int32_t importClient = 0;
        if (TAVError e =
                c_table.Read(m_rstTask->getIntOption(c_optImportClient, importClient, nullptr), "import client");
            e.IsError())
            return e;
        // The 32-bit client id is sign-extended before it becomes unsigned, so -1 would become the
        // largest 64-bit value.
        options.m_importClientId = static_cast<unsigned long long>(static_cast<int64_t>(importClient));
        if (TAVError e =
                c_table.Read(m_rstTask->getStringOption(c_optImportSid, options.m_impSid, nullptr), "import SID");
            e.IsError())
            return e;
        ORA_DEBUG(Ev(), c_table.Tag(), "Import DB SID = %s Client %ld", options.m_impSid.c_str(),
                  static_cast<long>(options.m_importClientId));
        int64_t found = 0;
        InstanceByName lookup;
        const int answer =
            lookup.getInstanceId(options.m_importClientId, KY_APPTYPE_ORACLE, options.m_impSid, found, nullptr);
        // An answer that Read lets pass but that is not 1 is taken as the import instance not
        // being registered.
        if (TAVError e = c_table.Read(answer, "instance", options.m_impSid.c_str()); e.IsError())
            return e;
        if (answer == 1) {
            ORA_DEBUG(Ev(), c_table.Tag(), "Import instance found %ld", static_cast<long>(found));
            if (TAVError e =
                    Connection{options.m_impConnectUser, options.m_impConnectPassword, options.m_impConnectService,
                               options.m_impDbName, options.m_impOracleHome, options.m_impOsUser}
                        .ReadFrom(OracleInstance(found), c_table);
                e.IsError())
                return e;
            ORA_DEBUG(Ev(), c_table.Tag(), "Import instance details:\n User=%s Service=%s Home=%s OSUser=%s",
                      options.m_impConnectUser.c_str(), options.m_impConnectService.c_str(),
                      options.m_impOracleHome.c_str(), options.m_impOsUser.c_str());
        } else {
            // An unregistered import instance is reached by OS authentication, with its SID as
            // database name; home and OS user keep what they held.
            options.m_impConnectUser = OracleProp_t::c_osAuthUser;
            options.m_impConnectPassword.clear();
            options.m_impConnectService.clear();
            options.m_impDbName = options.m_impSid;
        }
    } else if (options.m_importTarget == TableRestoreOptions::eImportToSource) {
        // Importing to the source takes its SID and connection but leaves home and OS user
        // untouched, and the import client is this context's own.
        if (TAVError e =
                c_table.Read(source->getOracleSid(options.m_impSid, nullptr), c_instanceProperty, "getOracleSid");
            e.IsError())
            return e;
        if (TAVError e = c_table.Read(source->getConnectUser(options.m_impConnectUser, nullptr), c_instanceProperty,
                                      "getConnectUser");
            e.IsError())
            return e;
        std::string stored;
        if (TAVError e =
                c_table.Read(source->getConnectPassword(stored, nullptr), c_instanceProperty, "getConnectPassword");
            e.IsError())
            return e;
        options.m_impConnectPassword = std::move(stored);
        if (TAVError e = c_table.Read(source->getConnectService(options.m_impConnectService, nullptr),
                                      c_instanceProperty, "getConnectService");
            e.IsError())
            return e;
        options.m_impDbName.clear();
        options.m_importClientId = GetClientId();
        ORA_DEBUG(Ev(), c_table.Tag(), "Import to source chosen");
    } else {
        // No import: every import field is emptied and the client is this context's own.
        options.m_impConnectUser.clear();
        options.m_impConnectPassword.clear();
        options.m_impConnectService.clear();
        options.m_impDbName.clear();
        options.m_impSid.clear();
        options.m_impOracleHome.clear();
        options.m_impOsUser.clear();
        options.m_importClientId = GetClientId();
        ORA_DEBUG(Ev(), c_table.Tag(), "Do not import set");
    }
    // When the auxiliary runs on another client than the import, the import uses the auxiliary's
    // home. For example, an auxiliary on client 7 and an import to the source on client 3 give the
    // import the auxiliary's home, even after the clearing above.
    if (options.m_auxClientId != options.m_importClientId) {
        options.m_impOracleHome = options.m_auxOracleHome;
        ORA_DEBUG(Ev(), c_table.Tag(), "import will Oracle Home %s", options.m_impOracleHome.c_str());
    }

    // Data Pump is read before the exclusion table because the stored-procedure entry depends on
    // it.
    bool flag = false;
    if (TAVError e = c_table.Read(m_rstTask->getBoolOption(c_optDataPump, flag, nullptr), "use Data Pump"); e.IsError())
        return e;
    if (flag) {
        options.m_AdvImportOptions |= TableRestoreOptions::eUseDataPump;
        ORA_DEBUG_LVL(Ev(), c_table.Tag(), 3, "Use DATA PUMP");
    }
    // Each option asks to include something; its exclude bit is set when the answer is false.
    const struct {
        uint32_t option;
        unsigned long long bit;
        const char* line;
        const char* name;
    } exclusions[] = {
        {c_optIncludeTriggers, TableRestoreOptions::eExcludeTriggers, "EXCLUDE TRIGGER", "include triggers"},
        {c_optIncludeConstraints, TableRestoreOptions::eExcludeConstraints, "EXCLUDE CONSTRAINT",
         "include constraints"},
        {c_optIncludeIndexes, TableRestoreOptions::eExcludeIndexes, "EXCLUDE INDEX", "include indexes"},
        {c_optIncludeGrants, TableRestoreOptions::eExcludeGrants, "EXCLUDE GRANT", "include grants"},
        {c_optIncludeProcedures, TableRestoreOptions::eExcludeStoredProcedures, "EXCLUDE STORED PROC",
         "include stored procedures"},
    };
    for (const auto& exclusion : exclusions) {
        // Stored procedures are exported separately only by Data Pump.
        if (exclusion.option == c_optIncludeProcedures &&
            !(options.m_AdvImportOptions & TableRestoreOptions::eUseDataPump))
            continue;
        // An option that is not held keeps this false preset, so the item is excluded.
        bool include = false;
        if (TAVError e = c_table.Read(m_rstTask->getBoolOption(exclusion.option, include, nullptr), exclusion.name);
            e.IsError())
            return e;
        if (!include) {
            options.m_AdvImportOptions |= exclusion.bit;
            ORA_DEBUG_LVL(Ev(), c_table.Tag(), 3, "%s", exclusion.line);
        }
    }
    // Reset so that an option not held does not inherit the Data Pump answer.
    flag = false;
    if (TAVError e = c_table.Read(m_rstTask->getBoolOption(c_optExportParameters, flag, nullptr),
                                  "additional export parameters given");
        e.IsError())
        return e;
    if (flag) {
        // On refusal the buffer keeps the empty text set when the record was created.
        std::string parameters;
        if (TAVError e = c_table.Read(m_rstTask->getStringOption(c_optExportParametersText, parameters, nullptr),
                                      "additional export parameters");
            e.IsError())
            return e;
        // A cut parameter list would export something else than asked.
        if (!CopyBounded(options.m_AdvImportOptionsString, parameters))
            return c_table.Failure(ORA_MAKE_STRING("Additional export parameters of %zu characters are longer than %zu",
                                                   parameters.size(), sizeof(options.m_AdvImportOptionsString) - 1));
        ORA_DEBUG(Ev(), c_table.Tag(), "ADDITIONAL EXPORT PARAMTER = %s", options.m_AdvImportOptionsString);
    }
    ORA_DEBUG(Ev(), c_table.Tag(), "AdvImportOptions=%lu", static_cast<unsigned long>(options.m_AdvImportOptions));
    ORA_DEBUG(Ev(), c_table.Tag(), "AdvImportOptionsString = %s", options.m_AdvImportOptionsString);

    // The browse path is read last, after every table-restore choice.
    err = GetBrowsePath();
    return err.IsError() ? TAVError(err, false) : TAVError::Success();
}

// Checks the source's connect user against the restore's rules only: the user is read into the
// target field, kept in a copy, and the field is emptied again. PopulateSrcInstanceTargetDetails
// fills the target connection later.
TAVError OraBaseContext::CheckTargetConnectUser(OracleInstance& source, bool wallet, unsigned long long mode)
{
    TableRestoreOptions& options = *m_tableRestoreOptions;
    // The check below needs the catalog's answer: a load that failed would
    // leave the preset "no catalog" standing in for it.
    TAVError catalog = LoadRmanCatalogProp();
    if (catalog.IsError())
        return TAVError(catalog, false);
    if (TAVError e =
            c_aux.Read(source.getConnectUser(options.m_tgtConnectUser, nullptr), c_instanceProperty, "getConnectUser");
        e.IsError())
        return e;
    const std::string user = options.m_tgtConnectUser;
    options.m_tgtConnectUser.clear();
    // An empty connect user is allowed only with wallet authentication.
    if (!wallet && user.empty())
        return c_aux.Failure(
            ORA_MAKE_STRING("Oracle Instance target connect string cannot be empty while performing table restore"));
    // With a wallet an empty user reaches here; user[0] is then the terminating '\0', not '/'. A
    // "/" (OS-authenticated) connect is refused for non-snapshot jobs when no RMAN catalog is
    // configured.
    if (!(mode & eJmSnapshot) && user[0] == '/' && m_rmanNoCatalog)
        return c_aux.Failure(ORA_MAKE_STRING("Oracle Instance target connect string cannot be / while performing %s, "
                                             "when there is no RMAN catalog configured on target. ",
                                             RestoreKind(mode)));
    return TAVError::Success();
}

// Rejects an empty path, one that does not fit the record's buffer, and one that is not plain, in
// that order; only then is it stored.
TAVError OraBaseContext::ReadStagingPath(const char* kind)
{
    TableRestoreOptions& options = *m_tableRestoreOptions;
    std::string stagingPath;
    if (TAVError e = c_aux.Read(m_rstTask->getStringOption(c_optStagingPath, stagingPath, nullptr), "staging path");
        e.IsError())
        return e;
    if (stagingPath.empty())
        return c_aux.Failure(ORA_MAKE_STRING("Staging path received for %s is empty", kind));
    if (stagingPath.size() >= sizeof(options.m_stagingPath))
        return c_aux.Failure(ORA_MAKE_STRING("Staging path received for %s is longer than %zu characters", kind,
                                             sizeof(options.m_stagingPath) - 1));
    // The executables are handed the staging path in the auxiliary parameter
    // file's path, whether or not a file is copied there; the record holds it
    // only once it is found plain.
    std::string refusal;
    if (!NamedPath::IsConfined(stagingPath, refusal))
        return c_aux.Failure(ORA_MAKE_STRING(c_notPlainPath, "Staging path", kind, refusal.c_str()));
    // Cannot fail: the length was checked against the same buffer above.
    CopyBounded(options.m_stagingPath, stagingPath);
    return TAVError::Success();
}

// Adopts the auxiliary instance the task names. An unregistered SID means an OS-authenticated
// instance on the source. A registered one supplies its connection, and an auxiliary on another
// client makes that client the destination.
TAVError OraBaseContext::UseNamedAuxiliary(const std::string& auxPfile, const char* kind)
{
    TableRestoreOptions& options = *m_tableRestoreOptions;
    ORA_DEBUG(Ev(), c_aux.Tag(), "Auxiliary instance specified");
    // Marks the auxiliary as the user's, so LoadAuxiliaryInstance skips reading the cleanup
    // choice.
    options.m_auxSpecified = 1;
    if (TAVError e = c_aux.Read(m_rstTask->getStringOption(c_optAuxSid, options.m_auxSid, nullptr), "auxiliary SID");
        e.IsError())
        return e;
    int32_t auxClient = 0;
    if (TAVError e = c_aux.Read(m_rstTask->getIntOption(c_optAuxClient, auxClient, nullptr), "auxiliary client");
        e.IsError())
        return e;
    // A client id of 0 means this context's own client.
    options.m_auxClientId =
        auxClient != 0 ? static_cast<unsigned long long>(static_cast<int64_t>(auxClient)) : GetClientId();
    ORA_DEBUG(Ev(), c_aux.Tag(), "Auxiliary SID=[%s] PFILE=[%s] ClientId=[%ld]", options.m_auxSid.c_str(),
              auxPfile.c_str(), static_cast<long>(options.m_auxClientId));
    // The executables are handed the named instance's parameter file as it is.
    std::string refusal;
    // An empty parameter file path is allowed and stored empty.
    if (!auxPfile.empty() && !NamedPath::IsConfined(auxPfile, refusal))
        return c_aux.Failure(ORA_MAKE_STRING(c_notPlainPath, "Auxiliary parameter file", kind, refusal.c_str()));
    options.m_auxPfile = auxPfile;
    int64_t found = 0;
    InstanceByName lookup;
    const int answer = lookup.getInstanceId(options.m_auxClientId, KY_APPTYPE_ORACLE, options.m_auxSid, found, nullptr);
    if (TAVError e = c_aux.Read(answer, "instance", options.m_auxSid.c_str()); e.IsError())
        return e;
    // Not registered: the auxiliary is taken to live on the source, under the source's instance
    // id, home and OS user; the destination client is left as it was.
    if (answer != 1) {
        ORA_DEBUG(Ev(), c_aux.Tag(), "Auxiliary on source");
        options.m_auxConnectUser = OracleProp_t::c_osAuthUser;
        options.m_auxConnectPassword.clear();
        options.m_auxConnectMachine.clear();
        options.m_auxDbName = options.m_auxSid;
        options.m_auxInstanceId = static_cast<unsigned long long>(GetInstanceId());
        options.m_auxOracleHome = m_oraProp->m_oracleHome;
        options.m_auxOsUser = m_oraProp->m_oraOSUser;
        return TAVError::Success();
    }
    // A found id of 0 leaves the connection fields with their presets.
    if (found != 0) {
        ORA_DEBUG(Ev(), c_aux.Tag(), "auxInstanceId = %ld", static_cast<long>(found));
        if (TAVError e = Connection{options.m_auxConnectUser, options.m_auxConnectPassword, options.m_auxConnectMachine,
                                    options.m_auxDbName, options.m_auxOracleHome, options.m_auxOsUser}
                             .ReadFrom(OracleInstance(found), c_aux);
            e.IsError())
            return e;
    }
    m_dstClientId = static_cast<long>(options.m_auxClientId);
    // Only in this branch are the auxiliary instance id and the source client set, and the
    // client's name and mangled host name replaced; either query failing fails the load.
    if (options.m_auxClientId != GetClientId()) {
        // The restore runs on the auxiliary's client: it becomes the destination.
        ORA_DEBUG(Ev(), c_aux.Tag(), "Different auxiliary client");
        m_dstClient.reset(new KYClient(static_cast<unsigned long long>(m_dstClientId)));
        if (m_dstClient->getClientName(m_clientName, nullptr) != 0)
            return c_aux.Unread(ctxfail::c_clientProperty, "getClientName");
        if (m_dstClient->getNetworkHostnameMangled(m_clientHostnameMangled, nullptr) != 0)
            return c_aux.Unread(ctxfail::c_clientProperty, "getNetworkHostnameMangled");
        options.m_auxInstanceId = static_cast<unsigned long long>(found);
        options.m_srcClientId = GetClientId();
    }
    return TAVError::Success();
}

// Builds a job-specific auxiliary SID and parameter file path under the staging path. The user's
// parameter file is copied there when one is named. The auxiliary is then set up on this client
// with OS authentication and the source's home and OS user.
TAVError OraBaseContext::GenerateAuxiliary(OracleInstance& source, const std::string& auxPfile)
{
    TableRestoreOptions& options = *m_tableRestoreOptions;
    char sid[32];
    // ReadStagingPath has already stored the staging path this builds on.
    std::snprintf(sid, sizeof(sid), c_auxSidFormat, GetJobId() % c_auxSidModulus);
    options.m_auxSid = sid;
    options.m_auxDbName = sid;
    char pfile[1024];
    // A negative length is an encoding failure, and a length of 1024 or more means the path was
    // cut.
    const int length = std::snprintf(pfile, sizeof(pfile), c_auxPfileFormat, options.m_stagingPath, sid);
    if (length < 0 || static_cast<size_t>(length) >= sizeof(pfile))
        return c_aux.Failure(ORA_MAKE_STRING("Auxiliary parameter file path in [%s] is longer than %zu characters",
                                             options.m_stagingPath, sizeof(pfile) - 1));
    // Both paths come from the restore task: the copy reads only a regular
    // file the path plainly names and writes only into the staging folder
    // it plainly names, never through a link, and both with the Oracle
    // user's rights, never root's. Nothing is logged while acting as that
    // user: the log's files are the agent's.
    std::string content;
    std::string user;
    std::string refusal;
    bool missing = false;
    // Three outcomes follow. If a named file is read, it is copied, and a failed write fails the
    // load. If a named file cannot be read for any reason but its absence, the load fails. If no
    // file is named or the named file is missing, the generated path is used without a copy.
    const bool named = !auxPfile.empty();
    if (named && CopyingUser(*m_oraProp, source, &Ev(), user, refusal) &&
        ReadAs(user, auxPfile, content, missing, refusal)) {
        ORA_ERROR(Ev(), c_aux.Tag(), "Copying PFILE [%s] specified in restore to aux pfile [%s]", auxPfile.c_str(),
                  pfile);
        // Without the user's parameters the auxiliary instance would start
        // with generated ones the user did not choose.
        if (!WriteAs(user, options.m_stagingPath, std::string(sid) + c_auxPfileLeaf, content, refusal))
            return c_aux.Failure(ORA_MAKE_STRING(c_pfileCopyFailed, auxPfile.c_str(), pfile, refusal.c_str()));
    } else if (named && !missing) {
        return c_aux.Failure(ORA_MAKE_STRING(c_pfileCopyFailed, auxPfile.c_str(), pfile, refusal.c_str()));
    } else {
        ORA_DEBUG(Ev(), c_aux.Tag(), "Auxiliary instance not selected.");
    }
    // The generated path is handed on whether or not a file was copied there.
    options.m_auxPfile = pfile;
    options.m_auxClientId = GetClientId();
    ORA_DEBUG(Ev(), c_aux.Tag(), "Client will create auxiliary instance with  SID=%s PFILE=%s Home=%s", sid, pfile,
              m_oraProp->m_oracleHome.c_str());
    options.m_auxConnectUser = OracleProp_t::c_osAuthUser;
    options.m_auxConnectPassword.clear();
    options.m_auxConnectMachine.clear();
    options.m_auxOracleHome = m_oraProp->m_oracleHome;
    options.m_auxOsUser = m_oraProp->m_oraOSUser;
    return TAVError::Success();
}

// Decides whether the target connection must be read in full. A PDB clone always reads it and is
// always remote, and it records the sysbackup role. A table restore is remote when its auxiliary
// is on another, non-zero client, and it reads the target when remote or taking a snapshot.
TAVError OraBaseContext::FillTableRestoreTarget(OracleInstance& source, bool racClient, unsigned long long mode)
{
    TableRestoreOptions& options = *m_tableRestoreOptions;
    if (IsPDBClone()) {
        TAVError err = PopulateSrcInstanceTargetDetails(racClient);
        if (err.IsError())
            return TAVError(err, false);
        int role = 0;
        if (TAVError e =
                c_aux.Read(source.getOracleBackupRole(role, nullptr), c_instanceProperty, "getOracleBackupRole");
            e.IsError())
            return e;
        options.m_tgtOsUser = role == c_sysbackupRole ? c_sysbackupSuffix : "";
        options.m_remoteTarget = 1;
        return TAVError::Success();
    }
    // Otherwise m_remoteTarget keeps the value it already held.
    if (options.m_auxClientId != 0 && options.m_auxClientId != GetClientId())
        options.m_remoteTarget = 1;
    if (options.m_remoteTarget == 1 || (mode & eJmSnapshot)) {
        TAVError err = PopulateSrcInstanceTargetDetails(racClient);
        if (err.IsError())
            return TAVError(err, false);
    }
    return TAVError::Success();
}

// Sets the cleanup bit when the task asks for the generated auxiliary to be removed; a cleanup
// option that is not held leaves it unset.
TAVError OraBaseContext::ReadAuxiliaryCleanup()
{
    bool cleanup = false;
    if (TAVError e =
            c_aux.Read(m_rstTask->getBoolOption(c_optCleanupAux, cleanup, nullptr), "clean up the auxiliary instance");
        e.IsError())
        return e;
    if (cleanup) {
        m_tableRestoreOptions->m_AdvImportOptions |= TableRestoreOptions::eCleanupAuxiliary;
        ORA_DEBUG(Ev(), c_aux.Tag(), "CLEANUP AUXILIARY");
    } else {
        ORA_DEBUG(Ev(), c_aux.Tag(), "NO CLEANUP AUXILIARY");
    }
    return TAVError::Success();
}

// Runs the auxiliary load: it checks the inputs, reads the wallet and flag settings, replaces the
// record, and then calls the helpers in the order their data needs.
TAVError OraBaseContext::LoadAuxiliaryInstance()
{
    const unsigned long long mode = GetJobMode();
    const char* kind = RestoreKind(mode);
    OracleInstance* source = GetOracleInstance();
    if (!source || !m_rstTask)
        return c_aux.Failure(ORA_MAKE_STRING("No Oracle instance or restore task to perform %s with", kind));
    // The property record must exist before the helpers below read the Oracle home and OS user
    // from it.
    AllocateOracleProp();

    // The context's current setting is the preset, replaced by the instance's answer and stored
    // back.
    bool wallet = GetWalletAuthentication();
    if (TAVError e =
            c_aux.Read(source->getWalletAuthentication(wallet, nullptr), c_instanceProperty, "getWalletAuthentication");
        e.IsError())
        return e;
    SetWalletAuthentication(wallet);
    if (wallet)
        ORA_DEBUG(Ev(), c_aux.Tag(), "Wallet authentication enabled on the target");
    uint64_t flags = 0;
    if (TAVError e =
            c_aux.Read(m_rstTask->getInt64Option(c_optTableRestoreFlags, flags, nullptr), "table restore flags");
        e.IsError())
        return e;
    if (TAVError e = c_aux.Read(source->getRollbackSegments(m_rollbackSegments, nullptr), c_instanceProperty,
                                "getRollbackSegments");
        e.IsError())
        return e;
    ORA_DEBUG(Ev(), c_aux.Tag(), " Rollback segments to include %s", m_rollbackSegments.c_str());

    // The record is replaced here, dropping anything an earlier load put in it, so no write into
    // it may come before this line.
    m_tableRestoreOptions.reset(new TableRestoreOptions());
    TableRestoreOptions& options = *m_tableRestoreOptions;
    options.m_AdvImportOptions = 0;
    options.m_AdvImportOptionsString[0] = '\0';

    bool racClient = false;
    // Without a client the job counts as non-RAC and the connect-user check runs.
    if (m_client && m_client->isRacClient(racClient, nullptr) != 0)
        return c_aux.Unread(ctxfail::c_clientProperty, "isRacClient");
    // A RAC client skips the check; its target connection comes from a serving RAC node instead.
    TAVError err = racClient ? TAVError::Success() : CheckTargetConnectUser(*source, wallet, mode);
    if (err.IsError())
        return err;
    // The staging path must be stored before a generated parameter file path is built from it.
    err = ReadStagingPath(kind);
    if (err.IsError())
        return err;
    if (flags & c_flagDropTable) {
        ORA_DEBUG(Ev(), c_aux.Tag(), "Drop Table selected");
        options.m_dropTable = true;
    }
    std::string version;
    if (TAVError e = c_aux.Read(source->getOracleVersion(version, nullptr), c_instanceProperty, "getOracleVersion");
        e.IsError())
        return e;
    options.m_oraVersion = ctxnum::AtoI(version);
    // The own client is the preset; UseNamedAuxiliary may replace it.
    options.m_auxClientId = GetClientId();
    // Held apart until it is checked or replaced by the generated file.
    std::string auxPfile = options.m_auxPfile;
    if (TAVError e =
            c_aux.Read(m_rstTask->getStringOption(c_optAuxPfile, auxPfile, nullptr), "auxiliary parameter file");
        e.IsError())
        return e;

    // For table restores from block-level backups the named auxiliary is dropped, so one is
    // generated instead.
    if ((mode & eJmTableRestore) && (flags & c_flagAuxiliaryNamed) && IsBlockLevelBackup()) {
        ORA_LOG(0, c_aux.Signature(),
                "Ignoring user specified auxiliary instance for table restores from Block level backups");
        flags &= ~c_flagAuxiliaryNamed;
    }
    // A PDB clone always generates its auxiliary, whatever the flags say.
    err = (flags & c_flagAuxiliaryNamed) && !IsPDBClone() ? UseNamedAuxiliary(auxPfile, kind)
                                                          : GenerateAuxiliary(*source, auxPfile);
    if (err.IsError())
        return err;
    err = FillTableRestoreTarget(*source, racClient, mode);
    if (err.IsError())
        return err;
    // The cleanup choice is read only when no auxiliary was named.
    return options.m_auxSpecified == 0 ? ReadAuxiliaryCleanup() : TAVError::Success();
}

TAVError OraBaseContext::PopulateSrcInstanceTargetDetails(bool racClient)
{
    // The record (and with it the Oracle property record) comes with the
    // auxiliary instance; before that there is nothing to fill.
    if (!m_tableRestoreOptions)
        return c_target.Failure(
            ORA_MAKE_STRING("Table restore details are missing: the auxiliary instance is not loaded"));
    TableRestoreOptions& options = *m_tableRestoreOptions;
    OracleInstance* source = GetOracleInstance();
    // For a RAC client the connection comes from the first serving node's record, the database
    // name from the source, and home and OS user from the property record.
    if (racClient) {
        std::vector<OracleRacInstanceInfo> nodes;
        OracleRacInstance rac;
        if (rac.getRacInstanceList(GetInstanceId(), nodes, nullptr) != 0)
            return c_target.Failure(
                ORA_MAKE_STRING("Unable to get RAC Instance list for instance %ld", GetInstanceId()));
        const OracleRacInstanceInfo* chosen = FirstServingRacNode(nodes);
        if (!chosen)
            return c_target.Failure(
                ORA_MAKE_STRING("Unable to determine the RAC instance to continue table restore.Please "
                                "make sure at least one instance is in OPEN/MOUNTED mode and resume the "
                                "job"));
        ORA_DEBUG(Ev(), "OraBaseContext::PopulateTargetDetailsForSrcRACClient",
                  "Using RAC instance %s as target for table restore", chosen->m_instanceName.c_str());
        options.m_tgtSid = chosen->m_instanceName;
        if (options.m_tgtSid.empty())
            return c_target.Failure(ORA_MAKE_STRING("Table restore target SID is empty"));
        options.m_tgtConnectUser = chosen->m_connectUser;
        // As with a single instance, an empty user is accepted only with wallet authentication.
        if (!GetWalletAuthentication() && options.m_tgtConnectUser.empty())
            return c_target.Failure(ORA_MAKE_STRING("Table restore target User is empty"));
        options.m_tgtConnectPassword = chosen->m_connectPassword;
        options.m_tgtConnectService = chosen->m_connectService;
        // Without a source instance the database name keeps its previous value.
        if (source) {
            if (TAVError e = c_target.Read(source->getDatabaseName(options.m_tgtDbName, nullptr), "getDatabaseName");
                e.IsError())
                return e;
        }
        options.m_tgtOracleHome = m_oraProp->m_oracleHome;
        options.m_tgtOsUser = m_oraProp->m_oraOSUser;
        return TAVError::Success();
    }
    // Without a source instance nothing is filled, yet the call succeeds.
    if (source) {
        if (TAVError e = c_target.Read(source->getInstanceName(options.m_tgtSid, nullptr), "getInstanceName");
            e.IsError())
            return e;
        if (TAVError e = Connection{options.m_tgtConnectUser, options.m_tgtConnectPassword, options.m_tgtConnectService,
                                    options.m_tgtDbName, options.m_tgtOracleHome, options.m_tgtOsUser}
                             .ReadFrom(*source, c_target);
            e.IsError())
            return e;
    }
    return TAVError::Success();
}
