/*
 * Reorders an archive-file list in place so that entries of the newest job come first, using
 * archorder::NewestJobFirst. It logs each entry's ids, name and snap fields before the reorder at
 * level 7 and after it at level 3, and always returns 0.
 */
#include "context/OraBaseContext.h"

#include <vector>

#include "common/LogWriter.h"
#include "common/ShownFormat.h"
#include "context/ArchFileOrder.h"
#include "context/OperationFailures.h"

// The snapshot scans and the object-store probe both walk an archive-file list
// newest job first; the order is logged before and after.
int OraBaseContext::ReverseAFileListByJob(GetArchFileListByTimeRet_t& list)
{
    const OperationFailures op("OraBaseContext::ReverseAFileListByJob",
                               "int OraBaseContext::ReverseAFileListByJob(GetArchFileListByTimeRet_t&)");
    static const char* const format =
        "Snap Archive file in the cycle archfile id = %d archfile name = %s jobid = %d snap data = %d, snap copy = %d, "
        "Org SnapJob = %d CopyId = %d";
    std::vector<ArchFileListByTimeElement_t>& files = list.m_files;
    ORA_LOG(3, op.Signature(), "Before reversing");
    // The per-entry walk runs only when level 7 is written, so a quiet log does not pay for
    // formatting every entry.
    if (logwriter::Writes(7))
        for (const ArchFileListByTimeElement_t& e : files)
            ORA_LOG(7, op.Signature(), format, e.m_archFileId, e.m_name, e.m_jobId, e.m_snapData, e.m_snapCopy,
                    e.m_sourceSnapJob, e.m_copyId);
    archorder::NewestJobFirst(files);
    ORA_LOG(3, op.Signature(), "After reversing");
    // After the reorder the entries are logged at the lower level 3, so the final order shows up
    // in logs that omit the level-7 "before" listing.
    if (logwriter::Writes(3))
        for (const ArchFileListByTimeElement_t& e : files)
            ORA_LOG(3, op.Signature(), format, e.m_archFileId, e.m_name, e.m_jobId, e.m_snapData, e.m_snapCopy,
                    e.m_sourceSnapJob, e.m_copyId);
    return 0;
}
