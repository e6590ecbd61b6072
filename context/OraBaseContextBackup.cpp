/*
 * Reads the backup options of an Oracle-family job from its task, instance and sub-client into
 * context fields, job-mode bits and m_options flags. It also holds the later job steps that act on
 * those options: the light-out lock, the stream count, the snapshot index check and the restart
 * decision. FetchBackupOptions drives the reads in a fixed chain that stops at the first failure,
 * and several steps test job-mode bits that earlier steps add, so their order matters. The Read
 * and Apply steps report failures through the shared c_fetch under FetchBackupOptions' name, while
 * the other methods build their own OperationFailures.
 */
#include "context/OraBaseContext.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include <boost/algorithm/string/case_conv.hpp>

#include "appmgr/KYAppType.h"
#include "appmgr/OracleBackpack.h"
#include "appmgr/OracleInstance.h"
#include "armgr/ArMgrClientAPI.h"
#include "common/ArchDataTypes.h"
#include "common/LogWriter.h"
#include "common/MakeString.h"
#include "common/OracleProp_t.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "common/TaskOptionIds.h"
#include "context/ContextFailure.h"
#include "context/OperationFailures.h"
#include "context/TuningValueBuffers.h"
#include "event/EvEvent.h"
#include "host/SystemName.h"
#include "jobmgr/EvBkpTask.h"
#include "jobmgr/KYBkpJobClient.h"
#include "oracle/OraHelpers.h"
#include "registry/Registry.h"
#include "util/KyNamedMutex.h"
#include "util/KyTime.h"

namespace {

using namespace taskopt::backup;

// The upper-cased database name is appended to form the registry key; for example, instance "orcl"
// gives "sIMAGECOPY_WITH_XPORT_FOR_ORCL".
const char* const c_imageCopyXportKeyPrefix = "sIMAGECOPY_WITH_XPORT_FOR_";
// A value beginning with y or Y under this key turns block-level backup back off after the
// sub-client asked for it.
const char* const c_disableBlockTrackingKey = "sSNAP_BACKUP_DISABLE_BLOCK_TRACKING";

// Used when the light-out lock name cannot be built; the %s receives the full name, NUL included.
const char* const c_lightOutNameHoldsNul = "Light-out lock name [%s] holds a NUL";

// What the failed reads name.
using ctxfail::c_backupOption;
using ctxfail::c_instanceProperty;
using ctxfail::c_subclientOption;

// Needs a non-null pointer; an empty string has NUL as its first character and so gives false.
bool BeginsWithY(const char* value) { return value[0] == 'y' || value[0] == 'Y'; }

// Backup options: the steps of FetchBackupOptions, whose log lines and
// failures all name that operation.
// An option the sub-client does not carry leaves its preset; a query that
// failed must not, or the backup would run without what the option asks for.
const OperationFailures c_fetch("OraBaseContext::FetchBackupOptions", "TAVError OraBaseContext::FetchBackupOptions()",
                                c_subclientOption);

}  // namespace

TAVError OraBaseContext::FetchBackupOptions()
{
    ORA_DEBUG_LVL(Ev(), c_fetch.Tag(), 3, "basic options from sub-client and task mgr");
    // m_oraProp must exist before ReadCommandToolOptions writes its m_lightOutParams, and before
    // any later step uses it.
    AllocateOracleProp();

    // Command-tool options are read for every app type, SAP HANA included, which returns right
    // after this.
    TAVError err = ReadCommandToolOptions();
    if (err.IsError())
        return err;
    // A SAP HANA job ends here with success, and none of the Oracle steps below run for it.
    if (GetAppType() == KY_APPTYPE_SAP_HANA)
        return TAVError::Success();

    // A missing Oracle instance or sub-client is a failure rather than a skip, since every step
    // below dereferences them.
    OracleInstance* instance = GetOracleInstance();
    if (!instance)
        return c_fetch.Failure(ORA_MAKE_STRING("Instance object of the job is not an Oracle instance"));
    OracleBackpack* subclient = GetOracleBackpack();
    if (!subclient)
        return c_fetch.Failure(ORA_MAKE_STRING("Sub-client object of the job is not an Oracle sub-client"));

    // Each step runs only while err holds no error, so the first failure is returned and the rest
    // are skipped. The order carries data: ReadSubclientBackupValues fills m_oraBkpMode and
    // m_disableLogSwitch for ApplyLogSwitchRule, ReadDiscoverySnapshot may add eJmSnapshot for
    // ReadVssSnapshot and ReadSnapshotOptions, and ReadBaselineForSync overwrites what
    // ReadInstanceBackupValue stored.
    err = ReadCustomScript();
    if (!err.IsError())
        err = ReadInstanceBackupValue(*instance);
    if (!err.IsError())
        err = ReadSubclientBackupValues(*subclient);
    if (!err.IsError())
        err = ApplyLogSwitchRule(*subclient);
    if (!err.IsError())
        err = ReadTableBrowse(*subclient);
    if (!err.IsError())
        err = ReadDiscoverySnapshot(*subclient);
    if (!err.IsError())
        err = ReadVssSnapshot(*subclient);
    if (!err.IsError())
        err = ReadLightOutScript(*subclient);
    if (!err.IsError())
        err = ReadBaselineForSync();
    if (!err.IsError())
        err = ReadSnapshotOptions(*instance, *subclient);
    if (!err.IsError())
        err = ApplyStandbyRule(*instance, *subclient);
    if (!err.IsError())
        err = ReadMergeIncrementals(*subclient);
    return err;
}

// Command-tool job: the flag option and the script text that the task gives.
TAVError OraBaseContext::ReadCommandToolOptions()
{
    // Runs only for command-tool jobs that have a task; otherwise it succeeds and leaves the
    // fields untouched.
    if (!(GetJobMode() & eJmCommandTool) || !m_bkpTask)
        return TAVError::Success();
    bool flagOption = false;
    if (TAVError e = c_fetch.Read(m_bkpTask->getBoolOptionByGroup(c_groupCmdToolFlag, c_optCmdToolFlag, flagOption),
                                  c_backupOption, "command-line tool flag");
        e.IsError())
        return e;
    m_cmdToolFlagOption = flagOption;
    if (m_cmdToolFlagOption)
        m_options |= eOptCommandToolFlag;
    std::string script;
    if (TAVError e = c_fetch.Read(m_bkpTask->getStringOption(c_optTaskScript, script), c_backupOption, "task script");
        e.IsError())
        return e;
    m_taskScriptText = script;
    // An empty script leaves m_lightOutParams and eOptTaskScript as they were; a non-empty one is
    // copied into both places.
    if (!m_taskScriptText.empty()) {
        m_oraProp->m_lightOutParams = m_taskScriptText;
        m_options |= eOptTaskScript;
    }
    return TAVError::Success();
}

// Custom script: the task's integer option asks for one.
TAVError OraBaseContext::ReadCustomScript()
{
    // Without a task the value stays 0, so m_customScript is reset to false rather than kept.
    int32_t customScript = 0;
    if (m_bkpTask) {
        if (TAVError e =
                c_fetch.Read(m_bkpTask->getIntOption(c_optCustomScript, customScript), c_backupOption, "custom script");
            e.IsError())
            return e;
    }
    // Any nonzero value counts; for example, 2 sets the flag just as 1 does.
    m_customScript = customScript != 0;
    if (m_customScript) {
        m_options |= eOptCustomScript;
        ORA_DEBUG(Ev(), c_fetch.Tag(), "Custom Script");
    }
    return TAVError::Success();
}

// Instance backup value: the low 32 bits of the instance's backup setting.
TAVError OraBaseContext::ReadInstanceBackupValue(OracleInstance& instance)
{
    uint64_t backupSetting = 0;
    if (TAVError e = c_fetch.Read(instance.getBackupSetting(backupSetting), c_instanceProperty, "getBackupSetting");
        e.IsError())
        return e;
    // Only the low 32 bits survive. For example, 0x100000005 gives 5, and 0xFFFFFFFF gives -1 on
    // two's-complement targets.
    m_instanceBackupValue = static_cast<int>(static_cast<uint32_t>(backupSetting));
    return TAVError::Success();
}

// Subclient values: what to back up, log switch, validation and the backup mode.
TAVError OraBaseContext::ReadSubclientBackupValues(OracleBackpack& subclient)
{
    // Seeded with the current value, so a getter that does not write the flag keeps the earlier
    // setting.
    bool flag = m_backupCtrlFiles;
    if (TAVError e = c_fetch.Read(subclient.getBackupControlFiles(flag), "getBackupControlFiles"); e.IsError())
        return e;
    m_backupCtrlFiles = flag;
    int value = 0;
    if (TAVError e = c_fetch.Read(subclient.GetBackupSPFile(value), "GetBackupSPFile"); e.IsError())
        return e;
    m_backupSPFile = value != 0;
    // Each later read starts again from false or 0, so a getter that writes nothing yields "off"
    // instead of the previous option's value.
    flag = false;
    if (TAVError e = c_fetch.Read(subclient.getProtectBkupRecoveryArea(flag), "getProtectBkupRecoveryArea");
        e.IsError())
        return e;
    Priv().m_bkpRecoveryArea = flag;
    value = 0;
    if (TAVError e = c_fetch.Read(subclient.getDisableSwitch(value), "getDisableSwitch"); e.IsError())
        return e;
    m_disableLogSwitch = value != 0;
    value = 0;
    if (TAVError e = c_fetch.Read(subclient.GetValidate(value), "GetValidate"); e.IsError())
        return e;
    m_validate = value != 0;
    // The mode is read straight into m_oraBkpMode; ApplyLogSwitchRule and the job-mode choice
    // below both depend on it.
    if (TAVError e = c_fetch.Read(subclient.getBackupMode(m_oraBkpMode), "getBackupMode"); e.IsError())
        return e;
    ORA_DEBUG_LVL(Ev(), c_fetch.Tag(), 3, "Subclient backup mode=[%d]", m_oraBkpMode);
    // The offline mode adds eJmOffline, which InitializeBkpRestart later tests, and c_bkpMode3
    // adds eJmBackupMode3. Any other mode adds no bit.
    if (m_oraBkpMode == c_bkpModeOffline)
        AddJobMode(eJmOffline);
    else if (m_oraBkpMode == c_bkpMode3)
        AddJobMode(eJmBackupMode3);
    return TAVError::Success();
}

// Log-switch rule: a logs-phase job that backs up not all logs switches them after all.
TAVError OraBaseContext::ApplyLogSwitchRule(OracleBackpack& subclient)
{
    // Acts only when ReadSubclientBackupValues disabled the log switch and the job has a logs
    // phase.
    if (!m_disableLogSwitch || !(GetJobMode() & eJmLogsPhase))
        return TAVError::Success();
    uint64_t logsToBackup = 0;
    if (m_bkpTask) {
        if (TAVError e = c_fetch.Read(m_bkpTask->getInt64Option(c_optLogsToBackup, logsToBackup), c_backupOption,
                                      "logs to back up");
            e.IsError())
            return e;
    }
    // A zero count, whether unset or because there is no task, is treated as 7. As traced below, 7
    // keeps the switch disabled unless archive log destinations lower it to 6.
    if (logsToBackup == 0)
        logsToBackup = 7;
    bool useArchLogDests = false;
    if (m_bkpTask) {
        if (TAVError e = c_fetch.Read(m_bkpTask->getBoolOption(c_optUseArchLogDests, useArchLogDests), c_backupOption,
                                      "use archive log destinations");
            e.IsError())
            return e;
    }
    // The task's setting is checked first; the sub-client's setting is consulted only when the
    // task says false.
    if (!useArchLogDests) {
        if (TAVError e =
                c_fetch.Read(subclient.getUseBackupArchiveLogDests(useArchLogDests), "getUseBackupArchiveLogDests");
            e.IsError())
            return e;
    }
    // Example: with no task count and archive log destinations in use, 0 becomes 7, then 6. A job
    // in the default mode then gets its log switch re-enabled.
    if (useArchLogDests && logsToBackup == 7)
        logsToBackup = 6;
    if (logsToBackup <= 6 && m_oraBkpMode == c_bkpModeDefault) {
        m_disableLogSwitch = false;
        ORA_DEBUG_LVL(Ev(), c_fetch.Tag(), 3,
                      "Data backup is involved and not backing up all logs. Enabling log switch.");
    }
    return TAVError::Success();
}

// Table browse: the subclient asks for a table-browse backup.
TAVError OraBaseContext::ReadTableBrowse(OracleBackpack& subclient)
{
    bool flag = false;
    if (TAVError e = c_fetch.Read(subclient.getEnableTableBrowse(flag), "getEnableTableBrowse"); e.IsError())
        return e;
    if (flag)
        AddJobMode(eJmTableBrowse);
    return TAVError::Success();
}

// Discovery: the subclient's snapshot switch or a CDM backup makes it a snapshot.
TAVError OraBaseContext::ReadDiscoverySnapshot(OracleBackpack& subclient)
{
    // Only discovery jobs decide here whether they are snapshots.
    if (!(GetJobMode() & eJmDiscover))
        return TAVError::Success();
    bool flag = false;
    if (TAVError e = c_fetch.Read(subclient.isSnapBackupEnabled(flag), "isSnapBackupEnabled"); e.IsError())
        return e;
    if (flag)
        AddJobMode(eJmSnapshot);
    // A CDM backup becomes a snapshot even when the sub-client's snapshot switch is off.
    if (IsCDMBkp())
        AddJobMode(eJmSnapshot);
    return TAVError::Success();
}

// Snapshot backup: whether the subclient allows a VSS snapshot.
TAVError OraBaseContext::ReadVssSnapshot(OracleBackpack& subclient)
{
    // Needs both the backup and the snapshot bits; the snapshot bit may have been added by
    // ReadDiscoverySnapshot.
    if (!(GetJobMode() & eJmBackup) || !(GetJobMode() & eJmSnapshot))
        return TAVError::Success();
    bool flag = false;
    if (TAVError e = c_fetch.Read(subclient.isAllowVssForSnapbackup(flag), "isAllowVssForSnapbackup"); e.IsError())
        return e;
    if (flag) {
        ORA_DEBUG(Ev(), c_fetch.Tag(), "Doing VSS backup");
        AddJobMode(eJmVss);
    } else {
        ORA_DEBUG(Ev(), c_fetch.Tag(), "VSS not set");
    }
    return TAVError::Success();
}

// Data phase: a light-out script, or an offline backup by default, and its options.
TAVError OraBaseContext::ReadLightOutScript(OracleBackpack& subclient)
{
    if (!(GetJobMode() & eJmDataPhase))
        return TAVError::Success();
    // Seeded with the current value, so a getter that does not write it keeps the earlier setting.
    bool flag = m_lightOutBackup;
    if (TAVError e = c_fetch.Read(subclient.getLightOutScript(flag), "getLightOutScript"); e.IsError())
        return e;
    m_lightOutBackup = flag;
    // m_lightOutBackup is tested again after this call rather than handled in an else branch. The
    // light-out options therefore load only if the flag is set at that point.
    if (!m_lightOutBackup)
        CheckForOfflineByDefault();
    if (m_lightOutBackup) {
        TAVError err = LoadLightOutBackupOptions();
        if (err.IsError())
            return TAVError(err, false);
    }
    return TAVError::Success();
}

// Logs phase: a baseline job for Mirrorlane synchronisation.
TAVError OraBaseContext::ReadBaselineForSync()
{
    // Only logs-phase jobs read the baseline option; other jobs leave m_baseLineJobForSync
    // unchanged.
    if (!(GetJobMode() & eJmLogsPhase))
        return TAVError::Success();
    bool flag = false;
    if (m_bkpTask) {
        if (TAVError e = c_fetch.Read(m_bkpTask->getBoolOption(c_optBaseLineForSync, flag), c_backupOption,
                                      "baseline job for synchronisation");
            e.IsError())
            return e;
    }
    Priv().m_baseLineJobForSync = flag;
    if (flag) {
        ORA_DEBUG(Ev(), c_fetch.Tag(), "Base line Job for Mirrorlane = [TRUE]");
        // A baseline job overrides the value that ReadInstanceBackupValue stored earlier in the
        // chain.
        m_instanceBackupValue = 1;
    }
    return TAVError::Success();
}

// Snapshot: integrity check, image copy and its transport value, block-level backup.
TAVError OraBaseContext::ReadSnapshotOptions(OracleInstance& instance, OracleBackpack& subclient)
{
    // Non-snapshot jobs skip the integrity check, image copy and block-level reads alike.
    if (!(GetJobMode() & eJmSnapshot))
        return TAVError::Success();
    bool flag = false;
    if (TAVError e = c_fetch.Read(subclient.getSqlIntegrityCheck(flag), "getSqlIntegrityCheck"); e.IsError())
        return e;
    if (flag)
        m_options |= eOptSnapIntegrityCheck;
    else
        ORA_DEBUG(Ev(), c_fetch.Tag(), "Skipping snap validate as Oracle Integrity check not selected");

    flag = false;
    if (TAVError e = c_fetch.Read(subclient.getSnapImageCopy(flag), "getSnapImageCopy"); e.IsError())
        return e;
    // The image-copy directory is read only when the sub-client asks for an image copy.
    if (flag) {
        Priv().m_imageCopyBkp = true;
        std::string dir;
        if (TAVError e = c_fetch.Read(subclient.getImageCopyDir(dir), "getImageCopyDir"); e.IsError())
            return e;
        Priv().m_imageCopyDir = dir;
        ORA_LOG(0, c_fetch.Signature(), "this is image copy backup at %s", dir);
    }

    // The transport value is read only for image-copy backups; a failure there stops the step
    // before the block-level read.
    if (IsImageCopyBkp()) {
        TAVError err = ReadImageCopyTransport(instance);
        if (err.IsError())
            return err;
    }
    // The block-level read is the last part of the snapshot step, and its result is the step's
    // result.
    return ReadBlockLevelBackup(subclient);
}

// Snapshot image copy: the transport value configured for the database.
TAVError OraBaseContext::ReadImageCopyTransport(OracleInstance& instance)
{
    std::string dbName;
    // RAC keys the setting on the database unique name, while other app types use the instance
    // name.
    if (GetAppType() == KY_APPTYPE_ORACLE_RAC) {
        if (TAVError e = c_fetch.Read(instance.getDBUniqueName(dbName), c_instanceProperty, "getDBUniqueName");
            e.IsError())
            return e;
    } else if (TAVError e = c_fetch.Read(instance.getInstanceName(dbName), c_instanceProperty, "getInstanceName");
               e.IsError()) {
        return e;
    }
    // Upper-casing makes the key independent of the name's case; for example, "orcl" and "ORCL"
    // both give the same key.
    boost::algorithm::to_upper(dbName);
    const std::string key = c_imageCopyXportKeyPrefix + dbName;
    // The buffer is zeroed so that it holds a terminated string before the read.
    char xport[36];
    std::memset(xport, 0, sizeof(xport));
    // A name with a NUL inside has no value of its own.
    if (!SystemName::IsWhole(key) ||
        GetRegistryItemValue(key.c_str(), xport, sizeof(xport), nullptr, false, m_regSectionName.c_str()) != 0)
        return TAVError::Success();
    // Reaching here means the key was read; a missing key or failed read has already returned
    // success with m_imageCopyBkpForXport unchanged.
    ORA_LOG(0, c_fetch.Signature(), "Detected setting <%s>=<%s>", key, xport);
    // An empty value also leaves m_imageCopyBkpForXport unchanged.
    if (xport[0] == '\0')
        return TAVError::Success();
    // Decimal like atoi, but a number beyond the int range is not taken rather
    // than overflowing.
    errno = 0;
    const long parsed = std::strtol(xport, nullptr, 10);
    // Example: "42abc" stores 42, and text with no leading digits stores 0. "3000000000" is
    // rejected either by ERANGE or by the int range test, leaving the field unchanged.
    if (errno != ERANGE && parsed >= INT_MIN && parsed <= INT_MAX) {
        Priv().m_imageCopyBkpForXport = static_cast<int>(parsed);
        ORA_LOG(0, c_fetch.Signature(), "Detected value <%d>", Priv().m_imageCopyBkpForXport);
    }
    return TAVError::Success();
}

// Snapshot block level: the subclient's copy interface, unless the client turns block tracking off.
TAVError OraBaseContext::ReadBlockLevelBackup(OracleBackpack& subclient)
{
    int copyInterface = 0;
    if (TAVError e = c_fetch.Read(subclient.getOraBackupCopyInterface(copyInterface), "getOraBackupCopyInterface");
        e.IsError())
        return e;
    // Any other interface leaves m_blockLevelBackup as it was rather than resetting it to false.
    if (copyInterface != c_copyInterfaceBlockLevel)
        return TAVError::Success();
    Priv().m_blockLevelBackup = true;
    ORA_DEBUG(Ev(), c_fetch.Tag(), "This is block level backup enabeld sub-client");
    char disable[1024];
    std::memset(disable, 0, sizeof(disable));
    // A missing key, or a value not beginning with y or Y, keeps block-level backup on.
    if (GetRegistryItemValue(c_disableBlockTrackingKey, disable, sizeof(disable), nullptr, false,
                             m_regSectionName.c_str()) == 0 &&
        BeginsWithY(disable)) {
        ORA_LOG(0, c_fetch.Signature(),
                "This client has sSNAP_BACKUP_DISABLE_BLOCK_TRACKING setting ON, no block level "
                "process turned on");
        Priv().m_blockLevelBackup = false;
    }
    return TAVError::Success();
}

// Standby rule: a data backup on a standby database skips read-only data and browsing.
TAVError OraBaseContext::ApplyStandbyRule(OracleInstance& instance, OracleBackpack& subclient)
{
    // Skipped for jobs without a data phase, for discovery jobs, and when
    // GetOraRunDataBackupOnStandby returns 0.
    if (!(GetJobMode() & eJmDataPhase) || (GetJobMode() & eJmDiscover) || GetOraRunDataBackupOnStandby() == 0)
        return TAVError::Success();
    std::string role;
    if (TAVError e = c_fetch.Read(instance.getDatabaseRole(role), c_instanceProperty, "getDatabaseRole"); e.IsError())
        return e;
    int skipReadOnly = static_cast<int>(KY_DEFAULT_INT_PROP_VALUE);
    if (TAVError e = c_fetch.Read(subclient.getSkipReadOnly(skipReadOnly), "getSkipReadOnly"); e.IsError())
        return e;
    // Needs both a nonzero skip setting and a non-empty role; the role text itself is not
    // compared.
    if (skipReadOnly != 0 && !role.empty()) {
        Priv().m_standbySkipReadOnly = skipReadOnly;
        // The object list becomes the browse-only list and index browsing is dropped from the job
        // mode.
        m_oraObjNameList = c_objListBrowseOnly;
        RemoveJobMode(eJmIndexBrowse);
    }
    return TAVError::Success();
}

// Merge incrementals: the image-copy merge setting of an Oracle or RAC subclient.
TAVError OraBaseContext::ReadMergeIncrementals(OracleBackpack& subclient)
{
    // Other app types keep m_mergeIncrementals as it was.
    if (GetAppType() != KY_APPTYPE_ORACLE && GetAppType() != KY_APPTYPE_ORACLE_RAC)
        return TAVError::Success();
    bool flag = m_mergeIncrementals;
    if (TAVError e = c_fetch.Read(subclient.getMergeIncrementalsImageCopy(flag), "getMergeIncrementalsImageCopy");
        e.IsError())
        return e;
    m_mergeIncrementals = flag;
    return TAVError::Success();
}

TAVError OraBaseContext::LoadLightOutBackupOptions()
{
    const OperationFailures op("OraBaseContext::LoadLightOutBackupOptions",
                               "TAVError OraBaseContext::LoadLightOutBackupOptions()", c_subclientOption);
    // The light-out bit is added before anything that can fail, so it stays set even when a read
    // below returns an error.
    AddJobMode(eJmLightOut);
    OracleBackpack* subclient = GetOracleBackpack();
    if (!subclient)
        return op.Failure(ORA_MAKE_STRING("Sub-client object of the job is not an Oracle sub-client"));
    bool useSql = false;
    if (TAVError e = op.Read(subclient->getUseSQLConnect(useSql), "getUseSQLConnect"); e.IsError())
        return e;
    if (useSql)
        AddJobMode(eJmLightOutSql);

    // The six values are joined with ';' in this order; for example, 10, 2, 0, 30, 0, 1 gives
    // "10;2;0;30;0;1". Six longs of at most 20 characters each, plus 5 separators and a NUL, fit
    // the 128 bytes.
    uint64_t values[6] = {0, 0, 0, 0, 0, 0};
    if (TAVError e = op.Read(subclient->GetBackupLOSDelayMin(values[0]), "GetBackupLOSDelayMin"); e.IsError())
        return e;
    if (TAVError e = op.Read(subclient->GetBackupLOSSleepTimeMin(values[1]), "GetBackupLOSSleepTimeMin"); e.IsError())
        return e;
    if (TAVError e = op.Read(subclient->GetBackupLOSSleepTimeSec(values[2]), "GetBackupLOSSleepTimeSec"); e.IsError())
        return e;
    if (TAVError e = op.Read(subclient->GetBackupLOSMaxTriesSec(values[3]), "GetBackupLOSMaxTriesSec"); e.IsError())
        return e;
    if (TAVError e = op.Read(subclient->GetBackupLOSMaxTriesMin(values[4]), "GetBackupLOSMaxTriesMin"); e.IsError())
        return e;
    if (TAVError e = op.Read(subclient->GetBackupLOSWarning(values[5]), "GetBackupLOSWarning"); e.IsError())
        return e;
    char arguments[128];
    std::snprintf(arguments, sizeof(arguments), "%ld;%ld;%ld;%ld;%ld;%ld", static_cast<long>(values[0]),
                  static_cast<long>(values[1]), static_cast<long>(values[2]), static_cast<long>(values[3]),
                  static_cast<long>(values[4]), static_cast<long>(values[5]));
    Priv().m_lightOutArguments = arguments;

    // Makes sure m_oraProp exists before its m_pfilePath is written, since this method does not
    // depend on FetchBackupOptions having allocated it.
    AllocateOracleProp();
    std::string pfile;
    if (TAVError e = op.Read(subclient->getStartupPFilePath(pfile), "getStartupPFilePath"); e.IsError())
        return e;
    m_oraProp->m_pfilePath = pfile;
    ORA_DEBUG(Ev(), op.Tag(), "PFilePath = [%s]", pfile);
    return TAVError::Success();
}

TAVError OraBaseContext::LockLightOutMutex()
{
    const OperationFailures op("OraBaseContext::LockLightOutMutex", "TAVError OraBaseContext::LockLightOutMutex()",
                               c_instanceProperty);

    // A context that already holds the lock succeeds at once, so repeated calls do not lock twice.
    if (m_lightOutMutex)
        return TAVError::Success();
    if (!m_instance)
        return op.Failure(ORA_MAKE_STRING("No instance object to name the light-out lock after"));

    // The lock is named after the instance: a name that could not be read
    // would name another lock, and two jobs would back the instance up at once.
    std::string instanceName;
    if (TAVError e = op.Read(m_instance->getInstanceName(instanceName), "getInstanceName"); e.IsError())
        return e;
    // Cut at a NUL inside, the name would be the lock of the instance that
    // the part before the NUL names.
    if (!SystemName::IsWhole(m_clientName) || !SystemName::IsWhole(instanceName)) {
        // The full name is built with std::string only for the message, so the embedded NUL and
        // everything after it stay in the text.
        const std::string whole = m_clientName + "." + std::to_string(GetClientId()) + "." + instanceName + "." +
                                  std::to_string(GetInstanceId());
        return op.Failure(ORA_MAKE_STRING(c_lightOutNameHoldsNul, whole));
    }
    char name[1024];
    // The name has the form client.clientId.instance.instanceId; for example, "host1.12.ORCL.3".
    const int length = std::snprintf(name, sizeof(name), "%s.%u.%s.%ld", m_clientName.c_str(), GetClientId(),
                                     instanceName.c_str(), GetInstanceId());
    // A name that would be cut to 1023 characters is refused rather than used, since a truncated
    // name could match another instance's lock.
    if (length < 0 || static_cast<size_t>(length) >= sizeof(name))
        return op.Failure(ORA_MAKE_STRING("Light-out lock name of %d characters is longer than %d", length,
                                          static_cast<int>(sizeof(name) - 1)));

    std::unique_ptr<KyNamedMutex> mutex(new KyNamedMutex(name));
    // errno is cleared so that a failure leaving it 0 is reported as the lock being held by
    // another job.
    errno = 0;
    if (!mutex->lock(0u)) {
        const int errorCode = errno;
        ORA_DEBUG(Ev(), op.Tag(), "CNamedMutex(%s) failed,errorCode=%ld|errorText:%s|retVal=%d", name,
                  static_cast<long>(errorCode), errorCode ? std::strerror(errorCode) : "held by another job", -1);
        // Never taken, so never released: the context forgets it at once.
        mutex.reset();
        EvMessageContainer message;
        // The message carries c_evLightOutLockFailed so the failure reaches the job as that event
        // rather than as a plain error.
        message.SetMessageID(c_evLightOutLockFailed, true);
        return op.Message(message,
                          "Mutext lock failed for lightout backup, will have to wait for already running job to "
                          "complete");
    }
    // Ownership passes to the context only after the lock is taken, so m_lightOutMutex never holds
    // an untaken lock.
    m_lightOutMutex = std::move(mutex);
    ORA_DEBUG(Ev(), op.Tag(), "Locked mutex %s", name);
    return TAVError::Success();
}

TAVError OraBaseContext::GetBackupStreams()
{
    const OperationFailures op("OraBaseContext::GetBackupStreams", "TAVError OraBaseContext::GetBackupStreams()",
                               c_subclientOption);
    int streams = 0;
    ORA_DEBUG_LVL(Ev(), op.Tag(), 6, "Enter");
    const unsigned long long mode = GetJobMode();

    // A command-tool job takes data streams in its data phase and log streams otherwise, without
    // checking the logs-phase bit.
    if (mode & eJmCommandTool) {
        TAVError err = (mode & eJmDataPhase) ? GetTotalDataStreams(streams) : GetTotalLogStreams(streams);
        if (err.IsError())
            return TAVError(err, false);
        SetStreams(streams);
        return TAVError::Success();
    }

    // A job with neither phase returns without calling SetStreams, so the stream count stays as it
    // was.
    if (!(mode & (eJmDataPhase | eJmLogsPhase)))
        return TAVError::Success();
    if (mode & eJmDataPhase) {
        TAVError err = GetTotalDataStreams(streams);
        if (err.IsError())
            return TAVError(err, false);
    } else {
        const bool notRac = GetAppType() != KY_APPTYPE_ORACLE_RAC;
        // Only a non-RAC full backup that is a preview or runs a custom script, and has no online
        // stream count yet, looks at the online-full setting.
        if (notRac && m_backupLevel == KYBKPLEVEL_FULL && ((mode & eJmPreview) || m_customScript) &&
            m_selOnlineLogStreams <= 0) {
            OracleBackpack* subclient = GetOracleBackpack();
            bool onlineFull = false;
            // With no sub-client, onlineFull stays false and the stream count is not read.
            if (subclient) {
                if (TAVError e = op.Read(subclient->getOnlineFull(onlineFull), "getOnlineFull"); e.IsError())
                    return e;
            }
            if (onlineFull) {
                if (TAVError e =
                        op.Read(subclient->getDataBackupStreams(m_selOnlineLogStreams), "getDataBackupStreams");
                    e.IsError())
                    return e;
            }
        }
        // A non-RAC job with a chosen online stream count uses it; RAC jobs and jobs without one
        // take the total log streams.
        if (notRac && m_selOnlineLogStreams != 0) {
            ORA_DEBUG_LVL(Ev(), op.Tag(), 6, "selOnline streams = %d", m_selOnlineLogStreams);
            streams = m_selOnlineLogStreams;
        } else {
            TAVError err = GetTotalLogStreams(streams);
            if (err.IsError())
                return TAVError(err, false);
        }
    }
    SetStreams(streams);
    ORA_LOG(6, op.Signature(), "m_streamsToUse :%d", streams);
    return TAVError::Success();
}

void OraBaseContext::InitSnapIndexType()
{
    const OperationFailures op("OraBaseContext::InitSnapIndexType", "void OraBaseContext::InitSnapIndexType()");
    if (!(GetJobMode() & eJmSnapshot))
        return;
    ORA_LOG(2, op.Signature(), "m_backupLevel = [%d]", m_backupLevel);
    // Only incremental snapshot jobs without table browsing look for an index archive file of the
    // cycle.
    if ((GetJobMode() & eJmTableBrowse) || m_backupLevel != KYBKPLEVEL_INCR)
        return;

    // The query asks for snapshot metadata archive files of this sub-client, instance and client
    // dated before now, at copy precedence 0.
    GetArchFileListByTimeArgs_t query;
    query.m_appId = static_cast<int32_t>(GetSubclientId());
    query.m_instanceId = static_cast<int32_t>(GetInstanceId());
    query.m_appType = static_cast<int32_t>(GetAppType());
    query.m_clientId = static_cast<int32_t>(GetClientId());
    query.m_dataType = archtype::c_snapMetadata;
    query.m_beforeTime = KyGetTime();
    query.m_value12 = -1;
    query.m_copyPrecedence = 0;
    GetArchFileListByTimeRet_t answer;
    ArMgrClientAPI archiveManager;
    const int result = archiveManager.getArchFileListByTime(&query, &answer);

    // An error counts as no index archive file: the job then indexes the
    // cycle once more, which loses nothing.
    if (answer.m_files.empty()) {
        // A result of 1 is logged as "no files" and any other nonzero result as an error. A result
        // of 0 with an empty list sets the flag without logging.
        if (result == 1)
            ORA_LOG(0, op.Signature(), " no arch files found for appId %d time %ld copy %d", query.m_appId,
                    static_cast<long>(query.m_beforeTime), query.m_copyPrecedence);
        else if (result != 0)
            ORA_LOG(0, op.Signature(), "getArchFileListByTIme return error %d for appId %d time %ld copy %d", result,
                    query.m_appId, static_cast<long>(query.m_beforeTime), query.m_copyPrecedence);
        m_options |= eOptNoSnapIndexFile;
        return;
    }
    // A non-empty list only logs its first entry; eOptNoSnapIndexFile is not touched on this path.
    const ArchFileListByTimeElement_t& first = answer.m_files.front();
    ORA_LOG(0, op.Signature(),
            "Detected entry for index archfile in the cycle archFileId %d name %s jobId %d snap data %d snap copy "
            "%d  original snapjob %d copy precedence %d",
            first.m_archFileId, first.m_name, first.m_jobId, first.m_snapData, first.m_snapCopy, first.m_sourceSnapJob,
            query.m_copyPrecedence);
}

TAVError OraBaseContext::InitializeBkpRestart()
{
    const OperationFailures op("OraBaseContext::InitializeBkpRestart",
                               "TAVError OraBaseContext::InitializeBkpRestart()");
    ORA_DEBUG_LVL(Ev(), op.Tag(), 3, "checking if its restarted job");
    const unsigned long long mode = GetJobMode();
    // Previews and jobs without a backup bit never restart.
    if ((mode & eJmPreview) || !(mode & eJmBackup)) {
        ORA_DEBUG_LVL(Ev(), op.Tag(), 3, " this is preview/just browse, need not check for restart ");
        m_restartMode = false;
        return TAVError::Success();
    }
    // An offline backup restarts only when it is not light-out and the tuning value begins with y
    // or Y. Online backups leave m_restartMode as it was.
    if (mode & eJmOffline) {
        m_restartMode = false;
        if (!(mode & eJmLightOut)) {
            // The buffer size comes from tuningbuf, matching the key in tuningkey.
            char value[tuningbuf::c_resumeColdBackup];
            std::memset(value, 0, sizeof(value));
            if (GetRegistryItemValue(tuningkey::c_resumeColdBackup, value, sizeof(value), nullptr, false,
                                     m_regSectionName.c_str()) == 0 &&
                BeginsWithY(value))
                m_restartMode = true;
        }
        ORA_DEBUG(Ev(), op.Tag(), "For Offline backup, restartMode=%s", m_restartMode ? "TRUE" : "FALSE");
    }
    return TAVError::Success();
}
