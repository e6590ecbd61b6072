/*
 * Finds out whether a backup job is an Oracle image copy and, if so, loads its RMAN tag and
 * database content into the context. With no job id given, the archive manager's file list for
 * this client, instance and subclient up to now picks the newest snapshot-flagged job, and that id
 * is written back through the reference. A metadata reader for that job looks for the tag first in
 * the job's own container and then in the older index container. The content is read from
 * whichever container the last tag read used. A missing previous backup comes back as Unreported,
 * and read errors other than a missing key or container come back as Failure.
 */
#include "context/OraBaseContext.h"

#include <memory>
#include <new>
#include <string>

#include "armgr/ArMgrClientAPI.h"
#include "common/ArchDataTypes.h"
#include "common/MakeString.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "context/OperationFailures.h"
#include "event/EvEvent.h"
#include "index/CJobInfoMetadataReaderManager.h"
#include "util/KyTime.h"

namespace {

// Supplies the debug tag and builds each Unreported and Failure result that
// CheckForImageCopyTagOnJob returns.
const OperationFailures
    c_imageCopy("OraBaseContext::CheckForImageCopyTagOnJob",
                "TAVError OraBaseContext::CheckForImageCopyTagOnJob(long long&, unsigned int, unsigned int)");

// Each container is read with its own flags: the job container with c_readFlagsJob and the index
// container with c_readFlagsIndex. The pair travels together through container and readFlags
// below.
const char* const c_containerJob = "OracleImageCopy";
const char* const c_containerIndex = "OraImageCopyInfo/OracleImageCopy";
const int c_readFlagsJob = 2;
const int c_readFlagsIndex = 1;
const char* const c_keyTag = "RmanImageCopyTag";
const char* const c_keyContent = "OraDatabaseContent";
const int c_readerOption = 47;
// The system errors with which the data mover says "no such value".
const int c_errNoSuchKey = 2;
const int c_errNoContainer = 1168;

const char* const c_noPreviousBackup = "No previous backup found";

// With a detail record its errNo is used. Without one, the negated error code is used, which
// matches c_errNoSuchKey or c_errNoContainer only when the code is their negative.
int ErrNo(const CXqError& error) { return error.Detail() ? error.Detail()->errNo : -error.GetErrorCode(); }

std::string ErrorText(const CXqError& error) { return error.Detail() ? error.Detail()->message : error.AsString(); }

// True for a missing key or a missing container, the two outcomes treated as an absent value
// rather than a failed read.
bool IsNoSuchValue(const CXqError& error) { return ErrNo(error) == c_errNoSuchKey || ErrNo(error) == c_errNoContainer; }

}  // namespace

TAVError OraBaseContext::CheckForImageCopyTagOnJob(long long& jobId, unsigned int fendralId, unsigned int appId)
{
    ORA_DEBUG(Ev(), c_imageCopy.Tag(), "Enter");
    // Only a zero jobId starts the search. A caller's non-zero id skips it, and a negative one
    // then meets the check for ids below one.
    if (jobId == 0) {
        GetArchFileListByTimeArgs_t query;
        query.m_appId = static_cast<int32_t>(GetSubclientId());
        query.m_instanceId = static_cast<int32_t>(GetInstanceId());
        query.m_appType = static_cast<int32_t>(GetAppType());
        query.m_clientId = static_cast<int32_t>(GetClientId());
        query.m_dataType = archtype::c_data;
        query.m_beforeTime = KyGetTime();
        ORA_DEBUG(Ev(), c_imageCopy.Tag(), " Querying last job for instance=%ld clientId=%u subClient=%ld",
                  GetInstanceId(), GetClientId(), GetSubclientId());
        GetArchFileListByTimeRet_t answer;
        ArMgrClientAPI archiveManager;
        const int result = archiveManager.getArchFileListByTime(&query, &answer);
        // Result 1, or success with an empty list, both mean nothing was backed up before now.
        if (result == 1 || (result == 0 && answer.m_files.empty())) {
            ORA_DEBUG(Ev(), c_imageCopy.Tag(), "%s", c_noPreviousBackup);
            return c_imageCopy.Unreported(ORA_MAKE_STRING("%s", c_noPreviousBackup));
        }
        if (result != 0) {
            ORA_DEBUG(Ev(), c_imageCopy.Tag(),
                      "getArchFileListByTime(appId=%d,clientId=%d,instanceId=%d,appType=%d,dataType=%d,beforeTime=%lu "
                      "failed",
                      query.m_appId, query.m_clientId, query.m_instanceId, query.m_appType, query.m_dataType,
                      static_cast<unsigned long>(query.m_beforeTime));
            // Raised: a query that failed is no "no previous backup", and a
            // restore would not learn that it reads an image copy.
            return c_imageCopy.Failure(ORA_MAKE_STRING("Error getting archive file list ArchMgr"));
        }
        // Keeps the largest job id among files flagged as snapshot data, snapshot copy or source
        // snapshot job. jobId is still zero here, so with no flagged file it stays zero and the
        // check below reports no previous backup. Example: flagged files of jobs 40 and 52 and an
        // unflagged one of job 60 give 52.
        for (const ArchFileListByTimeElement_t& file : answer.m_files)
            if ((file.m_snapData || file.m_snapCopy || file.m_sourceSnapJob) && file.m_jobId > jobId)
                jobId = file.m_jobId;
        ORA_DEBUG(Ev(), c_imageCopy.Tag(), "Found previous JobId %lld", jobId);
    }
    // A zero fendralId or appId falls back to the context's own fendral and subclient ids.
    if (fendralId == 0)
        fendralId = static_cast<unsigned int>(GetFendralId());
    if (appId == 0)
        appId = static_cast<unsigned int>(GetSubclientId());
    if (jobId < 1)
        return c_imageCopy.Unreported(ORA_MAKE_STRING("%s", c_noPreviousBackup));

    // The reader is tied to this context's current job and reads the metadata of the found jobId.
    // Because of nothrow, a failed allocation gives a null pointer, which becomes a Failure.
    std::unique_ptr<CJobInfoMetadataReaderManager> reader(
        new (std::nothrow) CJobInfoMetadataReaderManager(GetBkpIndexMangledQH(), static_cast<uint32_t>(GetJobId()),
                                                         static_cast<uint32_t>(jobId), fendralId, appId, 0, 0));
    if (!reader)
        return c_imageCopy.Failure(ORA_MAKE_STRING("Error reaching Quayhost to check ImageCopyTag set or not"));
    reader->SetOption(c_readerOption);

    const char* container = c_containerJob;
    int readFlags = c_readFlagsJob;
    std::string tag;
    // An empty tag from a successful read still counts as not found below.
    CXqError error = reader->GetValueForKey(container, c_keyTag, tag, readFlags);
    if (error.IsError()) {
        ORA_DEBUG(Ev(), c_imageCopy.Tag(), "Error getting <%s> from RFC: [%s]:errno %d", c_keyTag, ErrorText(error),
                  ErrNo(error));
        ORA_DEBUG(Ev(), c_imageCopy.Tag(), "Next, try to get from Index (Old way)");
        // Kept so that the job container's error can be reported when the index read only says the
        // value is absent.
        const CXqError jobRead = error;
        container = c_containerIndex;
        readFlags = c_readFlagsIndex;
        error = reader->GetValueForKey(container, c_keyTag, tag, readFlags);
        if (!error.IsError()) {
            ORA_DEBUG(Ev(), c_imageCopy.Tag(), "Value for key %s retrived from container %s", c_keyTag, container);
            ORA_DEBUG(Ev(), c_imageCopy.Tag(), "JobId %lld has Tag %s", jobId, tag);
        } else {
            ORA_DEBUG(Ev(), c_imageCopy.Tag(), "error [%s]:errno %d ", ErrorText(error), ErrNo(error));
            // The old place holding no tag tells nothing when the job's own
            // place could not be read: the tag may be there, unread.
            if (IsNoSuchValue(error) && !IsNoSuchValue(jobRead))
                error = jobRead;
            // After the swap, a Failure is raised unless both reads point to an absent value.
            // Example: job read errno 5 and index errno 2 give a Failure carrying errno 5, while
            // errno 2 from both leaves an empty tag.
            if (!IsNoSuchValue(error))
                return c_imageCopy.Failure(
                    ORA_MAKE_STRING("Error reading ImageCopyTag from Index and RFC on Quayhost:%s", ErrorText(error)));
            ORA_DEBUG(Ev(), c_imageCopy.Tag(), "Tag not found, not an Image Copy job");
            tag.clear();
        }
    }

    if (tag.empty()) {
        ORA_DEBUG(Ev(), c_imageCopy.Tag(), "Value for key %s NOT retrived from container %s", c_keyTag, container);
    } else {
        SetImageCopyTag(tag);
        // Only a restore turns a found tag into the image copy flag. In other modes the tag is
        // stored and the flag keeps its prior value, so the content read below can still run when
        // no tag was found.
        if ((GetJobMode() & eJmRestore) && !IsImageCopyBkp())
            SetImageCopyBkp(true);
    }

    if (IsImageCopyBkp()) {
        std::string content;
        // container and readFlags name the last container tried for the tag. That is the job
        // container if its read succeeded, otherwise the index container, even when neither held
        // the tag.
        error = reader->GetValueForKey(container, c_keyContent, content, readFlags);
        if (!error.IsError()) {
            Priv().m_imageCopyDbContentXml = content;
            ORA_DEBUG(Ev(), c_imageCopy.Tag(), "Found ImageCopy Content = [%s]", content);
        } else {
            ORA_DEBUG(Ev(), c_imageCopy.Tag(),
                      "ImageCopy OraDatabaseContent download from Index failed. This may affect partial restores "
                      "from Image Copy:%s",
                      ErrorText(error));
            // Content the job does not hold is no failure; content that could
            // not be read would leave a partial restore without its file list.
            if (ErrNo(error) != c_errNoSuchKey && ErrNo(error) != c_errNoContainer)
                return c_imageCopy.Failure(
                    ORA_MAKE_STRING("ImageCopy OraDatabaseContent download from Index failed. This may "
                                    "affect partial restores from Image Copy:%s",
                                    ErrorText(error)));
        }
    }
    return TAVError::Success();
}
