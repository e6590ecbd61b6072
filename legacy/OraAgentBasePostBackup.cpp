/*
 * Gathers the facts the older agent reports after a backup. PostBrowse opens a ClOraInfo session
 * through BrowseInit and asks for the next change number. A log-only backup takes its date from
 * that number; other backups take it from the completion time of the last archived file.
 * PostBrowse then hands the date and the change number over as backup parameters and asks for the
 * RMAN level of the first archived file. Each question goes through an OraInfoRequests built per
 * call over m_oraInfoReturn and m_oraError, so each answer is read back from m_oraInfoReturn. The
 * date is kept in m_archFileBkupDate, which SetArchFileBkupDate replaces.
 */
#include "legacy/OraAgentBase.h"

#include <cstring>
#include <new>
#include <string>

#include "agentshared/OraInfoText.h"
#include "agentshared/ShownFirstError.h"
#include "appmgr/KYAppType.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "event/EvEvent.h"
#include "orainfo/ClOraInfo.h"

namespace {

const char* const c_postTag = "::PostBrowse";
const char* const c_browseInitTag = "::BrowseInit";
const char* const c_scnTag = "::GetBackupTimeForSCN";
const char* const c_completionTag = "::GetBackupCompletionTime";
const char* const c_levelTag = "::GetRmanBackupLevel";

// Size limit given for the parameters text that is handed over.
const size_t c_parametersSize = 128;
const size_t c_snapshotDateSize = 513;

// Turns a null pointer into an empty string for the log.
std::string OrEmpty(const char* text) { return text ? text : ""; }

}  // namespace

OraInfoRequests OraAgentBase::InfoRequests()
{
    return OraInfoRequests(FirstErrorHolder(), m_oraInfoReturn, m_oraError);
}

bool OraAgentBase::SetArchFileBkupDate(const std::string& date, size_t size)
{
    // size includes the terminator, and a longer date is cut to size-1 characters. The old text is
    // replaced only after the new one is allocated.
    char* text = new (std::nothrow) char[size];
    if (!text)
        return false;
    std::strncpy(text, date.c_str(), size - 1);
    text[size - 1] = '\0';
    OwnedTexts::Replace(m_archFileBkupDate, text);
    return true;
}

int OraAgentBase::PostBrowse()
{
    ORA_DEBUG_LVL(Ev(), c_postTag, 2, "new ClOraInfo");
    // Oracle parameters are loaded only when the user is not yet known.
    if (!m_oraUser)
        InitParameters();
    ClOraInfo info;
    // A snapshot that already has its backup date skips every query and succeeds.
    if (m_snap && m_archFileBkupDate)
        return 0;
    if (!m_oraUser)
        return ORA_FIRST_ERR(*this, c_postTag, true, "The instance's Oracle properties could not be loaded");

    OraInfoText::EnvLists env;
    // Copied because BrowseInit takes a writable char*.
    std::string user = m_oraUser;
    if (BrowseInit(&info, &user[0], env.names, env.values) != 0)
        return -1;

    OraInfoText::BackupKind kind;
    kind.rac = m_initArgs.appType == KY_APPTYPE_ORACLE_RAC;
    kind.snapshot = m_snap;
    kind.logOnly = m_logsBackup && !m_snap;
    const std::string request = OraInfoText::LegacyNextChangeRequest(kind);
    if (InfoRequests().Ask(info, request, c_postTag, OraInfoRequests::eNextChange) != 0)
        return -1;
    // Copied at once, since later requests overwrite m_oraInfoReturn.
    const std::string nextChange = m_oraInfoReturn;

    if (kind.logOnly) {
        // A non-RAC run with an empty next change keeps no date. A RAC run always asks, with an
        // empty change.
        if (!kind.rac && nextChange.empty()) {
            ORA_DEBUG(Ev(), c_postTag, "Next SCN is empty");
        } else {
            std::string date;
            if (GetBackupTimeForSCN(date, &info, false, kind.rac ? std::string() : nextChange) != 0)
                return ORA_FIRST_ERR(*this, c_postTag, false, "GetBackupTimeForSCN() failed");
            if (!date.empty() && !SetArchFileBkupDate(date, date.size() + 1))
                return ORA_FIRST_ERR(*this, c_postTag, true, "Memory allocation for m_archFileBkupDate failed");
        }
    } else if (GetBackupCompletionTime(&info, false) != 0) {
        return ORA_FIRST_ERR(*this, c_postTag, false, "GetBackupCompletionTime() failed");
    }

    // Parameters are handed over only when a date exists, whether it was found now or kept from
    // before.
    if (m_archFileBkupDate && *m_archFileBkupDate) {
        ORA_DEBUG(Ev(), c_postTag, "setOraBackupParameters(m_archFileBkupDate=[%s],nextChange=[%s])...",
                  m_archFileBkupDate, nextChange);
        std::string parameters = OraInfoText::BackupParameters(m_archFileBkupDate, nextChange, c_parametersSize);
        if (InfoRequests().HandOver(c_postTag, parameters) != 0)
            return -1;
    }

    if (!m_firstArchFName || !*m_firstArchFName)
        return 0;
    return InfoRequests().ConvertLevel(c_postTag, m_firstArchFName, [&](int& level) {
        // Reset so that a query that stores no level reports 0; the lambda gives ConvertLevel both
        // the answer code and the level.
        m_backupLevel = 0;
        const int answer = GetRmanBackupLevel(&info, m_firstArchFName);
        level = m_backupLevel;
        return answer;
    });
}

int OraAgentBase::BrowseInit(ClOraInfo* info, char* oraOSUser, char** names, char** values)
{
    ORA_DEBUG(Ev(), c_browseInitTag, "Initialize0(oraUser[%s] oraHome=[%s] oraSID=[%s])\n", OrEmpty(m_oraUser),
              OrEmpty(m_oraHome), OrEmpty(m_oraSID));
    // The environment lists are filled before Initialize0, which receives them.
    if (FillUnixEnv(names, values, nullptr, nullptr, nullptr) != 0)
        return ORA_FIRST_ERR(*this, c_browseInitTag, true, "FillUnixEnv() failed");
    if (info->Initialize0(m_oraHome, m_oraConnect, m_oraSID, oraOSUser, names, values, m_debug, m_event, true,
                          m_initArgs.version, nullptr) != 0)
        return -1;
    return 0;
}

int OraAgentBase::GetBackupTimeForSCN(std::string& date, ClOraInfo* info, bool unused, std::string scn)
{
    bool answered = false;
    if (InfoRequests().ScnTime(*info, scn, c_scnTag, answered) != 0)
        return -1;
    // No answer is not a failure: date keeps what the caller passed in.
    if (!answered)
        return 0;
    // The older agent keeps the answer whole, a completion number included.
    date = m_oraInfoReturn;
    ORA_DEBUG(Ev(), c_scnTag, "Backup Time[%s]", date);
    return 0;
}

int OraAgentBase::GetBackupCompletionTime(ClOraInfo* info, bool browse)
{
    // Outside browse and snap-to-tape, a snapshot takes the current local time as its date, with
    // no query.
    if (m_snap && !browse && !m_snapToTape) {
        const std::string now = OraInfoText::LocalCtime();
        if (now.empty() || !SetArchFileBkupDate(now, c_snapshotDateSize))
            return ORA_FIRST_ERR(*this, c_completionTag, true, "Memory allocation for m_archFileBkupDate failed");
        return 0;
    }
    // Without a last archived file there is nothing to date, so the call succeeds.
    if (!m_lastArchFName || !*m_lastArchFName)
        return 0;
    std::string request;
    std::string refused;
    int count = 1;
    // A file name that holds a quote is refused before any request is sent.
    if (!OraInfoText::ArchDateRequest(nullptr, 0, m_lastArchFName, request, count, refused))
        return ORA_FIRST_ERR(*this, c_completionTag, true, "Archive file name [%s] holds a quote; no request sent",
                             refused);
    std::string answer;
    // ArchDate gets a callback that sends a failure code to OA as a browse error with empty text.
    if (InfoRequests().ArchDate(
            *info, request, m_lastArchFName, c_completionTag, browse,
            [this](unsigned long code) { return SendBrowseErrToOA(code, ""); }, answer) != 0)
        return -1;
    if (!SetArchFileBkupDate(answer, answer.size() + 1))
        return ORA_FIRST_ERR(*this, c_completionTag, true, "Memory allocation for m_archFileBkupDate failed");
    return 0;
}

int OraAgentBase::GetRmanBackupLevel(ClOraInfo* info, char* archFileName)
{
    return InfoRequests().Level(*info, archFileName, c_levelTag, m_backupLevel);
}
