/*
 * Sends a backup's follow-up requests to a ClOraInfo: the SCN time, the archive backup date and
 * the archive level. It then hands parameters and the backup level to the job object. Every
 * request shares one error buffer, allocated at first use and held through a reference to the
 * caller's pointer. Answers land in the caller's string, also held by reference. Request texts
 * come from OraInfoText, so an SCN that is not a number or a name holding a quote is refused
 * before anything is sent. Failures are recorded through the shared FirstError holder, and a
 * failed error-buffer allocation makes a request return -1.
 */
#include "agentshared/OraInfoRequests.h"

#include <cstdarg>
#include <new>

#include "agentshared/OraInfoText.h"
#include "agentshared/ShownFirstError.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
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

// The message is formatted once from the variable arguments. FirstError::Record's answer is
// returned as is.
int OraInfoRequests::Fail(const char* tag, bool raise, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int answer = FirstError::Record(m_errors, tag, raise, shown::FormatV(format, args));
    va_end(args);
    return answer;
}

// Allocated only once; a later call finds the pointer set and returns 0. The pointer belongs to
// the caller through the reference. Allocation uses nothrow, so a failure shows as null and is
// recorded with raise true.
int OraInfoRequests::MakeErrorBuffer(const char* tag)
{
    if (m_oraError)
        return 0;
    m_oraError = new (std::nothrow) char[c_errorSize];
    if (!m_oraError)
        return ORA_FAIL(*this, tag, true, "Memory allocation for m_oraError failed");
    // Starts empty so it can be printed as text before the library writes into it.
    m_oraError[0] = '\0';
    return 0;
}

int OraInfoRequests::Ask(ClOraInfo& info, const std::string& request, const char* tag, FailureText failure)
{
    ORA_DEBUG(m_errors.log, tag, "GetInfo(oraObjNameList=[%s])\n", request);
    if (MakeErrorBuffer(tag) != 0)
        return -1;
    // Cleared so an answer left by an earlier request cannot be read as this one's.
    m_infoReturn.clear();
    if (info.GetInfo(request, m_infoReturn, nullptr, nullptr, m_oraError, nullptr) != 0) {
        const int64_t code = info.GetOraErrCode();
        // The job's pending reason is set from the Oracle error code before the failure is
        // recorded. ReportOraError does nothing for a null client or code 0.
        OraInfoText::ReportOraError(m_errors.jobObject ? m_errors.jobObject->GetJobObject() : nullptr, code);
        // The eScnTime case differs from the other only in message wording; both are recorded with
        // raise false.
        if (failure == eScnTime)
            return ORA_FAIL(*this, tag, false,
                            "GetInfo() failed inf.GetOraErrCode()=%ld erroraInfoReturn=[%s]\toraError=[%s]",
                            static_cast<long>(code), m_infoReturn, m_oraError);
        return ORA_FAIL(*this, tag, false,
                        "GetInfo() failed: inf.GetOraErrCode()=%ld erroraInfoReturn=[%s] oraError=[%s]",
                        static_cast<long>(code), m_infoReturn, m_oraError);
    }
    ORA_DEBUG_LVL(m_errors.log, tag, 2, "GetInfo(m_oraInfoReturn=[%s] m_oraError=[%s])\n", m_infoReturn, m_oraError);
    return 0;
}

// Returns 0 both for a non-empty answer (answered true) and for an empty one (answered false). A
// failed request returns -1, because Ask has already recorded it. An empty SCN is only logged and
// is still sent, as the request BackupTimeRequest builds for no SCN.
int OraInfoRequests::ScnTime(ClOraInfo& info, const std::string& scn, const char* tag, bool& answered)
{
    answered = false;
    if (scn.empty())
        ORA_DEBUG_LVL(m_errors.log, tag, 2, "SCN is empty");
    std::string request;
    if (!OraInfoText::BackupTimeRequest(scn, request))
        return ORA_FAIL(*this, tag, false, "SCN [%s] is not a number; no request sent", scn);
    if (Ask(info, request, tag, eScnTime) != 0)
        return -1;
    if (m_infoReturn.empty()) {
        ORA_DEBUG(m_errors.log, tag,
                  "GetInfo() returned empty result, inf.GetOraErrCode()=%ld erroraInfoReturn=[%s] "
                  "oraError=[%s]",
                  static_cast<long>(info.GetOraErrCode()), m_infoReturn, m_oraError);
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
    ORA_DEBUG(m_errors.log, tag, "Calling GetArchFileBkupDate with archFileName=%s", lastArchName);
    // On failure, a browse request with a non-zero Oracle code also reports the code through
    // tellRequester. A failure there is only logged, and this failure is still recorded with raise
    // true.
    if (info.GetArchFileBkupDate(request, answer, m_oraError) != 0) {
        const int64_t code = info.GetOraErrCode();
        if (browse && code != 0 && tellRequester(static_cast<unsigned long>(code)) != 0)
            ORA_DEBUG(m_errors.log, tag, "SendBrowseErrToOA() failed.");
        return ORA_FAIL(*this, tag, true, "GetArchFileBkupDate() failed: archDate=[%s] oraError=[%s]", answer,
                        OrEmpty(m_oraError));
    }
    ORA_DEBUG(m_errors.log, tag, "Returned GetArchFileBkupDate=[%s]", answer);
    return 0;
}

// A null or empty name, like an empty answer, returns 0 and leaves `level` untouched. Otherwise
// the answer is trimmed and read as a decimal integer, so " 1\n" gives 1.
int OraInfoRequests::Level(ClOraInfo& info, const char* archFileName, const char* tag, int& level)
{
    if (!archFileName || !*archFileName)
        return 0;
    std::string request;
    if (!OraInfoText::LevelRequest(archFileName, request))
        return ORA_FAIL(*this, tag, true, "Archive file name [%s] holds a quote; no request sent", archFileName);
    if (MakeErrorBuffer(tag) != 0)
        return -1;
    ORA_DEBUG(m_errors.log, tag, "Calling GetArchFileBkupLevel with archFileName=%s", archFileName);
    std::string answer;
    if (info.GetArchFileBkupLevel(request, answer, m_oraError) != 0)
        return ORA_FAIL(*this, tag, true, "GetArchFileBkupLevel() failed: bkupLevel=[%s] oraError=[%s]", answer,
                        OrEmpty(m_oraError));
    ORA_DEBUG(m_errors.log, tag, "Returned GetArchFileBkupLevel=[%s]", answer);
    if (!answer.empty()) {
        level = OraInfoText::ReadLevel(answer);
        ORA_DEBUG(m_errors.log, tag, " backup level for arch file = %s is %d", archFileName, level);
    }
    return 0;
}

// `parameters` is a by-value copy, and setOraBackupParameters gets a char* into it. Without a job
// object nothing is handed over and 0 is returned.
int OraInfoRequests::HandOver(const char* tag, std::string parameters)
{
    OraJobObject* job = m_errors.jobObject;
    if (!job)
        return 0;
    job->setOraBackupParameters(&parameters[0]);
    if (!job->updateInfo(false))
        return ORA_FAIL(*this, tag, true, "m_jobObject->updateInfo() failed");
    return 0;
}

// When the global parameter asks for conversion, rmanLevel decides: a level above 0 is
// incremental, so 1 is and 0 is not, and a failing rmanLevel returns -1 unrecorded. Otherwise
// KyOraBkpLvl being exactly "1" decides, counted only with a job object. Only an incremental
// decision with a job changes the level and updates the job.
int OraInfoRequests::ConvertLevel(const char* tag, const std::string& firstArchName,
                                  const std::function<int(int&)>& rmanLevel)
{
    OraJobObject* job = m_errors.jobObject;
    const bool convert = OraInfoText::ConvertLevelAsked();
    ORA_DEBUG_LVL(m_errors.log, tag, 2, "KYGlobalParam=[%d], to change RmanBackupLevel for third party single jobid %s",
                  convert ? 1 : 0, firstArchName);
    bool incremental = false;
    if (convert) {
        int level = 0;
        if (rmanLevel(level) != 0)
            return -1;
        incremental = level > 0;
    } else {
        std::string value;
        if (OraInfoText::EnvAsksIncremental(value) && job) {
            ORA_DEBUG_LVL(m_errors.log, tag, 2, "changeBkpLevelTo INCR as KyOraBkpLvl is set to %s", value);
            incremental = true;
        }
    }
    if (!incremental || !job)
        return 0;
    job->changeBkpLevelTo(KYBKPLEVEL_INCR);
    if (!job->updateInfo(false))
        return ORA_FAIL(*this, tag, true, "m_jobObject->updateInfo() failed");
    return 0;
}
