#include "legacy/OraAgentBase.h"

#include <ctime>
#include <string>

#include "agentshared/AgentWords.h"
#include "agentshared/RmanNaming.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "common/StringTrim.h"
#include "event/EvEvent.h"
#include "util/KyTime.h"

namespace {

using agentword::c_customPieceFormatValue;

const char* const c_tagTag = "OraAgentBase::ParseRmanTagFormat";
const char* const c_pieceTag = "OraAgentBase::BackupPieceFormat";
const int c_dstUnknown = -1;

}  // namespace

void OraAgentBase::ParseRmanTagFormat(std::string& tag, const long long& time, const bool& clientTime)
{
    RmanNaming::TagValues values;
    values.dataPhase = m_dataBackup;
    // An empty SID still names the instance: its token goes from the tag.
    values.hasSid = m_oraSID != nullptr;
    if (values.hasSid)
        values.sid = m_oraSID;
    values.backupLevel = m_backupLevel;
    values.fendralId = m_initArgs.fdId;
    // The "-a" application id stands for the subclient.
    values.subclientId = m_initArgs.appId;
    values.jobId = clientTime ? m_snapJobId : m_initArgs.jobId;
    RmanNaming::ExpandTag(tag, values, time, clientTime, Ev(), c_tagTag);
}

void OraAgentBase::ParseRmanTagFormat(std::string& tag, const long long& time) { ParseRmanTagFormat(tag, time, false); }

void OraAgentBase::BackupPieceFormat(std::string& format, bool view)
{
    if (RmanNaming::PieceFormatDisabled(view)) {
        ORA_DEBUG_LVL(Ev(), c_pieceTag, 2, "Backup piece format is disabled by configuration");
        return;
    }
    // The older executables take a configured format exactly as written: its
    // markers are theirs to resolve, and an empty one names no format at all.
    std::string custom;
    if (RmanNaming::ReadPieceSetting(c_customPieceFormatValue, view, custom)) {
        ORA_DEBUG(Ev(), c_pieceTag, "Using custom backup piece format [%s] ", custom);
        StringTrim(custom, format);
        return;
    }
    format = RmanNaming::DefaultPieceFormat(m_preview, m_snapToTape ? m_snapJobId : m_initArgs.jobId);
    ORA_DEBUG(Ev(), c_pieceTag, "Using backup piece format [%s] ", format);
}

long long OraAgentBase::GetTimeShiftSecs()
{
    const int64_t now = KyGetTime();
    struct tm fields = {};
    if (!KY_gmtime(&now, &fields))
        return 0;
    // The UTC fields read back as local time: the difference is the shift.
    fields.tm_isdst = c_dstUnknown;
    const time_t asLocal = std::mktime(&fields);
    if (asLocal == static_cast<time_t>(-1))
        return 0;
    return static_cast<long long>(now - static_cast<int64_t>(asLocal));
}
