#include "legacy/OraAgentBase.h"

#include <cstring>
#include <new>
#include <string>

#include "agent/OraInfoText.h"
#include "event/EvEvent.h"
#include "job/OraJobObject.h"
#include "orainfo/ClOraInfo.h"

namespace {

const char* const c_postTag = "::PostBrowse";
const char* const c_browseInitTag = "::BrowseInit";
const char* const c_scnTag = "::GetBackupTimeForSCN";
const char* const c_completionTag = "::GetBackupCompletionTime";
const char* const c_levelTag = "::GetRmanBackupLevel";

const size_t c_parametersSize = 128;
const size_t c_snapshotDateSize = 513;
const uint32_t c_appTypeRac = 80;

std::string OrEmpty(const char* text) { return text ? text : ""; }

}  // namespace

int OraAgentBase::AllocateOraError(const char* tag)
{
    if (m_oraError)
        return 0;
    m_oraError = new (std::nothrow) char[c_oraErrorSize];
    if (!m_oraError)
        return SetFirstErr(tag, true, "Memory allocation for m_oraError failed");
    m_oraError[0] = '\0';
    return 0;
}

bool OraAgentBase::SetArchFileBkupDate(const std::string& date, size_t size)
{
    char* text = new (std::nothrow) char[size];
    if (!text)
        return false;
    std::strncpy(text, date.c_str(), size - 1);
    text[size - 1] = '\0';
    delete[] m_archFileBkupDate;
    m_archFileBkupDate = text;
    return true;
}

int OraAgentBase::PostBrowse()
{
    Ev().DebugLvl(c_postTag, 2, "new ClOraInfo");
    if (!m_oraUser)
        InitParameters();
    ClOraInfo info;
    if (m_snap && m_archFileBkupDate)
        return 0;
    if (!m_oraUser)
        return SetFirstErr(c_postTag, true, "The instance's Oracle properties could not be loaded");

    OraInfoText::EnvLists env;
    std::string user = m_oraUser;
    if (BrowseInit(&info, &user[0], env.names, env.values) != 0)
        return -1;

    OraInfoText::BackupKind kind;
    kind.rac = m_initArgs.appType == c_appTypeRac;
    kind.snapshot = m_snap;
    kind.logOnly = m_logsBackup && !m_snap;
    const std::string request = OraInfoText::LegacyNextChangeRequest(kind);
    Ev().Debug(c_postTag, "GetInfo(oraObjNameList=[%s])\n", request.c_str());
    if (AllocateOraError(c_postTag) != 0)
        return -1;
    m_oraInfoReturn.clear();
    if (info.GetInfo(request, m_oraInfoReturn, nullptr, nullptr, m_oraError, nullptr) != 0) {
        const int64_t code = info.GetOraErrCode();
        OraInfoText::ReportOraError(GetJobObject(), code);
        return SetFirstErr(c_postTag, false,
                           "GetInfo() failed: inf.GetOraErrCode()=%ld erroraInfoReturn=[%s] oraError=[%s]",
                           static_cast<long>(code), m_oraInfoReturn.c_str(), m_oraError);
    }
    Ev().DebugLvl(c_postTag, 2, "GetInfo(m_oraInfoReturn=[%s] m_oraError=[%s])\n", m_oraInfoReturn.c_str(), m_oraError);
    const std::string nextChange = m_oraInfoReturn;

    if (kind.logOnly) {
        if (!kind.rac && nextChange.empty()) {
            Ev().Debug(c_postTag, "Next SCN is empty");
        } else {
            std::string date;
            if (GetBackupTimeForSCN(date, &info, false, kind.rac ? std::string() : nextChange) != 0)
                return SetFirstErr(c_postTag, false, "GetBackupTimeForSCN() failed");
            if (!date.empty() && !SetArchFileBkupDate(date, date.size() + 1))
                return SetFirstErr(c_postTag, true, "Memory allocation for m_archFileBkupDate failed");
        }
    } else if (GetBackupCompletionTime(&info, false) != 0) {
        return SetFirstErr(c_postTag, false, "GetBackupCompletionTime() failed");
    }

    if (m_archFileBkupDate && *m_archFileBkupDate) {
        Ev().Debug(c_postTag, "setOraBackupParameters(m_archFileBkupDate=[%s],nextChange=[%s])...", m_archFileBkupDate,
                   nextChange.c_str());
        std::string parameters = OraInfoText::BackupParameters(m_archFileBkupDate, nextChange, c_parametersSize);
        if (m_jobObject) {
            m_jobObject->setOraBackupParameters(&parameters[0]);
            if (!m_jobObject->updateInfo(false))
                return SetFirstErr(c_postTag, true, "m_jobObject->updateInfo() failed");
        }
    }

    if (!m_firstArchFName || !*m_firstArchFName)
        return 0;
    const bool convert = OraInfoText::ConvertLevelAsked();
    Ev().DebugLvl(c_postTag, 2, "KYGlobalParam=[%d], to change RmanBackupLevel for third party single jobid %s",
                  convert ? 1 : 0, m_firstArchFName);
    bool incremental = false;
    if (convert) {
        m_backupLevel = 0;
        GetRmanBackupLevel(&info, m_firstArchFName);
        incremental = m_backupLevel > 0;
    } else {
        std::string value;
        if (OraInfoText::EnvAsksIncremental(value) && m_jobObject) {
            Ev().DebugLvl(c_postTag, 2, "changeBkpLevelTo INCR as KyOraBkpLvl is set to %s", value.c_str());
            incremental = true;
        }
    }
    if (incremental && m_jobObject) {
        m_jobObject->changeBkpLevelTo(KYBKPLEVEL_INCR);
        if (!m_jobObject->updateInfo(false))
            return SetFirstErr(c_postTag, true, "m_jobObject->updateInfo() failed");
    }
    return 0;
}

int OraAgentBase::BrowseInit(ClOraInfo* info, char* oraOSUser, char** names, char** values)
{
    Ev().Debug(c_browseInitTag, "Initialize0(oraUser[%s] oraHome=[%s] oraSID=[%s])\n", OrEmpty(m_oraUser).c_str(),
               OrEmpty(m_oraHome).c_str(), OrEmpty(m_oraSID).c_str());
    if (FillUnixEnv(names, values, nullptr, nullptr, nullptr) != 0)
        return SetFirstErr(c_browseInitTag, true, "FillUnixEnv() failed");
    if (info->Initialize0(m_oraHome, m_oraConnect, m_oraSID, oraOSUser, names, values, m_debug, m_event, true,
                          m_initArgs.version, nullptr) != 0)
        return -1;
    return 0;
}

int OraAgentBase::GetBackupTimeForSCN(std::string& date, ClOraInfo* info, bool unused, std::string scn)
{
    if (scn.empty())
        Ev().DebugLvl(c_scnTag, 2, "SCN is empty");
    std::string request;
    if (!OraInfoText::BackupTimeRequest(scn, request))
        return SetFirstErr(c_scnTag, false, "SCN [%s] is not a number; no request sent", scn.c_str());
    Ev().Debug(c_scnTag, "GetInfo(oraObjNameList=[%s])\n", request.c_str());
    if (AllocateOraError(c_scnTag) != 0)
        return -1;
    m_oraInfoReturn.clear();
    if (info->GetInfo(request, m_oraInfoReturn, nullptr, nullptr, m_oraError, nullptr) != 0) {
        const int64_t code = info->GetOraErrCode();
        OraInfoText::ReportOraError(GetJobObject(), code);
        return SetFirstErr(c_scnTag, false,
                           "GetInfo() failed inf.GetOraErrCode()=%ld erroraInfoReturn=[%s]\toraError=[%s]",
                           static_cast<long>(code), m_oraInfoReturn.c_str(), m_oraError);
    }
    Ev().DebugLvl(c_scnTag, 2, "GetInfo(m_oraInfoReturn=[%s] m_oraError=[%s])\n", m_oraInfoReturn.c_str(), m_oraError);
    if (m_oraInfoReturn.empty()) {
        Ev().Debug(c_scnTag,
                   "GetInfo() returned empty result, inf.GetOraErrCode()=%ld erroraInfoReturn=[%s] oraError=[%s]",
                   static_cast<long>(info->GetOraErrCode()), m_oraInfoReturn.c_str(), m_oraError);
        return 0;
    }
    // The older agent keeps the answer whole, a completion number included.
    date = m_oraInfoReturn;
    Ev().Debug(c_scnTag, "Backup Time[%s]", date.c_str());
    return 0;
}

int OraAgentBase::GetBackupCompletionTime(ClOraInfo* info, bool browse)
{
    if (m_snap && !browse && !m_snapToTape) {
        const std::string now = OraInfoText::LocalCtime();
        if (now.empty() || !SetArchFileBkupDate(now, c_snapshotDateSize))
            return SetFirstErr(c_completionTag, true, "Memory allocation for m_archFileBkupDate failed");
        return 0;
    }
    if (!m_lastArchFName || !*m_lastArchFName)
        return 0;
    std::string request;
    std::string refused;
    int count = 1;
    if (!OraInfoText::ArchDateRequest(nullptr, 0, m_lastArchFName, request, count, refused))
        return SetFirstErr(c_completionTag, true, "Archive file name [%s] holds a quote; no request sent",
                           refused.c_str());
    if (AllocateOraError(c_completionTag) != 0)
        return -1;
    Ev().Debug(c_completionTag, "Calling GetArchFileBkupDate with archFileName=%s", m_lastArchFName);
    std::string answer;
    if (info->GetArchFileBkupDate(request, answer, m_oraError) != 0) {
        const int64_t code = info->GetOraErrCode();
        if (browse && code != 0 && SendBrowseErrToOA(static_cast<unsigned long>(code), "") != 0)
            Ev().Debug(c_completionTag, "SendBrowseErrToOA() failed.");
        return SetFirstErr(c_completionTag, true, "GetArchFileBkupDate() failed: archDate=[%s] oraError=[%s]",
                           answer.c_str(), m_oraError);
    }
    Ev().Debug(c_completionTag, "Returned GetArchFileBkupDate=[%s]", answer.c_str());
    if (!SetArchFileBkupDate(answer, answer.size() + 1))
        return SetFirstErr(c_completionTag, true, "Memory allocation for m_archFileBkupDate failed");
    return 0;
}

int OraAgentBase::GetRmanBackupLevel(ClOraInfo* info, char* archFileName)
{
    if (!archFileName || !*archFileName)
        return 0;
    std::string request;
    if (!OraInfoText::LevelRequest(archFileName, request))
        return SetFirstErr(c_levelTag, true, "Archive file name [%s] holds a quote; no request sent", archFileName);
    if (AllocateOraError(c_levelTag) != 0)
        return -1;
    Ev().Debug(c_levelTag, "Calling GetArchFileBkupLevel with archFileName=%s", archFileName);
    std::string answer;
    if (info->GetArchFileBkupLevel(request, answer, m_oraError) != 0)
        return SetFirstErr(c_levelTag, true, "GetArchFileBkupLevel() failed: bkupLevel=[%s] oraError=[%s]",
                           answer.c_str(), m_oraError);
    Ev().Debug(c_levelTag, "Returned GetArchFileBkupLevel=[%s]", answer.c_str());
    if (!answer.empty()) {
        m_backupLevel = OraInfoText::ReadLevel(answer);
        Ev().Debug(c_levelTag, " backup level for arch file = %s is %d", archFileName, m_backupLevel);
    }
    return 0;
}
