/*
 * Builds RMAN tag and backup-piece format strings from the job context. ParseRmanTagFormat gathers
 * the SID, level, client and job ids into TagValues and lets RmanNaming expand the tag in place.
 * BackupPieceFormat prefers a custom format read from the context's registry section and otherwise
 * takes RmanNaming's default. No format is chosen at all when configuration disables it. For piece
 * names, a snap-to-tape job uses its snapshot job's id.
 */
#include "agent/OraAgentBase20.h"

#include <string>

#include "agentshared/AgentWords.h"
#include "agentshared/RmanNaming.h"
#include "common/LogWriter.h"
#include "common/OracleProp_t.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "event/EvEvent.h"
#include "info/KYPlatformInfo.h"

namespace {

using agentword::c_customPieceFormatValue;

const char* const c_tagTag = "OraAgentBase20::ParseRmanTagFormat";
const char* const c_pieceTag = "OraAgentBase20::BackupPieceFormat";
const char* const c_customTag = "OraAgentBase20::GetCustomBackupPieceFormat";

typedef OraBaseContext C;

// The job id a backup names its pieces after: a snap-to-tape copy takes its snapshot job's.
long long PieceJobId(const OraBaseContext& ctx)
{
    return (ctx.GetJobMode() & C::eJmSnapToTape) ? ctx.GetSnapJobId() : ctx.GetJobId();
}

}  // namespace

void OraAgentBase20::ParseRmanTagFormat(std::string& tag, const long long& time, const bool& clientTime)
{
    OraBaseContext& ctx = *m_context;
    RmanNaming::TagValues values;
    values.dataPhase = (ctx.GetJobMode() & C::eJmDataPhase) != 0;
    const OracleProp_t* prop = ctx.GetOracleProp();
    // The SID is copied only when the property exists and the SID is not empty; otherwise hasSid
    // stays false.
    values.hasSid = prop && !prop->m_sid.empty();
    if (values.hasSid)
        values.sid = prop->m_sid;
    values.backupLevel = ctx.GetBkpLevel();
    values.fendralId = ctx.GetFendralId();
    values.subclientId = ctx.GetSubclientId();
    // Client-time tags take the snapshot job id; all others take the current job id.
    values.jobId = clientTime ? ctx.GetSnapJobId() : ctx.GetJobId();
    RmanNaming::ExpandTag(tag, values, time, clientTime, Ev(), c_tagTag);
}

void OraAgentBase20::ParseRmanTagFormat(std::string& tag, const long long& time)
{
    ParseRmanTagFormat(tag, time, false);
}

std::string OraAgentBase20::GetCustomBackupPieceFormat(boost::shared_ptr<OraBaseContext> context)
{
    std::string format;
    // A null context or a missing registry value gives an empty string, and BackupPieceFormat then
    // falls back to the default format.
    if (!context || !KYPlatformInfo().getStringTrim(context->GetRegSectionName(), c_customPieceFormatValue, format))
        return std::string();
    ORA_LOG(0, c_customTag, "Using custom backup peice format:%s", format);
    // Preview jobs get the custom format with its job-id markers left unreplaced.
    if (context->GetJobMode() & C::eJmPreview)
        return format;
    return RmanNaming::ReplaceJobIdMarkers(format, PieceJobId(*context));
}

void OraAgentBase20::BackupPieceFormat(std::string& format, bool view)
{
    // When disabled, the caller's format string is left exactly as passed in.
    if (RmanNaming::PieceFormatDisabled(view)) {
        ORA_DEBUG_LVL(Ev(), c_pieceTag, 2, "Backup piece format is disabled by configuration");
        return;
    }
    format = GetCustomBackupPieceFormat(m_context);
    if (!format.empty()) {
        ORA_LOG(0, c_pieceTag, "Using backup piece format [%s] ", format);
        return;
    }
    const OraBaseContext& ctx = *m_context;
    format = RmanNaming::DefaultPieceFormat((ctx.GetJobMode() & C::eJmPreview) != 0, PieceJobId(ctx));
    ORA_DEBUG_LVL(Ev(), c_pieceTag, 2, "Using backup piece format [%s] ", format);
}
