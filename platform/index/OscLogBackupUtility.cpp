/*
 * Searches the index's OSC pieces for those of the sweep object's subclient created at or after
 * fromTime, optionally with one exact name. The matches become the context's browse response, and
 * the caller gets a pointer to the first one.
 */
#include "index/OscLogBackupUtility.h"

#include <list>
#include <memory>

#include "dbcontext/DbContext.h"
#include "sim/CallNames.h"
#include "sim/SimIndex.h"
#include "sim/Simulation.h"

int OscLogBackupUtility::LookupIndexForBackupPiece(DbContext& context, const std::string& pieceName,
                                                   TavUtilBrowse::TavUtilBrowseItem*& item, int64_t fromTime)
{
    OSCLogBackupSweeping& sweep = context.GetOscLogBackupSweepObj();
    // item is cleared first, so every failing return leaves it null.
    item = nullptr;
    long long armed = -1;
    if (sim::Hit(sim::call::OscLogBackupUtility::LookupIndexForBackupPiece,
                 {std::to_string(sweep.m_oscSubclientId), pieceName, std::to_string(fromTime)}, &armed))
        return armed != 0 ? static_cast<int>(armed) : -1;
    std::unique_ptr<std::list<TavUtilBrowse::TavUtilBrowseItem>> items(new std::list<TavUtilBrowse::TavUtilBrowseItem>);
    for (const sim::SimOscPiece& p : sim::Index().OscPieces()) {
        // Pieces of other subclients and pieces older than fromTime are skipped. A piece created
        // exactly at fromTime is kept.
        if (static_cast<uint64_t>(p.subclientId) != sweep.m_oscSubclientId || p.createTime < fromTime)
            continue;
        if (!pieceName.empty() && p.name != pieceName)
            continue;
        TavUtilBrowse::TavUtilBrowseItem found;
        found.m_name = p.name;
        found.m_archFileId = p.archFileId;
        found.m_storagePolicyId = p.storagePolicyId;
        found.m_fendralId = p.fendralId;
        found.m_createTime = p.createTime;
        found.m_appId = p.appId;
        found.m_jobId = p.jobId;
        found.m_value1 = p.value1;
        items->push_back(found);
    }
    sweep.m_browseResponse.m_count = static_cast<int32_t>(items->size());
    // The new list replaces and frees the previous one, so item pointers from an earlier lookup
    // must not be used after this call. The new item stays valid until the next lookup replaces
    // the list.
    sweep.m_browseResponse.m_items = std::move(items);
    if (!sweep.m_browseResponse.m_items->empty())
        item = &sweep.m_browseResponse.m_items->front();
    return 0;
}
