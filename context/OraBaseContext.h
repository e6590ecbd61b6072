#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/CloneSnapParameters.h"
#include "common/JobModeBits.h"
#include "common/OraExport.h"
#include "common/OracleProp_t.h"
#include "common/TAVError.h"
#include "context/DuplicateTargetProp_t.h"
#include "context/OraBaseContextPrivate.h"
#include "context/OracleRstRenameInfo.h"
#include "context/TableRestoreOptions.h"
#include "dbcontext/DbContext.h"

class CKyNetwork;
class CNMessageBase;
class EvEvent;
class TableBrowseLists;
struct FetchIndexInfoResp;
namespace Tav {
class OracleDB2DatabasePaths;
}
namespace databrowse {
class BrowseRequest;
class BrowseResponseList;
}  // namespace databrowse
class KyNamedMutex;
class DocumentumInstance;
class DocumentumSubclient;
class EvBkpTask;
class EvRstTask;
class IdxBrowseClient;
class Instance;
class KYClient;
class KYJobClient;
class OracleBackpack;
class OracleInstance;
class SAPHANAInstance;
class SAPInstance;
class Subclient;
struct OraInit610Data_t;
namespace Tav {
class OracleOSCBackupScriptCache;
}

// The per-job database context: one per agent run, created by the context
// factory as one of the concrete contexts and held behind a shared pointer.
// It loads the job's records from the Varnhub server once (Initialize), then
// prepares the job (PrepareBaseContext and the concrete PrepareContext) and
// answers whether a phase has anything to do.
class ORA_EXPORT OraBaseContext : public DbContext {
public:
    // Job-mode bits (bit numbers; 0 the least significant).
    enum : unsigned long long {
        eJmBackup = jobmode::c_backup,
        eJmRestore = jobmode::c_restore,
        eJmListing = 1ULL << 2,
        eJmRun = 1ULL << 3,
        eJmIndexBrowse = 1ULL << 5,
        eJmListObjects = 1ULL << 7,
        eJmLightOut = 1ULL << 8,
        eJmQueryLevel = 1ULL << 9,
        eJmCrossCheck = 1ULL << 10,
        eJmDiscover = jobmode::c_discover,
        eJmDbStatus = 1ULL << 12,
        eJmOffline = 1ULL << 13,
        eJmLightOutSql = 1ULL << 14,
        eJmDataPhase = 1ULL << 15,
        eJmLogsPhase = 1ULL << 16,
        eJmCtrlRestorePhase = 1ULL << 17,
        eJmDataRestorePhase = 1ULL << 18,
        eJmTableRestore = 1ULL << 19,
        eJmCommandTool = 1ULL << 20,
        eJmSnapshot = 1ULL << 21,
        eJmSnapClone = 1ULL << 22,
        eJmVss = 1ULL << 23,
        eJmPreview = 1ULL << 24,
        eJmSnapToTape = 1ULL << 25,
        eJmTableBrowse = 1ULL << 26,
        eJmVersionQuery = 1ULL << 27,
        eJmAutoDiscover = 1ULL << 28,
        eJmBackupMode3 = 1ULL << 29,
        eJmCommandLine = 1ULL << 30,
        eJmScriptCrossCheck = 1ULL << 31,
        eJmCloneCleanup = 1ULL << 32,
        eJmAgentReadiness = 1ULL << 33,
        eJmMountedFull = 1ULL << 34,
        eJmExecutableMode = 1ULL << 35,
        eJmOscDiskBackup = 1ULL << 36,
        eJmRacNonCtrlBrowse = 1ULL << 37,
        eJmOscDirectToMover = 1ULL << 38,
    };
    // Context option bits (GetOptions).
    enum : unsigned long long {
        eOptRestoreOption = 0x8,
        eOptCommandToolFlag = 0x10,
        eOptTaskScript = 0x20,
        eOptCustomScript = 0x40,
        eOptNoSnapIndexFile = 0x2000,
        eOptSnapIntegrityCheck = 0x4000,  // also set by a redirected path's flag 2
        eOptPathFlag4 = 0x8000,           // a redirected path's flag 4
        eOptNoPathFlags = 0x20000,        // a redirected path without flags
    };
    // Oracle backup modes of the subclient (GetOraBkpMode); the offline mode
    // adds eJmOffline, mode 3 eJmBackupMode3.
    static constexpr int c_bkpModeDefault = 0;
    static constexpr int c_bkpModeOfflineLightOut = 1;  // a Documentum subclient's offline backup with light-out
    static constexpr int c_bkpModeOffline = 2;
    static constexpr int c_bkpMode3 = 3;
    // What a restore's snapshot detection found (GetSnapshotKind): no snapshot
    // backup, the snapshot itself (also every revert), a backup copy made from
    // a snapshot, or a full data job that is no snapshot job but carries a
    // snapshot-copy marker.
    static constexpr int c_snapKindNone = 0;
    static constexpr int c_snapKindItself = 1;
    static constexpr int c_snapKindCopy = 2;
    static constexpr int c_snapKindFullWithMarker = 3;
    // The subclient's backup copy interface that makes a snapshot backup block-level.
    static constexpr int c_copyInterfaceBlockLevel = 2;
    // The object list of a browse-only backup.
    static constexpr const char* c_objListBrowseOnly = "B O";
    // The client command line's words before the job id and the job token.
    static constexpr const char* c_jobIdWord = " -j ";
    static constexpr const char* c_jobTokenWord = " -jt ";
    // Events and messages the context raises: a snapshot validation asked of
    // a restore that cannot do it, a light-out lock that failed, a temporary
    // directory that could not be made, a snapshot job that is not there, a
    // restore from a snapshot copy.
    static constexpr int32_t c_evSnapValidateNotApplicable = 0x1200008b;
    static constexpr int32_t c_evLightOutLockFailed = 0x1200007d;
    static constexpr int32_t c_evTempDirFailed = 0x48000012;
    static constexpr int32_t c_evSnapJobNotFound = 0x12000065;
    static constexpr int32_t c_evRestoreFromSnapCopy = 0x12000043;
    // Point-in-time partial-restore flags; no operation of the library sets one.
    enum PITRestore { ePITNone = 0 };

    OraBaseContext();
    ~OraBaseContext() override;

    // Virtual operations, in slot order.
    bool AllocateContextPrivate() override;
    Instance* GetInstance() override;
    // GetDBLogBackupReaderPtr and InitializeIndexRequestObj: the base's own.
    // The cached OSC script: 0 filled, -1 not (see OraBaseContextOscCache.cpp).
    virtual int PopulateContextFromOSCBackupCache();
    virtual int PopulateOSCBackupCacheFromContext(const std::string& rmanScript);
    virtual int PopulateOSCSubclient();
    virtual TAVError Initialize(ContextInitType_t initType);
    virtual TAVError PrepareContext() = 0;
    virtual TAVError PrepareBaseContext();
    virtual TAVError GetTotalDataStreams(int& streams) = 0;
    virtual TAVError CheckIfNothingToBackup(bool& goAhead);
    virtual TAVError CheckIfNothingToRestore(bool& goAhead);
    virtual TAVError GetRestoreStreams() = 0;
    virtual std::string GetObjectListToBrowse() = 0;
    virtual TAVError LoadInstance() = 0;
    virtual TAVError GetTotalLogStreams(int& streams) = 0;
    virtual TAVError CheckForOfflineByDefault();
    virtual void CheckDctmRestoreInstances(unsigned long& dstInstanceId);
    virtual TAVError FetchBackupOptions();

    // Initialisation.
    int SetJobModes();
    int ReadClientHooks();
    TAVError InitTaskObj();
    TAVError InitAppMgrObjects();
    TAVError SyncRegKeysFromVarnhubToClient();

    // Server-side objects and client names.
    void CreateInstanceObject();
    void CreateSubClientObject();
    TAVError InitAppMgrForCrossCheckORCloneClean();
    TAVError ResolveClientName();
    TAVError InitAppMgrForBackup();

    // Backup side.
    TAVError LoadLightOutBackupOptions();
    TAVError LockLightOutMutex();
    TAVError UnLockLightOutMutex();
    TAVError GetBackupStreams();
    void InitSnapIndexType();
    TAVError InitializeBkpRestart();
    TAVError GetLastArchFileNameOfJob();

    // Nothing-to-do decisions.
    TAVError CheckIfNothingToDo(bool& goAhead);

    // Restore side and the client command line.
    TAVError InitAppMgrForRestore();
    TAVError QueryBackupPiecesForMirrorlane();
    TAVError CheckForUserSelectionBasedRestore();
    TAVError FindRestoreInstances();
    TAVError FetchRestoreOptions();
    TAVError LoadRmanCatalogProp();
    TAVError FillCommandLineArgs();

    // ---- Restore side: snapshot-restore detection and the checks on its archive files ----
    TAVError CheckForSnapRestore();
    // Whether snapshot detection must run. A decision that could not read its
    // options answers true: the detection then runs and fails on the read.
    bool SnapCheckNeeded();
    // The same decision, failing when one of its options could not be read.
    TAVError CheckSnapCheckNeeded(bool& needed);
    // Orders the list newest job first (stable); answers 0.
    int ReverseAFileListByJob(GetArchFileListByTimeRet_t& list);
    TAVError CheckIfBlockLevelSnapRestore(GetArchFileListByTimeArgs_t& query, GetArchFileListByTimeRet_t& list);
    TAVError CheckIfAppAwareBackup(GetArchFileListByTimeArgs_t& query, GetArchFileListByTimeRet_t& list);
    TAVError CheckIfForeignJobPrepared(GetArchFileListByTimeArgs_t& query, GetArchFileListByTimeRet_t& list);
    // Appends the OSC log-backup pieces the index holds from the last archive
    // time on to the synchronisation list. Without an OSC subclient there are
    // none (success); a failed index lookup is a reported failure, as the
    // list would lack the logs the restore must apply.
    TAVError GetOscBackupPieces(long beforeTime);

    // ---- Restore side: duplicate target, snap clone, PDB clone, restore options, RMAN catalog ----
    TAVError LoadDupTargetProperties(unsigned long& dstInstanceId);
    TAVError GetInstanceIdFromDBName(unsigned long clientId, unsigned long appType, std::string dbName,
                                     unsigned long& instanceId);
    TAVError LoadSnapCloneParameters();
    TAVError PopulateRenameInfoDetails();
    TAVError FetchSnapRestoreOptions();
    // The redirected datafile paths of the job, fetched once per process; on
    // success with a redirect `paths` points at the retained answer.
    TAVError GetRestoreRedirectPathOfDF(Tav::OracleDB2DatabasePaths*& paths);

    // ---- Restore side: table browse path and index query ----
    TAVError GetBrowsePath();
    int ReadTblBrowseResult(databrowse::BrowseResponseList* responses);
    TAVError FetchInfoFromIndexQuery(std::string& host, const unsigned int& lastSubclientId);
    int FetchIndexInfoCallBack(FetchIndexInfoResp* batch);
    void InsertTableSpaceInGraph(const char* path, const char& separator);

    // ---- Restore-loading operations that the steps above call ----
    TAVError LoadAuxiliaryInstance();

    // Typed views of the instance and subclient objects: null when there is
    // none or when it is of another kind.
    OracleInstance* GetOracleInstance();
    SAPInstance* GetSAPOracleInstance();
    DocumentumInstance* GetDctmInstance();
    SAPHANAInstance* GetHanaInstance();
    OracleBackpack* GetOracleBackpack();
    DocumentumSubclient* GetDctmSubclient();

    bool IsRacNonCtrlBrowse() const { return (GetJobMode() & eJmRacNonCtrlBrowse) != 0; }
    bool AllocateOracleProp();
    OracleProp_t* GetOracleProp() { return m_oraProp.get(); }

    // Context fields.
    void SetCopyPrec(int copyPrec) { m_copyPrec = copyPrec; }
    EvRstTask* GetRstTask() { return m_rstTask.get(); }
    // The context takes the task over; a different one held before is released.
    void SetRstTask(EvRstTask* task);
    EvBkpTask* GetBkpTask() { return m_bkpTask.get(); }
    bool IsInitialized() const { return m_initialized; }
    void SetDstClientId(long id) { m_dstClientId = id; }
    long GetDstInstanceId() const { return m_dstInstanceId; }
    OracleInstance* GetDstInstance() { return m_dstInstance.get(); }
    // What the last CheckDctmRestoreInstances could not read (success when it
    // read all it needed): the virtual answers nothing, so its callers look here.
    const TAVError& GetDctmRestoreFailure() const { return m_dctmRestoreFailure; }
    int GetBkpLevel() const { return m_backupLevel; }
    void SetBkpLevel(int level) { m_backupLevel = level; }
    CKyNetwork* GetNwConn() { return m_nwConn; }
    void SetGUISeqNum(long long seq) { m_guiSeqNum = seq; }
    const char* GetClientCommandLine() const { return m_clientCmdLine; }
    bool IsCustomScript() const { return m_customScript; }
    bool IsLightOutBackup() const { return m_lightOutBackup; }
    bool IsLightOutMutexHeld() const { return m_lightOutMutex != nullptr; }
    std::string GetRegSectionName() const { return m_regSectionName; }
    const std::string& GetOraObjNameList() const { return m_oraObjNameList; }
    const std::string& GetTaskScriptText() const { return m_taskScriptText; }
    std::string GetInstallInstanceName() const { return m_installInstanceName; }
    void SetInstallInstanceName(const std::string& name) { m_installInstanceName = name; }
    bool IsCmdToolFlagOption() const { return m_cmdToolFlagOption; }
    bool IsRmanNoCatalog() const { return m_rmanNoCatalog; }
    int GetOraBkpMode() const { return m_oraBkpMode; }
    void SetOraBkpMode(int mode) { m_oraBkpMode = mode; }
    bool IsBackupCtrlFiles() const { return m_backupCtrlFiles; }
    bool IsBackupSPFile() const { return m_backupSPFile; }
    bool IsDisableLogSwitch() const { return m_disableLogSwitch; }
    bool IsValidate() const { return m_validate; }
    bool IsMergeIncrementals() const { return m_mergeIncrementals; }
    bool IsDataRestoreGoAhead() const { return m_dataRestoreGoAhead; }
    int GetSelOnlineLogStreams() const { return m_selOnlineLogStreams; }
    void SetSelOnlineLogStreams(int streams) { m_selOnlineLogStreams = streams; }
    int GetSelOnlineLogArchGroupId() const { return m_selOnlineLogArchGroupId; }
    void SetSelOnlineLogArchGroupId(int id) { m_selOnlineLogArchGroupId = id; }
    int GetInstanceBackupValue() const { return m_instanceBackupValue; }
    std::string GetArchFileBkpDate() const { return m_archFileBkpDate; }
    void SetArchFileBkpDate(const std::string& date) { m_archFileBkpDate = date; }
    std::string GetLastArchFileName() const { return m_lastArchFileName; }
    void SetLastArchFileName(const std::string& name) { m_lastArchFileName = name; }
    std::string GetFirstArchFileName() const { return m_firstArchFileName; }
    // Recorded only by the agent executables, which know the job's first archive file.
    void SetFirstArchFileName(const std::string& name) { m_firstArchFileName = name; }
    unsigned long long GetDBID() const { return m_dbId; }
    int GetRacInstanceId() const { return m_racInstanceId; }
    void SetRacInstanceId(int id) { m_racInstanceId = id; }
    void SetRacInstTokenId(unsigned long id) { m_racInstTokenId = id; }
    unsigned long GetRacClientId() const { return m_racClientId; }
    void SetRacClientId(unsigned long id) { m_racClientId = id; }
    bool IsContainerDatabase() const { return m_isCdb; }
    void SetLastCrossCheckScript() { m_lastCrossCheckScript = true; }
    KYJobClient* GetJobObject() { return m_jobObject; }
    bool GetRestartMode() const { return m_restartMode; }
    void SetRestartMode(bool restart) { m_restartMode = restart; }
    bool IsDuplicate() const { return m_duplicate; }
    bool IsSnapDataRestoreAsked() const { return m_snapDataRestoreAsked; }
    bool IsSnapRecoverAsked() const { return m_snapRecoverAsked; }
    TableRestoreOptions* GetTableRestoreOptions() { return m_tableRestoreOptions.get(); }
    DuplicateTargetProp_t* GetDupTargetProp() { return m_dupTargetProp.get(); }
    unsigned long GetOptions() const { return m_options; }
    void SetOptions(unsigned long options) { m_options = options; }
    long long GetUtcOffset() const { return m_utcOffset; }
    bool IsRevert() const { return m_revert; }
    int GetSnapshotKind() const { return m_snapshotKind; }
    CloneSnapParameters& GetCloneSnapParameters() { return m_cloneSnapParams; }
    int GetBackupUserRole() const { return m_backupUserRole; }
    void SetBackupUserRole(int role) { m_backupUserRole = role; }
    void SetCrossCheckScriptFile(const std::string& file) { m_crossCheckScriptFile = file; }
    unsigned long GetBackupCompletionTime() const { return m_backupCompletionTime; }
    void SetBackupCompletionTime(unsigned long time) { m_backupCompletionTime = time; }
    std::string GetCtrlFileBackupPiece() const { return m_ctrlFileBackupPiece; }
    void SetCtrlFileBackupPiece(const std::string& piece) { m_ctrlFileBackupPiece = piece; }
    unsigned long long GetDataSize() const { return m_dataSize; }
    void SetDataSize(unsigned long long size) { m_dataSize = size; }
    unsigned long long GetMaxSize() const { return m_maxSize; }
    void SetMaxSize(unsigned long long size) { m_maxSize = size; }

    // Private-record accessors. Those marked * answer false or an empty text
    // without a record; the others need it (the factory creates it first).
    bool IsBlockLevelBackup() const;  // *
    void SetBlockLevelBackup(bool value) { Priv().m_blockLevelBackup = value; }
    bool IsDriverLessBlockLevelBackup() const { return Priv().m_driverLessBlockLevelBackup; }
    void SetDriverLessBlockLevelBackup(bool value) { Priv().m_driverLessBlockLevelBackup = value; }
    bool IsVSAAppAwareBackup() const;  // *
    void SetVSAAppAwareBackup(bool value) { Priv().m_vsaAppAwareBackup = value; }
    std::string GetLightOutArguments() const;  // *
    bool GetWalletAuthentication() const { return Priv().m_walletAuthentication; }
    void SetWalletAuthentication(bool value) { Priv().m_walletAuthentication = value; }
    int GetSnapshotCopyPrecToUse() const { return Priv().m_snapshotCopyPrecToUse; }
    void SetSnapshotCopyPrecToUse(int value) { Priv().m_snapshotCopyPrecToUse = value; }
    bool IsSyncRestore() const { return Priv().m_syncRestore; }
    void SetSyncRestoreFlag(bool value) { Priv().m_syncRestore = value; }
    bool IsOpenReadOnly() const { return Priv().m_openReadOnly; }
    void SetOpenReadOnlyFlag(bool value) { Priv().m_openReadOnly = value; }
    std::vector<ArchFileListByTimeElement_t>& GetArchFileListForSync() { return Priv().m_archFileListForSync; }
    // Appends copies of the entries not named "DBLOGBACKUP" whose archive file
    // and job are not listed yet, in their order; the given list stays as it was.
    void AddArchFileListForSync(std::vector<ArchFileListByTimeElement_t>* list);
    unsigned long long GetLastSyncJobID() const { return Priv().m_lastSyncJobId; }
    void SetLastSyncJobID(unsigned long long id) { Priv().m_lastSyncJobId = id; }
    unsigned long long GetCurSyncJobID() const { return Priv().m_curSyncJobId; }
    void SetCurSyncJobID(unsigned long long id) { Priv().m_curSyncJobId = id; }
    bool IsMirrorlaneRestore() const;  // *
    void SetMirrorlaneFlag(bool value) { Priv().m_mirrorlaneRestore = value; }
    bool IsStandBySync() const { return Priv().m_standBySync; }
    void SetIsStandBySync(bool value) { Priv().m_standBySync = value; }
    bool IsStandByCtrlFile() const { return Priv().m_standByCtrlFile; }
    void SetStandByCtrlFile(bool value) { Priv().m_standByCtrlFile = value; }
    bool IsBaseLineJobForSync() const { return Priv().m_baseLineJobForSync; }
    void SetIsBaseLineJobForSync(bool value) { Priv().m_baseLineJobForSync = value; }
    long long GetBaseLineJobIDForSync() const { return Priv().m_baseLineJobIdForSync; }
    void SetBaseLineJobIDForSync(long long id) { Priv().m_baseLineJobIdForSync = id; }
    unsigned long GetLastSyncJobTime() const { return Priv().m_lastSyncJobTime; }
    void SetLastSyncJobTime(unsigned long time) { Priv().m_lastSyncJobTime = time; }
    unsigned long GetCurSyncJobTime() const { return Priv().m_curSyncJobTime; }
    void SetCurSyncJobTime(unsigned long time) { Priv().m_curSyncJobTime = time; }
    bool IsBkpRecoveryArea() const { return Priv().m_bkpRecoveryArea; }
    void SetBkpRecoveryArea(bool value) { Priv().m_bkpRecoveryArea = value; }
    bool IsImageCopyBkp() const;  // *
    void SetImageCopyBkp(bool value) { Priv().m_imageCopyBkp = value; }
    std::string GetImageCopyDir() const;  // *
    void SetImageCopyDir(const std::string& dir) { Priv().m_imageCopyDir = dir; }
    std::string GetImageCopyTag() const;  // *
    void SetImageCopyTag(const std::string& tag) { Priv().m_imageCopyTag = tag; }
    std::string GetImageCopyDbContentXml() const;  // *
    int IsPITPartialRestore() const { return Priv().m_pitPartialRestoreFlags; }
    void AddPITPartialRestoreFlag(PITRestore flag) { Priv().m_pitPartialRestoreFlags |= flag; }
    std::string& GetAuxStringLocation() { return Priv().m_auxStringLocation; }
    unsigned long long GetExtendedRestoreOptions() const { return Priv().m_extendedRestoreOptions; }
    OracleRstRenameInfoListPtr GetRestoreRenameInfoListPtr() const { return Priv().m_renameInfoList; }
    void SetListenerHostname(const char* host) { Priv().m_listenerHostname = host ? host : ""; }
    std::string& GetListenerHostname() { return Priv().m_listenerHostname; }
    void SetListenerPort(int port) { Priv().m_listenerPort = port; }
    void SetListenerPort(const char* port);
    int GetListenerPort() const { return Priv().m_listenerPort; }
    bool IsCrossInstanceRestore() const { return Priv().m_crossInstanceRestore; }
    void SetCrossInstanceRestore(bool value) { Priv().m_crossInstanceRestore = value; }
    bool IsUseKySessionServerMode() const { return Priv().m_kySessionServerMode; }
    void SetKySessionServerMode(bool value) { Priv().m_kySessionServerMode = value; }
    void SetCompatible(const std::string& value) { Priv().m_compatible = value; }
    const std::string& GetCompatible() const { return Priv().m_compatible; }
    bool GetForceRestore() const { return Priv().m_forceRestore; }
    void SetForceRestore(bool value) { Priv().m_forceRestore = value; }
    std::string GetJobResultsDirectory() const { return Priv().m_jobResultsDirectory; }
    void SetJobResultsDirectory(const std::string& dir) { Priv().m_jobResultsDirectory = dir; }
    void SetBkpIndexMangledQH(const std::string& host) { Priv().m_bkpIndexMangledQH = host; }
    std::string GetBkpIndexMangledQH();
    int GetImageCopyBkpForXport() const { return Priv().m_imageCopyBkpForXport; }
    void SetImageCopyBkpForXport(int value) { Priv().m_imageCopyBkpForXport = value; }
    bool IsCDMBkp() const { return Priv().m_cdmBkp; }
    void SetCDMBkp(bool value);
    bool IsCloudDBInstance() const { return Priv().m_cloudDBInstance; }
    void SetCloudDBInstance(bool value) { Priv().m_cloudDBInstance = value; }
    bool IsBLBVolumeLevelRestore() const { return Priv().m_blbVolumeLevelRestore; }
    void SetBLBVolumeLevelRestore(bool value) { Priv().m_blbVolumeLevelRestore = value; }
    unsigned int GetReplicationId() const { return Priv().m_replicationId; }
    void SetReplicationId(unsigned int id) { Priv().m_replicationId = id; }
    unsigned long long GetSubTaskId() const { return Priv().m_subTaskId; }
    void SetSubTaskId(unsigned long long id, bool keepJobId);
    bool IsObjStoreSnapBackup() const { return Priv().m_objStoreSnapBackup; }
    void SetObjStoreSnapBackup() { Priv().m_objStoreSnapBackup = true; }
    bool IsUseIndexingV2() const { return Priv().m_useIndexingV2; }
    void SetOraBaseEnv(const std::string& value) { Priv().m_oraBaseEnv = value; }
    std::string& GetOraBaseEnv() { return Priv().m_oraBaseEnv; }
    unsigned long GetNumOfLogsThreshold() const { return Priv().m_numOfLogsThreshold; }
    void SetNumOfLogsThreshold(unsigned long value) { Priv().m_numOfLogsThreshold = value; }
    unsigned long GetLogSpaceThreshold() const { return Priv().m_logSpaceThreshold; }
    void SetLogSpaceThreshold(unsigned long value) { Priv().m_logSpaceThreshold = value; }
    int GetStandbySkipReadOnly() const { return Priv().m_standbySkipReadOnly; }
    void SetStandbySkipReadOnly(int value) { Priv().m_standbySkipReadOnly = value; }

    bool IsMirrorlaneIncrementalRestore() const;
    bool IsMirrorlaneBaselineRestore() const;
    bool IsOracleAppType() const;
    bool IsPDBClone() const;
    void SetOSCDiskBackup() { AddJobMode(eJmOscDiskBackup); }
    bool GetOSCDiskBackup() const { return (GetJobMode() & eJmOscDiskBackup) != 0; }
    OraBaseContextPrivate* GetContextPrivate() { return m_ctxPrivate; }

    // ---- Client command line and the RMAN channel parameter file ----
    // The words of the current client command line; the array and its words are
    // one block from malloc that the caller releases with free().
    char** CommandLineToArgv(int& count);
    // The temporary directory followed by "/ora_channel_" and the job id.
    TAVError GetConfigureChannelParamFile(char* buffer, size_t length);

    // ---- Cached OSC backup script ----
    static int DecryptPasswordStr(std::string& password);
    std::string GetOSCRmanScript();
    std::unique_ptr<Tav::OracleOSCBackupScriptCache>& GetOSCBackupScriptCachePtr(bool create);
    void PopulateRmanScriptIntoInitOraData(OraInit610Data_t& initData);

    // ---- Image-copy tag and NFS object-store snapshot copies ----
    // A job id of 0 asks for the instance's latest snapshot job (written back);
    // a Fendral or application id of 0 means the context's own.
    TAVError CheckForImageCopyTagOnJob(long long& jobId, unsigned int fendralId, unsigned int appId);
    void UpdateCopyPrecIfNFSObjStore(GetArchFileListByTimeArgs_t& query);
    int CheckIfObjStoreSnapJob(GetArchFileListByTimeRet_t& list);
    int SetCopyForNFSObjStoreEngine();

    // ---- Restore-side loading, Mirrorlane, restore instances, table-level restore ----
    bool IsAllowSyncRestore();
    // The same decision, failing when one of its options could not be read.
    TAVError CheckSyncRestoreAllowed(bool& allowed);
    TAVError CheckForOracleExtendedOptions();
    // 0 with the job id the last synchronisation applied; -1 (job id 0) when
    // the server holds none; c_syncQueryFailed (job id 0) when the query failed.
    int GetLastSyncedBkpJob(long long& jobId);
    static const int c_syncQueryFailed = -2;
    // Whether the database gets a new id after a cross-machine restore; true
    // also when its option could not be read, rather than keep the source's.
    bool IsNidChangeSetForCrossMachineRestore();
    // The same answer, failing when its option could not be read.
    TAVError CheckNidChangeForCrossMachineRestore(bool& nid);
    TAVError LoadTableRestoreProperties();
    TAVError PopulateSrcInstanceTargetDetails(bool racClient);

protected:
    OraBaseContextPrivate& Priv() { return *m_ctxPrivate; }
    const OraBaseContextPrivate& Priv() const { return *m_ctxPrivate; }
    // Records the local host's offset from UTC in seconds (east positive).
    void RecordUtcOffset();
    // The client host name, its mangled form and the Varnhub host name of this machine.
    void UseLocalHostNames();

    // Every log line of the context goes to the job's event object; a context
    // used before the factory set one logs to a private event object instead.
    EvEvent& Ev() const;

    // ---- Restore instances ----
    // Makes a restore to another instance a cross-instance restore where its options ask for one.
    TAVError ApplyCrossInstanceRule();
    // Set by each CheckDctmRestoreInstances: a destination it could not read
    // must fail the restore, not leave the one the task named in place.
    TAVError m_dctmRestoreFailure;

    // ---- Cached OSC backup script ----
    // The Oracle properties, catalog and wallet flags from a cached script;
    // false when a cached password does not decipher.
    bool FillContextFromCache(const Tav::OracleOSCBackupScriptCache& cache);

    // The base keeps the client object; the context owns it: the old one goes
    // when another takes its place.
    void ReplaceClient(KYClient* client);

    // The fields keep the job record's order. The context owns the objects in
    // owning pointers below and three fields of the base (instance, client,
    // private record); its destructor releases them in one fixed order, not in
    // reverse declaration order: Oracle properties, instance, subclient, client,
    // destination client, destination instance, backup task, restore task,
    // table-restore options, duplicate target, private record, and the
    // light-out mutex last, so that the lock covers every other object of the job.
    int m_copyPrec;
    std::unique_ptr<EvRstTask> m_rstTask;
    bool m_initialized;
    std::unique_ptr<OracleProp_t> m_oraProp;
    std::unique_ptr<Subclient> m_subclient;
    long m_dstClientId;
    long m_dstInstanceId;
    std::unique_ptr<KYClient> m_dstClient;
    std::unique_ptr<OracleInstance> m_dstInstance;
    int m_backupLevel;
    CKyNetwork* m_nwConn;
    long long m_guiSeqNum;
    char m_clientCmdLine[1024];
    bool m_customScript;
    std::unique_ptr<KyNamedMutex> m_lightOutMutex;  // set only while the lock is held
    bool m_restoreObjectsLoaded;
    std::string m_regSectionName;
    std::string m_oraObjNameList;
    std::string m_taskScriptText;
    std::string m_installInstanceName;
    bool m_cmdToolFlagOption;
    bool m_rmanNoCatalog;
    int m_oraBkpMode;
    bool m_backupCtrlFiles;
    bool m_backupSPFile;
    bool m_disableLogSwitch;
    bool m_validate;
    bool m_dataRestoreGoAhead;
    int m_selOnlineLogStreams;
    int m_selOnlineLogArchGroupId;
    int m_instanceBackupValue;
    std::string m_archFileBkpDate;
    std::string m_lastArchFileName;
    std::string m_firstArchFileName;
    unsigned long long m_dbId;
    int m_racInstanceId;
    unsigned long m_racInstTokenId;
    unsigned long m_racClientId;
    bool m_isCdb;
    bool m_lastCrossCheckScript;
    KYJobClient* m_jobObject;
    std::unique_ptr<EvBkpTask> m_bkpTask;
    bool m_restartMode;
    bool m_lightOutBackup;
    bool m_duplicate;
    bool m_datafileRestore;
    std::unique_ptr<TableRestoreOptions> m_tableRestoreOptions;
    bool m_snapDataRestoreAsked;
    std::string m_rollbackSegments;
    std::unique_ptr<DuplicateTargetProp_t> m_dupTargetProp;
    unsigned long m_options;
    long long m_utcOffset;
    bool m_revert;
    bool m_snapRestoreFound;
    bool m_restoreDataAsked;
    bool m_snapRecoverAsked;
    int m_snapshotKind;
    long long m_snapDataJobTime;
    bool m_traditionalLogInSnapCycle;
    std::vector<long long> m_snapFendralIds;
    std::vector<long long> m_snapJobIds;
    CloneSnapParameters m_cloneSnapParams;
    std::vector<std::string> m_tablespaceGraph;
    std::vector<std::string> m_tableFilterPaths;
    int m_backupUserRole;
    std::string m_crossCheckScriptFile;
    unsigned long m_backupCompletionTime;
    std::string m_ctrlFileBackupPiece;
    unsigned long long m_dataSize;
    unsigned long long m_maxSize;
    bool m_mergeIncrementals;
    OraBaseContextPrivate* m_ctxPrivate;

private:
    // ---- Backup side: the steps of FetchBackupOptions ----
    TAVError ReadCommandToolOptions();
    TAVError ReadCustomScript();
    TAVError ReadInstanceBackupValue(OracleInstance& instance);
    TAVError ReadSubclientBackupValues(OracleBackpack& subclient);
    TAVError ApplyLogSwitchRule(OracleBackpack& subclient);
    TAVError ReadTableBrowse(OracleBackpack& subclient);
    TAVError ReadDiscoverySnapshot(OracleBackpack& subclient);
    TAVError ReadVssSnapshot(OracleBackpack& subclient);
    TAVError ReadLightOutScript(OracleBackpack& subclient);
    TAVError ReadBaselineForSync();
    TAVError ReadSnapshotOptions(OracleInstance& instance, OracleBackpack& subclient);
    TAVError ReadImageCopyTransport(OracleInstance& instance);
    TAVError ReadBlockLevelBackup(OracleBackpack& subclient);
    TAVError ApplyStandbyRule(OracleInstance& instance, OracleBackpack& subclient);
    TAVError ReadMergeIncrementals(OracleBackpack& subclient);

    // ---- Restore side: snapshot detection and table browse internals ----
    struct SnapRun;
    TAVError SnapDataPhase(ArMgrClientAPI& archiveManager, GetArchFileListByTimeArgs_t& query,
                           GetArchFileListByTimeRet_t& list, SnapRun& run);
    TAVError SnapLogsPhase(ArMgrClientAPI& archiveManager, GetArchFileListByTimeArgs_t& query,
                           GetArchFileListByTimeRet_t& list, SnapRun& run);
    // SnapLogsPhase's steps: the time the logs are asked before (`text` the
    // last option read, which the phase reads again), the copy a clone's logs
    // come from, the query, the walk over its answer, then the snapshot's copy.
    TAVError ReadLogsBeforeTime(GetArchFileListByTimeArgs_t& query, SnapRun& run, std::string& text,
                                bool& ctrlFileOnly);
    void ChooseLogsCopyPrecedence(GetArchFileListByTimeArgs_t& query);
    TAVError QueryLogArchFiles(ArMgrClientAPI& archiveManager, GetArchFileListByTimeArgs_t& query,
                               GetArchFileListByTimeRet_t& list, bool ctrlFileOnly);
    // `cloneList`, when given, collects the entries a clone keeps.
    void WalkSnapLogs(const std::vector<ArchFileListByTimeElement_t>& files, const SnapRun& run,
                      std::vector<ArchFileListByTimeElement_t>* cloneList, bool& namedSnapLog);
    TAVError UseSnapshotCopy(ArMgrClientAPI& archiveManager, const std::vector<ArchFileListByTimeElement_t>& files,
                             const SnapRun& run);
    // The checks on the decisive archive file of the data phase, then the record of the snapshot.
    TAVError RecordSnapCandidate(GetArchFileListByTimeArgs_t& query, GetArchFileListByTimeRet_t& list, SnapRun& run);
    // Appends, in their order, the entries whose archive file and job are not in
    // the synchronisation list yet.
    void AddNewArchFilesForSync(const std::vector<ArchFileListByTimeElement_t>& files);
    // Whether a filter path of the restore names the path or one of its parents.
    bool IsTablePathFiltered(const std::string& path) const;
    // The index item rule: one answered index path into the table lists or the graph.
    void ApplyIndexItem(const std::string& path, const char* tag);
    void UnescapeTableNames();
    // GetBrowsePath's steps: which backup is browsed; the index paths asked for
    // (the tables, the tablespaces they depend on, the filters); the time range,
    // copy and data mover; then the answer of the indexing version that serves it.
    TAVError FillBrowseEntity(CNMessageBase& entity);
    TAVError AddBrowsePaths(databrowse::BrowseRequest& request);
    TAVError FillBrowseRange(databrowse::BrowseRequest& request);
    TAVError BrowseIndexV2(IdxBrowseClient& client);
    TAVError BrowseIndexV1(IdxBrowseClient& client);
    // LoadAuxiliaryInstance's steps, on the table-restore options it created:
    // the target's connect user (not for a RAC client), the staging path, the
    // auxiliary instance the user named or the one generated, the table-restore
    // target, the clean-up choice.
    TAVError CheckTargetConnectUser(OracleInstance& source, bool wallet, unsigned long long mode);
    TAVError ReadStagingPath(const char* kind);
    TAVError UseNamedAuxiliary(const std::string& auxPfile, const char* kind);
    TAVError GenerateAuxiliary(OracleInstance& source, const std::string& auxPfile);
    TAVError FillTableRestoreTarget(OracleInstance& source, bool racClient, unsigned long long mode);
    TAVError ReadAuxiliaryCleanup();
    // Lent by a browse or index query while it runs: the lookup indexes over
    // the table lists that its batches fill.
    TableBrowseLists* m_tableLists = nullptr;

    mutable std::unique_ptr<EvEvent> m_fallbackEvent;

    OraBaseContext(const OraBaseContext&) = delete;
    OraBaseContext& operator=(const OraBaseContext&) = delete;
};
