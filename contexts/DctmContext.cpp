/*
 * Reads the Documentum context's backup and restore settings from the Documentum instance and
 * subclient records: stream counts, backup options and mode, whether a phase has anything to back
 * up, and the restore destination client and instance. Each operation builds an OperationFailures
 * that names the failed read, and a failed query ends the operation with an error rather than
 * going on with a preset. FetchBackupOptions sets job-mode bits from the backup mode, then calls
 * CheckForOfflineByDefault, which may add the offline and light-out modes.
 * CheckDctmRestoreInstances leaves its outcome in m_dctmRestoreFailure instead of returning it.
 */
#include "contexts/DctmContext.h"

#include <cstring>

#include "appmgr/ApplProperties.h"
#include "appmgr/DocInstance.h"
#include "appmgr/DocumentumInstance.h"
#include "appmgr/DocumentumSubclient.h"
#include "appmgr/InstanceByName.h"
#include "appmgr/KYClient.h"
#include "common/MakeString.h"
#include "common/OracleProp_t.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "context/ContextFailure.h"
#include "context/OperationFailures.h"
#include "context/TuningValueBuffers.h"
#include "event/EvEvent.h"
#include "info/KYPI_Focus.h"
#include "jobmgr/KYBkpJobClient.h"
#include "registry/Registry.h"

namespace {

const char* const c_unit = "DctmContext";
const char* const c_noLightOutMsgKey = "sDCTMBACKUPNOLIGHTOUTMSG";
// The light-out arguments of an Oracle subclient, fixed for Documentum.
const char* const c_lightOutParams = "2;1;10;3;10;1";

using ctxfail::c_subclientOption;
// What the failed reads of the restore destination name.
const char* const c_client = "client";
using ctxfail::c_instanceProperty;
const char* const c_dctmInstance = "Documentum instance";
const char* const c_instance = "instance";

// A configuration value of the section that begins with "Y" or "y"; a value
// that cannot be read counts as not set.
bool SwitchedOn(const char* name, const std::string& section)
{
    // Sized from tuningbuf so that the value and its NUL fit; only the first character decides the
    // answer.
    char value[tuningbuf::c_dctmSwitch];
    std::memset(value, 0, sizeof(value));
    // A nonzero answer means the value could not be read, and it then counts as off.
    if (GetRegistryItemValue(name, value, sizeof(value), nullptr, false, section.c_str()) != 0)
        return false;
    return value[0] == 'Y' || value[0] == 'y';
}

}  // namespace

DctmContext::~DctmContext() = default;

// The subclient's data-stream count, at least one. A failed read or a count of zero or less falls
// back to one stream with a warning, and the call returns success in every case.
TAVError DctmContext::GetTotalDataStreams(int& streams)
{
    const OperationFailures op("DctmContext::GetTotalDataStreams",
                               "virtual TAVError DctmContext::GetTotalDataStreams(int&)", nullptr, c_unit);
    // Without a subclient, streams keeps the caller's value and is checked as it stands.
    if (DocumentumSubclient* subclient = GetDctmSubclient())
        subclient->getDataBkpStream(streams);
    if (streams <= 0) {
        // A warning only: the backup goes on with one stream.
        op.Failure(ORA_MAKE_STRING("Number of DATA streams set at sub-client level are invalid or retrieval failed."));
        streams = 1;
    }
    return TAVError::Success();
}

TAVError DctmContext::GetTotalLogStreams(int& streams)
{
    const OperationFailures op("DctmContext::GetTotalLogStreams",
                               "virtual TAVError DctmContext::GetTotalLogStreams(int&)", nullptr, c_unit);
    if (DocumentumSubclient* subclient = GetDctmSubclient())
        subclient->getLogBkpStream(streams);
    // Same fallback as for data streams: zero, negative or unread becomes one stream.
    if (streams <= 0) {
        op.Failure(ORA_MAKE_STRING("Number of LOG streams set at sub-client level are invalid or retrieval failed."));
        streams = 1;
    }
    return TAVError::Success();
}

TAVError DctmContext::FetchBackupOptions()
{
    // A value the subclient does not hold keeps its preset; one whose query failed
    // would back up without the files the subclient asks for, or skip a phase.
    const OperationFailures op("DctmContext::FetchBackupOptions", "virtual TAVError DctmContext::FetchBackupOptions()",
                               c_subclientOption, c_unit);
    if (DocumentumInstance* instance = GetDctmInstance()) {
        uint64_t backupSetting = 0;
        if (TAVError e =
                op.Read(instance->getBackupSetting(backupSetting), ctxfail::c_instanceProperty, "getBackupSetting");
            e.IsError())
            return e;
        // Only the low 32 bits of the 64-bit setting are kept, taken as an int.
        m_instanceBackupValue = static_cast<int>(static_cast<uint32_t>(backupSetting));
    }
    if (DocumentumSubclient* subclient = GetDctmSubclient()) {
        // Starts from the current member so that a value the subclient does not hold keeps its
        // preset; the member is overwritten only after the read succeeds.
        bool flag = m_backupCtrlFiles;
        if (TAVError e = op.Read(subclient->getControlFileBackup(flag), "getControlFileBackup"); e.IsError())
            return e;
        m_backupCtrlFiles = flag;
        flag = m_backupSPFile;
        if (TAVError e = op.Read(subclient->getSpFileBackup(flag), "getSpFileBackup"); e.IsError())
            return e;
        m_backupSPFile = flag;
        // getBackupMode writes m_oraBkpMode directly, with no staging copy.
        if (TAVError e = op.Read(subclient->getBackupMode(m_oraBkpMode), "getBackupMode"); e.IsError())
            return e;
    }
    // Offline and mode 3 each add their job-mode bit. Offline light-out is left to
    // CheckForOfflineByDefault, which reads the mode again.
    if (m_oraBkpMode == c_bkpModeOffline)
        AddJobMode(eJmOffline);
    else if (m_oraBkpMode == c_bkpMode3)
        AddJobMode(eJmBackupMode3);
    // Its result is the result of the whole fetch.
    return CheckForOfflineByDefault();
}

TAVError DctmContext::CheckForOfflineByDefault()
{
    const OperationFailures op("DctmContext::CheckForOfflineByDefault",
                               "virtual TAVError DctmContext::CheckForOfflineByDefault()", c_subclientOption, c_unit);
    // Reset to true on every call, and left true when the mode turns out not to be offline
    // light-out.
    m_lightOutBackup = true;
    if (DocumentumSubclient* subclient = GetDctmSubclient()) {
        if (TAVError e = op.Read(subclient->getBackupMode(m_oraBkpMode), "getBackupMode"); e.IsError())
            return e;
    }
    // Only the offline light-out mode goes further, and it counts as offline too.
    if (m_oraBkpMode != c_bkpModeOfflineLightOut)
        return TAVError::Success();

    AddJobMode(eJmOffline);
    // A value starting with "Y" or "y" in this context's registry section turns the light-out
    // message off.
    if (SwitchedOn(c_noLightOutMsgKey, GetRegSectionName())) {
        m_lightOutBackup = false;
        ORA_DEBUG(Ev(), op.Tag(), "Light out msg disable with key %s ", c_noLightOutMsgKey);
    }
    if (m_lightOutBackup) {
        AddJobMode(eJmLightOut);
        // m_oraProp is written only after AllocateOracleProp has been called.
        AllocateOracleProp();
        m_oraProp->m_lightOutParams = c_lightOutParams;
        ORA_DEBUG(Ev(), op.Tag(), "Offline DB Backup");
    }
    return TAVError::Success();
}

TAVError DctmContext::CheckIfNothingToBackup(bool& goAhead)
{
    const OperationFailures op("DctmContext::CheckIfNothingToBackup",
                               "virtual TAVError DctmContext::CheckIfNothingToBackup(bool&)", c_subclientOption,
                               c_unit);
    // Everything starts false, so without a subclient only the data-phase rules can set goAhead.
    bool archiveLogs = false;
    bool controlFile = false;
    bool spFile = false;
    bool database = false;
    if (DocumentumSubclient* subclient = GetDctmSubclient()) {
        if (TAVError e = op.Read(subclient->getBackupArchiveLog(archiveLogs), "getBackupArchiveLog"); e.IsError())
            return e;
        if (TAVError e = op.Read(subclient->getControlFileBackup(controlFile), "getControlFileBackup"); e.IsError())
            return e;
        if (TAVError e = op.Read(subclient->getSpFileBackup(spFile), "getSpFileBackup"); e.IsError())
            return e;
        if (TAVError e = op.Read(subclient->getBackupDB(database), "getBackupDB"); e.IsError())
            return e;
        if (TAVError e = op.Read(subclient->getBackupMode(m_oraBkpMode), "getBackupMode"); e.IsError())
            return e;
    }
    const unsigned long long mode = GetJobMode();
    const bool incremental = GetBkpLevel() == KYBKPLEVEL_INCR;
    // In the logs phase, archive logs always count. A control or SP file counts when the database
    // itself is not backed up, or when the mode is default and the level incremental. Example: an
    // incremental default-mode backup with the control file and the database selected and no
    // archive logs gives goAhead true.
    if ((mode & eJmLogsPhase) && (archiveLogs || ((controlFile || spFile) &&
                                                  (!database || (m_oraBkpMode == c_bkpModeDefault && incremental))))) {
        goAhead = true;
        return TAVError::Success();
    }
    if (mode & eJmDataPhase) {
        // In the data phase, a full backup or the offline light-out mode goes ahead, and the
        // incremental Documentum DB switch lets any other level go ahead too.
        if (GetBkpLevel() == KYBKPLEVEL_FULL || m_oraBkpMode == c_bkpModeOfflineLightOut)
            goAhead = true;
        if (SwitchedOn(tuningkey::c_dctmIncrementalDb, GetRegSectionName()))
            goAhead = true;
    }
    // goAhead is never set false here: when neither phase applies, it keeps the caller's value.
    return TAVError::Success();
}

// Resolves the restore destination to this host's client and, unless the caller named one, to a
// destination instance. That instance is the source instance when its database client is this
// host; otherwise a Documentum instance with the database's SID; otherwise an Oracle instance of
// that name.
void DctmContext::CheckDctmRestoreInstances(unsigned long& dstInstanceId)
{
    // A failed read of the restore destination: going on would keep the client
    // and instance the task names, which may be another host's.
    const OperationFailures op("DctmContext::CheckDctmRestoreInstances",
                               "virtual void DctmContext::CheckDctmRestoreInstances(unsigned long&)",
                               c_instanceProperty, c_unit);
    // Cleared first so that the caller reads this call's outcome; each failing step sets it and
    // returns.
    m_dctmRestoreFailure = TAVError::Success();
    // A given destination instance is used as the repository; zero means the source instance.
    DocumentumInstance repository(dstInstanceId != 0 ? static_cast<long long>(dstInstanceId) : GetInstanceId());

    // The restore runs on this host: it becomes the destination client. Without
    // its id the destination would stay the client the task names, another host.
    m_clientName = KYPI_Focus::getFocusClientName(true);
    UseLocalHostNames();
    m_dstClient.reset(new KYClient(m_clientName, false, 0));
    uint64_t clientId = 0;
    // A failed lookup, a failed id read and an id of zero all count as an unread client, named by
    // this host's client name.
    if (m_dstClient->lookup() != 0 || m_dstClient->getClientId(clientId) != 0 || clientId == 0) {
        m_dctmRestoreFailure = op.Unread(c_client, m_clientName.c_str());
        return;
    }
    m_dstClientId = static_cast<long>(clientId);

    // With a destination instance already named, only the client changes.
    if (dstInstanceId != 0)
        return;

    uint32_t dbClientId = 0;
    m_dctmRestoreFailure = op.Read(repository.getDbClientId(dbClientId), "getDbClientId");
    if (m_dctmRestoreFailure.IsError())
        return;
    // When the repository's database client is the destination client, the source instance id
    // becomes the destination.
    if (static_cast<long>(dbClientId) == m_dstClientId) {
        dstInstanceId = static_cast<unsigned long>(GetInstanceId());
        ORA_DEBUG(Ev(), op.Tag(), "Documentum DB (different client) Restore. Use source Instance = %lu", dstInstanceId);
        return;
    }

    std::string dbName;
    // Otherwise the database's SID is looked up as a Documentum instance on the destination
    // client.
    m_dctmRestoreFailure = op.Read(repository.getOracleSid(dbName), "getOracleSid");
    if (m_dctmRestoreFailure.IsError())
        return;
    uint64_t dctmClientId = 0;
    uint64_t dctmInstanceId = 0;
    DocInstance lookup;
    // A nonzero answer is a failed lookup; success with an id of zero means there is no such
    // Documentum instance.
    if (lookup.getDocumentumInstanceId(static_cast<unsigned long long>(m_dstClientId), dbName, dctmClientId,
                                       dctmInstanceId) != 0) {
        m_dctmRestoreFailure = op.Unread(c_dctmInstance, dbName.c_str());
        return;
    }
    if (dctmInstanceId != 0) {
        dstInstanceId = static_cast<unsigned long>(dctmInstanceId);
        ORA_DEBUG(Ev(), op.Tag(),
                  "Cross Machine Restore,Documentum DB (different client) Restore.Documentum Client [%lu] DB Client "
                  "[%lu] Documentum Instance [%lu] ",
                  static_cast<unsigned long>(dctmClientId), static_cast<unsigned long>(dbClientId), dstInstanceId);
        return;
    }
    ORA_DEBUG(Ev(), op.Tag(), "failed to find Documentum Instance Id with DB Client id = %ld, DBName = %s",
              m_dstClientId, dbName);
    // Last, an Oracle instance of that name is looked up on the destination client.
    InstanceByName byName;
    int64_t oracleInstanceId = 0;
    const int found = byName.getInstanceId(static_cast<unsigned long long>(m_dstClientId), KY_APPTYPE_ORACLE, dbName,
                                           oracleInstanceId);
    // Of the answers op.Read lets through, only 1 takes the Oracle instance id found; any other
    // leaves dstInstanceId at zero.
    m_dctmRestoreFailure = op.Read(found, c_instance, dbName.c_str());
    if (m_dctmRestoreFailure.IsError())
        return;
    // No instance of the database there: the restore-instance lookup goes on by name.
    if (found == 1)
        dstInstanceId = static_cast<unsigned long>(oracleInstanceId);
}
