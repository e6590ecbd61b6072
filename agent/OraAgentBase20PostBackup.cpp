/*
 * Queries Oracle through ClOraInfo after a backup and records what it learns in the job context
 * and reports. DoPostBackupBrowse decides from the job mode whether PostBrowse runs at all.
 * PostBrowse loads the Oracle properties, opens a browse as the Oracle OS user and asks for the
 * next change. It then derives either the archive-log backup date from that change or the backup
 * completion time, and fetches the control-file backup piece. When an archive backup date exists,
 * it updates the job XML and hands over the backup parameters, and an OSC disk log phase also runs
 * its post action. Command-id runs finally convert the first archive file's RMAN level.
 */
#include "agent/OraAgentBase20.h"

#include <string>
#include <vector>

#include "agentshared/OraInfoText.h"
#include "agentshared/ShownFirstError.h"
#include "appmgr/KYAppType.h"
#include "appmgr/OracleInstance.h"
#include "common/OracleProp_t.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "event/EvEvent.h"
#include "job/OraJobObject.h"
#include "orainfo/ClOraInfo.h"

namespace {

const char* const c_doPostTag = "DoPostBackupBrowse";
const char* const c_postTag = "::PostBrowse";

const size_t c_parametersSize = 1024;
const size_t c_archNameSize = 1024;

typedef OraBaseContext C;

}  // namespace

int OraAgentBase20::DoPostBackupBrowse()
{
    // Without a context the job mode cannot be read, so the call is reported as a failed
    // PostBrowse.
    if (!m_context) {
        ORA_ERROR(Ev(), c_doPostTag, "No job context to report on");
        return ORA_FIRST_ERR(*this, c_doPostTag, true, "PostBrowse() failed");
    }
    const unsigned long long mode = m_context->GetJobMode();
    // Snap-to-tape is tested first, so a snap-to-tape backup returns 0 even though it also carries
    // the backup flag.
    if (mode & C::eJmSnapToTape)
        return 0;
    if (!(mode & C::eJmBackup))
        return 0;
    if (PostBrowse() != 0)
        return ORA_FIRST_ERR(*this, c_doPostTag, true, "PostBrowse() failed");
    return 0;
}

int OraAgentBase20::PostBrowse()
{
    ORA_DEBUG_LVL(Ev(), c_postTag, 2, "new ClOraInfo");
    if (LoadOracleProp(c_postTag) != 0)
        return -1;
    OraBaseContext& ctx = *m_context;
    ClOraInfo info;
    const unsigned long long mode = ctx.GetJobMode();
    // A snapshot job that already has an archive backup date skips every Oracle query and returns
    // 0.
    if ((mode & C::eJmSnapshot) && !ctx.GetArchFileBkpDate().empty())
        return 0;

    OraInfoText::EnvLists env;
    std::string user = ctx.GetOracleProp()->m_oraOSUser;
    // The OS user is copied into a local string so that the writable pointer given to BrowseInit
    // points into the copy, not into the stored property.
    if (BrowseInit(&info, &user[0], env.names, env.values) != 0)
        return -1;

    OraInfoText::BackupKind kind;
    kind.rac = ctx.GetAppType() == KY_APPTYPE_ORACLE_RAC;
    kind.snapshot = (mode & C::eJmSnapshot) != 0;
    // Only the logs phase of a non-snapshot job counts as log-only.
    kind.logOnly = (mode & C::eJmLogsPhase) && !kind.snapshot;
    kind.offline = (mode & C::eJmOffline) != 0;
    if (InfoRequests().Ask(info, OraInfoText::NextChangeRequest(kind), c_postTag, OraInfoRequests::eNextChange) != 0)
        return -1;
    // The next change; empty when Oracle gave none.
    const std::string nextChange = m_oraInfoReturn;

    if (kind.logOnly) {
        std::string date;
        unsigned long long time = 0;
        // A non-RAC job with no next change skips the SCN conversion. A RAC job always converts,
        // passing an empty SCN.
        if (!kind.rac && nextChange.empty()) {
            ORA_DEBUG(Ev(), c_postTag, "Next SCN is empty");
        } else {
            if (GetBackupTimeForSCN(date, time, &info, false, kind.rac ? std::string() : nextChange) != 0)
                return ORA_FIRST_ERR(*this, c_postTag, false, "GetBackupTimeForSCN() failed");
            // An empty date leaves any earlier archive backup date and completion time in place.
            if (!date.empty()) {
                ctx.SetArchFileBkpDate(date);
                ctx.SetBackupCompletionTime(static_cast<unsigned long>(time));
            }
        }
    } else if (GetBackupCompletionTime(&info, false) != 0) {
        return ORA_FIRST_ERR(*this, c_postTag, false, "GetBackupCompletionTime() failed");
    }

    // The piece goes into the job-details report and the stream metadata; a
    // request that failed would report a backup without its control file.
    if (GetCtrlFileBackupPiece(&info, false) != 0)
        return ORA_FIRST_ERR(*this, c_postTag, false, "GetCtrlFileBackupPiece() failed");

    // The date is read again because the log-only branch may just have set it. If it is empty, no
    // reporting follows.
    const std::string archFileBkpDate = ctx.GetArchFileBkpDate();
    const bool oscDiskLogs = (mode & C::eJmOscDiskBackup) && (mode & C::eJmLogsPhase);
    if (!archFileBkpDate.empty()) {
        ORA_DEBUG(Ev(), c_postTag, "setOraBackupParameters(m_archFileBkupDate=[%s],nextChange=[%s])...",
                  archFileBkpDate, nextChange);
        std::string parameters = OraInfoText::BackupParameters(archFileBkpDate, nextChange, c_parametersSize);
        // The NUL-terminated copy serves calls that take a char pointer; an empty next change is
        // passed as nullptr instead.
        std::vector<char> nextChangeText(nextChange.begin(), nextChange.end());
        nextChangeText.push_back('\0');
        // An OSC disk log run whose job id equals its subtask id, with private context data, skips
        // the XML update, the size update and the handover. It still runs the OSC post action
        // below.
        const bool oscSubTask = oscDiskLogs && ctx.GetContextPrivate() &&
                                static_cast<unsigned long long>(ctx.GetJobId()) == ctx.GetSubTaskId();
        if (!oscSubTask) {
            UpdateBackupJobXML(nextChange.empty() ? nullptr : nextChangeText.data());
            if (mode & C::eJmDataPhase) {
                if (OracleInstance* instance = ctx.GetOracleInstance())
                    instance->setLastBackupSize(ctx.GetMaxSize(), nullptr);
            }
            if (InfoRequests().HandOver(c_postTag, parameters) != 0)
                return -1;
        }
        if (oscDiskLogs)
            PostOSCLogBackupAction(nextChange.empty() ? nullptr : nextChangeText.data());
    }

    const std::string firstArchName = ctx.GetFirstArchFileName();
    // The level conversion runs only for command-id runs that know a first archive file.
    if (ctx.GetRunStatus() != eRunStatusCommandId || firstArchName.empty())
        return 0;
    return InfoRequests().ConvertLevel(c_postTag, firstArchName, [&](int& level) {
        // The level is reset to 0 so that the level read back reflects only what
        // GetRmanBackupLevel set. The name is cut to 1023 characters, so a 1500-character name
        // keeps its first 1023.
        m_context->SetBkpLevel(0);
        std::string name = firstArchName.substr(0, c_archNameSize - 1);
        const int answer = GetRmanBackupLevel(&info, &name[0]);
        level = m_context->GetBkpLevel();
        return answer;
    });
}
