#pragma once

#include <ostream>
#include <string>

// The names under which the stand-ins record the platform calls the library
// makes. Recording, counting and arming a fault all take a CallName, and only
// the constants below are made here, so a misspelled name does not compile.
//
// One block per platform module; add a module's new calls to its own block.
// SIM_CALL(Owner, call) names "Owner::call" as sim::call::Owner::call;
// SIM_FREE_CALL(call) names a free function "call" as sim::call::call.
namespace sim {

// Holds only a pointer to the name text and never copies it. Every instance this header makes
// points at a string literal, which lives for the whole run of the program, so these constants can
// be kept, passed by value and compared at any time.
class CallName {
public:
    // Being explicit, it keeps a bare const char* or string literal from turning into a CallName
    // where one is expected, so passing a misspelled literal to a function taking a CallName does
    // not compile. Being constexpr, it lets the macros below build each constant at compile time.
    constexpr explicit CallName(const char* text) : m_text(text) {}
    // Returns the stored pointer itself, not a copy, and can be used in constant expressions.
    constexpr const char* c_str() const { return m_text; }
    // Builds a new std::string from the text on each call, for code that needs an owned string.
    std::string str() const { return m_text; }

private:
    // Not owned: whoever builds a CallName must keep the text alive for as long as the CallName is
    // used.
    const char* m_text;
};

// Compares by content through std::string's comparison with a C string, not by pointer. For
// example, a recorded "Registry::SetRegInt" equals sim::call::Registry::SetRegInt even when its
// characters sit elsewhere in memory.
inline bool operator==(const std::string& recorded, const CallName& name) { return recorded == name.c_str(); }
// The same content test with the constant on the left, so either order of operands compiles and
// gives the same answer.
inline bool operator==(const CallName& name, const std::string& recorded) { return recorded == name.c_str(); }
// Negates the overload above, so it agrees with it for every input.
inline bool operator!=(const std::string& recorded, const CallName& name) { return !(recorded == name); }
// Writes the bare text without quotes or decoration, so a log line shows, for example,
// KYClient::lookup.
inline std::ostream& operator<<(std::ostream& out, const CallName& name) { return out << name.c_str(); }

}  // namespace sim

// Stringizes both arguments and joins them through adjacent literals: SIM_CALL(Registry,
// SetRegInt) opens namespace Registry and makes SetRegInt with the text "Registry::SetRegInt".
// Reopening an owner's namespace once for each of its calls is legal. Because the constant is
// inline constexpr, every file that includes the header shares one definition. Listing the same
// pair twice redefines the constant and does not compile. A call may share its owner's name, as in
// EvBkpTask::EvBkpTask, whose text is "EvBkpTask::EvBkpTask".
#define SIM_CALL(owner, call)                                 \
    namespace owner {                                         \
    inline constexpr ::sim::CallName call{#owner "::" #call}; \
    }
// Places the constant directly in sim::call, with the bare call name as its text, for example
// "GetHostName". Its name shares that scope with the owner namespaces made by SIM_CALL, so it
// cannot be the same as any owner used there.
#define SIM_FREE_CALL(call) inline constexpr ::sim::CallName call{#call};

namespace sim::call {

// ---- appmgr -------------------------------------------------------------
SIM_CALL(AdaptersBase, getActiveApplicationInfo)
SIM_CALL(App_ExecuteSP, executeStoredProcedure)
SIM_CALL(App_ArchVsaAFLink, getParentIndexAfidForChildAFid)
SIM_CALL(ApplicationId, getAppType)
SIM_CALL(ApplicationId, getArchiveGroup)
SIM_CALL(ApplicationId, getBackupSet)
SIM_CALL(ApplicationId, getApplicationId)
SIM_CALL(ApplicationId, getClient)
SIM_CALL(ApplicationId, getInstance)
SIM_CALL(ApplicationId, getSubclient)
SIM_CALL(ApplicationId, setArchiveGroup)
SIM_CALL(ApplicationId, setIndexArchiveGroup)
SIM_CALL(ApplicationTypeOracle, getDataStoragePolicy)
SIM_CALL(ApplicationTypeOracle, getLogStoragePolicy)
SIM_CALL(BackupSet, getBackupSetId)
SIM_CALL(CommandLineSubclient, getCommandLineAppId)
SIM_CALL(CommandLineSubclient, getLogCommandLineAppId)
SIM_CALL(ClientApplicationList, getInstanceList)
SIM_CALL(DocInstance, getDocumentumInstanceId)
SIM_CALL(DocumentumInstance, getDbClientId)
SIM_CALL(DocumentumSubclient, getBackupFTI)
SIM_CALL(DocumentumSubclient, getBackupSA)
SIM_CALL(DocumentumSubclient, getBackupArchiveLog)
SIM_CALL(DocumentumSubclient, getBackupDB)
SIM_CALL(DocumentumSubclient, getBackupMode)
SIM_CALL(DocumentumSubclient, getControlFileBackup)
SIM_CALL(DocumentumSubclient, getDataBkpStream)
SIM_CALL(DocumentumSubclient, getLogBkpStream)
SIM_CALL(DocumentumSubclient, getSpFileBackup)
SIM_CALL(Instance, getInstanceId)
SIM_CALL(Instance, setLastBackupSize)
SIM_CALL(Instance, getInstanceName)
SIM_CALL(Instance, getLastBackupSize)
SIM_CALL(Instance, getLastSyncTime)
SIM_CALL(Instance, isInstanceAssociatedToDumpSweepSchedule)
SIM_CALL(Instance, setLastLogDumpInfo)
SIM_CALL(InstanceByName, getInstanceId)
SIM_CALL(InstanceByName, getInstanceIdByDBName)
SIM_CALL(KYApplication, init)
SIM_CALL(KYClient, getClientId)
SIM_CALL(KYClient, getClientName)
SIM_CALL(KYClient, getFendralId)
SIM_CALL(KYClient, getNetworkHostname)
SIM_CALL(KYClient, getNetworkHostnameMangled)
SIM_CALL(KYClient, getORdPlatformTypes)
SIM_CALL(KYClient, getReleaseId)
SIM_CALL(KYClient, getShortName)
SIM_CALL(KYClient, getVHHostName)
SIM_CALL(KYClient, isRacClient)
SIM_CALL(KYClient, lookup)
SIM_CALL(KYFendral, getFendralNumber)
SIM_CALL(KYGlobalParam, getProperty)
SIM_CALL(MirrorlaneReplication, getSiteReplication)
SIM_CALL(MySqlInstance, getMySqlUnixUser)
SIM_CALL(MySqlInstance, lookup)
SIM_CALL(OracleBackpack, GetBackupLOSDelayMin)
SIM_CALL(OracleBackpack, GetBackupLOSMaxTriesMin)
SIM_CALL(OracleBackpack, GetBackupLOSMaxTriesSec)
SIM_CALL(OracleBackpack, GetBackupLOSSleepTimeMin)
SIM_CALL(OracleBackpack, GetBackupLOSSleepTimeSec)
SIM_CALL(OracleBackpack, GetBackupLOSWarning)
SIM_CALL(OracleBackpack, GetBackupSPFile)
SIM_CALL(OracleBackpack, GetValidate)
SIM_CALL(OracleBackpack, getBackupControlFiles)
SIM_CALL(OracleBackpack, getBackupDevice)
SIM_CALL(OracleBackpack, getBackupMode)
SIM_CALL(OracleBackpack, getDataBackupStreams)
SIM_CALL(OracleBackpack, getDisableSwitch)
SIM_CALL(OracleBackpack, getImageCopyDir)
SIM_CALL(OracleBackpack, getLightOutScript)
SIM_CALL(OracleBackpack, getLogBackupStreams)
SIM_CALL(OracleBackpack, getMergeIncrementalsImageCopy)
SIM_CALL(OracleBackpack, getOnlineFull)
SIM_CALL(OracleBackpack, getProtectBkupRecoveryArea)
SIM_CALL(OracleBackpack, getSkipReadOnly)
SIM_CALL(OracleBackpack, getSnapImageCopy)
SIM_CALL(OracleBackpack, getSqlIntegrityCheck)
SIM_CALL(OracleBackpack, getStartupPFilePath)
SIM_CALL(OracleBackpack, getUseBackupArchiveLogDests)
SIM_CALL(OracleBackpack, getUseSQLConnect)
SIM_CALL(OracleInstance, getArchiveLogMode)
SIM_CALL(OracleInstance, getBackupSetting)
SIM_CALL(OracleInstance, getCDBInstance)
SIM_CALL(OracleInstance, getConnectPassword)
SIM_CALL(OracleInstance, getConnectService)
SIM_CALL(OracleInstance, getConnectUser)
SIM_CALL(OracleInstance, getDBUniqueName)
SIM_CALL(OracleInstance, getDataGuardBackupSetting)
SIM_CALL(OracleInstance, getDatabaseName)
SIM_CALL(OracleInstance, getDatabaseRole)
SIM_CALL(OracleInstance, getOracleBackupRole)
SIM_CALL(OracleInstance, getOracleHome)
SIM_CALL(OracleInstance, getOracleSid)
SIM_CALL(OracleInstance, getOracleUser)
SIM_CALL(OracleInstance, getOracleVersion)
SIM_CALL(OracleInstance, getRmanCatalogPassword)
SIM_CALL(OracleInstance, getRmanCatalogService)
SIM_CALL(OracleInstance, getRmanCatalogUser)
SIM_CALL(OracleInstance, getRollbackSegments)
SIM_CALL(OracleInstance, getSbtLibName)
SIM_CALL(OracleInstance, getStorageType)
SIM_CALL(OracleInstance, getTnsAdmin)
SIM_CALL(OracleInstance, getUseRmanCatalog)
SIM_CALL(OracleInstance, getWalletAuthentication)
SIM_CALL(OracleInstance, isOnDemand)
SIM_CALL(OracleInstance, setDataGuardBackupSetting)
SIM_CALL(OracleInstance, setDatabaseRole)
SIM_CALL(OracleInstance, setOracleUser)
SIM_CALL(OracleRacInstance, getRacInstanceList)
SIM_CALL(SAPInstance, getSAPDataHome)
SIM_CALL(SAPInstance, getSAPExeDir)
SIM_CALL(SAPInstance, isUseSAPSecureStore)
SIM_CALL(Subclient, getEnableTableBrowse)
SIM_CALL(Subclient, getOraBackupCopyInterface)
SIM_CALL(Subclient, getProperties)
SIM_CALL(Subclient, getSnapEngineType)
SIM_CALL(Subclient, getSubclientName)
SIM_CALL(Subclient, isAllowVssForSnapbackup)
SIM_CALL(Subclient, isSnapBackupEnabled)
SIM_FREE_CALL(GetRacClientInstanceId)

// ---- armgr --------------------------------------------------------------
SIM_CALL(ArMgrClientAPI, convertCopyIdToCopyPrecedence)
SIM_CALL(ArMgrClientAPI, getArchFileListByTime)
SIM_CALL(ArMgrClientAPI, getArchFileListForInstance)
SIM_CALL(ArMgrClientAPI, getArchFileListForJob)
SIM_CALL(ArMgrClientAPI, getLastArchFileByApp)

// ---- event --------------------------------------------------------------
SIM_CALL(EvEvent, CriticalEvent)
SIM_CALL(EvEvent, InfoEvent)
SIM_CALL(EvEvent, MajorEvent)
SIM_CALL(EvEvent, initialize)

// ---- index --------------------------------------------------------------
SIM_CALL(CJobInfoMetadataReaderManager, CJobInfoMetadataReaderManager)
SIM_CALL(CJobInfoMetadataReaderManager, GetValueForKey)
SIM_CALL(DBLogBackupDataWriter, writeMetadata)
SIM_CALL(FetchIndexInfo, init)
SIM_CALL(FetchIndexInfo, lookup)
SIM_CALL(IdxBrowseClient, Browse)
SIM_CALL(IdxBrowseClient, Initialize)
SIM_CALL(IdxBrowseClient, getV1BrowseReq)
SIM_CALL(IdxBrowseClient, isInitFailed)
SIM_CALL(OscLogBackupUtility, LookupIndexForBackupPiece)
SIM_FREE_CALL(shouldUseIndexingV2)

// ---- info ---------------------------------------------------------------
SIM_CALL(KYPI_Production, RegisterProductionDataMount)
SIM_CALL(KYPlatformInfo, setString)
SIM_CALL(KYPlatformInfo, setNumber)
SIM_CALL(KYPI_PlatformBase, getVarnhubHostName)
SIM_FREE_CALL(ConvertCtrlClientToMangledName)
SIM_FREE_CALL(GetHostName)
SIM_FREE_CALL(OraGetMangledHostName)

// ---- jobmgr -------------------------------------------------------------
SIM_CALL(CJobClientHelper, GetJobInfoFromJobId)
SIM_CALL(EvBkpTask, EvBkpTask)
SIM_CALL(EvBkpTask, getBoolOption)
SIM_CALL(EvBkpTask, getBoolOptionByGroup)
SIM_CALL(EvBkpTask, getInt64Option)
SIM_CALL(EvBkpTask, getIntOption)
SIM_CALL(EvBkpTask, getStringOption)
SIM_CALL(EvRstTask, EvRstTask)
SIM_CALL(EvRstTask, getBackupSetId)
SIM_CALL(EvRstTask, getBoolOption)
SIM_CALL(EvRstTask, getBoolOptionByGroup)
SIM_CALL(EvRstTask, getBrowseFromTime)
SIM_CALL(EvRstTask, getBrowseToTime)
SIM_CALL(EvRstTask, getCopyPrecedence)
SIM_CALL(EvRstTask, getDestClientId)
SIM_CALL(EvRstTask, getDestInstanceId)
SIM_CALL(EvRstTask, getFirstPath)
SIM_CALL(EvRstTask, getInt64Option)
SIM_CALL(EvRstTask, getIntOption)
SIM_CALL(EvRstTask, getSrcAppType)
SIM_CALL(EvRstTask, getSrcClientId)
SIM_CALL(EvRstTask, getSrcFendralId)
SIM_CALL(EvRstTask, getSrcInstanceId)
SIM_CALL(EvRstTask, getStringListOption)
SIM_CALL(EvRstTask, getStringOption)
SIM_CALL(EvRstTask, getSubclientId)
SIM_CALL(EvRstTask, getTaskId)
SIM_CALL(EvRstTask, setBackupSetId)
SIM_CALL(EvRstTask, setSubclientId)
SIM_CALL(KYBkpJobClient, addFilesXferred)
SIM_CALL(KYBkpJobClient, allocateAdditionalStreams)
SIM_CALL(KYBkpJobClient, allocateStreams)
SIM_CALL(KYBkpJobClient, changeBkpLevelTo)
SIM_CALL(KYBkpJobClient, changeBkpLevelToFull)
SIM_CALL(KYBkpJobClient, complete)
SIM_CALL(KYBkpJobClient, concatPhaseParams)
SIM_CALL(KYBkpJobClient, freeStreams)
SIM_CALL(KYBkpJobClient, getRestartString)
SIM_CALL(KYBkpJobClient, getStreamAllocationResponse)
SIM_CALL(KYBkpJobClient, init)
SIM_CALL(KYBkpJobClient, pseudoFreeStreams)
SIM_CALL(KYBkpJobClient, sendMultiOracleDone)
SIM_CALL(KYBkpJobClient, setActiveFile)
SIM_CALL(KYBkpJobClient, setBkpAttributes)
SIM_CALL(KYBkpJobClient, setClientStartTime)
SIM_CALL(KYBkpJobClient, setFilesToXfer)
SIM_CALL(KYBkpJobClient, setOraBackupParameters)
SIM_CALL(KYBkpJobClient, setRCID)
SIM_CALL(KYBkpJobClient, setReferenceTime)
SIM_CALL(KYBkpJobClient, setRestartString)
SIM_CALL(KYBkpJobClient, setUnCompBytesToAdd)
SIM_CALL(KYBkpJobClient, setUncompBytesToXfer)
SIM_CALL(KYBkpJobClient, terminateAllSessions)
SIM_CALL(KYBkpJobClient, updateInfo)
SIM_CALL(KYJobClient, setPendingCause)
SIM_CALL(KYJobClient, setPendingCauseAndEvent)
SIM_CALL(KYJobClient, setXmlBlob)
SIM_CALL(KYJobClient, updateJobProgress)
SIM_CALL(KYJobCtrlClient, Init)
SIM_CALL(KYJobCtrlClient, finishedWorkWithoutExit)
SIM_CALL(KYJobCtrlClient, setQuitFlagManually)
SIM_CALL(KYBkpRequest, init)
SIM_CALL(KYBkpRequestInfo, addTargetCopy)
SIM_CALL(KYBkpRequestInfo, setBkpLevel)
SIM_CALL(KYJobReq, submit)
SIM_CALL(KYRstJobClient, complete)
SIM_CALL(KYRstJobClient, getRestartString)
SIM_CALL(KYRstJobClient, init)
SIM_CALL(KYRstJobClient, setNumSuccessful2Add)
SIM_CALL(KYRstJobClient, setPercentage)
SIM_CALL(KYRstJobClient, setRestartString)
SIM_CALL(KYRstJobClient, setTotBytes2Xfer)
SIM_CALL(KYRstJobClient, setTotFiles2Add)
SIM_CALL(KYRstJobClient, setUncompBytes2Add)
SIM_CALL(KYRstJobClient, terminateAllSessions)
SIM_CALL(KYRstJobClient, updateInfo)
SIM_CALL(KYRstRequest, initThirdParty2)

// ---- net ----------------------------------------------------------------
SIM_CALL(CKyNetwork, AbortConnection)
SIM_CALL(CKyNetwork, Accept)
SIM_CALL(CKyNetwork, Attach_RemoteCommand)
SIM_CALL(CKyNetwork, Attach_RemotePostMessage)
SIM_CALL(CKyNetwork, Attach_RemoteService)
SIM_CALL(CKyNetwork, Disconnect)
SIM_CALL(CKyNetwork, Listen)
SIM_CALL(CKyNetwork, ReceiveXDRMessage)
SIM_CALL(CKyNetwork, ReplyAttach)
SIM_CALL(CKyNetwork, ReplyDisconnect)
SIM_CALL(CKyNetwork, SendXDRMessage)
SIM_CALL(CKyNetworkServer, AcquireSession)
SIM_CALL(CKyNetworkServer, ReleaseSession)

// ---- oracle -------------------------------------------------------------
SIM_FREE_CALL(getCurrentClientId)
SIM_FREE_CALL(UpdateOSCRACDBStatus)

// ---- orainfo ------------------------------------------------------------
SIM_CALL(OraInfoBase, GetArchFileBkupDate)
SIM_CALL(OraInfoBase, GetArchFileBkupLevel)
SIM_CALL(OraInfoBase, GetInfo)
SIM_CALL(OraInfoBase, Initialize0)
SIM_CALL(OraInfoBase, RunSql)

// ---- snap ---------------------------------------------------------------
SIM_CALL(KYSnapClientAPI, getVolumeSnaps)

// ---- registry -----------------------------------------------------------
SIM_CALL(Registry, DeleteRegistry)
SIM_CALL(Registry, SetRegInt)
SIM_CALL(Registry, SetRegString)

// ---- scheduler ----------------------------------------------------------
SIM_CALL(SchedularInterfaceNet, GetTaskOptionString)
SIM_CALL(SchedularInterfaceNet, getBackupFilesList)

// ---- tav ----------------------------------------------------------------
SIM_CALL(TavBackup, checkOraPhaseSkip)
SIM_CALL(TavBackup, fetchRegKeys)
SIM_CALL(TavBackup, getOracleDB2RedirectRestorePaths)
SIM_CALL(TavDBAgentsCommonUtils, GetDatabaseHomePathOnProxy)
SIM_CALL(TavDBAgentsCommonUtils, GetFileOwner)
SIM_CALL(TavDBAgentsCommonUtils, IsCloudDatabaseClient)
SIM_FREE_CALL(DecryptThePassword)
SIM_CALL(KYPassword, decrypt)

// ---- util ---------------------------------------------------------------
SIM_CALL(KyNamedMutex, lock)
SIM_CALL(KyNamedMutex, unlock)
SIM_CALL(KyNamedSemaphore, lock)
SIM_CALL(KyNamedSemaphore, unlock)

}  // namespace sim::call

#undef SIM_CALL
#undef SIM_FREE_CALL
