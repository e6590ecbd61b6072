#pragma once

#include <string>
#include <vector>

#include "armgr/ArMgrClientAPI.h"
#include "common/OraExport.h"
#include "context/OracleRstRenameInfo.h"
#include "dbcontext/DbContextPrivate.h"

// The context's private record: flags, ids, times and texts that the context
// factory, option parsing, the preparation steps and the concrete contexts hand
// to one another through the accessors of OraBaseContext. One per context,
// created on first use by OraBaseContext::AllocateContextPrivate and owned by
// the base record.
class ORA_EXPORT OraBaseContextPrivate : public DbContextPrivate {
public:
    OraBaseContextPrivate();
    ~OraBaseContextPrivate() override;

    bool m_blockLevelBackup = false;
    bool m_driverLessBlockLevelBackup = false;
    bool m_vsaAppAwareBackup = false;
    std::string m_lightOutArguments;
    bool m_walletAuthentication = false;
    int m_snapshotCopyPrecToUse = -1;
    bool m_syncRestore = false;
    bool m_openReadOnly = false;
    std::vector<ArchFileListByTimeElement_t> m_archFileListForSync;
    unsigned long long m_lastSyncJobId = 0;
    unsigned long long m_curSyncJobId = 0;
    bool m_mirrorlaneRestore = false;
    bool m_standBySync = false;
    bool m_standByCtrlFile = false;
    bool m_baseLineJobForSync = false;
    long long m_baseLineJobIdForSync = 0;
    unsigned long m_lastSyncJobTime = 0;
    unsigned long m_curSyncJobTime = 0;
    bool m_bkpRecoveryArea = false;
    bool m_newDbIdForCrossMachine = false;
    bool m_imageCopyBkp = false;
    std::string m_imageCopyDir;
    std::string m_imageCopyTag;
    std::string m_imageCopyDbContentXml;
    int m_pitPartialRestoreFlags = 0;
    std::string m_auxStringLocation;
    unsigned long long m_extendedRestoreOptions = 0;
    OracleRstRenameInfoListPtr m_renameInfoList;
    std::string m_listenerHostname;
    int m_listenerPort = 1521;
    bool m_crossInstanceRestore = false;
    bool m_kySessionServerMode = false;
    std::string m_compatible;
    bool m_forceRestore = false;
    std::string m_jobResultsDirectory;
    std::string m_bkpIndexMangledQH;
    int m_imageCopyBkpForXport = 0;
    bool m_cdmBkp = false;
    bool m_cloudDBInstance = false;
    bool m_blbVolumeLevelRestore = false;
    unsigned int m_replicationId = 0;
    unsigned long long m_subTaskId = 0;
    bool m_objStoreSnapBackup = false;
    bool m_useIndexingV2 = false;
    std::string m_oraBaseEnv;
    unsigned long m_numOfLogsThreshold = 0;
    unsigned long m_logSpaceThreshold = 0;
    int m_standbySkipReadOnly = 0;
};
