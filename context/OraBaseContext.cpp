/*
 * Implements the context's construction, its ordered tear-down and its simple accessors. Owned
 * objects sit in owning pointers or base fields, and the typed getters view the instance or
 * subclient through dynamic_cast. Accessors on the private record go through m_ctxPrivate, a raw
 * alias of the owning m_private. Because of that, AllocateContextPrivate must run before any
 * accessor that does not check the record.
 */
#include "context/OraBaseContext.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "appmgr/DocumentumInstance.h"
#include "appmgr/DocumentumSubclient.h"
#include "appmgr/KYClient.h"
#include "appmgr/OracleBackpack.h"
#include "appmgr/OracleInstance.h"
#include "appmgr/SAPHANAInstance.h"
#include "appmgr/SAPInstance.h"
#include "common/LogWriter.h"
#include "common/OracleProp_t.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "event/EvEvent.h"
#include "jobmgr/EvBkpTask.h"
#include "jobmgr/EvRstTask.h"
#include "util/KyNamedMutex.h"

// Some presets differ from zero: m_rmanNoCatalog, m_restartMode and m_datafileRestore start true
// and m_racInstanceId starts at 1. The private record is not created here.
OraBaseContext::OraBaseContext()
    : m_copyPrec(0), m_initialized(false), m_dstClientId(0), m_dstInstanceId(0), m_backupLevel(0), m_nwConn(nullptr),
      m_guiSeqNum(0), m_customScript(false), m_restoreObjectsLoaded(false), m_cmdToolFlagOption(false),
      m_rmanNoCatalog(true), m_oraBkpMode(0), m_backupCtrlFiles(false), m_backupSPFile(false),
      m_disableLogSwitch(false), m_validate(false), m_dataRestoreGoAhead(false), m_selOnlineLogStreams(0),
      m_selOnlineLogArchGroupId(0), m_instanceBackupValue(0), m_dbId(0), m_racInstanceId(1), m_racInstTokenId(0),
      m_racClientId(0), m_isCdb(false), m_lastCrossCheckScript(false), m_jobObject(nullptr), m_restartMode(true),
      m_lightOutBackup(false), m_duplicate(false), m_datafileRestore(true), m_snapDataRestoreAsked(false), m_options(0),
      m_utcOffset(0), m_revert(false), m_snapRestoreFound(false), m_restoreDataAsked(false), m_snapRecoverAsked(false),
      m_snapshotKind(c_snapKindNone), m_snapDataJobTime(0), m_traditionalLogInSnapCycle(false), m_backupUserRole(0),
      m_backupCompletionTime(0), m_dataSize(0), m_maxSize(0), m_mergeIncrementals(false), m_ctxPrivate(nullptr)
{
    // m_appId is inherited, so it is set in the body rather than in the initialiser list; the
    // command-line buffer starts all zero, so it reads as empty.
    m_appId = nullptr;
    std::memset(m_clientCmdLine, 0, sizeof(m_clientCmdLine));
}

OraBaseContext::~OraBaseContext()
{
    // The order is the one stated where the fields are declared.
    m_oraProp.reset();
    SetInstance(nullptr);
    m_subclient.reset();
    ReplaceClient(nullptr);
    m_dstClient.reset();
    m_dstInstance.reset();
    m_bkpTask.reset();
    m_rstTask.reset();
    m_tableRestoreOptions.reset();
    m_dupTargetProp.reset();
    m_private.reset();
    // Cleared after m_private is released, so the null-checked accessors answer false or empty
    // rather than reach the freed record.
    m_ctxPrivate = nullptr;
    // Released last, so the named lock covers the release of every other object of the job; it
    // does nothing when the lock is not held.
    UnLockLightOutMutex();
}

// Deleting only when the pointer changes means passing the held client again does not free it
// under the caller.
void OraBaseContext::ReplaceClient(KYClient* client)
{
    if (client != m_client)
        delete m_client;
    m_client = client;
}

// Resetting to the pointer already held would delete the task being kept, so the same task is left
// alone.
void OraBaseContext::SetRstTask(EvRstTask* task)
{
    if (task != m_rstTask.get())
        m_rstTask.reset(task);
}

// Created on first use and kept, so every call without a job event logs to the same object; being
// mutable lets const members log.
EvEvent& OraBaseContext::Ev() const
{
    if (m_event)
        return *m_event;
    if (!m_fallbackEvent)
        m_fallbackEvent.reset(new EvEvent());
    return *m_fallbackEvent;
}

// m_ctxPrivate is set together with the owning pointer; a second call keeps the existing record.
bool OraBaseContext::AllocateContextPrivate()
{
    if (!m_private) {
        m_ctxPrivate = new OraBaseContextPrivate();
        m_private.reset(m_ctxPrivate);
    }
    return m_private != nullptr;
}

Instance* OraBaseContext::GetInstance() { return m_instance; }

bool OraBaseContext::AllocateOracleProp()
{
    if (!m_oraProp)
        m_oraProp.reset(new OracleProp_t());
    return m_oraProp != nullptr;
}

// Each typed view answers null when no object is held or when the held one is of another kind.
OracleInstance* OraBaseContext::GetOracleInstance() { return dynamic_cast<OracleInstance*>(m_instance); }

SAPInstance* OraBaseContext::GetSAPOracleInstance() { return dynamic_cast<SAPInstance*>(m_instance); }

DocumentumInstance* OraBaseContext::GetDctmInstance() { return dynamic_cast<DocumentumInstance*>(m_instance); }

SAPHANAInstance* OraBaseContext::GetHanaInstance() { return dynamic_cast<SAPHANAInstance*>(m_instance); }

OracleBackpack* OraBaseContext::GetOracleBackpack() { return dynamic_cast<OracleBackpack*>(m_subclient.get()); }

DocumentumSubclient* OraBaseContext::GetDctmSubclient()
{
    return dynamic_cast<DocumentumSubclient*>(m_subclient.get());
}

// In the base there is no offline default and no change to the destination instance.
TAVError OraBaseContext::CheckForOfflineByDefault() { return TAVError::Success(); }

void OraBaseContext::CheckDctmRestoreInstances(unsigned long& dstInstanceId) { (void)dstInstanceId; }

// Resetting after the unlock leaves IsLightOutMutexHeld false, so a second call, such as the
// destructor's, does nothing.
TAVError OraBaseContext::UnLockLightOutMutex()
{
    if (m_lightOutMutex) {
        m_lightOutMutex->unlock();
        m_lightOutMutex.reset();
    }
    return TAVError::Success();
}

// These checks allow the question before AllocateContextPrivate; without a record the answer is
// false or an empty text.
bool OraBaseContext::IsBlockLevelBackup() const { return m_ctxPrivate ? m_ctxPrivate->m_blockLevelBackup : false; }

bool OraBaseContext::IsVSAAppAwareBackup() const { return m_ctxPrivate ? m_ctxPrivate->m_vsaAppAwareBackup : false; }

std::string OraBaseContext::GetLightOutArguments() const
{
    return m_ctxPrivate ? m_ctxPrivate->m_lightOutArguments : std::string();
}

bool OraBaseContext::IsMirrorlaneRestore() const { return m_ctxPrivate ? m_ctxPrivate->m_mirrorlaneRestore : false; }

bool OraBaseContext::IsImageCopyBkp() const { return m_ctxPrivate ? m_ctxPrivate->m_imageCopyBkp : false; }

std::string OraBaseContext::GetImageCopyDir() const
{
    return m_ctxPrivate ? m_ctxPrivate->m_imageCopyDir : std::string();
}

std::string OraBaseContext::GetImageCopyTag() const
{
    return m_ctxPrivate ? m_ctxPrivate->m_imageCopyTag : std::string();
}

std::string OraBaseContext::GetImageCopyDbContentXml() const
{
    return m_ctxPrivate ? m_ctxPrivate->m_imageCopyDbContentXml : std::string();
}

void OraBaseContext::SetListenerPort(const char* port)
{
    // Decimal like atoi (leading blanks and sign, then digits; none: 0), but a
    // value outside the int range is refused as 0 instead of overflowing.
    long value = 0;
    if (port) {
        errno = 0;
        char* end = nullptr;
        const long parsed = std::strtol(port, &end, 10);
        if (end != port && errno != ERANGE && parsed >= INT_MIN && parsed <= INT_MAX)
            value = parsed;
    }
    // This needs the private record. "  8080x" gives 8080, a null or digitless text gives 0, and a
    // value beyond the int range gives 0.
    Priv().m_listenerPort = static_cast<int>(value);
}

std::string OraBaseContext::GetBkpIndexMangledQH()
{
    // An index host set through SetBkpIndexMangledQH wins and is logged; an empty one falls back
    // to GetQHHostName.
    if (!Priv().m_bkpIndexMangledQH.empty()) {
        ORA_LOG(3, "std::string OraBaseContext::GetBkpIndexMangledQH()", "-idxqh being used:[%s]",
                Priv().m_bkpIndexMangledQH);
        return Priv().m_bkpIndexMangledQH;
    }
    return GetQHHostName();
}

void OraBaseContext::SetCDMBkp(bool value)
{
    // Only m_cdmBkp follows the argument: whatever value is given, the backup also becomes an
    // image-copy, block-level snapshot job.
    Priv().m_cdmBkp = value;
    Priv().m_imageCopyBkp = true;
    Priv().m_blockLevelBackup = true;
    AddJobMode(eJmSnapshot);
}

void OraBaseContext::SetSubTaskId(unsigned long long id, bool keepJobId)
{
    Priv().m_subTaskId = id;
    // Unless keepJobId is set, the sub-task id also becomes the job id, converted to signed.
    if (!keepJobId)
        SetJobId(static_cast<long long>(id));
}

bool OraBaseContext::IsMirrorlaneIncrementalRestore() const
{
    // The short-circuit keeps Priv() from running without a record, because IsMirrorlaneRestore is
    // false then. A last synchronisation time of 0 marks a baseline; any other value marks an
    // incremental.
    return IsMirrorlaneRestore() && Priv().m_lastSyncJobTime != 0;
}

bool OraBaseContext::IsMirrorlaneBaselineRestore() const
{
    return IsMirrorlaneRestore() && Priv().m_lastSyncJobTime == 0;
}

bool OraBaseContext::IsOracleAppType() const
{
    // Both the single-instance and the RAC Oracle application types count.
    return GetAppType() == KY_APPTYPE_ORACLE || GetAppType() == KY_APPTYPE_ORACLE_RAC;
}

// Bit 0 of the extended restore options marks a PDB clone; this needs the private record.
bool OraBaseContext::IsPDBClone() const { return (Priv().m_extendedRestoreOptions & 0x1) != 0; }
