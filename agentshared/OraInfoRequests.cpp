#include "agentshared/OraInfoRequests.h"

#include <cstdarg>
#include <new>

#include "agentshared/OraInfoText.h"
#include "common/ShownText.h"
#include "event/EvEvent.h"
#include "job/OraJobObject.h"
#include "jobmgr/KYBkpJobClient.h"
#include "orainfo/ClOraInfo.h"

namespace {

const char* OrEmpty(const char* text) { return text ? text : ""; }

}  // namespace

OraInfoRequests::OraInfoRequests(const FirstError::Holder& errors, std::string& infoReturn, char*& oraError)
    : m_errors(errors), m_infoReturn(infoReturn), m_oraError(oraError)
{}

int OraInfoRequests::Fail(const char* tag, bool raise, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int answer = FirstError::Record(m_errors, tag, raise, format, args);
    va_end(args);
    return answer;
}

int OraInfoRequests::MakeErrorBuffer(const char* tag)
{
    if (m_oraError)
        return 0;
    m_oraError = new (std::nothrow) char[c_errorSize];
    if (!m_oraError)
        return Fail(tag, true, "Memory allocation for m_oraError failed");
    m_oraError[0] = '\0';
    return 0;
}

int OraInfoRequests::Ask(ClOraInfo& info, const std::string& request, const char* tag, FailureText failure)
{
    m_errors.log.Debug(tag, "GetInfo(oraObjNameList=[%s])\n", ShownText::Of(request).c_str());
    if (MakeErrorBuffer(tag) != 0)
        return -1;
    m_infoReturn.clear();
    if (info.GetInfo(request, m_infoReturn, nullptr, nullptr, m_oraError, nullptr) != 0) {
        const int64_t code = info.GetOraErrCode();
        OraInfoText::ReportOraError(m_errors.jobObject ? m_errors.jobObject->GetJobObject() : nullptr, code);
        if (failure == eScnTime)
            return Fail(tag, false, "GetInfo() failed inf.GetOraErrCode()=%ld erroraInfoReturn=[%s]\toraError=[%s]",
                        static_cast<long>(code), ShownText::Of(m_infoReturn).c_str(),
                        ShownText::Of(m_oraError).c_str());
        return Fail(tag, false, "GetInfo() failed: inf.GetOraErrCode()=%ld erroraInfoReturn=[%s] oraError=[%s]",
                    static_cast<long>(code), ShownText::Of(m_infoReturn).c_str(), ShownText::Of(m_oraError).c_str());
    }
    m_errors.log.DebugLvl(tag, 2, "GetInfo(m_oraInfoReturn=[%s] m_oraError=[%s])\n",
                          ShownText::Of(m_infoReturn).c_str(), ShownText::Of(m_oraError).c_str());
    return 0;
}

int OraInfoRequests::ScnTime(ClOraInfo& info, const std::string& scn, const char* tag, bool& answered)
{
    answered = false;
    if (scn.empty())
        m_errors.log.DebugLvl(tag, 2, "SCN is empty");
    std::string request;
    if (!OraInfoText::BackupTimeRequest(scn, request))
        return Fail(tag, false, "SCN [%s] is not a number; no request sent", ShownText::Of(scn).c_str());
    if (Ask(info, request, tag, eScnTime) != 0)
        return -1;
    if (m_infoReturn.empty()) {
        m_errors.log.Debug(tag,
                           "GetInfo() returned empty result, inf.GetOraErrCode()=%ld erroraInfoReturn=[%s] "
                           "oraError=[%s]",
                           static_cast<long>(info.GetOraErrCode()), ShownText::Of(m_infoReturn).c_str(),
                           ShownText::Of(m_oraError).c_str());
        return 0;
    }
    answered = true;
    return 0;
}

int OraInfoRequests::ArchDate(ClOraInfo& info, const std::string& request, const std::string& lastArchName,
                              const char* tag, bool browse, const std::function<int(unsigned long)>& tellRequester,
                              std::string& answer)
{
    if (MakeErrorBuffer(tag) != 0)
        return -1;
    m_errors.log.Debug(tag, "Calling GetArchFileBkupDate with archFileName=%s", ShownText::Of(lastArchName).c_str());
    if (info.GetArchFileBkupDate(request, answer, m_oraError) != 0) {
        const int64_t code = info.GetOraErrCode();
        if (browse && code != 0 && tellRequester(static_cast<unsigned long>(code)) != 0)
            m_errors.log.Debug(tag, "SendBrowseErrToOA() failed.");
        return Fail(tag, true, "GetArchFileBkupDate() failed: archDate=[%s] oraError=[%s]",
                    ShownText::Of(answer).c_str(), ShownText::Of(OrEmpty(m_oraError)).c_str());
    }
    m_errors.log.Debug(tag, "Returned GetArchFileBkupDate=[%s]", ShownText::Of(answer).c_str());
    return 0;
}

int OraInfoRequests::Level(ClOraInfo& info, const char* archFileName, const char* tag, int& level)
{
    if (!archFileName || !*archFileName)
        return 0;
    std::string request;
    if (!OraInfoText::LevelRequest(archFileName, request))
        return Fail(tag, true, "Archive file name [%s] holds a quote; no request sent",
                    ShownText::Of(archFileName).c_str());
    if (MakeErrorBuffer(tag) != 0)
        return -1;
    m_errors.log.Debug(tag, "Calling GetArchFileBkupLevel with archFileName=%s", ShownText::Of(archFileName).c_str());
    std::string answer;
    if (info.GetArchFileBkupLevel(request, answer, m_oraError) != 0)
        return Fail(tag, true, "GetArchFileBkupLevel() failed: bkupLevel=[%s] oraError=[%s]",
                    ShownText::Of(answer).c_str(), ShownText::Of(OrEmpty(m_oraError)).c_str());
    m_errors.log.Debug(tag, "Returned GetArchFileBkupLevel=[%s]", ShownText::Of(answer).c_str());
    if (!answer.empty()) {
        level = OraInfoText::ReadLevel(answer);
        m_errors.log.Debug(tag, " backup level for arch file = %s is %d", ShownText::Of(archFileName).c_str(), level);
    }
    return 0;
}

int OraInfoRequests::HandOver(const char* tag, std::string parameters)
{
    OraJobObject* job = m_errors.jobObject;
    if (!job)
        return 0;
    job->setOraBackupParameters(&parameters[0]);
    if (!job->updateInfo(false))
        return Fail(tag, true, "m_jobObject->updateInfo() failed");
    return 0;
}

int OraInfoRequests::ConvertLevel(const char* tag, const std::string& firstArchName,
                                  const std::function<int(int&)>& rmanLevel)
{
    OraJobObject* job = m_errors.jobObject;
    const bool convert = OraInfoText::ConvertLevelAsked();
    m_errors.log.DebugLvl(tag, 2, "KYGlobalParam=[%d], to change RmanBackupLevel for third party single jobid %s",
                          convert ? 1 : 0, ShownText::Of(firstArchName).c_str());
    bool incremental = false;
    if (convert) {
        int level = 0;
        if (rmanLevel(level) != 0)
            return -1;
        incremental = level > 0;
    } else {
        std::string value;
        if (OraInfoText::EnvAsksIncremental(value) && job) {
            m_errors.log.DebugLvl(tag, 2, "changeBkpLevelTo INCR as KyOraBkpLvl is set to %s",
                                  ShownText::Of(value).c_str());
            incremental = true;
        }
    }
    if (!incremental || !job)
        return 0;
    job->changeBkpLevelTo(KYBKPLEVEL_INCR);
    if (!job->updateInfo(false))
        return Fail(tag, true, "m_jobObject->updateInfo() failed");
    return 0;
}
