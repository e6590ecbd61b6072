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
#include "common/SystemName.h"
#include "common/TaskOptionIds.h"
#include "context/ContextFailure.h"
#include "context/TuningValueBuffers.h"
#include "context/ValueReads.h"
#include "event/EvEvent.h"
#include "jobmgr/EvBkpTask.h"
#include "jobmgr/KYBkpJobClient.h"
#include "oracle/OraHelpers.h"
#include "registry/Registry.h"
#include "util/KyNamedMutex.h"
#include "util/KyTime.h"

namespace {

using namespace taskopt::backup;

const char* const c_imageCopyXportKeyPrefix = "sIMAGECOPY_WITH_XPORT_FOR_";
const char* const c_disableBlockTrackingKey = "sSNAP_BACKUP_DISABLE_BLOCK_TRACKING";

const char* const c_lightOutNameHoldsNul = "Light-out lock name [%s] holds a NUL";

// What the failed reads name.
using ctxfail::c_backupOption;
using ctxfail::c_instanceProperty;
using ctxfail::c_subclientOption;

bool BeginsWithY(const char* value) { return value[0] == 'y' || value[0] == 'Y'; }

// Backup options: the steps of FetchBackupOptions, whose log lines and
// failures all name that operation.
const char* const c_fetchTag = "OraBaseContext::FetchBackupOptions";
const char* const c_fetchSig = "TAVError OraBaseContext::FetchBackupOptions()";
const char* const c_fetchOp = "FetchBackupOptions";
// An option the sub-client does not carry leaves its preset; a query that
// failed must not, or the backup would run without what the option asks for.
const ValueReads c_fetchReads(c_fetchOp, c_fetchSig, c_subclientOption);

}  // namespace

TAVError OraBaseContext::FetchBackupOptions()
{
    ORA_DEBUG_LVL(Ev(), c_fetchTag, 3, "basic options from sub-client and task mgr");
    AllocateOracleProp();

    TAVError err = ReadCommandToolOptions();
    if (err.IsError())
        return err;
    if (GetAppType() == KY_APPTYPE_SAP_HANA)
        return TAVError::Success();

    OracleInstance* instance = GetOracleInstance();
    if (!instance)
        return ctxfail::Text(true, c_fetchOp, c_fetchSig, __LINE__,
                             ORA_MAKE_STRING("Instance object of the job is not an Oracle instance"));
    OracleBackpack* subclient = GetOracleBackpack();
    if (!subclient)
        return ctxfail::Text(true, c_fetchOp, c_fetchSig, __LINE__,
                             ORA_MAKE_STRING("Sub-client object of the job is not an Oracle sub-client"));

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
    if (!(GetJobMode() & eJmCommandTool) || !m_bkpTask)
        return TAVError::Success();
    bool flagOption = false;
    ORA_READ_OR_RETURN(c_fetchReads, m_bkpTask->getBoolOptionByGroup(c_groupCmdToolFlag, c_optCmdToolFlag, flagOption),
                       c_backupOption, "command-line tool flag");
    m_cmdToolFlagOption = flagOption;
    if (m_cmdToolFlagOption)
        m_options |= eOptCommandToolFlag;
    std::string script;
    ORA_READ_OR_RETURN(c_fetchReads, m_bkpTask->getStringOption(c_optTaskScript, script), c_backupOption,
                       "task script");
    m_taskScriptText = script;
    if (!m_taskScriptText.empty()) {
        m_oraProp->m_lightOutParams = m_taskScriptText;
        m_options |= eOptTaskScript;
    }
    return TAVError::Success();
}

// Custom script: the task's integer option asks for one.
TAVError OraBaseContext::ReadCustomScript()
{
    int32_t customScript = 0;
    if (m_bkpTask && ValueReads::Failed(m_bkpTask->getIntOption(c_optCustomScript, customScript)))
        return c_fetchReads.Unread(__LINE__, c_backupOption, "custom script");
    m_customScript = customScript != 0;
    if (m_customScript) {
        m_options |= eOptCustomScript;
        ORA_DEBUG(Ev(), c_fetchTag, "Custom Script");
    }
    return TAVError::Success();
}

// Instance backup value: the low 32 bits of the instance's backup setting.
TAVError OraBaseContext::ReadInstanceBackupValue(OracleInstance& instance)
{
    uint64_t backupSetting = 0;
    ORA_READ_OR_RETURN(c_fetchReads, instance.getBackupSetting(backupSetting), c_instanceProperty, "getBackupSetting");
    m_instanceBackupValue = static_cast<int>(static_cast<uint32_t>(backupSetting));
    return TAVError::Success();
}

// Subclient values: what to back up, log switch, validation and the backup mode.
TAVError OraBaseContext::ReadSubclientBackupValues(OracleBackpack& subclient)
{
    bool flag = m_backupCtrlFiles;
    ORA_READ_OR_RETURN(c_fetchReads, subclient.getBackupControlFiles(flag), "getBackupControlFiles");
    m_backupCtrlFiles = flag;
    int value = 0;
    ORA_READ_OR_RETURN(c_fetchReads, subclient.GetBackupSPFile(value), "GetBackupSPFile");
    m_backupSPFile = value != 0;
    flag = false;
    ORA_READ_OR_RETURN(c_fetchReads, subclient.getProtectBkupRecoveryArea(flag), "getProtectBkupRecoveryArea");
    Priv().m_bkpRecoveryArea = flag;
    value = 0;
    ORA_READ_OR_RETURN(c_fetchReads, subclient.getDisableSwitch(value), "getDisableSwitch");
    m_disableLogSwitch = value != 0;
    value = 0;
    ORA_READ_OR_RETURN(c_fetchReads, subclient.GetValidate(value), "GetValidate");
    m_validate = value != 0;
    ORA_READ_OR_RETURN(c_fetchReads, subclient.getBackupMode(m_oraBkpMode), "getBackupMode");
    ORA_DEBUG_LVL(Ev(), c_fetchTag, 3, "Subclient backup mode=[%d]", m_oraBkpMode);
    if (m_oraBkpMode == c_bkpModeOffline)
        AddJobMode(eJmOffline);
    else if (m_oraBkpMode == c_bkpMode3)
        AddJobMode(eJmBackupMode3);
    return TAVError::Success();
}

// Log-switch rule: a logs-phase job that backs up not all logs switches them after all.
TAVError OraBaseContext::ApplyLogSwitchRule(OracleBackpack& subclient)
{
    if (!m_disableLogSwitch || !(GetJobMode() & eJmLogsPhase))
        return TAVError::Success();
    uint64_t logsToBackup = 0;
    if (m_bkpTask && ValueReads::Failed(m_bkpTask->getInt64Option(c_optLogsToBackup, logsToBackup)))
        return c_fetchReads.Unread(__LINE__, c_backupOption, "logs to back up");
    if (logsToBackup == 0)
        logsToBackup = 7;
    bool useArchLogDests = false;
    if (m_bkpTask && ValueReads::Failed(m_bkpTask->getBoolOption(c_optUseArchLogDests, useArchLogDests)))
        return c_fetchReads.Unread(__LINE__, c_backupOption, "use archive log destinations");
    if (!useArchLogDests && ValueReads::Failed(subclient.getUseBackupArchiveLogDests(useArchLogDests)))
        return c_fetchReads.Unread(__LINE__, "getUseBackupArchiveLogDests");
    if (useArchLogDests && logsToBackup == 7)
        logsToBackup = 6;
    if (logsToBackup <= 6 && m_oraBkpMode == c_bkpModeDefault) {
        m_disableLogSwitch = false;
        ORA_DEBUG_LVL(Ev(), c_fetchTag, 3, "Data backup is involved and not backing up all logs. Enabling log switch.");
    }
    return TAVError::Success();
}

// Table browse: the subclient asks for a table-browse backup.
TAVError OraBaseContext::ReadTableBrowse(OracleBackpack& subclient)
{
    bool flag = false;
    ORA_READ_OR_RETURN(c_fetchReads, subclient.getEnableTableBrowse(flag), "getEnableTableBrowse");
    if (flag)
        AddJobMode(eJmTableBrowse);
    return TAVError::Success();
}

// Discovery: the subclient's snapshot switch or a CDM backup makes it a snapshot.
TAVError OraBaseContext::ReadDiscoverySnapshot(OracleBackpack& subclient)
{
    if (!(GetJobMode() & eJmDiscover))
        return TAVError::Success();
    bool flag = false;
    ORA_READ_OR_RETURN(c_fetchReads, subclient.isSnapBackupEnabled(flag), "isSnapBackupEnabled");
    if (flag)
        AddJobMode(eJmSnapshot);
    if (IsCDMBkp())
        AddJobMode(eJmSnapshot);
    return TAVError::Success();
}

// Snapshot backup: whether the subclient allows a VSS snapshot.
TAVError OraBaseContext::ReadVssSnapshot(OracleBackpack& subclient)
{
    if (!(GetJobMode() & eJmBackup) || !(GetJobMode() & eJmSnapshot))
        return TAVError::Success();
    bool flag = false;
    ORA_READ_OR_RETURN(c_fetchReads, subclient.isAllowVssForSnapbackup(flag), "isAllowVssForSnapbackup");
    if (flag) {
        ORA_DEBUG(Ev(), c_fetchTag, "Doing VSS backup");
        AddJobMode(eJmVss);
    } else {
        ORA_DEBUG(Ev(), c_fetchTag, "VSS not set");
    }
    return TAVError::Success();
}

// Data phase: a light-out script, or an offline backup by default, and its options.
TAVError OraBaseContext::ReadLightOutScript(OracleBackpack& subclient)
{
    if (!(GetJobMode() & eJmDataPhase))
        return TAVError::Success();
    bool flag = m_lightOutBackup;
    ORA_READ_OR_RETURN(c_fetchReads, subclient.getLightOutScript(flag), "getLightOutScript");
    m_lightOutBackup = flag;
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
    if (!(GetJobMode() & eJmLogsPhase))
        return TAVError::Success();
    bool flag = false;
    if (m_bkpTask && ValueReads::Failed(m_bkpTask->getBoolOption(c_optBaseLineForSync, flag)))
        return c_fetchReads.Unread(__LINE__, c_backupOption, "baseline job for synchronisation");
    Priv().m_baseLineJobForSync = flag;
    if (flag) {
        ORA_DEBUG(Ev(), c_fetchTag, "Base line Job for Mirrorlane = [TRUE]");
        m_instanceBackupValue = 1;
    }
    return TAVError::Success();
}

// Snapshot: integrity check, image copy and its transport value, block-level backup.
TAVError OraBaseContext::ReadSnapshotOptions(OracleInstance& instance, OracleBackpack& subclient)
{
    if (!(GetJobMode() & eJmSnapshot))
        return TAVError::Success();
    bool flag = false;
    ORA_READ_OR_RETURN(c_fetchReads, subclient.getSqlIntegrityCheck(flag), "getSqlIntegrityCheck");
    if (flag)
        m_options |= eOptSnapIntegrityCheck;
    else
        ORA_DEBUG(Ev(), c_fetchTag, "Skipping snap validate as Oracle Integrity check not selected");

    flag = false;
    ORA_READ_OR_RETURN(c_fetchReads, subclient.getSnapImageCopy(flag), "getSnapImageCopy");
    if (flag) {
        Priv().m_imageCopyBkp = true;
        std::string dir;
        ORA_READ_OR_RETURN(c_fetchReads, subclient.getImageCopyDir(dir), "getImageCopyDir");
        Priv().m_imageCopyDir = dir;
        ORA_LOG(0, c_fetchSig, "this is image copy backup at %s", dir);
    }

    if (IsImageCopyBkp()) {
        TAVError err = ReadImageCopyTransport(instance);
        if (err.IsError())
            return err;
    }
    return ReadBlockLevelBackup(subclient);
}

// Snapshot image copy: the transport value configured for the database.
TAVError OraBaseContext::ReadImageCopyTransport(OracleInstance& instance)
{
    std::string dbName;
    if (GetAppType() == KY_APPTYPE_ORACLE_RAC) {
        ORA_READ_OR_RETURN(c_fetchReads, instance.getDBUniqueName(dbName), c_instanceProperty, "getDBUniqueName");
    } else if (ValueReads::Failed(instance.getInstanceName(dbName))) {
        return c_fetchReads.Unread(__LINE__, c_instanceProperty, "getInstanceName");
    }
    boost::algorithm::to_upper(dbName);
    const std::string key = c_imageCopyXportKeyPrefix + dbName;
    char xport[36];
    std::memset(xport, 0, sizeof(xport));
    // A name with a NUL inside has no value of its own.
    if (!SystemName::IsWhole(key) ||
        GetRegistryItemValue(key.c_str(), xport, sizeof(xport), nullptr, false, m_regSectionName.c_str()) != 0)
        return TAVError::Success();
    ORA_LOG(0, c_fetchSig, "Detected setting <%s>=<%s>", key, xport);
    if (xport[0] == '\0')
        return TAVError::Success();
    // Decimal like atoi, but a number beyond the int range is not taken rather
    // than overflowing.
    errno = 0;
    const long parsed = std::strtol(xport, nullptr, 10);
    if (errno != ERANGE && parsed >= INT_MIN && parsed <= INT_MAX) {
        Priv().m_imageCopyBkpForXport = static_cast<int>(parsed);
        ORA_LOG(0, c_fetchSig, "Detected value <%d>", Priv().m_imageCopyBkpForXport);
    }
    return TAVError::Success();
}

// Snapshot block level: the subclient's copy interface, unless the client turns block tracking off.
TAVError OraBaseContext::ReadBlockLevelBackup(OracleBackpack& subclient)
{
    int copyInterface = 0;
    ORA_READ_OR_RETURN(c_fetchReads, subclient.getOraBackupCopyInterface(copyInterface), "getOraBackupCopyInterface");
    if (copyInterface != c_copyInterfaceBlockLevel)
        return TAVError::Success();
    Priv().m_blockLevelBackup = true;
    ORA_DEBUG(Ev(), c_fetchTag, "This is block level backup enabeld sub-client");
    char disable[1024];
    std::memset(disable, 0, sizeof(disable));
    if (GetRegistryItemValue(c_disableBlockTrackingKey, disable, sizeof(disable), nullptr, false,
                             m_regSectionName.c_str()) == 0 &&
        BeginsWithY(disable)) {
        ORA_LOG(0, c_fetchSig,
                "This client has sSNAP_BACKUP_DISABLE_BLOCK_TRACKING setting ON, no block level "
                "process turned on");
        Priv().m_blockLevelBackup = false;
    }
    return TAVError::Success();
}

// Standby rule: a data backup on a standby database skips read-only data and browsing.
TAVError OraBaseContext::ApplyStandbyRule(OracleInstance& instance, OracleBackpack& subclient)
{
    if (!(GetJobMode() & eJmDataPhase) || (GetJobMode() & eJmDiscover) || GetOraRunDataBackupOnStandby() == 0)
        return TAVError::Success();
    std::string role;
    ORA_READ_OR_RETURN(c_fetchReads, instance.getDatabaseRole(role), c_instanceProperty, "getDatabaseRole");
    int skipReadOnly = static_cast<int>(KY_DEFAULT_INT_PROP_VALUE);
    ORA_READ_OR_RETURN(c_fetchReads, subclient.getSkipReadOnly(skipReadOnly), "getSkipReadOnly");
    if (skipReadOnly != 0 && !role.empty()) {
        Priv().m_standbySkipReadOnly = skipReadOnly;
        m_oraObjNameList = c_objListBrowseOnly;
        RemoveJobMode(eJmIndexBrowse);
    }
    return TAVError::Success();
}

// Merge incrementals: the image-copy merge setting of an Oracle or RAC subclient.
TAVError OraBaseContext::ReadMergeIncrementals(OracleBackpack& subclient)
{
    if (GetAppType() != KY_APPTYPE_ORACLE && GetAppType() != KY_APPTYPE_ORACLE_RAC)
        return TAVError::Success();
    bool flag = m_mergeIncrementals;
    ORA_READ_OR_RETURN(c_fetchReads, subclient.getMergeIncrementalsImageCopy(flag), "getMergeIncrementalsImageCopy");
    m_mergeIncrementals = flag;
    return TAVError::Success();
}

TAVError OraBaseContext::LoadLightOutBackupOptions()
{
    static const char* const sig = "TAVError OraBaseContext::LoadLightOutBackupOptions()";
    static const char* const op = "LoadLightOutBackupOptions";
    const ValueReads reads(op, sig, c_subclientOption);
    AddJobMode(eJmLightOut);
    OracleBackpack* subclient = GetOracleBackpack();
    if (!subclient)
        return ctxfail::Text(true, op, sig, __LINE__,
                             ORA_MAKE_STRING("Sub-client object of the job is not an Oracle sub-client"));
    bool useSql = false;
    ORA_READ_OR_RETURN(reads, subclient->getUseSQLConnect(useSql), "getUseSQLConnect");
    if (useSql)
        AddJobMode(eJmLightOutSql);

    uint64_t values[6] = {0, 0, 0, 0, 0, 0};
    ORA_READ_OR_RETURN(reads, subclient->GetBackupLOSDelayMin(values[0]), "GetBackupLOSDelayMin");
    ORA_READ_OR_RETURN(reads, subclient->GetBackupLOSSleepTimeMin(values[1]), "GetBackupLOSSleepTimeMin");
    ORA_READ_OR_RETURN(reads, subclient->GetBackupLOSSleepTimeSec(values[2]), "GetBackupLOSSleepTimeSec");
    ORA_READ_OR_RETURN(reads, subclient->GetBackupLOSMaxTriesSec(values[3]), "GetBackupLOSMaxTriesSec");
    ORA_READ_OR_RETURN(reads, subclient->GetBackupLOSMaxTriesMin(values[4]), "GetBackupLOSMaxTriesMin");
    ORA_READ_OR_RETURN(reads, subclient->GetBackupLOSWarning(values[5]), "GetBackupLOSWarning");
    char arguments[128];
    std::snprintf(arguments, sizeof(arguments), "%ld;%ld;%ld;%ld;%ld;%ld", static_cast<long>(values[0]),
                  static_cast<long>(values[1]), static_cast<long>(values[2]), static_cast<long>(values[3]),
                  static_cast<long>(values[4]), static_cast<long>(values[5]));
    Priv().m_lightOutArguments = arguments;

    AllocateOracleProp();
    std::string pfile;
    ORA_READ_OR_RETURN(reads, subclient->getStartupPFilePath(pfile), "getStartupPFilePath");
    m_oraProp->m_pfilePath = pfile;
    ORA_DEBUG(Ev(), "OraBaseContext::LoadLightOutBackupOptions", "PFilePath = [%s]", pfile);
    return TAVError::Success();
}

TAVError OraBaseContext::LockLightOutMutex()
{
    static const char* const tag = "OraBaseContext::LockLightOutMutex";
    static const char* const sig = "TAVError OraBaseContext::LockLightOutMutex()";
    static const char* const op = "LockLightOutMutex";
    const ValueReads reads(op, sig, c_instanceProperty);

    if (m_lightOutMutex)
        return TAVError::Success();
    if (!m_instance)
        return ctxfail::Text(true, op, sig, __LINE__,
                             ORA_MAKE_STRING("No instance object to name the light-out lock after"));

    // The lock is named after the instance: a name that could not be read
    // would name another lock, and two jobs would back the instance up at once.
    std::string instanceName;
    ORA_READ_OR_RETURN(reads, m_instance->getInstanceName(instanceName), "getInstanceName");
    // Cut at a NUL inside, the name would be the lock of the instance that
    // the part before the NUL names.
    if (!SystemName::IsWhole(m_clientName) || !SystemName::IsWhole(instanceName)) {
        const std::string whole = m_clientName + "." + std::to_string(GetClientId()) + "." + instanceName + "." +
                                  std::to_string(GetInstanceId());
        return ctxfail::Text(true, op, sig, __LINE__, ORA_MAKE_STRING(c_lightOutNameHoldsNul, whole));
    }
    char name[1024];
    const int length = std::snprintf(name, sizeof(name), "%s.%u.%s.%ld", m_clientName.c_str(), GetClientId(),
                                     instanceName.c_str(), GetInstanceId());
    if (length < 0 || static_cast<size_t>(length) >= sizeof(name))
        return ctxfail::Text(true, op, sig, __LINE__,
                             ORA_MAKE_STRING("Light-out lock name of %d characters is longer than %d", length,
                                             static_cast<int>(sizeof(name) - 1)));

    std::unique_ptr<KyNamedMutex> mutex(new KyNamedMutex(name));
    errno = 0;
    if (!mutex->lock(0u)) {
        const int errorCode = errno;
        ORA_DEBUG(Ev(), tag, "CNamedMutex(%s) failed,errorCode=%ld|errorText:%s|retVal=%d", name,
                  static_cast<long>(errorCode), errorCode ? std::strerror(errorCode) : "held by another job", -1);
        // Never taken, so never released: the context forgets it at once.
        mutex.reset();
        EvMessageContainer message;
        message.SetMessageID(c_evLightOutLockFailed, true);
        return ctxfail::Message(true, op, sig, __LINE__, message,
                                "Mutext lock failed for lightout backup, will have to wait for already running job to "
                                "complete");
    }
    m_lightOutMutex = std::move(mutex);
    ORA_DEBUG(Ev(), tag, "Locked mutex %s", name);
    return TAVError::Success();
}

TAVError OraBaseContext::GetBackupStreams()
{
    static const char* const tag = "OraBaseContext::GetBackupStreams";
    static const char* const sig = "TAVError OraBaseContext::GetBackupStreams()";
    const ValueReads reads("GetBackupStreams", sig, c_subclientOption);
    int streams = 0;
    ORA_DEBUG_LVL(Ev(), tag, 6, "Enter");
    const unsigned long long mode = GetJobMode();

    if (mode & eJmCommandTool) {
        TAVError err = (mode & eJmDataPhase) ? GetTotalDataStreams(streams) : GetTotalLogStreams(streams);
        if (err.IsError())
            return TAVError(err, false);
        SetStreams(streams);
        return TAVError::Success();
    }

    if (!(mode & (eJmDataPhase | eJmLogsPhase)))
        return TAVError::Success();
    if (mode & eJmDataPhase) {
        TAVError err = GetTotalDataStreams(streams);
        if (err.IsError())
            return TAVError(err, false);
    } else {
        const bool notRac = GetAppType() != KY_APPTYPE_ORACLE_RAC;
        if (notRac && m_backupLevel == KYBKPLEVEL_FULL && ((mode & eJmPreview) || m_customScript) &&
            m_selOnlineLogStreams <= 0) {
            OracleBackpack* subclient = GetOracleBackpack();
            bool onlineFull = false;
            if (subclient && ValueReads::Failed(subclient->getOnlineFull(onlineFull)))
                return reads.Unread(__LINE__, "getOnlineFull");
            if (onlineFull && ValueReads::Failed(subclient->getDataBackupStreams(m_selOnlineLogStreams)))
                return reads.Unread(__LINE__, "getDataBackupStreams");
        }
        if (notRac && m_selOnlineLogStreams != 0) {
            ORA_DEBUG_LVL(Ev(), tag, 6, "selOnline streams = %d", m_selOnlineLogStreams);
            streams = m_selOnlineLogStreams;
        } else {
            TAVError err = GetTotalLogStreams(streams);
            if (err.IsError())
                return TAVError(err, false);
        }
    }
    SetStreams(streams);
    ORA_LOG(6, sig, "m_streamsToUse :%d", streams);
    return TAVError::Success();
}

void OraBaseContext::InitSnapIndexType()
{
    static const char* const sig = "void OraBaseContext::InitSnapIndexType()";
    if (!(GetJobMode() & eJmSnapshot))
        return;
    ORA_LOG(2, sig, "m_backupLevel = [%d]", m_backupLevel);
    if ((GetJobMode() & eJmTableBrowse) || m_backupLevel != KYBKPLEVEL_INCR)
        return;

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
        if (result == 1)
            ORA_LOG(0, sig, " no arch files found for appId %d time %ld copy %d", query.m_appId,
                    static_cast<long>(query.m_beforeTime), query.m_copyPrecedence);
        else if (result != 0)
            ORA_LOG(0, sig, "getArchFileListByTIme return error %d for appId %d time %ld copy %d", result,
                    query.m_appId, static_cast<long>(query.m_beforeTime), query.m_copyPrecedence);
        m_options |= eOptNoSnapIndexFile;
        return;
    }
    const ArchFileListByTimeElement_t& first = answer.m_files.front();
    ORA_LOG(0, sig,
            "Detected entry for index archfile in the cycle archFileId %d name %s jobId %d snap data %d snap copy "
            "%d  original snapjob %d copy precedence %d",
            first.m_archFileId, first.m_name, first.m_jobId, first.m_snapData, first.m_snapCopy, first.m_sourceSnapJob,
            query.m_copyPrecedence);
}

TAVError OraBaseContext::InitializeBkpRestart()
{
    static const char* const tag = "OraBaseContext::InitializeBkpRestart";
    ORA_DEBUG_LVL(Ev(), tag, 3, "checking if its restarted job");
    const unsigned long long mode = GetJobMode();
    if ((mode & eJmPreview) || !(mode & eJmBackup)) {
        ORA_DEBUG_LVL(Ev(), tag, 3, " this is preview/just browse, need not check for restart ");
        m_restartMode = false;
        return TAVError::Success();
    }
    if (mode & eJmOffline) {
        m_restartMode = false;
        if (!(mode & eJmLightOut)) {
            char value[tuningbuf::c_resumeColdBackup];
            std::memset(value, 0, sizeof(value));
            if (GetRegistryItemValue(tuningkey::c_resumeColdBackup, value, sizeof(value), nullptr, false,
                                     m_regSectionName.c_str()) == 0 &&
                BeginsWithY(value))
                m_restartMode = true;
        }
        ORA_DEBUG(Ev(), tag, "For Offline backup, restartMode=%s", m_restartMode ? "TRUE" : "FALSE");
    }
    return TAVError::Success();
}
