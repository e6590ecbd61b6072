#include "context/OraBaseContext.h"

#include <strings.h>

#include <list>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "armgr/ArMgrClientAPI.h"
#include "common/ArchDataTypes.h"
#include "common/LogWriter.h"
#include "common/MakeString.h"
#include "common/ShownFormat.h"
#include "context/OperationFailures.h"
#include "index/OscLogBackupUtility.h"

// The archive files a synchronising restore applies: those the Mirrorlane
// query and snapshot detection list, and the OSC log pieces from the index.

namespace {

const char* const c_osclogPieceName = "DBLOGBACKUP";

// An archive file in the synchronisation list: its id and its job's.
uint64_t SyncKey(const ArchFileListByTimeElement_t& entry)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(entry.m_archFileId)) << 32) |
           static_cast<uint32_t>(entry.m_jobId);
}

// The last-archive-file query of the OSC log-backup subclient.
const int64_t c_lastAfileValue4 = 2;
const int64_t c_lastAfileValue5 = 1;
const int64_t c_lastAfileValue6 = 0;

// The part of a piece's name behind its last '/' or '\'; empty for a name
// without either.
std::string LastComponent(const std::string& name)
{
    const size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : name.substr(slash + 1);
}

}  // namespace

void OraBaseContext::AddArchFileListForSync(std::vector<ArchFileListByTimeElement_t>* list)
{
    if (!list)
        return;
    // OSC log pieces come from the index (GetOscBackupPieces), not from this list.
    std::vector<ArchFileListByTimeElement_t> files;
    files.reserve(list->size());
    for (const ArchFileListByTimeElement_t& file : *list)
        if (strcasecmp(file.m_name.c_str(), c_osclogPieceName) != 0)
            files.push_back(file);
    AddNewArchFilesForSync(files);
}

void OraBaseContext::AddNewArchFilesForSync(const std::vector<ArchFileListByTimeElement_t>& files)
{
    // Snapshot detection and the Mirrorlane query both list the archive files
    // of the same jobs; the restore must apply each of them once.
    std::vector<ArchFileListByTimeElement_t>& sync = Priv().m_archFileListForSync;
    std::unordered_set<uint64_t> known(sync.size() + files.size());
    for (const ArchFileListByTimeElement_t& entry : sync)
        known.insert(SyncKey(entry));
    for (const ArchFileListByTimeElement_t& entry : files)
        if (known.insert(SyncKey(entry)).second)
            sync.push_back(entry);
}

TAVError OraBaseContext::GetOscBackupPieces(long beforeTime)
{
    const OperationFailures op("OraBaseContext::GetOscBackupPieces",
                               "TAVError OraBaseContext::GetOscBackupPieces(long)");
    OSCLogBackupSweeping& sweep = GetOscLogBackupSweepObj();
    if (sweep.m_oscSubclientId == 0) {
        // A subclient the server names none of is only logged; a query that
        // failed would leave the OSC log pieces out of the restore.
        if (PopulateOSCSubclient() != 0)
            return op.Failure(ORA_MAKE_STRING("Query of the OSC log backup subclient failed"));
        if (sweep.m_oscSubclientId == 0) {
            ORA_LOG(-1, op.Signature(), "Failed to get the OSC SubclientId");
            return TAVError::Success();
        }
    }

    ArMgrClientAPI archiveManager;
    GetLastAfileByAppArgs_t lastQuery;
    lastQuery.m_appId = static_cast<int64_t>(sweep.m_oscSubclientId);
    lastQuery.m_fendralId = GetFendralId();
    lastQuery.m_time = beforeTime;
    lastQuery.m_value4 = c_lastAfileValue4;
    lastQuery.m_value5 = c_lastAfileValue5;
    lastQuery.m_value6 = c_lastAfileValue6;
    GetLastAfileByAppRet_t last;
    const int lastAnswer = archiveManager.getLastArchFileByApp(&lastQuery, &last);
    if (lastAnswer == 0) {
        sweep.m_lastArchTime = last.m_lastArchTime;
        ORA_LOG(0, op.Signature(), "found last archive time %lu will schedule m_runIndexRestore",
                static_cast<unsigned long>(last.m_lastArchTime));
    } else if (lastAnswer == ArMgrClientAPI::c_nothingMatched) {
        ORA_LOG(0, op.Signature(), "No archfiles found");
    } else {
        // Only logged: the lookup starts from the time held before, no later
        // than the one asked for, so it finds more pieces, never fewer.
        ORA_LOG(-1, op.Signature(), "getJobListByAppId=%lu retCode=%d\n",
                static_cast<unsigned long>(sweep.m_oscSubclientId), lastAnswer);
    }

    TavUtilBrowse::TavUtilBrowseItem* item = nullptr;
    const int answer = OscLogBackupUtility::LookupIndexForBackupPiece(*this, "", item, sweep.m_lastArchTime);
    const std::unique_ptr<std::list<TavUtilBrowse::TavUtilBrowseItem>>& items = sweep.m_browseResponse.m_items;
    if (answer != 0) {
        ORA_LOG(-1, op.Signature(), "Failed to browse Index, please check the browse logs");
        return op.Failure(ORA_MAKE_STRING("Failed to browse Index, please check the browse logs"));
    }
    if (!items || items->empty()) {
        ORA_LOG(0, op.Signature(), "No OSC log backups found");
        return TAVError::Success();
    }
    ORA_LOG(0, op.Signature(), "Got [%lu] items from index", static_cast<unsigned long>(items->size()));
    // Every pass of snapshot detection looks the pieces up again; each piece
    // goes into the synchronisation list once.
    std::vector<ArchFileListByTimeElement_t> pieces;
    pieces.reserve(items->size());
    for (const TavUtilBrowse::TavUtilBrowseItem& piece : *items) {
        ArchFileListByTimeElement_t entry;
        entry.m_name = LastComponent(piece.m_name);
        entry.m_archFileId = static_cast<int32_t>(piece.m_archFileId);
        entry.m_storagePolicyId = static_cast<int32_t>(piece.m_storagePolicyId);
        entry.m_fendralId = static_cast<int32_t>(piece.m_fendralId);
        entry.m_createTime = static_cast<int32_t>(piece.m_createTime);
        entry.m_appId = static_cast<int32_t>(piece.m_appId);
        entry.m_dataType = archtype::c_logs;
        entry.m_jobId = static_cast<int32_t>(static_cast<uint32_t>(piece.m_jobId));
        entry.m_value1 = piece.m_value1;
        pieces.push_back(entry);
    }
    AddNewArchFilesForSync(pieces);
    return TAVError::Success();
}
