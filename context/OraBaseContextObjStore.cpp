/*
 * Detects restores from NFS object-store snapshots and adjusts copy precedence for them.
 * UpdateCopyPrecIfNFSObjStore is switched on by a number in the agent's registry section. It
 * repeats the archive-by-time query with copy precedence 0, may move a snapshot file to the front
 * of the list, and passes the list to CheckIfObjStoreSnapJob. That method asks the snapshot
 * service for the engine of the front file's job and marks the context when it is the NFS
 * object-store engine. SetCopyForNFSObjStoreEngine writes the context's copy precedence under a
 * registry key named after the job id.
 */
#include "context/OraBaseContext.h"

#include <cstdio>
#include <utility>

#include "armgr/ArMgrClientAPI.h"
#include "common/ArchDataTypes.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "common/SystemWords.h"
#include "event/EvEvent.h"
#include "info/KYPlatformInfo.h"
#include "snap/KYSnapClientAPI.h"

namespace {

const char* const c_tagProbe = "OraBaseContext::UpdateCopyPrecIfNFSObjStore";
const char* const c_tagCheck = "OraBaseContext::CheckIfObjStoreSnapJob";
const char* const c_tagSetCopy = "OraBaseContext::SetCopyForNFSObjStoreEngine";

const char* const c_probeSwitch = "nORACLE_NFSOBJSTORE_SNAP_RESTORE";
const char* const c_copyIdSection = "Quayhost";
const char* const c_copyIdFormat = "OBJSTORE_RESTORE_COPYID_%lld";
const uint32_t c_snapActionFlags = 2;
const uint32_t c_snapRetrieveValidFlags = 0x25;

}  // namespace

// Changes only query.m_copyPrecedence. It stays 0 when, after the check, the context counts as an
// object-store snapshot backup; otherwise it returns to the user's value. A precedence of 0 on
// entry is left alone and nothing is probed.
void OraBaseContext::UpdateCopyPrecIfNFSObjStore(GetArchFileListByTimeArgs_t& query)
{
    if (query.m_copyPrecedence == 0)
        return;
    // The registry answers a failed read as a missing one; either leaves the
    // probe off and the chosen copy precedence as the user set it.
    uint64_t enabled = 0;
    KYPlatformInfo().getNumber(systemword::c_oracleAgentSection, c_probeSwitch, enabled);
    if (enabled == 0)
        return;

    const int32_t userCopyPrec = query.m_copyPrecedence;
    query.m_copyPrecedence = 0;
    GetArchFileListByTimeRet_t probe;
    ArMgrClientAPI archiveManager;
    const int answer = archiveManager.getArchFileListByTime(&query, &probe);
    std::vector<ArchFileListByTimeElement_t>& files = probe.m_files;
    if (answer != 0 || files.empty()) {
        ORA_DEBUG_LVL(Ev(), c_tagProbe, 0, " ArchMgr retCode=[%s], no archFiles found for given criteria",
                      answer == ArMgrClientAPI::c_nothingMatched ? "E_ARCH_NO_AFILE"
                                                                 : (answer == 0 ? "Empty archFileList" : "FAILED"));
    } else {
        ReverseAFileListByJob(probe);
        // The newest snapshot of the range goes to the front for the check below.
        for (size_t i = 0; i < files.size(); ++i) {
            const ArchFileListByTimeElement_t& file = files[i];
            // A snapshot file met before any selected non-snap file is moved to the front and ends
            // the scan.
            if (file.m_snapData) {
                ORA_DEBUG_LVL(Ev(), c_tagProbe, 3, "Snap JobId:%d", file.m_jobId);
                std::swap(files[0], files[i]);
                break;
            }
            if (file.m_selection != 1)
                continue;
            // A selected non-snap file that is not a block-level copy ends the scan with the order
            // unchanged, so the front file decides below. Block-level copies are passed over.
            if (!file.m_snapCopy) {
                if (file.m_flags & archtype::c_flagBlockLevelCopy)
                    continue;
                ORA_DEBUG_LVL(Ev(), c_tagProbe, 3, "Non Snap JobId:%d", files[0].m_jobId);
                break;
            }
            // A selected snap copy in the last position is moved to the front.
            if (i + 1 == files.size()) {
                ORA_DEBUG_LVL(Ev(), c_tagProbe, 3, "Snap JobId :%d", file.m_jobId);
                std::swap(files[0], files[i]);
                break;
            }
        }
    }

    if (files.empty()) {
        query.m_copyPrecedence = userCopyPrec;
        return;
    }
    CheckIfObjStoreSnapJob(probe);
    if (IsObjStoreSnapBackup()) {
        ORA_DEBUG_LVL(Ev(), c_tagProbe, 0, "Restore involves ObjStore snap backup");
        return;
    }
    // Files were found but none is an object-store snapshot: the restore reads
    // ordinary backups and must keep the copy the user chose.
    query.m_copyPrecedence = userCopyPrec;
}

// Returns 0 in every case; the outcome is carried by SetObjStoreSnapBackup. That is called only
// when the snapshot service names the NFS object-store engine for the front file's job. An empty
// list, or a front file without snapshot data, checks nothing.
int OraBaseContext::CheckIfObjStoreSnapJob(GetArchFileListByTimeRet_t& list)
{
    if (list.m_files.empty() || !list.m_files.front().m_snapData)
        return 0;
    const ArchFileListByTimeElement_t& head = list.m_files.front();
    SMVolSnapInfo info;
    info.m_jobId = static_cast<uint64_t>(GetJobId());
    info.m_snapJobId = static_cast<uint64_t>(static_cast<int64_t>(head.m_jobId));
    info.m_fendralId = static_cast<uint32_t>(GetFendralId());
    info.m_snapActionFlags = c_snapActionFlags;
    info.m_retrieveValidFlags = c_snapRetrieveValidFlags;
    KYSnapClientAPI snapshots;
    if (!snapshots.getVolumeSnaps(info)) {
        ORA_ERROR(Ev(), c_tagCheck, "getVolumeSnap failed for jobId [%d]", head.m_jobId);
        return 0;
    }
    if (info.m_snapEngineId == KYSnapClientAPI::c_engineNfsObjectStore) {
        ORA_DEBUG_LVL(Ev(), c_tagCheck, 0, "Detected restore from NFS ObjectStore Snap");
        SetObjStoreSnapBackup();
    }
    return 0;
}

int OraBaseContext::SetCopyForNFSObjStoreEngine()
{
    char name[64];
    // The fixed text plus the widest 64-bit id fits in the 64-byte buffer.
    std::snprintf(name, sizeof(name), c_copyIdFormat, GetJobId());
    const int64_t copyPrec = m_copyPrec;
    // setNumber answering 0 counts as failure here, and the method returns -1.
    if (KYPlatformInfo().setNumber(c_copyIdSection, name, static_cast<uint64_t>(copyPrec)) == 0) {
        ORA_ERROR(Ev(), c_tagSetCopy, "Setting [%s]=[%d] key in Quayhost registry failed", name, m_copyPrec);
        return -1;
    }
    ORA_DEBUG_LVL(Ev(), c_tagSetCopy, 0, "<%s>:<%d> set for ObjStoreEngine", name, m_copyPrec);
    return 0;
}
